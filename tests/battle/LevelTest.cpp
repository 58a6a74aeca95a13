/*
 * Covers a level as a whole: its creation from a record, the bots it asks for, how a battle ends,
 * stars, power-ups, pausing and scenery. Hits on buildings drive most of the battle tests: a
 * capture makes the level check for the end, add stars and raise its own static events. Settings
 * such as progress, the templates and the star hook are read while a level is created, so tests
 * set them before loading. Tests that replace UnitOps hooks restore them before returning.
 */
#include <gtest/gtest.h>

#include "battle/Scenery.h"
#include "leveldata/LevelMarkers.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {
using namespace level_colour;
}

TEST_F(BattleTest, StaggeredFieldDropsTheOddColumnAndShiftsOddRows) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}}, 5, 4));
  ASSERT_TRUE(l);
  // With 4 tiles to a column the index is (i + 2) * 4 + (j + 2). Index 15 is i 1, j 1, an odd row,
  // so its x is 1 + 0.5 = 1.5.
  ASSERT_EQ(l->GridList.size(), 16u);
  // Column by column: i = -2..1, inside each j = -2..1.
  EXPECT_TRUE(NearlyEqual(l->GridList[0]->transform()->Position(), {-2, 0, -2}));
  EXPECT_TRUE(NearlyEqual(l->GridList[1]->transform()->Position(), {-1.5f, 0, -1})) << "odd row shifted";
  EXPECT_TRUE(NearlyEqual(l->GridList[3]->transform()->Position(), {-1.5f, 0, 1}));
  EXPECT_TRUE(NearlyEqual(l->GridList[15]->transform()->Position(), {1.5f, 0, 1}));
  EXPECT_TRUE(NearlyEqual(l->GridList[0]->transform()->LocalScale(), {1, 1, 1}));
}

TEST_F(BattleTest, CreationCopiesTheRecordAndIgnoresItsCheatRate) {
  // The two rates checked below depend on this difficulty, so it has to be in place before the
  // load.
  progress.DifficultyLevel = 2;
  Level* l = LoadFixture("two_sides.json");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Id, 901);
  EXPECT_FLOAT_EQ(l->CheatRate, 1.21f);
  EXPECT_FLOAT_EQ(l->BotAttackRate, 0.8f);
  ASSERT_EQ(l->BuildingList.size(), 2u);
  EXPECT_EQ(l->BuildingList[1]->Color, TeamColor::Red);
  // Health is not copied from the record but follows from the level: 10 for a building of level 0.
  EXPECT_EQ(l->BuildingList[1]->Health, 10);
  EXPECT_TRUE(NearlyEqual(l->BuildingList[1]->transform()->Position(), {0, 0, 2}));
  EXPECT_FALSE(l->PlaneMeshRenderer->activeSelf());
  ASSERT_TRUE(l->GridsTransform->gameObject()->GetComponent<GridsLevelDTO>());
  EXPECT_EQ(l->GridsTransform->gameObject()->GetComponent<GridsLevelDTO>()->Key(), "GridsLevelDTO");
  EXPECT_EQ(l->BordersTransform->gameObject()->GetComponent<BordersLevelDTO>()->Key(), "BordersLevelDTO");
  for (Building* b : l->BuildingList) EXPECT_FALSE(b->View.UpgradeLabelVisible) << "labels start hidden";
}

TEST_F(BattleTest, BotsFollowTheFirstAppearanceOfEachOpposingColour) {
  std::vector<TeamColor> made;
  // A copy of the defaults, so the replaced bot template stays with this controller and does not
  // change the shared set.
  LevelTemplates t = LevelTemplates::Defaults();
  // Stands in for the creation of a bot. It notes the colour and checks that the level's own rates
  // are passed on, then returns null, so no bot acts in this test.
  t.BotTemplate = [&](Level& level, TeamColor c, const BotRates& r) -> Component* {
    made.push_back(c);
    EXPECT_FLOAT_EQ(r.AttackRate, level.BotAttackRate);
    return nullptr;
  };
  Controller()->Templates = t;
  Level* l = LoadText(LevelWith({{B, 0, 0, 0}, {R, 0, 1, 0}, {N, 0, 2, 0}, {R, 0, 3, 0}, {G, 0, 4, 0}}));
  ASSERT_TRUE(l);
  // Red appears twice in the record but gets one bot. Blue is the player and Gray belongs to
  // nobody, so neither gets any.
  EXPECT_EQ(l->BotColors(), (std::vector<TeamColor>{TeamColor::Red, TeamColor::Green}));
  EXPECT_EQ(made, l->BotColors());
  Level* none = LoadText(LevelWith({{B, 0, 0, 0}, {N, 0, 2, 0}}));
  EXPECT_TRUE(none->BotColors().empty());
}

