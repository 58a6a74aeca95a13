/*
 * Checks the stored level files themselves rather than the code that plays them. The first two
 * tests parse each record and look at its validity, its balance of colours and its survival
 * through the writer. The last one loads all 150 levels into a scene, because ground ownership,
 * contact with walls and the navigation mesh can be judged only once the objects exist.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Layers.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "leveldata/LevelDTO.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {

// A missing or unreadable file is recorded as a failure and yields an empty record, so the calling
// test goes on and can report the remaining levels too.
LevelDTO Shipped(int n) {
  std::string err;
  auto text = Resources::LoadText("LevelsJSON/Level" + std::to_string(n), &err);
  EXPECT_TRUE(text) << err;
  auto dto = text ? ParseLevelDTO(*text, "Level" + std::to_string(n), &err) : std::nullopt;
  EXPECT_TRUE(dto) << err;
  return dto.value_or(LevelDTO{});
}

// Colours follow the numbering used in the records: 0 is Blue, 1 to 3 are the opponents and 4 is
// Gray.
int Count(const LevelDTO& l, int color) {
  int n = 0;
  for (const BuildingDTO& b : l.Buildings) n += b.Color == color;
  return n;
}

}  // namespace

TEST(ShippedLevelsTest, TheFirstTenAreValidAndRampUp) {
  GameConfig config;
  for (int n = 1; n <= 10; ++n) {
    LevelDTO l = Shipped(n);
    std::string err;
    EXPECT_TRUE(ValidateLevelDTO(l, config.BuildingLevels(), "Level" + std::to_string(n), &err)) << err;
    EXPECT_EQ(l.LevelId, n);
    EXPECT_GE(Count(l, 0), 1) << n;
    EXPECT_GE(Count(l, 4), 2) << "Gray ground to take in level " << n;
    EXPECT_GT(l.CameraZoom, 0) << n;
    // Writing and parsing must give back an equal record, so a field the writer loses or rounds
    // shows up here.
    LevelDTO again = *ParseLevelDTO(WriteLevelDTO(l), "again", nullptr);
    EXPECT_EQ(again, l) << "level " << n << " survives the writer";
  }
  LevelDTO first = Shipped(1);
  EXPECT_EQ(Count(first, 0), 1) << "one Blue building against one Red one";
  EXPECT_EQ(Count(first, 1), 1);
  EXPECT_TRUE(first.Borders.empty());
  EXPECT_FALSE(Shipped(3).Borders.empty()) << "walls from level 3";
  LevelDTO tenth = Shipped(10);
  EXPECT_GT(Count(tenth, 1), 0);
  EXPECT_GT(Count(tenth, 2), 0) << "a second opponent by level 10";
}

TEST(ShippedLevelsTest, AllHundredAndFiftyAreValidWithAFightOnEach) {
  GameConfig config;
  for (int n = 1; n <= 150; ++n) {
    // Adds the level number to every failure inside the loop, including those from checks that do
    // not print it.
    SCOPED_TRACE("level " + std::to_string(n));
    LevelDTO l = Shipped(n);
    std::string err;
    EXPECT_TRUE(ValidateLevelDTO(l, config.BuildingLevels(), "Level" + std::to_string(n), &err)) << err;
    EXPECT_EQ(l.LevelId, n);
    EXPECT_GE(Count(l, 0), 1);
    EXPECT_GE(Count(l, 1) + Count(l, 2) + Count(l, 3), 1) << "an opponent to beat";
    EXPECT_GE(Count(l, 4), 2) << "Gray ground to take";
    EXPECT_GT(l.CameraZoom, 0);
    EXPECT_FLOAT_EQ(l.GridScale, 1);
    // Buildings stand on the field, within its outer tiles' centres.
    float halfW = l.GridWidth / 2.0f, zLow = -0.866f * (l.GridHeight / 2) + l.GridOffset,
          zHigh = 0.866f * (l.GridHeight / 2 - 1) + l.GridOffset;
    // With width 10, height 10 and offset 0, PX may reach 4.5 to either side and PZ runs from
    // -4.33 to 3.464. The upper bound is one row shorter because rows run from -height / 2 to
    // height / 2 - 1.
    for (const BuildingDTO& b : l.Buildings) {
      EXPECT_LE(std::abs(b.PX), halfW - 0.5f) << b.PX << "," << b.PZ;
      EXPECT_GE(b.PZ, zLow) << b.PX << "," << b.PZ;
      EXPECT_LE(b.PZ, zHigh) << b.PX << "," << b.PZ;
    }
    // A showpiece every tenth level from 20: two opponents or more, fighting each other too.
    if (n >= 20 && n % 10 == 0) EXPECT_GE((Count(l, 1) > 0) + (Count(l, 2) > 0) + (Count(l, 3) > 0), 2);
    LevelDTO again = *ParseLevelDTO(WriteLevelDTO(l), "again", nullptr);
    EXPECT_EQ(again, l) << "survives the writer";
  }
}

TEST_F(BattleTest, EveryShippedBuildingOwnsGroundAndStandsClearOfWalls) {
  for (int n = 1; n <= 150; ++n) {
    // Each level gets an empty scene and a new controller, so colliders of the previous level
    // cannot be met by the overlap query below. ForcedLevelNumber is set again each time because
    // it belongs to the controller.
    engine.scene().Clear();
    controller = nullptr;
    progress.Level = n;
    Controller()->ForcedLevelNumber = n;
    Level* l = Controller()->LoadLevel();
    ASSERT_TRUE(l) << Controller()->LoadError();
    for (Building* b : l->BuildingList) {
      int owned = 0;
      // Counts the tiles that name this building as their closest one; fewer than two is too
      // little.
      for (Grid* g : l->GridList) owned += g->GetClosestBuilding() == b;
      EXPECT_GE(owned, 2) << "level " << n << " building " << b->Index << " has too little ground to spawn on";
      Vec3 p = b->transform()->Position();
      // The footprint (1 x 1) keeps clear of every wall and post.
      std::vector<Collider*> near;
      // The radius of 0.55 is slightly more than half the footprint's side. The building's own
      // colliders can be found too, which is why hits below its transform are accepted.
      PhysicsWorld::Get().OverlapSphere(p + Vec3{0, 0.3f, 0}, 0.55f, LayerBit(kObstacleLayer), near);
      for (Collider* c : near)
        EXPECT_TRUE(c->transform()->IsChildOf(b->transform()))
            << "level " << n << " building " << b->Index << " touches " << c->gameObject()->name();
    }
    EXPECT_TRUE(NavSystem::Get().HasMesh()) << n;
  }
}
