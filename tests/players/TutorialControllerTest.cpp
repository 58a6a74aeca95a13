/*
 * Runs the first-level tutorial and checks which hint is visible at each moment. Start creates the
 * tutorial and raises the Loading and Playing states; from then on, time and two events, a
 * building upgrade and a unit purchase, carry it from the upgrade hint through gold and spawning
 * to completion. `entered` keeps the steps with their times while Shown reads the hint objects
 * themselves, so the logic and the screen are checked apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "battle/TutorialController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "players/InputController.h"

using namespace fh;

namespace {

struct TutorialFixture : ::testing::Test {
  Engine engine;
  InMemoryPlayerProgress progress;
  std::vector<std::pair<double, TutorialStep>> entered;
  Subscription sub = TutorialController::StepEntered.Subscribe(
      [this](TutorialStep s) { entered.push_back({Time::GameTime(), s}); });

  TutorialController* Start(int playerLevel) {
    progress.Level = playerLevel;
    BattleServices::Install({.Progress = &progress});
    TutorialController* t = TutorialController::Create(engine.scene());
    engine.Step();
    GameController::StateChanged.Raise(GameState::Loading, playerLevel);
    GameController::StateChanged.Raise(GameState::Playing, playerLevel);
    return t;
  }
  // Which hints are on screen, as "U", "G", "S" letters.
  static std::string Shown(const TutorialController& t) {
    std::string s;
    if (t.UpgradeInfoTransform->activeSelf()) s += "U";
    if (t.GoldInfoTransform->activeSelf()) s += "G";
    if (t.SpawnInfoTransform->activeSelf()) s += "S";
    return s;
  }
  // Raises the purchase event alone; no purse, gold or unit is involved.
  static void Buy() { InputController::CharacterBought.Raise({0, 0, 0}, 0, TeamColor::Blue, 1); }
  ~TutorialFixture() override { BattleServices::Install({}); }
};

}  // namespace

TEST_F(TutorialFixture, NoTutorialBeyondTheFirstLevel) {
  progress.Level = 2;
  BattleServices::Install({.Progress = &progress});
  TutorialController::Create(engine.scene());
  engine.Step();
  // Looked up after a frame has passed: beyond level 1 no Tutorial object remains, so neither the
  // upgrade below nor 20 s of play can enter a step.
  EXPECT_EQ(engine.scene().Find("Tutorial"), nullptr);
  GameController::StateChanged.Raise(GameState::Loading, 2);
  Building::BuildingUpgraded.Raise(nullptr);
  engine.Advance(20);
  EXPECT_TRUE(entered.empty());
}

TEST_F(TutorialFixture, HintsFollowTheFirstUpgradeAtTenSeconds) {
  TutorialController* t = Start(1);
  double t0 = Time::GameTime();
  EXPECT_EQ(Shown(*t), "");
  engine.Advance(1.05);
  EXPECT_EQ(Shown(*t), "U");
  EXPECT_EQ(t->Step(), TutorialStep::UpgradeBuilding);

  // A purchase before the upgrade changes nothing.
  Buy();
  engine.Advance(8.9);
  EXPECT_EQ(Shown(*t), "U");

  Building::BuildingUpgraded.Raise(nullptr);  // ~10 s into the battle
  double up = Time::GameTime();
  EXPECT_EQ(Shown(*t), "");
  Building::BuildingUpgraded.Raise(nullptr);  // a second upgrade is ignored
  // The next two hints are timed from the upgrade: blank at 1.95 s, gold at 2.05 s and still at
  // 7.85 s, spawning at 8.05 s.
  engine.Advance(1.95);
  EXPECT_EQ(Shown(*t), "");
  engine.Advance(0.1);
  EXPECT_EQ(Shown(*t), "G");
  engine.Advance(5.8);
  EXPECT_EQ(Shown(*t), "G");
  engine.Advance(0.2);
  EXPECT_EQ(Shown(*t), "S");
  EXPECT_EQ(t->Step(), TutorialStep::SpawnStickman);

  Buy();
  // The purchase hides the hint at once, without a frame in between; completion is checked 2.05 s
  // later.
  EXPECT_EQ(Shown(*t), "");
  engine.Advance(2.05);
  EXPECT_EQ(t->Step(), TutorialStep::Completed);
  Buy();
  Building::BuildingUpgraded.Raise(nullptr);
  engine.Advance(10);
  EXPECT_EQ(Shown(*t), "");

  // Exactly four steps, so the early purchase, the repeated upgrade and the events after
  // completion entered none. The first time counts from the start of the battle, the next two from
  // the upgrade.
  ASSERT_EQ(entered.size(), 4u);
  EXPECT_NEAR(entered[0].first - t0, 1.0, 0.02);
  EXPECT_NEAR(entered[1].first - up, 2.0, 0.02);
  EXPECT_EQ(entered[1].second, TutorialStep::ShowGold);
  EXPECT_NEAR(entered[2].first - up, 8.0, 0.03);
  EXPECT_EQ(entered[2].second, TutorialStep::SpawnStickman);
  EXPECT_EQ(entered[3].second, TutorialStep::Completed);
}

TEST_F(TutorialFixture, UpgradeBeforeTheFirstHintSkipsIt) {
  TutorialController* t = Start(1);
  engine.Advance(0.5);
  Building::BuildingUpgraded.Raise(nullptr);
  engine.Advance(1.0);
  EXPECT_EQ(Shown(*t), "") << "the upgrade hint does not flash up after the upgrade";
  engine.Advance(1.0);
  // The clock stands at 2.5 s, which is 2 s after the upgrade at 0.5 s: the gold hint's delay runs
  // from the upgrade even when the first hint was skipped.
  EXPECT_EQ(Shown(*t), "G");
}