TEST_F(BattleTest, EndCheckNeedsEveryBuildingIncludingGray) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {N, 0, 3, 0}}));
  ASSERT_TRUE(l);
  l->StartLevel();
  int completed = 0, failed = 0;
  auto s1 = Level::LevelCompleted.Subscribe([&] { ++completed; });
  auto s2 = Level::LevelFailed.Subscribe([&] { ++failed; });
  // No opponent is left after this hit, yet the battle goes on, because the check wants every
  // building Blue and the third is still Gray.
  l->BuildingList[1]->BuildingHit(TeamColor::Blue, 11);
  EXPECT_EQ(l->BuildingList[1]->Color, TeamColor::Blue);
  EXPECT_EQ(completed, 0) << "a Gray building remains";
  l->BuildingList[2]->BuildingHit(TeamColor::Blue, 11);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(l->Ended());
  // Completion also stops the buildings, so they earn nothing more after the end.
  for (Building* b : l->BuildingList) EXPECT_FALSE(b->IsPlaying());
  l->BuildingList[0]->BuildingHit(TeamColor::Red, 11);
  EXPECT_EQ(failed, 0) << "the battle ends once";
}

TEST_F(BattleTest, LosingTheLastBlueBuildingFailsAtOnce) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {Y, 0, 3, 0}}));
  ASSERT_TRUE(l);
  int failed = 0;
  auto s = Level::LevelFailed.Subscribe([&] { ++failed; });
  l->BuildingList[2]->BuildingHit(TeamColor::Red, 11);  // opponents among themselves
  EXPECT_EQ(failed, 0);
  // Two opponents are still on the field, but the player has no building left and that alone
  // decides it. The check runs inside the hit: no frame passes before the event arrives.
  l->BuildingList[0]->BuildingHit(TeamColor::Yellow, 11);
  EXPECT_EQ(failed, 1);
}

TEST_F(BattleTest, StarsForAFirstCaptureOnlyAndAfterTheCompletion) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {R, 0, 3, 0}}));
  ASSERT_TRUE(l);
  std::vector<std::string> order;
  auto s1 = Level::StarChanged.Subscribe([&](int total) { order.push_back("stars " + std::to_string(total)); });
  auto s2 = Level::LevelCompleted.Subscribe([&] { order.push_back("completed"); });
  Building* x = l->BuildingList[1];
  // x changes hands five times and Blue takes it three times, yet it adds its 5 stars only once.
  x->BuildingHit(TeamColor::Blue, 11);
  x->BuildingHit(TeamColor::Red, 11);
  x->BuildingHit(TeamColor::Blue, 11);
  x->BuildingHit(TeamColor::Red, 11);
  x->BuildingHit(TeamColor::Blue, 11);
  EXPECT_EQ(l->StarCount(), 5);
  l->BuildingList[2]->BuildingHit(TeamColor::Blue, 11);
  // The last capture completes the level before its own 5 stars are added, so a listener to
  // LevelCompleted still sees the total without them.
  EXPECT_EQ(order, (std::vector<std::string>{"stars 5", "completed", "stars 10"}));
  // A star from a unit adds 1, where a first capture adds 5.
  l->OnIncreaseStarCharacterDie();
  EXPECT_EQ(l->StarCount(), 11);
}

