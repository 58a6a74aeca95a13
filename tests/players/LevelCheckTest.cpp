#include <gtest/gtest.h>

#include <algorithm>

#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "players/LevelCheck.h"
#include "players/PlayerTemplates.h"

using namespace fh;

namespace {

// The players' side in the battle scene for the length of a test.
class LevelCheckTest : public ::testing::Test {
 protected:
  LevelCheckTest() : saved_(LevelTemplates::Defaults()) {
    InstallPlayerTemplates(LevelTemplates::Defaults());
    AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
  }
  ~LevelCheckTest() override {
    RemoveFromGameplayScene("players");
    LevelTemplates::Defaults() = saved_;
  }

 private:
  LevelTemplates saved_;
};

}  // namespace

TEST_F(LevelCheckTest, TheFirstLevelIsWonByTheAutoplayer) {
  std::string result, error;
  double seconds = 0;
  ASSERT_TRUE(RunAutoplayedBattle(1, 0, 1, 300, AutoplayParams(), result, seconds, &error)) << error;
  EXPECT_EQ(result, "Win");
  EXPECT_GT(seconds, 5);
  EXPECT_LT(seconds, 120);
}

TEST_F(LevelCheckTest, RowsAndTable) {
  std::vector<int> stored = StoredLevelNumbers();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.front(), 1);
  EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end()));

  LevelCheckOptions o;
  o.Levels = {1};
  o.Difficulties = {0};
  o.Seeds = 2;
  o.Until = 300;
  std::vector<LevelCheckRow> rows;
  std::string error;
  int heard = 0;
  ASSERT_TRUE(RunLevelCheck(o, rows, &error, [&](const LevelCheckRow&) { ++heard; })) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(rows[0].Runs, 2);
  EXPECT_EQ(rows[0].Wins + rows[0].Fails + rows[0].Timeouts, 2);
  EXPECT_GT(rows[0].MedianSeconds, 0);
  std::string table = FormatLevelCheck(rows);
  EXPECT_NE(table.find("| 1 | 0 | " + std::to_string(rows[0].Wins) + "/2 |"), std::string::npos) << table;

  o.Levels = {9999};
  rows.clear();
  EXPECT_FALSE(RunLevelCheck(o, rows, &error));
  EXPECT_NE(error.find("level 9999"), std::string::npos) << error;
}
