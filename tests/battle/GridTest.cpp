/*
 * Covers the field of tiles: which building owns a tile, how a capture spreads its colour over the
 * tiles, and the walkable surface built along with the level. A tile has two colours, the one
 * shown and the committed one from GetColor, and they differ for part of the hop that follows a
 * capture. The hop tests run one frame first, hit a building and then follow its tiles through
 * time. The remaining tests read the state the level has right after loading or one frame later.
 */
#include <gtest/gtest.h>

#include "engine/nav/NavMesh.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {
using namespace level_colour;
}

TEST_F(BattleTest, TileHalfwayBetweenTwoBuildingsBelongsToTheFirstInTheRecord) {
  // Red at x -2 and Blue at x 2, both equally far from the tile at x 0.
  Level* l = LoadFixture("equidistant.json");
  ASSERT_TRUE(l);
  Grid* middle = nullptr;
  // Finds the tile by position, so the test does not depend on the order in which tiles are
  // created.
  for (Grid* g : l->GridList)
    if (NearlyEqual(g->transform()->Position(), {0, 0, 0})) middle = g;
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->GetClosestBuilding(), l->BuildingList[0]);
  EXPECT_EQ(middle->GetColor(), TeamColor::Red);
  EXPECT_EQ(middle->ShownColor(), static_cast<int>(TeamColor::Red));
}

TEST_F(BattleTest, NearestBuildingIsMeasuredIn3D) {
  // A Red building straight above-ish the tile but high up loses to a Blue one further out on the ground.
  Level* l = LoadText(
      R"({"GridScale":1,"GridWidth":2,"GridHeight":2,"GridOffsetX":1,"GridOffsetZ":1,)"
      R"("Buildings":[{"Color":1,"PX":0,"PY":5,"PZ":0},{"Color":0,"PX":3,"PY":0,"PZ":0}]})");
  ASSERT_TRUE(l);
  // Seen from the origin, Red is 5 away and Blue 3. Measured on the ground plane alone Red would
  // be at distance 0 and would win the tile.
  for (Grid* g : l->GridList) EXPECT_EQ(g->GetColor(), TeamColor::Blue);
}

TEST_F(BattleTest, CapturedTilesHopAndCommitTheColourOnlyAtTheEnd) {
  Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {N, 0, 3, 3}}, 8, 8));
  ASSERT_TRUE(l);
  l->StartLevel();
  engine.Step();  // the tiles' first frame
  std::vector<Grid*> red, others;
  // Ownership is by building, not by colour, and is sorted before the hit, so the same tiles are
  // followed after the building has turned Blue.
  for (Grid* g : l->GridList) (g->GetClosestBuilding() == l->BuildingList[1] ? red : others).push_back(g);
  ASSERT_FALSE(red.empty());
  l->BuildingList[1]->BuildingHit(TeamColor::Blue, 11);
  double t0 = Time::GameTime();
  bool sawPeakSwitch = false, othersMoved = false;
  // Steps frame by frame because the states of interest lie inside the hop: the shown colour may
  // change from 0.2 s on, the committed one from 0.4 s on. The 0.6 s limit leaves time for the hop
  // to finish.
  while (Time::GameTime() - t0 < 0.6) {
    engine.Step();
    double dt = Time::GameTime() - t0;
    for (Grid* g : red) {
      // Shown Blue while still committed Red, which can be seen only between the top of the hop
      // and its end.
      if (g->ShownColor() == 0 && g->GetColor() == TeamColor::Red) sawPeakSwitch = true;
      if (dt < 0.2) {
        EXPECT_EQ(g->ShownColor(), 1) << "not before the top of the hop";
      }
      if (dt < 0.4) {
        EXPECT_EQ(g->GetColor(), TeamColor::Red) << "committed only when the hop ends";
      }
    }
    for (Grid* g : others) othersMoved = othersMoved || g->transform()->Position().y != 0;
  }
  EXPECT_TRUE(sawPeakSwitch) << "the shown colour runs ahead of the committed one";
  EXPECT_FALSE(othersMoved) << "only the captured building's tiles animate";
  for (Grid* g : red) {
    EXPECT_EQ(g->GetColor(), TeamColor::Blue);
    EXPECT_FLOAT_EQ(g->transform()->Position().y, 0);
  }
}

