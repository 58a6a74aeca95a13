/*
 * Plays whole battles without a window of touches or a person: the autoplayer fights stored
 * levels, and the results are gathered into rows, a table and JSON. The fixture puts the players'
 * side into the battle scene and takes it out again, since the templates and scene parts are
 * shared by the whole process. The tests compare a run in one process with the same run spread
 * over workers, and open levels across the range of player levels. One test needs no battle and
 * checks the cards assumed for a player of a given level.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "battle/BattleSim.h"
#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "players/CardCatalog.h"
#include "players/LevelCheck.h"
#include "players/PlayerTemplates.h"
#include "players/PlayersSim.h"

using namespace fh;

namespace {

// The players' side in the battle scene for the length of a test.
class LevelCheckTest : public ::testing::Test {
 protected:
  // The shared templates are copied before the body changes them, and the destructor puts the copy
  // back. The scene part is registered under a name so that it can be removed by the same name.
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
  // The two bounds catch a battle that is over at once as well as one that drags on.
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
  // Called once per finished battle: one level, one difficulty and two seeds make 2 calls, with
  // done rising 1, 2.
  ASSERT_TRUE(RunLevelCheck(o, rows, &error, [&](int done, int total) {
    EXPECT_EQ(done, ++heard);
    EXPECT_EQ(total, 2);
  })) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(rows[0].Runs, 2);
  // Each run ends in exactly one of the three ways.
  EXPECT_EQ(rows[0].Wins + rows[0].Fails + rows[0].Timeouts, 2);
  EXPECT_GT(rows[0].MedianSeconds, 0);
  std::string table = FormatLevelCheck(rows);
  // Looks for the start of the row only, wins over runs, and leaves the other columns free.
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
  // Two levels, two difficulties and two seeds make 8 battles in 4 rows, played first with the
  // default job count and then with three jobs.
  std::vector<LevelCheckRow> alone, parallel;
  std::string error;
  ASSERT_TRUE(RunLevelCheck(o, alone, &error)) << error;
  o.Jobs = 3;
  int heard = 0;
  // Workers may finish in any order, yet the count still has to rise one at a time up to 8.
  ASSERT_TRUE(RunLevelCheck(o, parallel, &error, [&](int done, int total) {
    EXPECT_EQ(done, ++heard);
    EXPECT_EQ(total, 8);
  })) << error;
  EXPECT_EQ(heard, 8);
  ASSERT_EQ(parallel.size(), 4u);
  // Rows are compared by position and times for equality, so neither the order nor the result may
  // depend on which worker played a battle.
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
  // Row 3 is the last one, which pairs the last level with the last difficulty.
  EXPECT_EQ(json[3]["level"], 2);
  EXPECT_EQ(json[3]["difficulty"], 4);
  EXPECT_EQ(json[3]["wins"], parallel[3].Wins);

  // A level that cannot be played is reported from a worker too.
  o.Levels = {1, 9999};
  std::vector<LevelCheckRow> rows;
  EXPECT_FALSE(RunLevelCheck(o, rows, &error));
  EXPECT_NE(error.find("level 9999"), std::string::npos) << error;
}

TEST(TypicalCardsTest, EveryUnlockedCardOneStepPerEightLevelsTheStrongestSelected) {
  PlayerCards first = TypicalCards(1);
  ASSERT_EQ(first.Cards.size(), 1u);
  EXPECT_EQ(first.Cards[0], (OwnedCard{0, 1}));
  EXPECT_EQ(first.Selected, 0);

  const CardConfig& bowman = CardConfigOf(1);
  PlayerCards atUnlock = TypicalCards(bowman.UnlocksAtLevel);
  ASSERT_EQ(atUnlock.Cards.size(), 2u);
  EXPECT_EQ(atUnlock.Cards[1], (OwnedCard{1, 1}));
  // Whole-number division: a card held since level 1 stands at 1 + 9 / 8 = 2 for a player of level
  // 10. A card unlocked just now starts at 1, as checked above.
  EXPECT_EQ(atUnlock.Cards[0].UpgradeLevel, 1 + (bowman.UnlocksAtLevel - 1) / 8);

  PlayerCards last = TypicalCards(200);
  ASSERT_EQ(last.Cards.size(), CardConfigs().size());
  float best = 0;
  for (const OwnedCard& c : last.Cards) {
    EXPECT_LE(c.UpgradeLevel, CardConfigOf(c.Id).MaxLevel);
    best = std::max(best, CardConfigOf(c.Id).PowerAt(c.UpgradeLevel));
  }
  // Stays 0 if the selected card is not among the owned ones.
  int selectedLevel = 0;
  for (const OwnedCard& c : last.Cards)
    if (c.Id == last.Selected) selectedLevel = c.UpgradeLevel;
  // Compares power and not the Id, so either of two equally strong cards may be selected.
  EXPECT_FLOAT_EQ(CardConfigOf(last.Selected).PowerAt(selectedLevel), best);
}

TEST_F(LevelCheckTest, EveryPlayerLevelOpensAStoredLevelAndPlays) {
  // Up to 150 the player's level is the level played; beyond, a replay of one of levels 5-150.
  for (int player : {1, 2, 10, 11, 49, 50, 99, 149, 150, 151, 152, 175, 199, 200}) {
    for (bool failed : {false, true}) {
      // Up to 150 the last result plays no part in the choice of level, so a second run would add
      // nothing.
      if (failed && player <= 150) continue;
      PlayersSimSetup& setup = PlayersSimSetup::Current();
      // The setup is one shared object, so it is reset before the run and again after it.
      setup.Reset();
      setup.Autoplay = true;
      SimOptions o;
      o.PlayerLevel = player;
      o.LastPlayedLevel = 77;
      o.LastLevelFailed = failed;
      o.Seed = static_cast<uint32_t>(player);
      // Too short for a battle to be decided, which is why the result expected below is a timeout.
      o.Until = 4;
      SimSummary summary;
      std::string error;
      ASSERT_TRUE(RunBattleSim(o, nullptr, {}, summary, &error)) << "player level " << player << ": " << error;
      setup.Reset();
      EXPECT_EQ(summary.PlayerLevel, player);
      EXPECT_EQ(summary.Result, "Timeout") << "player level " << player << " still fighting after 4 s";
      const std::string prefix = "LevelsJSON/Level";
      // Tests that the name starts with the prefix. It is an ASSERT because the number is cut out
      // behind it: "LevelsJSON/Level77" gives 77.
      ASSERT_EQ(summary.Record.rfind(prefix, 0), 0u) << summary.Record;
      int played = std::stoi(summary.Record.substr(prefix.size()));
      if (player <= 150) {
        EXPECT_EQ(played, player);
      } else if (failed) {
        EXPECT_EQ(played, 77) << "a failed replay comes back";
      } else {
        EXPECT_GE(played, 5);
        EXPECT_LE(played, 150);
      }
    }
  }
}
