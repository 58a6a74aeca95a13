/*
 * Covers a building's income, freezing, capture, upgrades, label and height, and the units that
 * walk into it. Each test builds a small level from text with LevelWith, changes buildings through
 * direct calls, moves the headless clock with Advance or Step, then reads the building's fields,
 * its View and the static Building events. BuildingList keeps the order of the record, so index 0
 * is the first building listed. The last test swaps the shared UnitOps hooks so that plain structs
 * can act as units, and puts the old hooks back at the end.
 */
#include <gtest/gtest.h>

#include "battle/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {
using namespace level_colour;

// A purse the test can fill by hand. The label test changes gold directly, so a new amount shows
// only when a building next refreshes its label.
struct Purse : IPlayerPurse {
  int gold = 0;
  int GetGold() const override { return gold; }
  void SetGold(int g) override { gold = g; }
};

// Records each payment with the colour that received it. The handler keeps this object's address,
// so a GoldLog must stay where it was built. paid is declared before sub, so the list exists
// before the subscription that writes to it.
struct GoldLog {
  std::vector<std::pair<TeamColor, int>> paid;
  Subscription sub = Building::GoldGenerated.Subscribe([this](TeamColor c, int g) { paid.emplace_back(c, g); });
  int Of(TeamColor c) const {
    int n = 0;
    for (auto& p : paid) n += p.first == c ? p.second : 0;
    return n;
  }
};
}  // namespace

TEST_F(BattleTest, IncomeIsPaidToWhoeverOwnsTheBuildingWhenTheWaitEnds) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 4, 0, 3}, {N, 0, 3, 0}}));
  ASSERT_TRUE(l);
  GoldLog gold;
  engine.Advance(5);
  EXPECT_TRUE(gold.paid.empty()) << "nothing before the battle starts";
  l->StartLevel();
  // The waits are staggered: Red's 2.1 s ends between the checks at 2.05 and 2.15 s, Blue's and
  // Gray's 2.5 s between those at 2.45 and 2.55 s.
  engine.Advance(2.05);
  EXPECT_TRUE(gold.paid.empty());
  engine.Advance(0.1);
  EXPECT_EQ(gold.Of(TeamColor::Red), 160) << "level 4 pays 160 every 2.1 s";
  engine.Advance(0.3);
  EXPECT_EQ(gold.Of(TeamColor::Blue), 0);
  engine.Advance(0.1);
  EXPECT_EQ(gold.Of(TeamColor::Blue), 10) << "level 0 pays 10 every 2.5 s";
  EXPECT_EQ(gold.Of(TeamColor::Gray), 10) << "Gray pays too; nobody collects it";
  // Captured and upgraded during a wait: the new owner is paid at the new level when it ends.
  Building* gray = l->BuildingList[2];
  // A level 0 building has 10 health, so 11 damage takes it to -1 and Blue owns it. The upgrade
  // then makes it level 1, which pays 20, while the wait begun under Gray is still running.
  gray->BuildingHit(TeamColor::Blue, 11);
  gray->UpgradeBuilding();
  engine.Advance(2.5);
  EXPECT_EQ(gold.Of(TeamColor::Gray), 10);
  // Blue's 10 from the first round, 10 more from its own building at 5 s, and 20 from the captured
  // one.
  EXPECT_EQ(gold.Of(TeamColor::Blue), 10 + 10 + 20);
  EXPECT_EQ(gray->View.IncomeText, "+20");
  EXPECT_GT(gray->View.IncomeLabelPlays, 0) << "the player's label rises";
  // Red has been paid by now as well, but the rising label is kept for the player's buildings.
  EXPECT_EQ(l->BuildingList[1]->View.IncomeLabelPlays, 0);
  // Stop: the running wait still pays once, then nothing.
  size_t before = gold.paid.size();
  l->BuildingList[0]->Stop();
  engine.Advance(10);
  int blueAfterStop = 0;
  // From about 5 s to 15 s the other Blue building pays at 7.5, 10, 12.5 and 15 s. Those are the 4
  // in the bound below, and the 1 is the stopped building's last payment.
  for (size_t i = before; i < gold.paid.size(); ++i) blueAfterStop += gold.paid[i].first == TeamColor::Blue;
  EXPECT_LE(blueAfterStop, 1 + 4) << "the stopped building pays at most once more; the other Blue one keeps paying";
}

