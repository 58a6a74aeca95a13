// The queries' grid of still colliders against the test of every collider:
// random rays and spheres over a shipped level, before and after its
// colliders move, scale, are removed or added, must give the same answers
// to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "battle/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(Vec3 a, Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

std::string Describe(const RaycastHit& h) {
  if (!h.collider) return "nothing";
  return h.collider->gameObject()->name() + " at " + std::to_string(h.distance);
}

class QueryGridTest : public BattleTest {
 protected:
  PhysicsWorld& world = PhysicsWorld::Get();
  std::mt19937 rng{20270101};

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  // The field's extent on x/z, from its colliders, and its centre.
  Vec3 lo{-10, 0, -10}, hi{10, 0, 10};
  void MeasureField() {
    lo = {INFINITY, 0, INFINITY};
    hi = {-INFINITY, 0, -INFINITY};
    for (const Collider* c : world.Colliders()) {
      const Bounds b = c->bounds();
      lo = {std::min(lo.x, b.min.x), 0, std::min(lo.z, b.min.z)};
      hi = {std::max(hi.x, b.max.x), 0, std::max(hi.z, b.max.z)};
    }
  }
  Vec3 OnField(float y, float margin = 1) {
    return {Uniform(lo.x - margin, hi.x + margin), y, Uniform(lo.z - margin, hi.z + margin)};
  }

  Level* LoadShipped(int n) {
    std::string err;
    auto text = Resources::LoadText("LevelsJSON/Level" + std::to_string(n), &err);
    EXPECT_TRUE(text) << err;
    return text ? LoadText(*text, "Level" + std::to_string(n)) : nullptr;
  }

  // Rays as the game casts them (from the camera's height down onto the
  // field, straight up through the ground) and at random, with the masks
  // the game uses and every layer.
  struct Query {
    Vec3 origin, direction;
    float length;
    LayerMask mask;
    QueryTriggers triggers;
  };
  Query RandomQuery() {
    static constexpr LayerMask kMasks[] = {kAllLayers, LayerBit(kTileLayer) | LayerBit(kBuildingLayer),
                                           LayerBit(kObstacleLayer), LayerBit(kBuildingLayer), LayerBit(kUnitLayer)};
    Query q;
    q.mask = kMasks[rng() % 5];
    q.triggers = rng() % 3 == 0 ? QueryTriggers::Ignore : QueryTriggers::Collide;
    switch (rng() % 4) {
      case 0:  // a tap: from high up, aimed at a point of the field
        q.origin = {Uniform(-4, 4) + (lo.x + hi.x) / 2, Uniform(15, 30), lo.z - Uniform(5, 15)};
        q.direction = OnField(Uniform(0, 1.5f)) - q.origin;
        q.length = 10000;
        break;
      case 1:  // straight up from under the ground
        q.origin = OnField(-10);
        q.direction = Vec3::Up();
        q.length = 100;
        break;
      case 2:  // along the ground, short or long
        q.origin = OnField(Uniform(-0.3f, 2.5f), 2);
        q.direction = {Uniform(-1, 1), Uniform(-0.05f, 0.05f), Uniform(-1, 1)};
        q.length = Uniform(0, 1) < 0.5f ? Uniform(0, 6) : kInfiniteDistance;
        break;
      default:  // anywhere, any way
        q.origin = OnField(Uniform(-5, 20), 6);
        q.direction = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        q.length = Uniform(0, 40);
        break;
    }
    return q;
  }

  // Every kind of query through the grid and by the full test; returns how
  // many of the rays hit something.
  int Compare(int count, const std::string& when) {
    int hits = 0;
    auto fail = [&](int i, const std::string& what) {
      ADD_FAILURE() << when << ", query " << i << ": " << what;
      return -1;
    };
    std::vector<RaycastHit> allGrid, allFull;
    std::vector<Collider*> nearGrid, nearFull;
    for (int i = 0; i < count; ++i) {
      const Query q = RandomQuery();
      RaycastHit grid, full;
      world.SetQueryGrid(true);
      const bool gridHit = world.Raycast(q.origin, q.direction, q.length, q.mask, grid, q.triggers);
      world.RaycastAll(q.origin, q.direction, q.length, q.mask, allGrid, q.triggers);
      const Vec3 centre = OnField(Uniform(-1, 3));
      const float radius = Uniform(0.05f, 3);
      world.OverlapSphere(centre, radius, q.mask, nearGrid, q.triggers);
      world.SetQueryGrid(false);
      const bool fullHit = world.Raycast(q.origin, q.direction, q.length, q.mask, full, q.triggers);
      world.RaycastAll(q.origin, q.direction, q.length, q.mask, allFull, q.triggers);
      world.OverlapSphere(centre, radius, q.mask, nearFull, q.triggers);
      world.SetQueryGrid(true);

      if (gridHit != fullHit || grid.collider != full.collider)
        return fail(i, "nearest hit: grid " + Describe(grid) + ", full test " + Describe(full));
      if (fullHit) {
        ++hits;
        if (!SameBits(grid.distance, full.distance) || !SameBits(grid.point, full.point) ||
            !SameBits(grid.normal, full.normal))
          return fail(i, "nearest hit's distance, point or normal");
      }
      if (allGrid.size() != allFull.size()) return fail(i, "count of all hits");
      for (size_t k = 0; k < allFull.size(); ++k)
        if (allGrid[k].collider != allFull[k].collider || !SameBits(allGrid[k].distance, allFull[k].distance))
          return fail(i, "all hits, hit " + std::to_string(k));
      if (nearGrid != nearFull) return fail(i, "colliders in the sphere");
    }
    return hits;
  }
};