TEST_F(BattleTest, UnitStarsReachTheLevelThroughTheUnitOps) {
  Event<> unitStar;
  UnitOps saved = UnitOps::Current();
  // Installed before the load because the level subscribes while it is being created. A hook set
  // afterwards would never receive the level's handler.
  UnitOps::Current().SubscribeIncreaseStar = [&](std::function<void()> h) { return unitStar.Subscribe(std::move(h)); };
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  unitStar.Raise();
  unitStar.Raise();
  EXPECT_EQ(l->StarCount(), 2);
  UnitOps::Current() = saved;
}

TEST_F(BattleTest, LightningStrikesTheFirstGrayElseTheFirstNonBlue) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {N, 0, 3, 0}, {N, 0, -3, 0}}));
  ASSERT_TRUE(l);
  int lost = 0;
  auto s = Building::BuildingLost.Subscribe([&] { ++lost; });
  // Gray comes before list order: Red stands at index 1, yet the strike picks index 2, the first
  // Gray.
  l->OnLightningBoosterUsed();
  EXPECT_TRUE(l->BuildingList[2]->View.LightningPreEffect);
  // The target keeps its colour for the first second. The clock then reaches 1.04 s and the
  // building has changed sides.
  engine.Advance(0.99);
  EXPECT_EQ(l->BuildingList[2]->Color, TeamColor::Gray);
  engine.Advance(0.05);
  EXPECT_EQ(l->BuildingList[2]->Color, TeamColor::Blue) << "taken after 1 s";
  EXPECT_EQ(l->BuildingList[2]->Health, 10);
  // The strike counts as a normal capture: full health for the new owner, 5 stars for a first
  // capture and one BuildingLost event.
  EXPECT_EQ(l->StarCount(), 5);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(l->BuildingList[1]->Color, TeamColor::Red);
  engine.Advance(0.5);
  EXPECT_FALSE(l->BuildingList[2]->View.LightningEffect);
  l->OnLightningBoosterUsed();
  engine.Advance(1.1);
  EXPECT_EQ(l->BuildingList[3]->Color, TeamColor::Blue);
  l->OnLightningBoosterUsed();
  engine.Advance(1.1);
  EXPECT_EQ(l->BuildingList[1]->Color, TeamColor::Blue) << "no Gray left: first non-Blue";
}

TEST_F(BattleTest, FreezeSparesThePlayerAndGrayBuildings) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {N, 0, 3, 0}, {G, 0, -3, 0}}));
  ASSERT_TRUE(l);
  l->OnPowerUpRewardedEnded(false, PowerUpType::Freeze);
  EXPECT_FALSE(l->BuildingList[1]->IsFreezed()) << "not watched: no freeze";
  // The same power-up used directly has no condition, so the freeze applies at once to the
  // opponents, Red and Green.
  l->OnPowerUpUsed(PowerUpType::Freeze);
  EXPECT_FALSE(l->BuildingList[0]->IsFreezed());
  EXPECT_TRUE(l->BuildingList[1]->IsFreezed());
  EXPECT_FALSE(l->BuildingList[2]->IsFreezed());
  EXPECT_TRUE(l->BuildingList[3]->IsFreezed());
}

TEST_F(BattleTest, FreezeAndEndRulesReachUnitsThroughTheUnitOps) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  struct FakeUnit {
    TeamColor color;
    bool dead = false, frozen = false;
  } units[] = {{TeamColor::Blue}, {TeamColor::Red}, {TeamColor::Red, true}};
  // The level only stores these pointers and hands them to the hooks below, which cast them back,
  // so a plain struct can pass for a unit.
  for (auto& u : units) l->CharacterList.push_back(reinterpret_cast<Character*>(&u));
  UnitOps saved = UnitOps::Current();
  auto& ops = UnitOps::Current();
  ops.ColorOf = [](const Character* c) { return reinterpret_cast<const FakeUnit*>(c)->color; };
  ops.IsDead = [](const Character* c) { return reinterpret_cast<const FakeUnit*>(c)->dead; };
  ops.Kill = [](Character* c) { reinterpret_cast<FakeUnit*>(c)->dead = true; };
  ops.Freeze = [](Character* c) { reinterpret_cast<FakeUnit*>(c)->frozen = true; };
  l->OnPowerUpFreezeClicked();
  EXPECT_FALSE(units[0].frozen);
  EXPECT_TRUE(units[1].frozen);
  EXPECT_FALSE(units[2].frozen) << "dead units are left alone";
  // Takes the only opposing building, which completes the level. The kill then goes by colour: the
  // Blue unit lives and the Red one dies.
  l->BuildingList[1]->BuildingHit(TeamColor::Blue, 11);
  EXPECT_FALSE(units[0].dead);
  EXPECT_TRUE(units[1].dead) << "completion kills every other unit";
  UnitOps::Current() = saved;
}