TEST_F(BattleTest, FreezeStopsIncomeForEightSecondsAndPausesExtendIt) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  l->StartLevel();
  // No time has passed since StartLevel, so subscribing here misses no payment.
  GoldLog gold;
  Building* red = l->BuildingList[1];
  red->FreezeBuilding();
  EXPECT_TRUE(red->View.IceVisible);
  engine.Advance(3);
  l->PauseLevel(true);
  engine.Advance(5);
  l->PauseLevel(false);
  // The clock reads 3 + 5 + 4.9 = 12.9 s. The pause does not count towards the freeze, so only 7.9
  // of its 8 s are used up.
  engine.Advance(4.9);
  EXPECT_TRUE(red->IsFreezed()) << "12.9 s after the freeze, 5 of them paused";
  EXPECT_EQ(gold.Of(TeamColor::Red), 0);
  EXPECT_EQ(gold.Of(TeamColor::Blue), 10 * 3) << "ticks at 2.5, 10 and 12.5 s; those at 5 and 7.5 s (paused) pay nothing";
  engine.Advance(0.2);
  EXPECT_FALSE(red->IsFreezed());
  EXPECT_FALSE(red->View.IceVisible) << "the ice vanishes 13 s after the freeze";
  // At 15.6 s Red has been free for 2.6 s, long enough for exactly one payment.
  engine.Advance(2.5);
  EXPECT_EQ(gold.Of(TeamColor::Red), 10);
}

TEST_F(BattleTest, HitsCaptureOnlyBelowZeroWithTheBonusAndEventsInOrder) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 1, 0, 3}, {N, 0, 3, 0}}));
  ASSERT_TRUE(l);
  Building* red = l->BuildingList[1];
  std::vector<std::string> order;
  auto s1 = Building::BuildingCaptured.Subscribe([&](Building* b, TeamColor from) {
    // Prints the building's colour as it is during the event, so "Red>Blue" also proves that the
    // new owner is set before BuildingCaptured is raised.
    order.push_back(std::string("captured ") + ToString(from) + ">" + ToString(b->Color));
  });
  auto s2 = Building::IncreaseStar.Subscribe([&] { order.push_back("star"); });
  auto s3 = Building::BuildingLost.Subscribe([&] { order.push_back("lost"); });
  red->BuildingHit(TeamColor::Red, 5);
  EXPECT_EQ(red->Health, 15) << "own colour does nothing";
  red->BuildingHit(TeamColor::Blue, 15);
  EXPECT_EQ(red->Health, 0);
  EXPECT_EQ(red->Color, TeamColor::Red) << "0 is not a capture";
  red->BuildingHit(TeamColor::Blue, 1);
  EXPECT_EQ(red->Color, TeamColor::Blue);
  // The capture resets the building from level 1 to level 0 and gives it 10 health, whatever the
  // size of the last hit.
  EXPECT_EQ(red->Level, 0);
  EXPECT_EQ(red->Health, 10);
  EXPECT_EQ(order, (std::vector<std::string>{"captured Red>Blue", "star", "lost"}));
  order.clear();
  red->BuildingHit(TeamColor::Red, 11);
  EXPECT_EQ(order, (std::vector<std::string>{"captured Blue>Red"})) << "no star or loss offer for a Red capture";
  order.clear();
  red->BuildingHit(TeamColor::Blue, 11);
  EXPECT_EQ(order, (std::vector<std::string>{"captured Red>Blue", "lost"})) << "the star only the first time";
  creative.DisableBuildingCaptureBonus = true;
  // With the bonus switched off the captured building starts at 0 health instead of 10, so the
  // next enemy hit of 1 would take it.
  l->BuildingList[2]->BuildingHit(TeamColor::Red, 11);
  EXPECT_EQ(l->BuildingList[2]->Health, 0);
}

