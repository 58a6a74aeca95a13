/*
 * Checks the player's gold purse on a live engine: its opening balance, purchases, income from
 * buildings and the mana booster's payouts. Each test calls MakePurse with its own player level,
 * then drives the purse by direct calls or static events and compares Gold with the list of
 * announced values. The services are global, so they are installed before the component exists and
 * cleared again by the fixture's destructor.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/Building.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "players/GameConfig.h"
#include "players/PlayerController.h"
#include "players/PowerUpController.h"

using namespace fh;

namespace {

// A purse in a fresh engine, with the announcements it made.
struct PurseFixture : ::testing::Test {
  Engine engine;
  InMemoryPlayerProgress progress;
  GameConfig config;
  std::vector<int> updates;
  // Subscribed while the fixture is built, before a purse exists, so a balance announced during
  // AddComponent is recorded too.
  Subscription sub = PlayerController::GoldUpdated.Subscribe([this](int g) { updates.push_back(g); });

  PlayerController* MakePurse(int playerLevel) {
    progress.Level = playerLevel;
    BattleServices::Install({.Progress = &progress, .Config = &config});
    return engine.scene().CreateObject("Purse")->AddComponent<PlayerController>();
  }
  ~PurseFixture() override { BattleServices::Install({}); }
};

}  // namespace

TEST_F(PurseFixture, StartingBalanceOnlyOnTheFirstLevel) {
  PlayerController* first = MakePurse(1);
  EXPECT_EQ(first->Gold, 200);
  EXPECT_EQ(updates, std::vector<int>{200});
  // Cleared so the next check sees only what the level 2 purse announces, which is nothing: its
  // balance of 0 raises no event.
  updates.clear();
  PlayerController* later = MakePurse(2);
  EXPECT_EQ(later->Gold, 0);
  EXPECT_TRUE(updates.empty());
}

TEST_F(PurseFixture, BuyingUnitsAndUpgradesAtTheEdgeOfTheBalance) {
  PlayerController* purse = MakePurse(3);
  purse->Gold = 10;
  EXPECT_TRUE(purse->BuyCharacter(10));
  EXPECT_EQ(purse->Gold, 0);
  EXPECT_EQ(updates, std::vector<int>{0});

  updates.clear();
  purse->Gold = 9;
  EXPECT_FALSE(purse->BuyCharacter(10));
  EXPECT_EQ(purse->Gold, 9);
  EXPECT_TRUE(updates.empty()) << "a refused purchase announces nothing";

  // Level n -> n + 1 costs BuildingUpgradeCosts[n]: 50, 100, 200, 400, 800.
  struct Row { int level, gold; bool bought; int left; } rows[] = {
      {0, 50, true, 0}, {0, 49, false, 49}, {3, 400, true, 0}, {4, 900, true, 100},
      {5, 10000, false, 10000}, {-1, 10000, false, 10000}};
  // Index 5 lies past the five costs and -1 before them, so both are refused even with 10000 gold.
  // Level 3 takes all 400; level 4 costs 800 and leaves 100 of 900.
  for (const Row& r : rows) {
    purse->Gold = r.gold;
    EXPECT_EQ(purse->BuyBuilding(r.level), r.bought) << "level " << r.level;
    EXPECT_EQ(purse->Gold, r.left) << "level " << r.level;
  }
}

TEST_F(PurseFixture, OnlyBlueIncomeFillsThePurse) {
  PlayerController* purse = MakePurse(4);
  Building::GoldGenerated.Raise(TeamColor::Red, 40);
  Building::GoldGenerated.Raise(TeamColor::Gray, 40);
  EXPECT_EQ(purse->Gold, 0);
  EXPECT_TRUE(updates.empty());
  Building::GoldGenerated.Raise(TeamColor::Blue, 20);
  Building::GoldGenerated.Raise(TeamColor::Blue, 10);
  EXPECT_EQ(purse->Gold, 30);
  // Announcements carry the running balance, not the amount earned: 20 and then 10 give 20 and 30.
  EXPECT_EQ(updates, (std::vector<int>{20, 30}));
  // The capture-mode start gold is set silently.
  purse->SetGold(77);
  EXPECT_EQ(purse->GetGold(), 77);
  EXPECT_EQ(updates.size(), 2u);
}

TEST_F(PurseFixture, ManaBoosterPaysTenTimesTenFrom1300ms) {
  PlayerController* purse = MakePurse(5);
  purse->Gold = 35;
  std::vector<double> at;
  Subscription s = PlayerController::GoldUpdated.Subscribe([&](int) { at.push_back(Time::GameTime()); });
  double start = Time::GameTime();
  PowerUpController::ManaBoosterUsed.Raise();
  engine.Advance(1.25);
  EXPECT_TRUE(updates.empty()) << "nothing before 1.3 s";
  engine.Advance(2.0);
  ASSERT_EQ(updates.size(), 10u);
  // From 35 gold, ten payouts of 10 run from 45 to 135. The first comes 1.3 s after use and the
  // last at 2.2 s, so they lie 0.1 s apart.
  EXPECT_EQ(updates.front(), 45);
  EXPECT_EQ(updates.back(), 135);
  EXPECT_NEAR(at.front() - start, 1.3, 0.02);
  EXPECT_NEAR(at.back() - start, 2.2, 0.04);

  // A second booster while one runs pays alongside.
  updates.clear();
  PowerUpController::ManaBoosterUsed.Raise();
  engine.Advance(1.5);
  PowerUpController::ManaBoosterUsed.Raise();
  // The second booster starts at 1.5 s, when the first has payouts left until 2.2 s. Neither may
  // cancel the other: 135 + 20 * 10 = 335.
  engine.Advance(3.0);
  EXPECT_EQ(updates.size(), 20u);
  EXPECT_EQ(purse->Gold, 335);
}

TEST_F(PurseFixture, DestroyedPurseStopsListening) {
  PlayerController* purse = MakePurse(6);
  engine.scene().Destroy(purse->gameObject());
  engine.Step();
  Building::GoldGenerated.Raise(TeamColor::Blue, 10);
  PowerUpController::ManaBoosterUsed.Raise();
  // Longer than the 2.2 s a full booster run takes, so a payout still scheduled would show up.
  engine.Advance(3.0);
  EXPECT_TRUE(updates.empty());
}
