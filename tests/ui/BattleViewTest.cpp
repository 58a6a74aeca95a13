/*
 * Opens a small three-building level, lets the engine run, and compares the meshes, labels and
 * figures found on the scene objects with what the look tables give for the current battle state.
 * A test changes the battle itself, by hitting a building or spawning or killing a unit, and then
 * gives the engine time before it reads the view. The helpers look up the level and view again on
 * each call, so a level must be open first. Two tests also render and read the draw statistics to
 * hold drawing to batches.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/battle/BattleLook.h"
#include "ui/battle/BattleView.h"
#include "ui/battle/UnitFigure.h"
#include "ui/battle/UnitsView.h"
#include "players/InputController.h"
#include "units/Character.h"
#include "units/Spawning.h"

using namespace fh;

namespace {

class BattleViewTest : public test::ScreenFixture {
 protected:
  Level* level() { return GameController::Instance->GetLevelController()->CurrentLevel; }
  BattleView* view() { return engine.scene().FindObjectOfType<BattleView>(); }
  // Searches direct children only and gives null when none is named LookShaft, so callers let the
  // engine run after opening the level before they use the result.
  static const MeshRenderer* ShaftOf(Building* b) {
    for (Transform* c : b->transform()->Children())
      if (c->gameObject()->name() == "LookShaft") return c->gameObject()->GetComponent<MeshRenderer>();
    return nullptr;
  }
};

TEST_F(BattleViewTest, DressesEveryPieceOfTheLevel) {
  OpenLevel("screen/three_buildings.json");
  engine.Step();
  ASSERT_EQ(view()->DressedLevel(), level());
  // Every tile variant has its hexagon in its side's colour; only the active one is drawn.
  for (Grid* g : level()->GridList)
    for (int i = 0; i < 5; ++i) {
      // The index serves both as the slot in ColorGrids and as the TeamColor value, so the two
      // orders must agree.
      auto* r = g->ColorGrids[static_cast<size_t>(i)]->GetComponent<MeshRenderer>();
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->mesh, BattleLook::Tile(static_cast<TeamColor>(i), 1.0f));
    }
  // Walls and posts.
  int walls = 0;
  // Adds one for each child that carries a renderer; border children without one are passed over.
  for (Transform* t : level()->BordersTransform->Children()) walls += t->gameObject()->GetComponent<MeshRenderer>() != nullptr;
  EXPECT_EQ(walls, 2);
  // Health figures over the towers: 10 at level 0, 15 at level 1.
  EXPECT_EQ(view()->HealthLabels(), (std::vector<std::string>{"10", "15", "10"}));
  EXPECT_EQ(ShaftOf(level()->BuildingList[1])->mesh, BattleLook::TowerShaft(TeamColor::Red));
}

TEST_F(BattleViewTest, TowersFollowOwnerAndHealth) {
  OpenLevel("screen/three_buildings.json");
  engine.Advance(0.5);
  Building* red = level()->BuildingList[1];
  float before = ShaftOf(red)->transform()->LocalScale().y;
  red->BuildingHit(TeamColor::Blue, 10);  // 15 -> 5
  engine.Advance(1.0);
  float hurt = ShaftOf(red)->transform()->LocalScale().y;
  EXPECT_LT(hurt, before);
  // The height depends on health alone. The second of game time before this lets the shaft settle
  // within the tolerance.
  EXPECT_NEAR(hurt, BattleView::TowerHeight(5), 1e-3);
  red->BuildingHit(TeamColor::Blue, 6);  // below zero: Blue's now, with the capture bonus
  engine.Advance(1.0);
  EXPECT_EQ(ShaftOf(red)->mesh, BattleLook::TowerShaft(TeamColor::Blue));
  // Labels come in BuildingList order, so index 1 is the same tower. The hit took it from 5 to -1,
  // yet it shows 10 under its new owner.
  EXPECT_EQ(view()->HealthLabels()[1], "10");
  // The tiles of the taken building have hopped to Blue.
  for (Grid* g : level()->GridList)
    if (g->ClosestBuilding() == red) {
      // ShownColor is a plain index into the tile variants, and 0 is Blue.
      EXPECT_EQ(g->ShownColor(), 0);
    }
}

TEST_F(BattleViewTest, DrawCallsDoNotGrowWithTheNumberOfTiles) {
  OpenLevel("screen/three_buildings.json");
  engine.Step();
  Renderer renderer;
  renderer.Render();
  int calls = renderer.Stats().drawCalls;
  int tiles = static_cast<int>(level()->GridList.size());
  // More instances than tiles shows that the tiles really were submitted. With one call per tile
  // the next check would fail, since calls must stay under half the tile count.
  EXPECT_GT(renderer.Stats().instances, tiles);
  EXPECT_LT(calls, tiles / 2);
}

TEST_F(BattleViewTest, SceneryFollowsTheEnvironmentOfThePlayersLevel) {
  // The second argument is the player's level, here 30, which selects environment 3.
  OpenLevel("screen/three_buildings.json", 30);
  engine.Step();
  EXPECT_EQ(view()->Environment(), 3);  // Desert
  auto& envs = level()->EnvironmentTopParent->Environments;
  // Exactly one of the five environment roots may be active, the one at the chosen index.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(envs[static_cast<size_t>(i)]->activeSelf(), i == 3);
  for (Transform* t : level()->BordersTransform->Children())
    if (auto* b = t->gameObject()->GetComponent<Border>()) {
      EXPECT_EQ(b->gameObject()->GetComponent<MeshRenderer>()->mesh, BattleLook::Wall(3));
    }
}

}  // namespace

namespace {

class UnitsViewTest : public test::ScreenFixture {};

TEST_F(UnitsViewTest, EveryUnitGetsAFigureInItsColourThatTopplesWhenItDies) {
  OpenLevel("screen/three_buildings.json");
  Level* level = GameController::Instance->GetLevelController()->CurrentLevel;
  auto* input = engine.scene().FindObjectOfType<InputController>();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(input->CharacterPool(), nullptr);
  Character* blue = SpawnUnit(*input->CharacterPool(), *level, TeamColor::Blue, {-1, 0, -1}, Quat::Identity());
  Character* red = SpawnUnit(*input->CharacterPool(), *level, TeamColor::Red, {1, 0, 1}, Quat::Identity());
  ASSERT_TRUE(blue && red);
  // The view needs a frame after the spawns before the figures are looked up.
  engine.Step();
  auto* units = engine.scene().FindObjectOfType<UnitsView>();
  ASSERT_NE(units, nullptr);
  GameObject* fig = units->FigureOf(red);
  ASSERT_NE(fig, nullptr);
  EXPECT_EQ(fig->GetComponent<MeshRenderer>()->mesh, UnitFigure::Mesh(red->Type, TeamColor::Red, {}));
  EXPECT_TRUE(fig->activeSelf());
  red->Die(false, false, true);
  engine.Advance(0.5);
  EXPECT_TRUE(red->IsDead);
  // The up vector's y is 1 for a standing figure and 0 for one lying flat; under 0.1 means tilted
  // by more than about 84 degrees.
  EXPECT_LT(std::fabs(fig->transform().Up().y), 0.1f) << "lies on the ground";
  engine.Advance(2.0);  // gone back to its pool
  EXPECT_FALSE(fig->ActiveInHierarchy());
  // Draw calls stay put as units come: one batch per mesh.
  Renderer renderer;
  renderer.Render();
  // The baseline is taken with the first blue unit spawned and the red figure already hidden, so
  // the blue units added next can share a mesh that is in use.
  int before = renderer.Stats().drawCalls;
  for (int i = 0; i < 20; ++i)
    SpawnUnit(*input->CharacterPool(), *level, TeamColor::Blue, {-1.0f + 0.1f * i, 0, -1}, Quat::Identity());
  engine.Step();
  renderer.Render();
  // Twenty more units, from x -1.0 to 0.9, may add one call at most; a call per unit would add
  // twenty.
  EXPECT_LE(renderer.Stats().drawCalls, before + 1);
}

}  // namespace