TEST_F(BattleTest, UpgradeKeepsDamageAndStopsAtTheTopLevel) {
  Level* l = LoadText(LevelWith({{B, 1, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  Building* b = l->BuildingList[0];
  std::vector<Building*> upgraded;
  auto s = Building::BuildingUpgraded.Subscribe([&](Building* x) { upgraded.push_back(x); });
  // Level 1 has 15 health, so 8 damage leaves 7. The upgrade adds the 5 points between two levels
  // and does not refill: 7 + 5 = 12.
  b->BuildingHit(TeamColor::Red, 8);
  ASSERT_EQ(b->Health, 7);
  b->UpgradeBuilding();
  EXPECT_EQ(b->Level, 2);
  EXPECT_EQ(b->Health, 12);
  b->UpgradeBuilding();
  b->UpgradeBuilding();
  EXPECT_EQ(b->Level, 4);
  b->UpgradeBuilding();
  EXPECT_EQ(b->Level, 4) << "level 4 is the top";
  // Levels 1 to 4 take three upgrades. The fourth call changes nothing, so it raises no event and
  // plays no sound.
  EXPECT_EQ(upgraded.size(), 3u);
  EXPECT_EQ(services.Count("audio: PlayUpgrade"), 3u);
}

TEST_F(BattleTest, UpgradeLabelShowsThePriceInTheAffordableColourOnPlayerBuildingsOnly) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {B, 3, 3, 0}}));
  ASSERT_TRUE(l);
  Purse purse;
  purse.gold = 40;
  for (Building* b : l->BuildingList) b->SetPlayerController(&purse);
  engine.Advance(0.05);
  EXPECT_FALSE(l->BuildingList[0]->View.UpgradeLabelVisible) << "refreshed only 0.1 s after the request";
  engine.Advance(0.1);
  Building* blue = l->BuildingList[0];
  EXPECT_TRUE(blue->View.UpgradeLabelVisible);
  EXPECT_EQ(blue->View.UpgradeLabelText, "50");
  EXPECT_EQ(blue->View.UpgradeLabelColor, (Rgba{1, 0, 0, 1})) << "40 gold cannot pay 50";
  EXPECT_FALSE(l->BuildingList[1]->View.UpgradeLabelVisible);
  blue->UpgradeBuilding();  // level 1 -> the next costs 100
  blue->UpgradeBuilding();  // the top one: 3 -> 4
  l->BuildingList[2]->UpgradeBuilding();
  // Set after the upgrades but before the refresh runs. The white label below shows that the price
  // is compared with the gold held at refresh time.
  purse.gold = 200;
  engine.Advance(0.15);
  // Two upgrades from level 0 leave this building at level 2, where the next one costs 200, so 200
  // gold is just enough. The other Blue building went from 3 to 4 and has no price left.
  EXPECT_EQ(blue->View.UpgradeLabelText, "200");
  EXPECT_EQ(blue->View.UpgradeLabelColor, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(l->BuildingList[2]->View.UpgradeLabelText, "MAX");
  // Many requests within 0.1 s: one refresh 0.1 s after the last.
  purse.gold = 0;
  // The loop lasts 5/60 = 0.083 s, too short for a refresh, so the label is still white after it.
  // The next 0.12 s carry the clock past the last request's 0.1 s delay.
  for (int i = 0; i < 5; ++i) {
    blue->TriggerUpdateInfo();
    engine.Advance(1.0 / 60);
  }
  EXPECT_EQ(blue->View.UpgradeLabelColor, (Rgba{1, 1, 1, 1}));
  engine.Advance(0.12);
  EXPECT_EQ(blue->View.UpgradeLabelColor, (Rgba{1, 0, 0, 1}));
  creative.DisableUpgradePart = true;
  blue->TriggerUpdateInfo();
  engine.Advance(0.12);
  EXPECT_FALSE(blue->View.UpgradeLabelVisible);
}

TEST_F(BattleTest, HeightAndTextFollowHealth) {
  Level* l = LoadText(LevelWith({{B, 4, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  Building* b = l->BuildingList[0];
  EXPECT_EQ(b->View.HealthText, "30");
  EXPECT_NEAR(b->BodyTransform->Position().y, 0.16f, 1e-5);
  b->BuildingHit(TeamColor::Red, 10);
  EXPECT_EQ(b->View.HealthText, "20");
  // The body sinks 0.2925 for each lost health point, so 10 points put it at 0.16 - 2.925 =
  // -2.765.
  EXPECT_NEAR(b->BodyTransform->Position().y, 0.16f - 0.2925f * 10, 1e-4);
  creative.EnableShortBuildings = true;
  // Called by hand because no hit follows the change of the flag. The shown number is 16.67 cut
  // down to 16, while Health itself stays 20.
  b->HandleHeight();
  EXPECT_EQ(b->View.HealthText, "16") << "(20 - 15) / 3 + 15";
  EXPECT_EQ(b->View.BodyMesh.Name, "BlueBuildingMesh");
  EXPECT_EQ(l->BuildingList[1]->View.HitEffectMaterial.Name, "RedBuildingMaterial1");
}

namespace {
// A stand-in unit: an object tagged as a unit with a collider.
struct FakeUnit {
  GameObject* go;
  TeamColor color;
  bool king = false;
  bool dead = false;
};
}  // namespace

TEST_F(BattleTest, UnitsTouchingTheTriggerAreSpentUnlessTheyAreTheBuildingsOwn) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  std::vector<FakeUnit> units;
  // Units start at z -10, well away from the Blue building at z -3, so nothing touches the trigger
  // until the loop below moves them.
  auto make = [&](TeamColor c, bool king, Vec3 at) {
    GameObject* go = engine.scene().CreateObject("Unit");
    go->SetTag(kUnitTag);
    go->SetLayer(kUnitLayer);
    go->transform().SetPosition(at);
    go->AddComponent<SphereCollider>(0.25f, Vec3{0, 0.5f, 0});
    units.push_back({go, c, king});
  };
  // Room for all the units up front keeps their addresses fixed while the list fills, since those
  // addresses later pass as Character pointers.
  units.reserve(8);
  make(TeamColor::Red, false, {0, 0, -10});
  make(TeamColor::Red, true, {0, 0, -10});
  make(TeamColor::Blue, false, {0, 0, -10});
  // The hooks are shared by the whole process. The replacements refer to this test's locals, so
  // the saved set must be back in place before the test returns.
  UnitOps saved = UnitOps::Current();
  auto& ops = UnitOps::Current();
  // Turns a touched object into its unit. The result is only a handle: the hooks cast it back to
  // FakeUnit, and nothing may use it as a real Character.
  ops.FromObject = [&](GameObject* go) -> Character* {
    for (auto& u : units)
      if (u.go == go) return reinterpret_cast<Character*>(&u);
    return nullptr;
  };
  ops.ColorOf = [](const Character* c) { return reinterpret_cast<const FakeUnit*>(c)->color; };
  ops.IsKing = [](const Character* c) { return reinterpret_cast<const FakeUnit*>(c)->king; };
  ops.IsDead = [](const Character* c) { return reinterpret_cast<const FakeUnit*>(c)->dead; };
  ops.Kill = [](Character* c) { reinterpret_cast<FakeUnit*>(c)->dead = true; };
  Building* blue = l->BuildingList[0];
  // One unit enters per step and stays inside the trigger. The final 5 health therefore also shows
  // that a spent unit is not charged again on later steps.
  for (auto& u : units) {
    u.go->transform().SetPosition({0.5f, 0, -3});
    engine.Step();
  }
  EXPECT_EQ(blue->Health, 10 - 1 - 4) << "a swordsman 1, a King 4";
  EXPECT_TRUE(units[0].dead);
  EXPECT_TRUE(units[1].dead);
  EXPECT_FALSE(units[2].dead) << "own units pass";
  UnitOps::Current() = saved;
}
