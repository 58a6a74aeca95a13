/*
 * Plays short scripted battles through RunBattleSim and checks the event lines, the summary and
 * the error texts that come back. Script() turns JSON text into a SimScript, Simulate() runs it
 * and gathers the log, and the tests search the dumped lines as plain strings, so the order of
 * keys inside a line matters to them. Script faults surface at two moments: those visible in the
 * text alone fail in SimScript::Parse, while those that need a loaded level or a running action
 * fail during the run.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "battle/BattleSim.h"
#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "players/PlayerTemplates.h"
#include "tests/TestUtil.h"

using namespace fh;

namespace {

// Gathers the log lines in the order the run emits them, each dumped to one JSON string. The
// return value of the run goes to ok only when the caller passes it, so a test that expects
// failure must ask for it.
std::vector<std::string> Simulate(const SimOptions& o, const SimScript* script, SimSummary& summary, bool* ok = nullptr,
                             std::string* error = nullptr) {
  std::vector<std::string> lines;
  bool r = RunBattleSim(o, script, [&](const BattleLog::Line& l) { lines.push_back(l.dump()); }, summary, error);
  if (ok) *ok = r;
  return lines;
}

// A parse failure is recorded but does not stop the test: an empty script is returned, so later
// checks may fail as a consequence of the first one.
SimScript Script(const std::string& text) {
  std::string err;
  auto s = SimScript::Parse(text, "s.json", &err);
  EXPECT_TRUE(s) << err;
  return s ? *s : SimScript();
}

// The player's purse and touch input in the battle scene, for the length of a test.
class WithPlayers {
 public:
  // The initialiser list copies the default templates before the body installs the player ones
  // over them. The destructor relies on that order to put the old defaults back.
  WithPlayers() : saved_(LevelTemplates::Defaults()) {
    InstallPlayerTemplates(LevelTemplates::Defaults());
    AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
  }
  ~WithPlayers() {
    RemoveFromGameplayScene("players");
    LevelTemplates::Defaults() = saved_;
  }

 private:
  LevelTemplates saved_;
};

}  // namespace

TEST(BattleSimTest, AScriptedBattleReplaysTheSameTwice) {
  WithPlayers players;
  SimScript script = Script(R"({"steps":[
    {"at": 13, "action": "tap", "building": 0},
    {"at": 14, "action": "pause"}, {"at": 17, "action": "resume"},
    {"at": 30, "action": "tap", "building": 0},
    {"at": 31, "action": "down", "x": 0, "z": -5}, {"at": 31.5, "action": "move", "x": 0.5, "z": -5},
    {"at": 32, "action": "up"}]})");
  SimOptions o;
  o.LevelNumber = 3;
  o.Seed = 11;
  o.Until = 40;
  SimSummary a, b;
  auto first = Simulate(o, &script, a);
  auto second = Simulate(o, &script, b);
  EXPECT_EQ(first, second);
  EXPECT_EQ(a.ToJson(), b.ToJson());
  auto count = [&](const std::string& what) {
    return std::count_if(first.begin(), first.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  EXPECT_EQ(count(R"("event":"upgrade","building":0)"), 2) << "both taps on the base upgrade it";
  // The script pauses once and resumes once, and both are logged under the same event name, hence
  // 2.
  EXPECT_EQ(count(R"("event":"pause")"), 2);
  EXPECT_GT(count(R"("event":"gold")"), 50);
  // The first line must start with this text, so the level event comes before anything else. 0.017
  // is one frame of 1/60 s rounded to three decimals.
  EXPECT_EQ(first.front().find(R"({"t":0.017,"event":"level","source":"LevelsJSON/Level3.json")"), 0u) << first.front();
  EXPECT_EQ(a.Result, "Timeout");
  EXPECT_NEAR(a.Seconds, 40.0, 1e-6);
  // The indices are colour numbers: 0 Blue, 1 Red, 4 Gray. Buildings only change hands, so the
  // three counts must still add up to the six of the level.
  EXPECT_EQ(a.Buildings[0] + a.Buildings[1] + a.Buildings[4], 6);
  EXPECT_GT(a.Gold[0], 0);
}

TEST(BattleSimTest, ScriptActionsOfOtherSubsystemsEndTheBattle) {
  // A registered action reaches the battle; here it knocks a building over.
  SimScript::RegisterAction("test_hit", [](const nlohmann::json& step) {
    // The handler receives the raw JSON of its step, which is how it can read fields of its own
    // such as "building". It runs while the battle is live, so the current level can be reached
    // through the controller.
    Level* l = GameController::Instance->GetLevelController()->CurrentLevel;
    l->BuildingList[step["building"].get<size_t>()]->BuildingHit(TeamColor::Blue, 100);
  });
  SimScript script = Script(R"({"steps":[{"at":1,"action":"test_hit","building":3},
    {"at":2,"action":"test_hit","building":1},{"at":2,"action":"test_hit","building":2}]})");
  SimOptions o;
  o.LevelNumber = 1;
  SimSummary s;
  auto lines = Simulate(o, &script, s);
  EXPECT_EQ(s.Result, "Win");
  // The two hits at 2 s run in script order and the second takes the last building that is not
  // Blue. The run then ends at once instead of going on to its time limit.
  EXPECT_NEAR(s.Seconds, 2.0, 1e-6);
  // Three first captures by Blue at 5 stars each: 3 * 5 = 15.
  EXPECT_EQ(s.Stars, 15);
  EXPECT_EQ(s.Buildings[0], 4);
  std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_NE(tail[0].find(R"("event":"capture","building":2,"from":"Gray","to":"Blue")"), std::string::npos) << tail[0];
  EXPECT_NE(tail[1].find(R"("event":"level_completed")"), std::string::npos) << tail[1];
  EXPECT_NE(tail[2].find(R"("event":"state","state":"Win","level":1)"), std::string::npos) << tail[2];
  EXPECT_NE(tail[3].find(R"("event":"stars","stars":15)"), std::string::npos) << "the last +5 comes after the win";
}

TEST(BattleSimTest, BrokenLevelsAndScriptsStopTheRunWithTheirNames) {
  SimOptions o;
  o.LevelFile = FixturePath("levels/bad_level.json").string();
  SimSummary s;
  bool ok = true;
  std::string error;
  auto lines = Simulate(o, nullptr, s, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("bad_level.json: key \"Buildings\"[0].\"Level\" = 5"), std::string::npos) << error;
  EXPECT_TRUE(lines.empty()) << "no battle, no events";

  // This script parses without error, because the number of buildings is not known until the level
  // is loaded. The index is therefore refused by the run and not by Script().
  SimScript tooFar = Script(R"({"steps":[{"at":1,"action":"tap","building":4}]})");
  // Resetting the options drops the LevelFile set above, so that the level number decides what is
  // loaded.
  o = {};
  o.LevelNumber = 1;
  Simulate(o, &tooFar, s, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "s.json: steps[0]: \"building\" = 4: the level has 4 buildings (0..3)");

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"steps":[{"action":"tap","x":1,"z":2}]})", "s.json: steps[0]: needs \"at\""},
      {R"({"steps":[{"at":2,"action":"pause"},{"at":1,"action":"resume"}]})", "s.json: steps[1]: \"at\" = 1 comes before"},
      {R"({"steps":[{"at":1,"action":"tap","x":1}]})", "s.json: steps[0]: a point needs both \"x\" and \"z\""},
      {R"({"steps":[{"at":1,"action":"tap","x":"left","z":1}]})", "s.json: steps[0]: \"x\" must be a number, got \"left\""},
      {R"({"steps":[{"at":1,"action":"down","building":0},{"at":2,"action":"tap","building":1}]})",
       "s.json: steps[1]: the pointer is already down"},
      {R"({"steps":[{"at":1,"action":"up"}]})", "s.json: steps[0]: an up needs the pointer down"},
      {R"({"steps":[{"at":1,"action":"resume"}]})", "s.json: steps[0]: the battle is not paused"},
      {R"({"steps":[{"at":1,"action":"tap","building":0,"colour":1}]})", "s.json: steps[0]: unknown field \"colour\""},
      {R"({"steps":[{"at":1,"action":"fly"}]})", "s.json: steps[0]: \"action\" = \"fly\" is not one of down"},
      {R"({"steps":{}})", "s.json: \"steps\" must be an array"},
      {R"([1,2])", "s.json: expected an object"},
      {R"({"steps":[)", "s.json: not JSON"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(SimScript::Parse(c.text, "s.json", &err)) << c.text;
    // rfind with position 0 can only match at the very start, so this is a prefix test. The
    // expected texts may stop before the end of the full message.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
  }
}

// The text of an exception thrown by an action becomes the error of the run, with the script name
// and the step's index put in front. The index counts from 0 over the whole array, so the refused
// second step is steps[1].
TEST(BattleSimTest, AnActionThatRefusesItsStepStopsTheRunNamingTheStep) {
  SimScript::RegisterAction("test_refuse", [](const nlohmann::json&) { throw std::invalid_argument("\"type\" must be freeze or army"); });
  SimScript script = Script(R"({"steps":[{"at":0.5,"action":"pause"},{"at":1,"action":"test_refuse","type":"fire"}]})");
  SimOptions o;
  o.LevelNumber = 1;
  SimSummary s;
  bool ok = true;
  std::string error;
  Simulate(o, &script, s, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "s.json: steps[1]: \"type\" must be freeze or army");
}

TEST(BattleSimTest, TapsHoldAndEveryPointerStepLandsOnItsFrame) {
  SimScript s = Script(R"({"steps":[{"at":1,"action":"tap","building":0,"hold":0.5},{"at":1.2,"action":"pause"},
    {"at":1.6,"action":"down","x":0,"z":0},{"at":2,"action":"up","x":1,"z":0}]})");
  // Four written steps become five, since a tap is split into a down and an up. The order is down
  // 1, pause 1.2, up 1.5 (1 + 0.5 hold), down 1.6, up 2; the second down is legal only because the
  // tap has let go by then.
  ASSERT_EQ(s.Steps().size(), 5u);
  EXPECT_EQ(s.Steps()[2].What, SimStep::Kind::Up) << "the tap's up is sorted into place";
  EXPECT_DOUBLE_EQ(s.Steps()[2].At, 1.5);
  EXPECT_EQ(s.Steps()[3].What, SimStep::Kind::Down);
}
