/*
 * Exercises the simulator's command-line setup and its scripted actions for the players' side.
 * Flags are parsed into the shared PlayersSimSetup, which takes effect when Play builds the
 * battle; after that, named actions work on the running battle, and their results are read from
 * the input, the stock, the buildings and the battle log. The setup outlives a single test, so the
 * fixture resets it before and after each one.
 */
#include <algorithm>

#include "battle/BattleLog.h"
#include "players/Autoplayer.h"
#include "players/PlayersSim.h"
#include "tests/players/PlayersFixture.h"

using namespace fh;

namespace {

struct SimSetupTest : PlayersTest {
  PlayersSimSetup& setup = PlayersSimSetup::Current();
  SimSetupTest() { setup.Reset(); }
  ~SimSetupTest() override {
    setup.Reset();
    PowerUpServices::Install({});
    BoosterChoice::IsLightningBoosterUsed = BoosterChoice::IsManaBoosterUsed = false;
  }
  // Walks the list by the number of entries ParseFlag reports as used: one for a lone switch, two
  // for a flag with a value. Zero (a foreign flag) or a negative result (an error) ends the walk
  // and is returned unchanged; 1 means the whole list was accepted.
  int Parse(std::vector<std::string> args, std::string* error = nullptr) {
    size_t i = 0;
    while (i < args.size()) {
      int used = setup.ParseFlag(args, i, error);
      if (used <= 0) return used;
      i += static_cast<size_t>(used);
    }
    return 1;
  }
};

}  // namespace

TEST_F(SimSetupTest, FlagsAndTheirErrors) {
  EXPECT_EQ(Parse({"--autoplay", "--ap-save", "5", "--cards", "0:3,2:7", "--selected-card", "2", "--freeze", "2",
                   "--boosters", "mana,lightning", "--mana", "1"}),
            1);
  EXPECT_TRUE(setup.Autoplay);
  EXPECT_EQ(setup.Params.SaveUnits, 5);
  EXPECT_EQ(*setup.Cards, (std::vector<OwnedCard>{{0, 3}, {2, 7}}));
  EXPECT_EQ(setup.SelectedCard, 2);
  ASSERT_TRUE(setup.Stock);
  EXPECT_EQ(setup.Stock->FreezeCount, 2);
  EXPECT_EQ(setup.Stock->ManaBoosterCount, 1);
  // Choice and count are separate: lightning is selected here although no count was given for it.
  EXPECT_TRUE(setup.Stock->ManaBoosterSelected && setup.Stock->LightningBoosterSelected);

  EXPECT_EQ(setup.ParseFlag({"--level", "3"}, 0, nullptr), 0) << "not a players flag";
  struct Bad { std::vector<std::string> args; const char* says; } bad[] = {
      {{"--cards", "9:1"}, "ID 0-8"},        {{"--cards", "0:0"}, "LEVEL from 1"},
      {{"--cards", "1:2,1:3"}, "twice"},      {{"--selected-card", "x"}, "card id"},
      {{"--freeze", "-1"}, "count"},          {{"--boosters", "gold"}, "lightning, mana"},
      {{"--ap-burst", "0"}, "at least 1"},    {{"--ap-nonsense", "1"}, "unknown autoplayer option"},
      {{"--mana"}, "needs a value"},
  };
  // Card ids and levels are checked apart: 9:1 fails on the id, 0:0 on the level, and 1:2,1:3
  // because id 1 appears twice.
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_EQ(setup.ParseFlag(b.args, 0, &error), -1) << b.args[0];
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST_F(SimSetupTest, AppliedWhenTheBattleIsBuilt) {
  ASSERT_EQ(Parse({"--autoplay", "--ap-save", "2", "--cards", "0:1,3:4", "--selected-card", "3", "--army", "1",
                   "--lightning", "1", "--boosters", "lightning"}),
            1);
  progress.Level = 16;
  // The flags have to be parsed before this call, since the chosen card, the stock and the
  // autoplayer's parameters are taken up while the battle is built.
  ASSERT_TRUE(Play(LevelWith({{0, 0, -2, 0}, {4, 0, 0, 2}, {1, 0, 2, 0}}, 8, 8)));
  EXPECT_EQ(progress.SelectedCardId, 3);
  EXPECT_EQ(input->ManaCost(), CardConfigOf(3).ManaCost);
  EXPECT_EQ(setup.Stock->LightningBoosterCount, 0) << "spent at the start";
  Autoplayer* ap = engine.FindSystem<Autoplayer>();
  ASSERT_TRUE(ap);
  EXPECT_EQ(ap->Params.SaveUnits, 2);

  std::vector<std::string> logged;
  Subscription log = BattleLog::Attach([&](const BattleLog::Line& l) { logged.push_back(l["event"]); });
  auto actions = PlayersSimActions();
  // A name that matches no action runs nothing and reports nothing, so only the checks after each
  // call show that it worked.
  auto run = [&](const char* name, const nlohmann::json& step) {
    for (auto& [n, fn] : actions)
      if (n == name) fn(step);
  };
  run("power_up", {{"type", "army"}});
  EXPECT_TRUE(input->IsArmyArmed());
  // Arming the army already takes it from the stock, before it is placed on the field.
  EXPECT_EQ(setup.Stock->ArmyCount, 0);
  run("power_up", {{"type", "freeze"}});  // none in stock
  EXPECT_NE(std::find(logged.begin(), logged.end(), "power_up_refused"), logged.end());
  run("rewarded", {{"type", "freeze"}, {"watched", false}});
  EXPECT_FALSE(level->BuildingList[2]->IsFreezed()) << "an unwatched video grants nothing";
  run("rewarded", {{"type", "freeze"}, {"watched", true}});
  EXPECT_TRUE(level->BuildingList[2]->IsFreezed());

  struct Bad { const char* action; nlohmann::json step; const char* says; } bad[] = {
      {"rewarded", {{"type", "gold"}}, "got \"gold\""},
      {"power_up", nlohmann::json::object(), "missing"},
      {"rewarded", {{"type", "army"}, {"watched", 1}}, "true or false"},
      {"power_up", {{"type", "army"}, {"watched", true}}, "not a field"},
  };
  // The steps are only checked, not run. The rows cover an unknown type, a missing type, a
  // `watched` that is no boolean, and a `watched` given to power_up, which does not take it.
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(CheckPlayersSimStep(b.action, b.step, &error)) << b.step.dump();
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  EXPECT_TRUE(CheckPlayersSimStep("tap", {{"type", "whatever"}}, nullptr)) << "not ours";
}
