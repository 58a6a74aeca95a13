/*
 * Checks the balance tables, the difficulty multipliers and the replacement of both by remote
 * values. A parsed record goes into a RemoteConfigHolder, which decides whether it is in force,
 * and Install then copies it into the GameConfig and the ad service or keeps the built-in values.
 */
#include <gtest/gtest.h>

#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "players/GameConfig.h"

using namespace fh;

TEST(GameConfigTest, DefaultTablesAndLookups) {
  GameConfig c;
  EXPECT_EQ(c.BuildingUpgradeCosts, (std::vector<int>{50, 100, 200, 400, 800}));
  EXPECT_EQ(c.BuildingGoldIncomes, (std::vector<int>{10, 20, 40, 80, 160}));
  EXPECT_EQ(c.BuildingHealth, (std::vector<int>{10, 15, 20, 25, 30}));
  EXPECT_EQ(c.BuildingCooldownTimes, (std::vector<float>{2.5f, 2.4f, 2.3f, 2.2f, 2.1f}));
  EXPECT_EQ(c.BuildingLevels(), 5);
  // Ids are handed out in sequence from 1, so reading one changes the next result.
  EXPECT_EQ(c.GetCharacterId(), 1);
  EXPECT_EQ(c.GetCharacterId(), 2);
  EXPECT_EQ(c.GetCharacterId(), 3);
  // Pairs of character id and health. Ids without an entry, negative ones included, give 0 and not
  // an error.
  int health[][2] = {{0, 10}, {1, 6}, {2, 30}, {3, 10}, {4, 0}, {-1, 0}, {12, 0}};
  for (auto& h : health) EXPECT_EQ(GameConfig::GetCharacterHealth(h[0]), h[1]) << h[0];
}

TEST(GameConfigTest, DifficultyFollowsTheLevelNumber) {
  GameConfig c;
  InMemoryPlayerProgress p;
  struct Row {
    int level;
    float player, opponents;
  } rows[] = {{1, 3, 1}, {2, 1.5f, 1}, {3, 1, 1}, {4, 1, 1.5f}, {5, 1, 3}, {40, 1, 3}};
  for (const Row& r : rows) {
    p.Level = r.level;
    EXPECT_EQ(c.GetHealths(p), std::make_pair(r.player, r.opponents)) << "level " << r.level;
  }
  p.Level = 1;
  p.LastUpgradeLevel = 3;
  // The lookup goes by the level minus LastUpgradeLevel. Here 1 - 3 = -2, which lies below the
  // table, so both sides get 1.
  EXPECT_EQ(c.GetHealths(p), std::make_pair(1.f, 1.f)) << "below 0";
  EXPECT_EQ(GameConfig::GetTestDifficultyLevel(0), std::make_pair(1.5f, 1.f));
  EXPECT_EQ(GameConfig::GetTestDifficultyLevel(7), std::make_pair(1.f, 3.5f));
}

TEST(GameConfigTest, RemoteOverrideOnlyWhenInForceAndWithWholeTables) {
  LocalServices ads;
  GameConfig c;
  RemoteConfigHolder remote;
  std::string err;
  auto dto = ParseRemoteConfigDTO(
      R"({"levels":[],"buildingUpgradeCosts":[1,2,3,4,5],"buildingGoldIncomes":[6,7,8,9,10],
          "buildingHealth":[11,12,13,14,15],"buildingCooldownTimes":[1,1.5,2,2.5,3],"stickmanCost":12,
          "upgradeCostMultiplier":2,"levelRewardMultiplier":3,"healthMultiplier":4,"adFrequency":45})",
      "remote", &err);
  ASSERT_TRUE(dto) << err;

  c.Install(&remote, &ads);  // not fetched: built-in values stay
  EXPECT_EQ(c.BuildingUpgradeCosts[0], 50);
  EXPECT_EQ(ads.AdFrequency, 30);

  // The record carries a "levels" array, and even an empty one is enough to put it in force.
  remote.Set(*dto);
  ASSERT_TRUE(remote.IsRemoteConfigFetched);
  c.Install(&remote, &ads);
  EXPECT_EQ(c.BuildingUpgradeCosts, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(c.BuildingHealth[4], 15);
  EXPECT_FLOAT_EQ(c.BuildingCooldownTimes[1], 1.5f);
  EXPECT_EQ(c.StickmanCost, 12);
  EXPECT_FLOAT_EQ(c.HealthMultiplier, 4);
  EXPECT_EQ(ads.AdFrequency, 45);

  dto->buildingHealth = {11, 12};  // would leave levels 2..4 without health
  remote.Set(*dto);
  c.Install(&remote, &ads);
  EXPECT_EQ(c.BuildingHealth, (std::vector<int>{10, 15, 20, 25, 30}));
  // The table has two entries where five are needed, so all four return to the built-in values.
  // They do not keep those of the previous remote record, or the first cost would still be 1.
  EXPECT_EQ(c.BuildingUpgradeCosts[0], 50) << "the four tables are replaced together or not at all";
}

TEST(GameConfigTest, RemoteVariantWithoutLevelsIsStoredButNotInForce) {
  std::string err;
  auto dto = ParseRemoteConfigDTO(R"({"stickmanCost": 3})", "remote", &err);
  ASSERT_TRUE(dto) << err;
  RemoteConfigHolder remote;
  remote.Set(*dto);
  EXPECT_FALSE(remote.IsRemoteConfigFetched);
  EXPECT_EQ(remote.RemoteConfig.stickmanCost, 3);
  // A wrong type deep inside a level rejects the whole record, and the error gives the path down
  // to the key.
  EXPECT_FALSE(ParseRemoteConfigDTO(R"({"levels":[{"Buildings":[{"Color":"red"}]}]})", "remote", &err));
  EXPECT_NE(err.find("\"levels\"[0].\"Buildings\"[0].\"Color\""), std::string::npos) << err;
}