TEST_F(QueryGridTest, AnswersAsTheFullTestOverAShippedLevelThroughChanges) {
  Level* level = LoadShipped(10);
  ASSERT_TRUE(level);
  ASSERT_GT(level->GridList.size(), 50u);
  ASSERT_GE(level->BuildingList.size(), 4u);
  MeasureField();

  // Moving capsules stand in for units: never still, never in the grid.
  std::vector<GameObject*> walkers;
  for (int i = 0; i < 12; ++i) {
    GameObject* go = engine.scene().CreateObject("walker" + std::to_string(i));
    go->SetLayer(kUnitLayer);
    go->AddComponent<CapsuleCollider>(0.3f, 1.2f, Vec3{0, 0.6f, 0});
    walkers.push_back(go);
  }
  // Still crates on the buildings' layer, destroyed later.
  std::vector<GameObject*> crates;
  for (int i = 0; i < 6; ++i) {
    GameObject* go = engine.scene().CreateObject("crate" + std::to_string(i));
    go->SetLayer(kBuildingLayer);
    go->transform().SetPosition(OnField(0, -1));
    go->AddComponent<BoxCollider>(Vec3{0.8f, 0.8f, 0.8f}, Vec3{0, 0.4f, 0});
    crates.push_back(go);
  }
  auto walk = [&] {
    for (GameObject* go : walkers) go->transform().SetPosition(OnField(0));
  };

  EXPECT_GT(Compare(400, "as loaded"), 60);
  EXPECT_GE(world.QueryGridSize(), level->GridList.size()) << "the still tiles settled into the grid";
  for (int round = 0; round < 3; ++round) {
    walk();
    Compare(100, "walkers moved");
  }
  EXPECT_GE(world.QueryGridSize(), level->GridList.size());

  // A tile moved, a building scaled, one turned: each out of the grid at once.
  level->GridList[3]->transform()->SetPosition(level->GridList[3]->transform()->Position() + Vec3{0.7f, 0.3f, -0.4f});
  level->BuildingList[0]->transform()->SetLocalScale({1.8f, 2.5f, 1.8f});
  level->BuildingList[1]->transform()->SetLocalEulerAngles({0, 37, 0});
  walk();
  Compare(200, "a tile moved, buildings scaled and turned");

  // The whole field shifted through the tiles' parent.
  Transform* field = level->GridList[0]->transform()->Parent();
  ASSERT_TRUE(field);
  field->SetPosition(field->Position() + Vec3{1.3f, 0, 0.6f});
  Compare(200, "the field moved");
  Compare(100, "the field settled again");

  // Removed: disabled colliders, inactive and destroyed objects.
  for (size_t i = 0; i < level->GridList.size(); i += 7)
    if (auto* hex = level->GridList[i]->gameObject()->GetComponentInChildren<HexPrismCollider>()) hex->SetEnabled(false);
  level->BuildingList[2]->gameObject()->SetActive(false);
  engine.scene().Destroy(crates[1]);
  engine.scene().Destroy(crates[4]);
  engine.scene().Destroy(walkers.back());
  walkers.pop_back();
  engine.Step();
  Compare(200, "colliders removed");

  // Added back and new ones, and a settled tile's own size changed.
  for (size_t i = 0; i < level->GridList.size(); i += 14)
    if (auto* hex = level->GridList[i]->gameObject()->GetComponentInChildren<HexPrismCollider>(true)) hex->SetEnabled(true);
  level->BuildingList[2]->gameObject()->SetActive(true);
  GameObject* post = engine.scene().CreateObject("post");
  post->SetLayer(kObstacleLayer);
  post->transform().SetPosition(OnField(0, -1));
  post->AddComponent<BoxCollider>(Vec3{0.5f, 3, 0.5f}, Vec3{0, 1.5f, 0});
  GameObject* wall = engine.scene().CreateObject("wall");  // spans too many cells to be filed in them
  wall->transform().SetPosition(OnField(0.2f, -1));
  wall->AddComponent<BoxCollider>(Vec3{60, 0.5f, 0.5f});
  if (auto* hex = level->GridList[10]->gameObject()->GetComponentInChildren<HexPrismCollider>()) hex->radius *= 1.6f;
  world.RefreshQueryGrid();
  Compare(300, "colliders added and grown");
}

}  // namespace

