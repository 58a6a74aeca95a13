#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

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
  ASSERT_TRUE(RunLevelCheck(o, rows, &error, [&](int done, int total) {
    EXPECT_EQ(done, ++heard);
    EXPECT_EQ(total, 2);
  })) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(heard, 2);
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

TEST_F(LevelCheckTest, WorkerProcessesGiveTheSameRowsAsOneProcess) {
  LevelCheckOptions o;
  o.Levels = {1, 2};
  o.Difficulties = {0, 4};
  o.Seeds = 2;
  o.Until = 200;
  std::vector<LevelCheckRow> alone, parallel;
  std::string error;
  ASSERT_TRUE(RunLevelCheck(o, alone, &error)) << error;
  o.Jobs = 3;
  int heard = 0;
  ASSERT_TRUE(RunLevelCheck(o, parallel, &error, [&](int done, int total) {
    EXPECT_EQ(done, ++heard);
    EXPECT_EQ(total, 8);
  })) << error;
  EXPECT_EQ(heard, 8);
  ASSERT_EQ(parallel.size(), 4u);
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(parallel[i].Level, alone[i].Level);
    EXPECT_EQ(parallel[i].Difficulty, alone[i].Difficulty);
    EXPECT_EQ(parallel[i].Wins, alone[i].Wins) << i;
    EXPECT_EQ(parallel[i].LostSeeds, alone[i].LostSeeds) << i;
    EXPECT_DOUBLE_EQ(parallel[i].MedianSeconds, alone[i].MedianSeconds) << i;
    EXPECT_DOUBLE_EQ(parallel[i].GameSeconds, alone[i].GameSeconds) << i;
  }
  auto json = nlohmann::json::parse(LevelCheckJson(parallel));
  ASSERT_EQ(json.size(), 4u);
  EXPECT_EQ(json[3]["level"], 2);
  EXPECT_EQ(json[3]["difficulty"], 4);
  EXPECT_EQ(json[3]["wins"], parallel[3].Wins);

  // A level that cannot be played is reported from a worker too.
  o.Levels = {1, 9999};
  std::vector<LevelCheckRow> rows;
  EXPECT_FALSE(RunLevelCheck(o, rows, &error));
  EXPECT_NE(error.find("level 9999"), std::string::npos) << error;
}