// A building that changes hands again while its tiles still hop: the tiles end
// in the last capturer's colour, shown and committed, whatever the earlier hop.
TEST_F(BattleTest, TilesOfABuildingRetakenMidHopEndWithTheLastCapturer) {
  constexpr float Y = 2;
  struct Case {
    const char* what;
    TeamColor second;
    // Measured against a hop that peaks at about 0.2 s and ends at about 0.4 s, so 0.05 and 0.15
    // fall on the way up and 0.3 on the way down.
    double after;  // seconds between the two captures
  } cases[] = {
      {"taken back before the top of the hop", TeamColor::Red, 0.05},
      {"taken back after the top of the hop", TeamColor::Red, 0.3},
      {"taken by a third side mid-hop", TeamColor::Yellow, 0.15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level* l = LoadText(LevelWith({{B, 0, 0, -3}, {R, 0, 0, 3}, {Y, 0, 3, -3}}, 8, 8));
    ASSERT_TRUE(l);
    l->StartLevel();
    engine.Step();
    Building* red = l->BuildingList[1];
    std::vector<Grid*> tiles;
    for (Grid* g : l->GridList)
      if (g->GetClosestBuilding() == red) tiles.push_back(g);
    ASSERT_FALSE(tiles.empty());
    // 100 is far more than any health here, so a single hit captures. The new owner starts with a
    // fixed health, so the second hit of 100 captures as well.
    red->BuildingHit(TeamColor::Blue, 100);
    ASSERT_EQ(red->Color, TeamColor::Blue);
    engine.Advance(c.after);
    red->BuildingHit(c.second, 100);
    ASSERT_EQ(red->Color, c.second);
    engine.Advance(1.0);
    // Counts the bad tiles and reports once per case instead of once per tile. A tile left in the
    // air counts as wrong too.
    int wrong = 0;
    for (Grid* g : tiles)
      wrong += g->GetColor() != c.second || g->ShownColor() != static_cast<int>(c.second) ||
               g->transform()->Position().y != 0;
    EXPECT_EQ(wrong, 0) << "of " << tiles.size() << " tiles";
    // The level of this case is removed and a frame is run before the next case loads its own.
    engine.scene().Destroy(l->gameObject());
    engine.Step();
  }
}

TEST_F(BattleTest, NoGridHidesTheTilesButKeepsOwnership) {
  // Must be set before the level loads, since the tiles are created during the load.
  creative.NoGrid = true;
  Level* l = LoadFixture("two_sides.json");
  ASSERT_TRUE(l);
  engine.Step();
  for (Grid* g : l->GridList) {
    EXPECT_FALSE(g->RenderersEnabled);
    EXPECT_EQ(g->GetColor(), g->GetClosestBuilding()->Color);
  }
}

TEST_F(BattleTest, TheLevelBuildsAWalkableSurfaceAroundItsObstacles) {
  Level* l = LoadText(
      R"({"GridScale":1,"GridWidth":10,"GridHeight":12,"GridOffsetX":1,"GridOffsetZ":0.866,)"
      R"("Buildings":[{"Color":0,"PZ":-4},{"Color":1,"PZ":4}],)"
      R"("Borders":[{"PX":-1,"PZ":0,"SX":6,"SY":1,"SZ":0.4}]})");
  ASSERT_TRUE(l);
  NavSystem& nav = NavSystem::Get();
  ASSERT_TRUE(nav.HasMesh());
  std::vector<Vec3> path;
  EXPECT_EQ(nav.CalculatePath({0, 0, -2.5f}, {0, 0, 2.5f}, path), NavPathStatus::Complete);
  // A straight path holds just its start and end. The wall at z 0 lies across x 0, so at least one
  // corner must be added.
  EXPECT_GT(path.size(), 2u) << "the wall in the middle is walked around";
  Vec3 onWall;
  EXPECT_FALSE(nav.SamplePosition({-1, 0, 0}, 0.1f, onWall)) << "no ground under the wall";
}