namespace {

class QueryGridCaseTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld& world = PhysicsWorld::Get();

  template <typename T, typename... A>
  T* Make(const std::string& name, Vec3 pos, A&&... args) {
    GameObject* go = engine.scene().CreateObject(name);
    go->transform().SetPosition(pos);
    return go->AddComponent<T>(std::forward<A>(args)...);
  }
  // The nearest hit through the grid, once every collider has settled, and by the full test.
  std::pair<RaycastHit, RaycastHit> Both(Vec3 o, Vec3 d, float length = 100) {
    RaycastHit grid, full;
    for (int i = 0; i < 5; ++i) world.Raycast(o, d, length, kAllLayers, grid);
    EXPECT_EQ(world.QueryGridSize(), world.ColliderCount());
    world.SetQueryGrid(false);
    world.Raycast(o, d, length, kAllLayers, full);
    world.SetQueryGrid(true);
    return {grid, full};
  }
};

TEST_F(QueryGridCaseTest, ANearerHitInALaterCellBeatsAFarOneFoundFirst) {
  // The big sphere's box covers the ray's first cells, but the ray meets it
  // beyond the crate, whose cells come later.
  for (int i = 0; i < 6; ++i) Make<BoxCollider>("pebble", {-5.0f - static_cast<float>(i), 0, -5}, Vec3{0.5f, 0.5f, 0.5f});
  SphereCollider* ball = Make<SphereCollider>("ball", {6, 0, 3}, 3.0f);
  BoxCollider* crate = Make<BoxCollider>("crate", {4.75f, 0.5f, 0.1f}, Vec3{0.5f, 1, 0.5f});
  auto [grid, full] = Both({0, 0.5f, 0.1f}, {1, 0, 0});
  EXPECT_EQ(full.collider, crate);
  EXPECT_EQ(grid.collider, crate);
  EXPECT_EQ(grid.distance, full.distance);
  crate->transform()->SetPosition({-3, 0.5f, 0.1f});  // now behind the ray's start
  auto [grid2, full2] = Both({0, 0.5f, 0.1f}, {1, 0, 0});
  EXPECT_EQ(full2.collider, ball);
  EXPECT_EQ(grid2.collider, ball);
}

TEST_F(QueryGridCaseTest, EqualDistancesKeepTheEarlierRegistered) {
  BoxCollider* a = Make<BoxCollider>("a", {0, 0, 0}, Vec3{1, 1, 1});
  BoxCollider* b = Make<BoxCollider>("b", {0, 0, 0}, Vec3{1, 1, 1});
  auto [grid, full] = Both({0, 5, 0}, {0, -1, 0});
  EXPECT_EQ(full.collider, a);
  EXPECT_EQ(grid.collider, a);
  // Registered again, `a` comes after `b`.
  a->SetEnabled(false);
  a->SetEnabled(true);
  auto [grid2, full2] = Both({0, 5, 0}, {0, -1, 0});
  EXPECT_EQ(full2.collider, b);
  EXPECT_EQ(grid2.collider, b);
}

}  // namespace

namespace {

TEST_F(QueryGridCaseTest, RaysAndSpheresWithoutFiniteNumbersFindNothing) {
  for (int i = 0; i < 4; ++i) Make<BoxCollider>("box", {static_cast<float>(i), 0, 0}, Vec3{1, 1, 1});
  Both({0, 5, 0}, {0, -1, 0});  // settles them
  const float nan = std::nanf(""), inf = INFINITY;
  RaycastHit hit;
  std::vector<RaycastHit> all;
  std::vector<Collider*> near;
  for (Vec3 o : {Vec3{nan, 5, 0}, Vec3{0, inf, 0}, Vec3{-inf, 0.2f, 0}}) {
    EXPECT_FALSE(world.Raycast(o, {0.3f, -1, 0.1f}, 100, kAllLayers, hit));
    EXPECT_EQ(world.RaycastAll(o, {0.3f, -1, 0.1f}, 100, kAllLayers, all), 0);
    EXPECT_EQ(world.OverlapSphere(o, 1, kAllLayers, near), 0);
  }
  EXPECT_FALSE(world.Raycast({0, 5, 0}, {nan, -1, 0}, 100, kAllLayers, hit));
}

}  // namespace

