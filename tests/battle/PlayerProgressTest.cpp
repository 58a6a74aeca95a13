/*
 * Checks the in-memory progress record through its interface: first the values a new player starts
 * with, then that written values are read back.
 */
#include <gtest/gtest.h>

#include "battle/PlayerProgress.h"

using namespace fh;

TEST(PlayerProgressTest, InMemoryRecordStartsAsANewPlayerAndKeepsWrites) {
  InMemoryPlayerProgress p;
  IPlayerProgress& r = p;
  EXPECT_EQ(r.GetLevel(), 1);
  EXPECT_EQ(r.GetDifficultyLevel(), 0);
  EXPECT_EQ(r.GetCards(), (std::vector<OwnedCard>{{0, 1}}));
  r.SetLastPlayedLevel(77);
  r.SetLastPlayedLevelFailed(true);
  EXPECT_EQ(r.GetLastPlayedLevel(), 77);
  EXPECT_TRUE(r.IsLastPlayedLevelFailed());
}