TEST_F(BattleTest, PauseRelaysToBuildingsWithoutChangingTime) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}}));
  ASSERT_TRUE(l);
  std::vector<bool> seen;
  auto s = Level::LevelPaused.Subscribe([&](bool p) { seen.push_back(p); });
  l->OnGamePaused(true);
  EXPECT_TRUE(l->BuildingList[0]->IsPaused());
  // The level is paused already, but the event is raised again, so seen holds true twice.
  // Listeners must accept a repeated pause.
  l->OnPowerUpRewardedStarted();
  l->OnPowerUpRewardedEnded(true, PowerUpType::Army);
  EXPECT_FALSE(l->BuildingList[0]->IsPaused());
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST_F(BattleTest, EnvironmentHoldersMoveOutWithTheZoomAndShowOneVariant) {
  progress.Level = 30;
  Level* l = LoadFixture("equidistant.json");  // CameraZoom 2
  ASSERT_TRUE(l);
  // With zoom 2 the top holder sits at z 1.21 + 3.94 = 5.15 and the bottom one at 0.77 - 2.54 =
  // -1.77, each further from the middle than with zoom 0.
  EXPECT_NEAR(l->EnvironmentTopParent->transform()->Position().z, 1.21f + 1.97f * 2, 1e-4);
  EXPECT_NEAR(l->EnvironmentBottomParent->transform()->Position().z, 0.77f - 1.27f * 2, 1e-4);
  EXPECT_FLOAT_EQ(l->EnvironmentTopParent->transform()->Position().y, 1);
  // Player level 30 selects variant 3 in both holders, and the other four stay inactive.
  for (EnvironmentParent* e : {l->EnvironmentTopParent, l->EnvironmentBottomParent})
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e->Environments[static_cast<size_t>(i)]->activeSelf(), i == 3) << i;
}

TEST_F(BattleTest, WallsTakeTheEnvironmentMeshAndPostsKeepTheirs) {
  struct Case {
    int playerLevel;
    // The pairs 29 and 30, and 49 and 50, sit on either side of a change of environment, so a
    // limit moved by one level fails here.
    std::string mesh;
  } cases[] = {{29, "LavaBorderMesh"}, {30, "DesertBorderMesh"}, {49, "BeachBorderMesh"}, {50, "ForestBorderMesh"},
               {160, "WinterBorderMesh"}};
  for (const Case& c : cases) {
    progress.Level = c.playerLevel;
    Level* l = LoadFixture("walls_and_posts.json");
    ASSERT_TRUE(l);
    std::vector<Border*> walls;
    // Searches below this level only. Levels loaded for earlier cases are not destroyed and would
    // otherwise add to the count.
    l->gameObject()->GetComponentsInChildren(walls);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]->Mesh.Name, c.mesh) << c.playerLevel;
    EXPECT_TRUE(NearlyEqual(walls[0]->transform()->LocalScale(), {6, 1, 1}));
    EXPECT_NEAR(walls[0]->transform()->LocalEulerAngles().y, 90, 1e-3);
    std::vector<BorderCylinder*> posts;
    l->gameObject()->GetComponentsInChildren(posts);
    EXPECT_EQ(posts.size(), 1u);
  }
  Border* b = engine.scene().CreateObject("wall")->AddComponent<Border>();
  // The environments run from 0 to 4, so 7 is out of range and must leave the mesh alone.
  b->UpdateEnvironmentSkin(7);
  EXPECT_EQ(b->Mesh.Name, "BorderMesh") << "an unknown environment keeps the template mesh";
}