namespace {

TEST_F(QueryGridCaseTest, ALateJoinerIsSeenWhenItMoves) {
  for (int i = 0; i < 4; ++i) Make<BoxCollider>("box", {static_cast<float>(i) * 3, 0, 0}, Vec3{1, 1, 1});
  Both({0, 5, 0}, {0, -1, 0});  // the cells are filled with these
  BoxCollider* late = Make<BoxCollider>("late", {20, 0, 20}, Vec3{1, 1, 1});
  Both({20, 5, 20}, {0, -1, 0});  // it joins after them
  late->transform()->SetPosition({1.5f, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({1.5f, 5, 0}, {0, -1, 0}, 100, kAllLayers, hit));
  EXPECT_EQ(hit.collider, late);
  EXPECT_FALSE(world.Raycast({20, 5, 20}, {0, -1, 0}, 100, kAllLayers, hit));
}

}  // namespace

namespace {

// Members that leave while the cells stay filled (their entries blanked, the
// last member renamed into the slot) are found where they go: moved, turned
// off and on, destroyed, rejoining loose or into blanks (moved away and
// back) and leaving again, every answer against the full test after each
// change and while they settle.
TEST_F(QueryGridCaseTest, MembersLeavingTheFilledCellsAreFoundWhereTheyGo) {
  std::vector<BoxCollider*> boxes;
  for (int z = 0; z < 6; ++z)
    for (int x = 0; x < 6; ++x)
      boxes.push_back(Make<BoxCollider>("box", {static_cast<float>(x) * 2, 0, static_cast<float>(z) * 2}, Vec3{1, 1, 1}));
  Both({0, 5, 0}, {0, -1, 0});  // all settled, the cells filled
  std::mt19937 rng(5);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto compare = [&](const std::string& what) {
    std::vector<std::pair<Vec3, Vec3>> rays;
    for (BoxCollider* b : boxes)
      if (b) rays.push_back({b->transform()->Position() + Vec3{uniform(-0.4f, 0.4f), 5, uniform(-0.4f, 0.4f)}, {0, -1, 0}});
    for (int i = 0; i < 20; ++i)
      rays.push_back({{uniform(-3, 13), uniform(0.1f, 0.9f), uniform(-3, 13)}, {uniform(-1, 1), uniform(-0.1f, 0.1f), uniform(-1, 1)}});
    for (const auto& [o, d] : rays) {
      RaycastHit grid, full;
      const bool g = world.Raycast(o, d, 30, kAllLayers, grid);
      world.SetQueryGrid(false);
      const bool f = world.Raycast(o, d, 30, kAllLayers, full);
      world.SetQueryGrid(true);
      ASSERT_EQ(g, f) << what;
      if (!f) continue;
      ASSERT_EQ(grid.collider, full.collider) << what;
      ASSERT_TRUE(SameBits(grid.distance, full.distance)) << what;
    }
  };
  BoxCollider* off = nullptr;
  for (int round = 0; round < 60; ++round) {
    const size_t i = rng() % boxes.size();
    const std::string what = "round " + std::to_string(round);
    if (off) {
      off->SetEnabled(true);
      off = nullptr;
    } else if (boxes[i] && round % 5 == 3) {
      off = boxes[i];
      off->SetEnabled(false);
    } else if (boxes[i] && round % 11 == 10) {
      engine.scene().Destroy(boxes[i]->gameObject());
      boxes[i] = nullptr;
      engine.Step();
    } else if (boxes[i] && round % 3 == 1) {
      // Away and, once it settled there, back: it rejoins into its own blanks.
      const Vec3 home = boxes[i]->transform()->Position();
      boxes[i]->transform()->SetPosition(home + Vec3{0.5f, 0, 0.25f});
      for (int q = 0; q < 3; ++q) compare(what + " (away), query " + std::to_string(q));
      boxes[i]->transform()->SetPosition(home);
    } else if (boxes[i]) {
      boxes[i]->transform()->SetPosition({uniform(-2, 12), 0, uniform(-2, 12)});
    }
    for (int q = 0; q < 4; ++q) compare(what + ", query " + std::to_string(q));
  }
  EXPECT_GT(world.QueryGridSize(), 20u);
}

}  // namespace
