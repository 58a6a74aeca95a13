/*
 * Exercises the physics world from outside: raycasts, overlaps of shape pairs, trigger enter and
 * exit callbacks, the grid that finds contacts, and the kept world shapes of colliders. Most tests
 * build colliders through one fixture, change them, let engine.Step() run a pass, and compare the
 * callback logs or world.Contacts() with what is expected. Where the answer is not known
 * beforehand it comes from a slower method: testing each pair, walking a capsule's core point by
 * point, or computing a shape afresh. Enters arrive only with a step, while disabling or
 * deactivating a collider reports its exits at once, so where a step stands in a test matters.
 * Random fields use fixed seeds, and lower bounds on the number of results keep a comparison from
 * passing on empty sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeMath.h"

using namespace fh;

namespace {

// Records trigger callbacks as "enter:other" / "exit:other".
// The log is shared so that it outlives a destroyed probe.
class TriggerProbe : public Component {
 public:
  std::shared_ptr<std::vector<std::string>> shared = std::make_shared<std::vector<std::string>>();
  // Bound to *shared, so it must stay declared after it: members are initialised in the order of
  // their declaration. A test that reads the entries after the probe is gone has to copy `shared`
  // beforehand, because this reference goes with the probe.
  std::vector<std::string>& log = *shared;
  std::function<void(Collider&)> onEnter;
  void OnTriggerEnter(Collider& other) override {
    // Written before the hook runs. A hook that ends the contact causes a nested exit callback,
    // and this order keeps "enter:x" ahead of "exit:x" in the log.
    log.push_back("enter:" + other.gameObject()->name());
    // Most tests leave the hook unset, and calling an empty std::function would throw.
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(Collider& other) override { log.push_back("exit:" + other.gameObject()->name()); }
};

// GoogleTest builds a new fixture for each test, so colliders do not carry over from one to the
// next. The engine has to be the first member: scene is taken from it, and world is fetched once
// it has been constructed.
class PhysicsTest : public ::testing::Test {
 public:
  Engine engine;
  Scene& scene = engine.scene();
  PhysicsWorld& world = PhysicsWorld::Get();

  // Places the object before adding the component, so a collider starts its life at `pos`. The
  // remaining arguments go to the component's constructor. The returned pointer is a plain one
  // into the scene: it must not be used after scene.Clear() or once the object has been destroyed.
  template <typename T, typename... A>
  T* Make(const std::string& name, Vec3 pos, A&&... args) {
    GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(pos);
    return go->AddComponent<T>(std::forward<A>(args)...);
  }
};

// Every pair of `all` a trigger pass should report, by testing each pair.
std::set<std::pair<Collider*, Collider*>> TouchingTriggerPairs(PhysicsWorld& world, const std::vector<Collider*>& all) {
  // Looks neither at whether a collider is enabled nor at which object it sits on. It therefore
  // suits only tests whose colliders all stay active, with one on each object; the others use a
  // check that filters for both.
  std::set<std::pair<Collider*, Collider*>> out;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      Collider *a = all[i], *b = all[j];
      if (!a->isTrigger && !b->isTrigger) continue;
      if (!world.LayersCollide(a->layer(), b->layer())) continue;
      // Pairs are stored with the lower address first, so the same two colliders give one entry
      // whichever way round they are met. The set built from world.Contacts() is ordered the same
      // way, which is what lets the two be compared with ==.
      if (a->Overlaps(*b)) out.insert(std::minmax(a, b));
    }
  return out;
}

// One ray against one collider. `make` is a function because the collider needs the running test's
// scene, which does not exist yet when the table is built. distance and normal are read only when
// `hit` is true; misses fill them with zeros.
struct RayCase {
  const char* name;
  std::function<Collider*(PhysicsTest&)> make;
  Vec3 origin, dir;
  bool hit;
  float distance;
  Vec3 normal;
};

// GoogleTest finds this by argument lookup, so it has to live in RayCase's own namespace. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

// PhysicsTest derives from plain ::testing::Test, so the parameter access has to be mixed in here.
// Being a PhysicsTest as well, the running test can hand itself to RayCase::make.
class RayShapeTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayShapeTest, HitsAtTheSurface) {
  const RayCase& rc = GetParam();
  Collider* c = rc.make(*this);
  RaycastHit hit;
  bool got = world.Raycast(rc.origin, rc.dir, 100, kAllLayers, hit);
  // Fatal on purpose: when a hit was expected and none came, the checks below would read a
  // RaycastHit that holds no answer.
  ASSERT_EQ(got, rc.hit) << rc.name;
  if (!rc.hit) return;
  EXPECT_EQ(hit.collider, c);
  EXPECT_NEAR(hit.distance, rc.distance, 1e-3f) << rc.name;
  EXPECT_TRUE(NearlyEqual(hit.normal, rc.normal, 1e-3f)) << rc.name << " normal " << hit.normal.x << ","
                                                       << hit.normal.y << "," << hit.normal.z;
  // The point must lie on the ray at the expected distance. For "box from above" that is (0, 5, 0)
  // + (0, -1, 0) * 4.5 = (0, 0.5, 0), the top of a box one unit high.
  EXPECT_TRUE(NearlyEqual(hit.point, rc.origin + rc.dir.Normalized() * rc.distance, 1e-3f));
  // The collider's own ray test agrees with the world's.
  RaycastHit own;
  ASSERT_TRUE(c->Raycast(rc.origin, rc.dir, 100, own));
  EXPECT_NEAR(own.distance, hit.distance, 1e-5f);
}

// cos 30°, the distance from a hexagon's centre to its flat side when its corners lie at 1. A ray
// from x = -5 towards a side thus travels 5 - 0.866 = 4.134.
const float kApothem = 0.8660254f;

// Expected distances are worked out by hand from the shape's surface. A sphere of radius 1 grazed
// at x = 0.6 is met where z = -sqrt(1 - 0.36) = -0.8, so the ray from z = -5 travels 4.2. The last
// hexagon case passes at (0.9, 0.2): only 0.92 from the centre, inside the circle through the
// corners, but beyond the flat side at 0.866, so a round approximation of the prism would wrongly
// report a hit.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RayShapeTest,
    ::testing::Values(
        RayCase{"box from above", [](PhysicsTest& t) { return t.Make<BoxCollider>("b", {}, Vec3{2, 1, 2}); },
                {0, 5, 0}, {0, -1, 0}, true, 4.5f, {0, 1, 0}},
        RayCase{"box centre offset",
                [](PhysicsTest& t) { return t.Make<BoxCollider>("b", {}, Vec3{1, 1, 1}, Vec3{0, 2, 0}); },
                {0, 5, 0}, {0, -1, 0}, true, 2.5f, {0, 1, 0}},
        RayCase{"box rotated 45 hits its edge",
                [](PhysicsTest& t) {
                  // Turned by 45°, the 2 x 2 footprint points an edge at the ray, sqrt(2) = 1.4142
                  // from the centre, so the hit comes at 5 - 1.4142 = 3.5858. Two faces meet
                  // exactly there and either normal would be geometrically right; the expected
                  // value settles on one of them.
                  auto* b = t.Make<BoxCollider>("b", {}, Vec3{2, 1, 2});
                  b->transform()->SetEulerAngles({0, 45, 0});
                  return b;
                },
                {-5, 0, 0}, {1, 0, 0}, true, 5 - 1.4142136f, {-0.7071f, 0, 0.7071f}},
        RayCase{"box scaled by its object",
                [](PhysicsTest& t) {
                  // The size stays 1 and the object's scale doubles it along x, so the near face
                  // lies at x = -1 and the ray from -5 travels 4. Ignoring the scale would give
                  // 4.5.
                  auto* b = t.Make<BoxCollider>("b", {}, Vec3{1, 1, 1});
                  b->transform()->SetLocalScale({2, 1, 1});
                  return b;
                },
                {-5, 0, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        RayCase{"ray starting inside a box misses it",
                [](PhysicsTest& t) { return t.Make<BoxCollider>("b", {}, Vec3{2, 2, 2}); }, {0, 0, 0}, {1, 0, 0},
                false, 0, {}},
        RayCase{"box behind the ray", [](PhysicsTest& t) { return t.Make<BoxCollider>("b", {}, Vec3{1, 1, 1}); },
                {0, 5, 0}, {0, 1, 0}, false, 0, {}},
        RayCase{"sphere scaled", [](PhysicsTest& t) {
                  // Radius 0.5 under a scale of 2 reaches 1, so the ray from z = -5 travels 4.
                  auto* s = t.Make<SphereCollider>("s", {0, 0, 0}, 0.5f);
                  s->transform()->SetLocalScale({2, 2, 2});
                  return s;
                }, {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}},
        RayCase{"sphere grazed off centre", [](PhysicsTest& t) { return t.Make<SphereCollider>("s", {}, 1.0f); },
                {0.6f, 0, -5}, {0, 0, 1}, true, 5 - 0.8f, {0.6f, 0, -0.8f}},
        RayCase{"sphere missed", [](PhysicsTest& t) { return t.Make<SphereCollider>("s", {}, 1.0f); },
                {1.01f, 0, -5}, {0, 0, 1}, false, 0, {}},
        RayCase{"capsule cap from above",
                [](PhysicsTest& t) { return t.Make<CapsuleCollider>("c", {}, 0.5f, 2.0f); }, {0, 5, 0}, {0, -1, 0},
                true, 4, {0, 1, 0}},
        RayCase{"capsule side", [](PhysicsTest& t) { return t.Make<CapsuleCollider>("c", {}, 0.5f, 2.0f); },
                {-5, 0.3f, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
        RayCase{"capsule lying along x",
                [](PhysicsTest& t) {
                  // The height includes both caps: 2.0 puts the tip 1 from the centre, and the ray
                  // from x = 5 travels 4. With the caps added on top of the height it would be
                  // 3.5.
                  auto* c = t.Make<CapsuleCollider>("c", {}, 0.5f, 2.0f);
                  c->direction = CapsuleCollider::X;
                  return c;
                },
                {5, 0, 0}, {-1, 0, 0}, true, 4, {1, 0, 0}},
        RayCase{"capsule parallel ray misses beside it",
                [](PhysicsTest& t) { return t.Make<CapsuleCollider>("c", {}, 0.5f, 2.0f); }, {0.6f, 5, 0},
                {0, -1, 0}, false, 0, {}},
        RayCase{"pointy hex: flat side faces x",
                [](PhysicsTest& t) { return t.Make<HexPrismCollider>("h", {}, 1.0f, 0.2f); }, {-5, 0, 0},
                {1, 0, 0}, true, 5 - kApothem, {-1, 0, 0}},
        // Just right of the corner at z = -1: the edge towards (+0.866, -0.5),
        // 0.01 * tan(30) past the corner (the mirror of the flat case below).
        RayCase{"pointy hex: corner on z",
                [](PhysicsTest& t) { return t.Make<HexPrismCollider>("h", {}, 1.0f, 0.2f); }, {0.01f, 0, -5},
                {0, 0, 1}, true, 4.0058f, {0.5f, 0, -kApothem}},
        RayCase{"flat hex: corner on x",
                [](PhysicsTest& t) {
                  // The other prism cases leave pointyTop alone and expect a flat side towards x.
                  // Clearing it brings a corner there instead: the ray at z = 0.01 passes the tip
                  // at distance 4 and meets the slanted side 0.01 * tan(30°) = 0.0058 later.
                  auto* h = t.Make<HexPrismCollider>("h", {}, 1.0f, 0.2f);
                  h->pointyTop = false;
                  return h;
                },
                {-5, 0, 0.01f}, {1, 0, 0}, true, 4.0058f, {-kApothem, 0, 0.5f}},
        RayCase{"hex top face", [](PhysicsTest& t) { return t.Make<HexPrismCollider>("h", {}, 1.0f, 0.2f); },
                {0.5f, 5, 0.3f}, {0, -1, 0}, true, 4.9f, {0, 1, 0}},
        RayCase{"hex missed between corners",
                [](PhysicsTest& t) { return t.Make<HexPrismCollider>("h", {}, 1.0f, 0.2f); }, {0.9f, 5, 0.2f},
                {0, -1, 0}, false, 0, {}}),
    [](const ::testing::TestParamInfo<RayCase>& i) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must
      // differ from each other. "pointy hex: corner on z" becomes "pointy_hex__corner_on_z", so
      // two case names must not differ in punctuation alone. The cast in the loop matters because
      // isalnum is undefined for a negative char.
      std::string n = i.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(PhysicsTest, RaycastTakesTheNearestHitOnTheMaskedLayers) {
  // Three slabs along the ray at y = 3, 2, 1 on layers 9, 11, 12.
  auto* top = Make<BoxCollider>("top", {0, 3, 0}, Vec3{4, 0.2f, 4});
  auto* mid = Make<BoxCollider>("mid", {0, 2, 0}, Vec3{4, 0.2f, 4});
  auto* low = Make<BoxCollider>("low", {0, 1, 0}, Vec3{4, 0.2f, 4});
  top->gameObject()->SetLayer(9);
  mid->gameObject()->SetLayer(11);
  low->gameObject()->SetLayer(12);
  RaycastHit hit;
  const Vec3 o{0, 10, 0}, down{0, -1, 0};
  // The raw masks are sums of layer bits: 4096 is bit 12, which leaves only `low`, and 2560 = 2048
  // + 512 is bits 11 and 9, where `top` on layer 9 is nearer than `mid`. No slab is on layer 3, so
  // the last case must find nothing.
  struct Case {
    LayerMask mask;
    Collider* want;
  } cases[] = {{kAllLayers, top}, {LayerBit(11) | LayerBit(12), mid}, {4096, low}, {2560, top}, {LayerBit(3), nullptr}};
  for (const Case& c : cases) {
    bool got = world.Raycast(o, down, 1000, c.mask, hit);
    EXPECT_EQ(got, c.want != nullptr) << "mask " << c.mask;
    if (got) {
      EXPECT_EQ(hit.collider, c.want) << "mask " << c.mask;
    }
  }
  // The top slab's upper face is at y = 3.1, which is 6.9 below the origin. A ray of 6.8 ends at y
  // = 3.2, just above it, and one of 6.95 ends inside the slab.
  EXPECT_FALSE(world.Raycast(o, down, 6.8f, kAllLayers, hit)) << "length limits the ray";
  EXPECT_TRUE(world.Raycast(o, down, 6.95f, kAllLayers, hit));

  std::vector<RaycastHit> all;
  // The hits come back nearest first, and the count is asserted fatally because the next checks
  // index the vector.
  ASSERT_EQ(world.RaycastAll(o, down, 1000, kAllLayers, all), 3);
  EXPECT_EQ(all[0].collider, top);
  EXPECT_EQ(all[1].collider, mid);
  EXPECT_EQ(all[2].collider, low);

  // Triggers are hit unless asked otherwise; disabled and inactive ones never.
  top->isTrigger = true;
  ASSERT_TRUE(world.Raycast(o, down, 1000, kAllLayers, hit));
  EXPECT_EQ(hit.collider, top);
  ASSERT_TRUE(world.Raycast(o, down, 1000, kAllLayers, hit, QueryTriggers::Ignore));
  EXPECT_EQ(hit.collider, mid);
  top->SetEnabled(false);
  mid->gameObject()->SetActive(false);
  ASSERT_TRUE(world.Raycast(o, down, 1000, kAllLayers, hit));
  EXPECT_EQ(hit.collider, low);
  EXPECT_EQ(hit.gameObject(), low->gameObject());
  // Disabling the collider and deactivating the object both take a collider out of the world's
  // count, not merely out of ray queries, so only `low` is left.
  EXPECT_EQ(world.ColliderCount(), 1u);
}

// The parent is moved and turned after the box has been added, so the world has to notice a change
// made further up the hierarchy. The child's local (1, 0, 0) ends up at (10, 0, -1), where the
// first ray falls. The second ray falls at (11, 0, 0), the place the box would have if the
// parent's turn were missed.
TEST_F(PhysicsTest, ChildColliderFollowsItsParent) {
  GameObject* parent = scene.CreateObject("parent");
  GameObject* child = scene.CreateObject("child", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  auto* box = child->AddComponent<BoxCollider>(Vec3{1, 1, 1});
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});  // local +x now points to world -z
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({10, 5, -1}, {0, -1, 0}, 100, kAllLayers, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_FALSE(world.Raycast({11, 5, 0}, {0, -1, 0}, 100, kAllLayers, hit));
}

// Each case holds functions that make the colliders, not the colliders themselves, so that the
// scene contains just the pair under test. Building all of them up front would not survive the
// scene.Clear() at the end of each round.
TEST_F(PhysicsTest, ShapePairsOverlapExactly) {
  struct Case {
    const char* name;
    std::function<Collider*()> a, b;
    bool overlap;
  };
  // The inner lambda runs long after this call has returned, so position and size must be captured
  // by value.
  auto sphere = [this](Vec3 p, float r) { return [=, this] { return (Collider*)Make<SphereCollider>("s", p, r); }; };
  // A box of size 2 turned by 45° reaches 1.414 along x instead of 1. That decides the corner
  // cases: a second box at 2.5 starts at x = 1.5 and stays clear, while one at 2.3 starts at 1.3
  // and is touched. A sphere at 1.2 even has its centre inside the turned box.
  auto box = [this](Vec3 p, Vec3 size, float yaw = 0) {
    return [=, this] {
      auto* b = Make<BoxCollider>("b", p, size);
      b->transform()->SetEulerAngles({0, yaw, 0});
      return (Collider*)b;
    };
  };
  // h is the full height with caps, so a capsule of height 2 centred at y = 1.9 ends at 0.9,
  // inside a box whose top is at 1, and one at 2.1 ends at 1.1 above it. For the crossed lying
  // capsules only the distance of the axes counts against 0.3 + 0.3: 0.5 overlaps, 0.7 does not.
  auto capsule = [this](Vec3 p, float r, float h, int dir = CapsuleCollider::Y) {
    return [=, this] {
      auto* c = Make<CapsuleCollider>("c", p, r, h);
      c->direction = dir;
      return (Collider*)c;
    };
  };
  // With radius 1 the corner on z lies at 1 and the flat side on x at 0.866. A sphere of 0.2 at z
  // = 1.25 starts at 1.05 and misses the corner, while at 1.15 it starts at 0.95 and touches. Two
  // prisms of radius 0.95 need 2 * 0.823 = 1.645 between their centres and stand 1.732 apart, so
  // neighbouring tiles with a small margin do not touch.
  auto hex = [this](Vec3 p, float r, float h) { return [=, this] { return (Collider*)Make<HexPrismCollider>("h", p, r, h); }; };
  // Several cases come out differently for the bounding boxes than for the shapes. The sphere at
  // (1.6, 1.6) with radius 0.8 overlaps the box's bounds, yet it is sqrt(0.36 + 0.36) = 0.849 from
  // the corner at (1, 1), so the right answer is no overlap.
  std::vector<Case> cases = {
      {"spheres apart", sphere({0, 0, 0}, 1), sphere({2.1f, 0, 0}, 1), false},
      {"spheres overlap", sphere({0, 0, 0}, 1), sphere({1.9f, 0, 0}, 1), true},
      {"sphere off a box corner (bounds overlap)", sphere({1.6f, 0, 1.6f}, 0.8f), box({}, {2, 2, 2}), false},
      {"sphere on a box face", sphere({1.7f, 0, 0}, 0.8f), box({}, {2, 2, 2}), true},
      {"sphere near a rotated box", sphere({1.2f, 0, 0}, 0.3f), box({}, {2, 2, 2}, 45), true},
      {"boxes with rotated corner gap", box({}, {2, 2, 2}, 45), box({2.5f, 0, 0}, {2, 2, 2}), false},
      {"boxes with rotated corner touching in", box({}, {2, 2, 2}, 45), box({2.3f, 0, 0}, {2, 2, 2}), true},
      {"capsule end over a box", capsule({0, 1.9f, 0}, 0.5f, 2), box({}, {2, 2, 2}), true},
      {"capsule above a box", capsule({0, 2.1f, 0}, 0.5f, 2), box({}, {2, 2, 2}), false},
      {"lying capsules crossing", capsule({0, 0, 0}, 0.3f, 4, CapsuleCollider::X),
       capsule({0, 0.5f, 0}, 0.3f, 4, CapsuleCollider::Z), true},
      {"lying capsules stacked apart", capsule({0, 0, 0}, 0.3f, 4, CapsuleCollider::X),
       capsule({0, 0.7f, 0}, 0.3f, 4, CapsuleCollider::Z), false},
      {"sphere by a hex corner gap", sphere({0, 0, 1.25f}, 0.2f), hex({}, 1, 0.2f), false},
      {"sphere by a hex corner", sphere({0, 0, 1.15f}, 0.2f), hex({}, 1, 0.2f), true},
      {"sphere by a hex flat side", sphere({1.0f, 0, 0}, 0.2f), hex({}, 1, 0.2f), true},
      {"sphere above a hex", sphere({0, 0.35f, 0}, 0.2f), hex({}, 1, 0.2f), false},
      {"unit capsule standing on a tile", capsule({0.3f, 0.5f, 0.2f}, 0.25f, 1.0f), hex({}, 1, 0.2f), true},
      {"neighbouring pointy hexes apart", hex({}, 0.95f, 0.2f), hex({2 * kApothem, 0, 0}, 0.95f, 0.2f), false},
      {"box over a hex edge", box({0.9f, 0, 0}, {0.2f, 0.2f, 0.2f}), hex({}, 1, 0.2f), true},
  };
  for (const Case& c : cases) {
    Collider* a = c.a();
    Collider* b = c.b();
    // Asked both ways round, because the answer must not depend on which collider is the receiver.
    EXPECT_EQ(a->Overlaps(*b), c.overlap) << c.name;
    EXPECT_EQ(b->Overlaps(*a), c.overlap) << c.name << " (swapped)";
    scene.Clear();
  }
}

// Capsules against turned and scaled boxes all around them (a unit at a wall
// or on a building): the answer agrees with the distance from the capsule's
// core to the box, found by walking the core, wherever that distance is not
// within a hair of the radius.
TEST_F(PhysicsTest, CapsulesAgainstBoxesFollowTheirDistance) {
  // The fixed seed repeats the same cases from run to run. Where two draws stand in one argument
  // list, as for the capsule's radius and height, their order is left to the compiler, so a case
  // number from a failure message is only sure to mean the same shapes within the same build.
  std::mt19937 rng(21);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int into = 0, apart = 0;
  for (int k = 0; k < 3000; ++k) {
    auto* box = Make<BoxCollider>("box", {uni(-1, 1), uni(-1, 1), uni(-1, 1)}, Vec3{uni(0.2f, 3), uni(0.2f, 3), uni(0.2f, 3)});
    box->center = {uni(-0.5f, 0.5f), uni(-0.5f, 0.5f), uni(-0.5f, 0.5f)};
    // Every third box is also tilted about x; the others turn about y only, so the upright kind
    // and the general kind are both covered. The capsules are varied in the same way below, with
    // other periods so that the variants mix.
    box->transform()->SetEulerAngles({k % 3 == 0 ? uni(-180, 180) : 0, uni(-180, 180), 0});
    box->transform()->SetLocalScale({uni(0.5f, 2), uni(0.5f, 2), uni(0.5f, 2)});
    auto* cap = Make<CapsuleCollider>("cap", {uni(-3, 3), uni(-3, 3), uni(-3, 3)}, uni(0.1f, 1), uni(0.2f, 3));
    cap->direction = k % 4 == 0 ? CapsuleCollider::X : CapsuleCollider::Y;
    if (k % 5 == 0) cap->transform()->SetEulerAngles({uni(-90, 90), uni(-180, 180), 0});
    // Taken after every setting has been made: these are snapshots and would not follow a later
    // change of the colliders.
    const phys::WorldShape b = phys::ComputeShape(*box), c = phys::ComputeShape(*cap);
    // The box's frame without scale: its world half sizes are exact there.
    const Vec3 wc = b.origin + b.rot * Scale(b.scale, b.lcenter);
    // Absolute values, because a mirrored scale would make a half size negative, and std::clamp
    // requires its lower bound not to exceed the upper one.
    const Vec3 hw = Scale(b.half, Vec3{std::fabs(b.scale.x), std::fabs(b.scale.y), std::fabs(b.scale.z)});
    // Walks 2001 points along the core. Each is carried into the box's own frame, where the
    // nearest point of the box is found by clamping each coordinate. The core lies within a
    // capsule at most 3 high, so points are at most 0.0015 apart and the smallest distance found
    // is too large by less than 0.001.
    float best = INFINITY;
    for (int i = 0; i <= 2000; ++i) {
      const Vec3 p = b.rot.Inverse() * (c.a + (c.b - c.a) * (static_cast<float>(i) / 2000) - wc);
      const Vec3 q{std::clamp(p.x, -hw.x, hw.x), std::clamp(p.y, -hw.y, hw.y), std::clamp(p.z, -hw.z, hw.z)};
      best = std::min(best, (p - q).Magnitude());
    }
    // Cases closer than this to the boundary are skipped: for a radius of 0.5 the band is 0.015 on
    // either side. It is far wider than the error of walking the core in steps, so outside it the
    // comparison of distance and radius can be relied on.
    const float band = 0.01f * (1 + c.r);
    if (std::fabs(best - c.r) > band) {
      const bool overlap = best < c.r;
      ASSERT_EQ(cap->Overlaps(*box), overlap) << "case " << k << ": distance " << best << ", radius " << c.r;
      ASSERT_EQ(box->Overlaps(*cap), overlap) << "case " << k << " (swapped)";
      (overlap ? into : apart)++;
    }
    scene.Clear();
  }
  // Skipped cases count for neither side, so these bounds show that both answers were really
  // checked many times among the 3000 cases.
  EXPECT_GT(into, 300);
  EXPECT_GT(apart, 300);
}

// Ten moves of 0.5 bring the unit from x = -5 to 0. The building starts at x = -1 and the unit's
// radius is 0.3, so contact begins at the eighth move (x = -1.0) and lasts through the tenth:
// three passes in contact, but a single enter.
TEST_F(PhysicsTest, TriggerEntersOnceAndExitsOnSeparation) {
  auto* building = Make<BoxCollider>("building", {0, 0, 0}, Vec3{2, 2, 2});
  building->isTrigger = true;
  auto* bprobe = building->gameObject()->AddComponent<TriggerProbe>();
  auto* unit = Make<CapsuleCollider>("unit", {-5, 0, 0}, 0.3f, 1.0f);
  auto* uprobe = unit->gameObject()->AddComponent<TriggerProbe>();
  // Neither the wall nor the unit is a trigger, so the two overlap at the end without a contact.
  // The building is one, which gives it the enter for the wall in the first pass.
  auto* wall = Make<BoxCollider>("wall", {0, 0, 0}, Vec3{1, 1, 1});  // overlaps, but no trigger involved with unit
  (void)wall;
  engine.Step();
  EXPECT_EQ(uprobe->log, std::vector<std::string>{});
  EXPECT_EQ(bprobe->log, (std::vector<std::string>{"enter:wall"}));
  bprobe->log.clear();
  for (int i = 0; i < 10; ++i) {
    unit->transform()->Translate({0.5f, 0, 0});
    engine.Step();
  }
  EXPECT_EQ(uprobe->log, (std::vector<std::string>{"enter:building"}));
  EXPECT_EQ(bprobe->log, (std::vector<std::string>{"enter:unit"}));
  EXPECT_TRUE(world.InContact(*unit, *building));
  EXPECT_EQ(world.ContactCount(), 2u) << "building-wall and building-unit";
  unit->transform()->SetPosition({5, 0, 0});
  engine.Step();
  // A second pass with the unit still away: the exit must not be reported again.
  engine.Step();
  EXPECT_EQ(uprobe->log, (std::vector<std::string>{"enter:building", "exit:building"}));
  EXPECT_EQ(bprobe->log, (std::vector<std::string>{"enter:unit", "exit:unit"}));
}

TEST_F(PhysicsTest, TriggerContactsFollowTheLayerMatrix) {
  auto* a = Make<SphereCollider>("a", {}, 1.0f);
  a->isTrigger = true;
  auto* b = Make<SphereCollider>("b", {0.5f, 0, 0}, 1.0f);
  a->gameObject()->SetLayer(3);
  b->gameObject()->SetLayer(4);
  auto* probe = a->gameObject()->AddComponent<TriggerProbe>();
  // The matrix is symmetric: it is switched off as (3, 4), read as (4, 3) and switched on again as
  // (4, 3). The spheres overlap all the while without moving, so the enter after the second step
  // comes from the matrix alone.
  world.SetLayerCollision(3, 4, false);
  EXPECT_FALSE(world.LayersCollide(4, 3));
  engine.Step();
  EXPECT_TRUE(probe->log.empty());
  world.SetLayerCollision(4, 3, true);
  engine.Step();
  EXPECT_EQ(probe->log, (std::vector<std::string>{"enter:b"}));
}

// The world keeps each collider's layer and trigger flag beside it: every
// way of changing them, and colliders leaving (which moves others' slots),
// must reach the next pass.
TEST_F(PhysicsTest, ContactsFollowLayerAndTriggerWrites) {
  constexpr int kLone = 6;  // collides with nothing
  for (int l = 0; l < 32; ++l) world.SetLayerCollision(kLone, l, false);
  auto* a = Make<SphereCollider>("a", {}, 1.0f);
  auto* b = Make<BoxCollider>("b", {0.5f, 0, 0}, Vec3{1, 1, 1});
  auto* c = Make<SphereCollider>("c", {0, 0, 0.5f}, 0.5f);
  a->isTrigger = true;
  auto* probe = a->gameObject()->AddComponent<TriggerProbe>();
  // Steps build on each other, so they cannot be reordered or run singly: each pair of
  // expectations depends on the flags and layers left by the steps before. b and c overlap a
  // throughout, so only trigger flags, layers and being enabled decide the result. Copying a flag
  // from c must act as a write to a's own flag, not as a link to c.
  struct Step {
    const char* what;
    std::function<void()> apply;
    bool ab, ac;  // in contact afterwards
  } steps[] = {
      {"a trigger, b and c plain", [] {}, true, true},
      {"b on a lone layer", [&] { b->gameObject()->SetLayer(kLone); }, false, true},
      {"b back", [&] { b->gameObject()->SetLayer(0); }, true, true},
      {"a plain", [&] { a->isTrigger = false; }, false, false},
      {"a copies c's flag", [&] { a->isTrigger = c->isTrigger; }, false, false},
      {"c trigger", [&] { c->isTrigger = true; }, false, true},
      {"a copies c's flag again", [&] { a->isTrigger = c->isTrigger; }, true, true},
      {"c plain while disabled, then enabled", [&] {
         // The flag is written while the collider is out of the simulation, so the world has to
         // pick up its current value when it returns. Both contacts are still expected, because a
         // remains a trigger from the step before.
         c->SetEnabled(false);
         c->isTrigger = false;
         c->SetEnabled(true);
       }, true, true},
      {"a on a lone layer while disabled", [&] {
         a->SetEnabled(false);
         a->gameObject()->SetLayer(kLone);
       }, false, false},
      {"a enabled there", [&] { a->SetEnabled(true); }, false, false},
      {"a back", [&] { a->gameObject()->SetLayer(0); }, true, true},
      {"a plain, b takes the slot of a removed one", [&] {
         // With a plain and b a trigger, a-b remains and a-c ends, as neither of those two is a
         // trigger any longer. The object "d" is 50 away and touches nothing; it joins and leaves
         // at once just to disturb the order of the slots.
         a->isTrigger = false;
         b->isTrigger = true;
         Make<SphereCollider>("d", {50, 0, 0}, 0.5f)->gameObject()->SetActive(false);
       }, true, false},
      {"b leaves and comes back as the last", [&] {
         b->SetEnabled(false);
         b->SetEnabled(true);
       }, true, false},
  };
  for (const Step& s : steps) {
    s.apply();
    engine.Step();
    EXPECT_EQ(world.InContact(*a, *b), s.ab) << s.what;
    EXPECT_EQ(world.InContact(*a, *c), s.ac) << s.what;
  }
  EXPECT_FALSE(probe->log.empty());
}

// Disabling a collider or deactivating its object reports exits immediately, without a step, while
// destroying an object waits for the end of the frame. The checks placed between the calls and
// engine.Step() tell these two apart.
TEST_F(PhysicsTest, LeavingTheSimulationEndsContactsAtOnce) {
  auto* trigger = Make<BoxCollider>("trigger", {}, Vec3{4, 4, 4});
  trigger->isTrigger = true;
  auto* tprobe = trigger->gameObject()->AddComponent<TriggerProbe>();
  auto* a = Make<SphereCollider>("a", {1, 0, 0}, 0.5f);
  auto* b = Make<SphereCollider>("b", {-1, 0, 0}, 0.5f);
  auto* c = Make<SphereCollider>("c", {0, 0, 1}, 0.5f);
  auto* aprobe = a->gameObject()->AddComponent<TriggerProbe>();
  // c's object is destroyed later in the test, so the shared log is kept here and not the probe.
  auto clog = c->gameObject()->AddComponent<TriggerProbe>()->shared;
  engine.Step();
  EXPECT_EQ(tprobe->log, (std::vector<std::string>{"enter:a", "enter:b", "enter:c"}));
  tprobe->log.clear();

  a->SetEnabled(false);  // disabled collider: both sides hear the exit
  EXPECT_EQ(tprobe->log, (std::vector<std::string>{"exit:a"}));
  EXPECT_EQ(aprobe->log, (std::vector<std::string>{"enter:trigger", "exit:trigger"}));
  b->gameObject()->SetActive(false);  // deactivated object
  EXPECT_EQ(tprobe->log, (std::vector<std::string>{"exit:a", "exit:b"}));
  scene.Destroy(c->gameObject());  // destroyed at the end of the frame
  // Destroy only marks the object, so no exit has been heard yet; the step that follows delivers
  // "exit:c".
  EXPECT_EQ(tprobe->log.size(), 2u);
  engine.Step();
  EXPECT_EQ(tprobe->log, (std::vector<std::string>{"exit:a", "exit:b", "exit:c"}));
  EXPECT_EQ(*clog, (std::vector<std::string>{"enter:trigger"})) << "a dying object hears nothing more";
  EXPECT_EQ(world.ContactCount(), 0u);

  tprobe->log.clear();
  // Coming back differs from leaving: the enters are found by the next pass, not reported by these
  // calls.
  a->SetEnabled(true);
  b->gameObject()->SetActive(true);
  engine.Step();
  EXPECT_EQ(tprobe->log, (std::vector<std::string>{"enter:a", "enter:b"}));
  // Disabled handlers are not called, but the contact still counts.
  tprobe->SetEnabled(false);
  a->SetEnabled(false);
  // Still the two enters from before: the disabled probe has not heard a's exit.
  EXPECT_EQ(tprobe->log.size(), 2u);
  scene.Destroy(trigger->gameObject());
  engine.Step();
  EXPECT_EQ(world.ContactCount(), 0u);
}

// A collider in contact with triggers registered before and after it (the
// lower and the higher side of each pair) leaves: every exit at once, in pair
// order, the contacts gone from every query before the next pass, and the
// next passes neither repeat an exit nor miss an enter.
TEST_F(PhysicsTest, LeavingEndsEveryContactOfTheColliderInPairOrder) {
  // The order in which the colliders are made matters here: t1 and t2 come before the unit, t3 and
  // t4 after it, so the unit is the later side in two of its contacts and the earlier side in the
  // other two.
  auto trigger = [&](const std::string& name) {
    auto* t = Make<SphereCollider>(name, {}, 2.0f);
    t->isTrigger = true;
    return t;
  };
  auto* t1 = trigger("t1");
  auto* t2 = trigger("t2");
  auto* unit = Make<SphereCollider>("unit", {0.5f, 0, 0}, 0.5f);
  auto* bystander = Make<SphereCollider>("bystander", {-0.5f, 0, 0}, 0.5f);
  auto* t3 = trigger("t3");
  auto* t4 = trigger("t4");
  auto ulog = unit->gameObject()->AddComponent<TriggerProbe>()->shared;
  auto t3log = t3->gameObject()->AddComponent<TriggerProbe>()->shared;
  engine.Step();
  EXPECT_EQ(*ulog, (std::vector<std::string>{"enter:t1", "enter:t2", "enter:t3", "enter:t4"}));
  // That is 14: six pairs among the four triggers, four with the unit and four with the bystander,
  // while unit and bystander have no trigger between them. The unit leaving makes it 10. Then t3
  // takes t1, t2, t4 and the bystander with it, leaving 6; its contact with the unit was already
  // gone.
  const size_t before = world.ContactCount();
  ulog->clear();
  unit->SetEnabled(false);
  EXPECT_EQ(*ulog, (std::vector<std::string>{"exit:t1", "exit:t2", "exit:t3", "exit:t4"}));
  EXPECT_EQ(world.ContactCount(), before - 4);
  for (Collider* t : {t1, t2, t3, t4}) {
    EXPECT_FALSE(world.InContact(*unit, *t));
    EXPECT_TRUE(world.InContact(*bystander, *t));
  }
  for (auto [a, b] : world.Contacts()) EXPECT_TRUE(a != unit && b != unit);
  // A trigger leaving in the same frame ends only its own contacts.
  t3->SetEnabled(false);
  // The exits keep the order of the enters, although the unit left in between: t1, t2, bystander,
  // t4. "exit:unit" stands ahead of them because it came from the unit being disabled earlier.
  EXPECT_EQ(*t3log, (std::vector<std::string>{"enter:t1", "enter:t2", "enter:unit", "enter:bystander", "enter:t4",
                                              "exit:unit", "exit:t1", "exit:t2", "exit:bystander", "exit:t4"}));
  EXPECT_EQ(world.ContactCount(), before - 4 - 4);
  ulog->clear();
  engine.Step();
  engine.Step();
  EXPECT_TRUE(ulog->empty());
  EXPECT_EQ(world.ContactCount(), before - 8);
  unit->SetEnabled(true);
  t3->SetEnabled(true);
  engine.Step();
  // t3 comes last now because it was enabled last: the order of the enters follows the order in
  // which colliders joined the world, not their names or the order in which they were first made.
  EXPECT_EQ(*ulog, (std::vector<std::string>{"enter:t1", "enter:t2", "enter:t4", "enter:t3"}));
  EXPECT_EQ(world.ContactCount(), before);
}

TEST_F(PhysicsTest, HandlersMaySpendTheOtherObject) {
  // A building spends every unit that touches it; the unit is destroyed in the handler.
  auto* building = Make<BoxCollider>("building", {}, Vec3{2, 2, 2});
  building->isTrigger = true;
  auto* bprobe = building->gameObject()->AddComponent<TriggerProbe>();
  // Disabling the collider ends the contact inside the enter callback, so "exit:u0" is logged
  // before the pass goes on to u1. Destroying alone would act only at the end of the frame. The
  // pass must therefore cope with colliders leaving while it is still delivering callbacks.
  bprobe->onEnter = [this](Collider& other) {
    other.SetEnabled(false);
    scene.Destroy(other.gameObject());
  };
  std::vector<std::shared_ptr<std::vector<std::string>>> unitLogs;
  for (int i = 0; i < 5; ++i) {
    auto* u = Make<SphereCollider>("u" + std::to_string(i), {0.2f * static_cast<float>(i), 0, 0}, 0.3f);
    unitLogs.push_back(u->gameObject()->AddComponent<TriggerProbe>()->shared);
  }
  engine.Step();
  EXPECT_EQ(bprobe->log, (std::vector<std::string>{"enter:u0", "exit:u0", "enter:u1", "exit:u1", "enter:u2",
                                                   "exit:u2", "enter:u3", "exit:u3", "enter:u4", "exit:u4"}));
  // The unit side never heard an enter after its exit.
  for (auto& log : unitLogs) EXPECT_TRUE(log->empty() || log->back() != "enter:building");
  EXPECT_EQ(world.ColliderCount(), 1u);
  EXPECT_EQ(scene.ObjectCount(), 1u);
}

// The grid must find exactly the contacts a test of every pair finds.
TEST_F(PhysicsTest, BroadPhaseMatchesBruteForceOnARandomField) {
  // A fixed seed gives the same field in each run of a build. The field mixes all four shapes,
  // makes every third object a trigger and spreads the objects over layers 0 to 4, so pairs
  // without a trigger and pairs on layers that do not collide are there to be left out.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> px(-15, 15), pz(-25, 25), py(-1, 1), sz(0.1f, 2.5f), ang(0, 360);
  std::vector<Collider*> all;
  for (int i = 0; i < 400; ++i) {
    Vec3 p{px(rng), py(rng), pz(rng)};
    Collider* c = nullptr;
    switch (i % 4) {
      case 0: c = Make<BoxCollider>("o", p, Vec3{sz(rng), sz(rng), sz(rng)}); break;
      case 1: c = Make<SphereCollider>("o", p, sz(rng) * 0.5f); break;
      case 2: c = Make<CapsuleCollider>("o", p, sz(rng) * 0.3f, sz(rng) * 2); break;
      default: c = Make<HexPrismCollider>("o", p, sz(rng), sz(rng) * 0.3f); break;
    }
    c->transform()->SetEulerAngles({ang(rng) * 0.1f, ang(rng), 0});
    c->isTrigger = (i % 3) == 0;
    c->gameObject()->SetLayer(i % 5);
    all.push_back(c);
  }
  // A huge ground slab and a long trigger strip go through the oversize path.
  all.push_back(Make<BoxCollider>("ground", {0, -1, 0}, Vec3{40, 0.2f, 60}));
  auto* strip = Make<BoxCollider>("strip", {0, 0, 0}, Vec3{35, 0.5f, 0.5f});
  strip->isTrigger = true;
  all.push_back(strip);
  world.SetLayerCollision(1, 2, false);

  auto bruteForce = [&] { return TouchingTriggerPairs(world, all); };
  std::uniform_real_distribution<float> step(-0.6f, 0.6f);
  // The cell size changes while contacts are held, so the pairs must come out the same after the
  // grid has been laid out anew. Small cells make objects span many of them, large ones put many
  // objects into one; neither may lose or add a pair.
  for (float cell : {2.0f, 0.5f, 7.0f}) {
    world.SetCellSize(cell);
    for (int frame = 0; frame < 4; ++frame) {
      // Every second object moves and the rest stand still, so a pass sees both changed and
      // unchanged colliders.
      for (size_t i = 0; i < 400; i += 2) all[i]->transform()->Translate({step(rng), 0, step(rng)});
      engine.Step();
      std::set<std::pair<Collider*, Collider*>> grid;
      for (auto& pr : world.Contacts()) grid.insert(std::minmax(pr.first, pr.second));
      auto expected = bruteForce();
      EXPECT_GT(expected.size(), 50u);
      EXPECT_EQ(grid, expected) << "cell " << cell << " frame " << frame;
    }
  }
}

// Probes whose boxes reach past the filed ones' grid on any side, lie far
// off, or are not finite are taken to the border cells (or to none): they
// still meet what they touch at the border and nothing else.
TEST_F(PhysicsTest, ProbesBeyondTheGridMeetWhatTheyTouch) {
  // A layer of triggers that does not collide with itself. With walkers on, its colliders look
  // through the cells instead of being filed in them; the loop further down plays both ways
  // against the same expectation.
  const int kWalkers = 5;  // triggers only, not touching each other: they walk the cells
  world.SetLayerCollision(kWalkers, kWalkers, false);
  std::vector<Collider*> all;
  for (int x = -2; x <= 2; ++x)
    for (int z = -2; z <= 2; ++z) all.push_back(Make<BoxCollider>("wall", {x * 2.0f, 0, z * 2.0f}, Vec3{1.5f, 1, 1.5f}));
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // The walls end at x and z = ±4.75 and the probes have a radius of 0.5. The one at x = 5.2
  // reaches 4.7 and touches from the start, while those at ±5.3 along z reach only 4.8. The huge,
  // infinite and NaN positions check that turning a coordinate into a cell number copes with
  // values no cell can hold.
  const Vec3 spots[] = {{5.2f, 0, 0},    {-5.2f, 0, 1},  {0, 0, 5.3f},      {1, 0, -5.3f},     {5.1f, 0, 5.1f},
                        {-5.6f, 0, -4},  {30, 0, 0},     {0, 0, -30},       {1e20f, 0, 1e20f}, {-1e20f, 0, 3},
                        {4, 0, 1e30f},   {-2.1f, 0, 2},  {inf, 0, 0},       {0, 0, -inf},      {nan, 0, 0},
                        {0, nan, 0},     {0.5f, 0, nan}, {1e-30f, 0, -0.0f}};
  std::vector<Collider*> probes;
  for (const Vec3& p : spots) {
    auto* c = Make<CapsuleCollider>("probe", p, 0.5f, 2.0f);
    c->isTrigger = true;
    c->gameObject()->SetLayer(kWalkers);
    all.push_back(c);
    probes.push_back(c);
  }
  // A wide trigger across the whole field (many cells: the oversize list).
  auto* sweep = Make<BoxCollider>("sweep", {0, 0, 6}, Vec3{40, 1, 1});
  sweep->isTrigger = true;
  all.push_back(sweep);

  auto bruteForce = [&] { return TouchingTriggerPairs(world, all); };
  for (bool walkers : {true, false}) {
    world.SetContactWalkers(walkers);
    for (float cell : {2.0f, 0.3f, 9.0f}) {
      world.SetCellSize(cell);
      for (int frame = 0; frame < 3; ++frame) {
        // The finite probes near the field creep inwards.
        for (Collider* c : probes) {
          const Vec3 p = c->transform()->Position();
          // Only the probes near the field creep inwards; the far and non-finite ones stay, so
          // they are tried in each setting. There are 2 * 3 * 3 = 18 frames, and 0.97 to the 18th
          // is about 0.58, which takes the probe at x = 5.2 to about 3.0, well inside the walls.
          if (std::isfinite(p.x) && std::isfinite(p.z) && std::fabs(p.x) < 10 && std::fabs(p.z) < 10)
            c->transform()->SetPosition({p.x * 0.97f, p.y, p.z * 0.97f});
        }
        engine.Step();
        std::set<std::pair<Collider*, Collider*>> grid;
        for (auto& pr : world.Contacts()) grid.insert(std::minmax(pr.first, pr.second));
        auto expected = bruteForce();
        EXPECT_GE(expected.size(), 8u);
        EXPECT_EQ(grid, expected) << "walkers " << walkers << " cell " << cell << " frame " << frame;
      }
    }
  }
}

// The grid keeps each layer apart in its cells: whatever the matrix, a trigger
// must still meet everything on the layers it collides with, and nothing of
// its own object.
TEST_F(PhysicsTest, BroadPhaseFollowsSparseLayerMatrices) {
  std::mt19937 rng(99);
  // The layers are spread out with gaps and include both ends, 0 and 31, so anything that indexes
  // or masks by layer is tried at its limits.
  const int layers[] = {0, 3, 9, 10, 11, 12, 20, 31};
  std::uniform_real_distribution<float> px(-12, 12), pz(-12, 12), sz(0.2f, 1.6f), step(-0.5f, 0.5f);
  std::uniform_int_distribution<int> pick(0, 7);
  std::vector<Collider*> all;
  for (int i = 0; i < 300; ++i) {
    GameObject* go = scene.CreateObject("o");
    go->transform().SetPosition({px(rng), 0, pz(rng)});
    go->SetLayer(layers[pick(rng)]);
    // Two colliders on one object may overlap and one of them is a trigger, since the flag
    // alternates with i + s, yet they must not form a contact.
    for (int s = 0; s < (i % 7 == 0 ? 2 : 1); ++s) {  // some objects carry two colliders
      Collider* c = nullptr;
      switch ((i + s) % 3) {
        case 0: c = go->AddComponent<CapsuleCollider>(sz(rng) * 0.4f, sz(rng) * 1.5f); break;
        case 1: c = go->AddComponent<BoxCollider>(Vec3{sz(rng), sz(rng), sz(rng)}); break;
        default: c = go->AddComponent<SphereCollider>(sz(rng) * 0.5f); break;
      }
      c->isTrigger = (i + s) % 2 == 0;
      // Disabled colliders and those of inactive objects stay in `all`, which is why the check of
      // each pair further down asks InSimulation() and cannot use the simpler helper.
      if (i % 11 == 5) c->SetEnabled(false);
      all.push_back(c);
    }
    if (i % 13 == 7) go->SetActive(false);
  }
  // Long strips through the many-cell path: a trigger and a plain one.
  auto* strip = Make<BoxCollider>("strip", {0, 0, 1}, Vec3{23, 0.5f, 0.5f});
  strip->isTrigger = true;
  strip->gameObject()->SetLayer(10);
  all.push_back(strip);
  auto* wall = Make<BoxCollider>("wall", {1, 0, 0}, Vec3{0.5f, 0.5f, 23});
  wall->gameObject()->SetLayer(12);
  all.push_back(wall);

  auto setAll = [&](bool on) {
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b) world.SetLayerCollision(a, b, on);
  };
  // A generator of its own, so drawing the random matrix does not change the moves drawn from
  // `rng`.
  std::mt19937 coin(5);
  struct Matrix {
    const char* name;
    std::function<void()> set;
  } matrices[] = {
      {"all", [&] { setAll(true); }},
      {"battle",
       [&] {
         // Starts with everything on and takes pairs away: layer 9 meets none of 9 to 12, 10 does
         // not meet itself, and 11 and 12 meet neither themselves nor each other. Of these four
         // layers only 10-11 and 10-12 remain.
         setAll(true);
         for (int l : {9, 10, 11, 12}) world.SetLayerCollision(9, l, false);
         world.SetLayerCollision(10, 10, false);
         for (int a : {11, 12})
           for (int b : {11, 12}) world.SetLayerCollision(a, b, false);
       }},
      {"each layer with itself", [&] {
         setAll(false);
         for (int l : layers) world.SetLayerCollision(l, l, true);
       }},
      {"every other pair", [&] {
         // An odd sum joins only an even layer with an odd one, such as 0-3 or 9-10. No layer
         // meets itself here, the opposite of the matrix before.
         setAll(false);
         for (int a : layers)
           for (int b : layers)
             if ((a + b) % 2 == 1) world.SetLayerCollision(a, b, true);
       }},
      {"random", [&] {
         // The matrix is symmetric and two different layers are drawn for twice, as (a, b) and (b,
         // a), either of which can switch them on. They collide with a chance of about 5 in 9, a
         // layer and itself with about 1 in 3.
         setAll(false);
         for (int a : layers)
           for (int b : layers)
             if (coin() % 3 == 0) world.SetLayerCollision(a, b, true);
       }},
  };
  auto bruteForce = [&] {
    std::set<std::pair<Collider*, Collider*>> out;
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        Collider *a = all[i], *b = all[j];
        if (!a->InSimulation() || !b->InSimulation() || a->gameObject() == b->gameObject()) continue;
        if (!a->isTrigger && !b->isTrigger) continue;
        if (!world.LayersCollide(a->layer(), b->layer())) continue;
        if (a->Overlaps(*b)) out.insert(std::minmax(a, b));
      }
    return out;
  };
  for (const Matrix& m : matrices) {
    m.set();
    for (float cell : {2.0f, 0.25f}) {  // split cells, and so many cells that they are not split
      world.SetCellSize(cell);
      for (int frame = 0; frame < 2; ++frame) {
        for (size_t i = 0; i < all.size(); i += 3) all[i]->transform()->Translate({step(rng), 0, step(rng)});
        engine.Step();
        std::set<std::pair<Collider*, Collider*>> grid;
        for (auto& pr : world.Contacts()) grid.insert(std::minmax(pr.first, pr.second));
        auto expected = bruteForce();
        EXPECT_GT(expected.size(), 10u) << m.name;
        EXPECT_EQ(grid, expected) << m.name << ", cell " << cell << ", frame " << frame;
      }
    }
  }
}

// Every pair of live registered colliders a pass should report (a trigger
// among them, layers that collide, two objects), by testing each pair, and
// the pairs the world holds.
std::set<std::pair<Collider*, Collider*>> LiveTouchingPairs(PhysicsWorld& world) {
  // Goes through the world's own list and not a list kept by the test, so it can be used while
  // colliders are created and destroyed. Call it after a step: moves or settings made since then
  // would count here but not yet in the contacts held.
  std::set<std::pair<Collider*, Collider*>> out;
  const std::vector<Collider*>& live = world.Colliders();
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t j = i + 1; j < live.size(); ++j) {
      Collider *a = live[i], *b = live[j];
      if ((!a->isTrigger && !b->isTrigger) || a->gameObject() == b->gameObject()) continue;
      if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;
      if (world.LayersCollide(a->layer(), b->layer()) && a->Overlaps(*b)) out.insert(std::minmax(a, b));
    }
  return out;
}
// Puts the lower address first, as the function above does; otherwise the same contact could
// appear as (a, b) in one set and (b, a) in the other.
std::set<std::pair<Collider*, Collider*>> HeldPairs(const PhysicsWorld& world) {
  std::set<std::pair<Collider*, Collider*>> out;
  for (auto& pr : world.Contacts()) out.insert(std::minmax(pr.first, pr.second));
  return out;
}

// The list of colliders a pass takes is kept and follows each collider that
// comes or goes, from any place of the world's list (the last one moves into
// the gap), of a kind the list holds or not (tiles no trigger reaches).
TEST_F(PhysicsTest, ThePassesListFollowsCollidersComingAndGoing) {
  constexpr int kTiles = 9, kUnits = 10, kBuildings = 11, kWalls = 12;
  // Tiles meet none of the four kinds in the field, so no trigger can reach them. They exercise
  // the case of a collider that joins the world but has no place in the list a pass takes.
  for (int l : {kTiles, kUnits, kBuildings, kWalls}) world.SetLayerCollision(kTiles, l, false);
  world.SetLayerCollision(kUnits, kUnits, false);
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> px(-6, 6), step(-0.4f, 0.4f), unit(0, 1);
  std::vector<Collider*> made;
  // Kinds 0 and 1 are plain tiles and walls, 2 and 3 are triggers: buildings and units. The layer
  // is set before the collider is added, so it joins the world under its final layer.
  auto make = [&](int kind) {
    GameObject* go = scene.CreateObject("o" + std::to_string(made.size()));
    go->transform().SetPosition({px(rng), 0, px(rng)});
    Collider* c = nullptr;
    switch (kind) {
      case 0: go->SetLayer(kTiles); c = go->AddComponent<HexPrismCollider>(1.0f, 0.2f); break;
      case 1: go->SetLayer(kWalls); c = go->AddComponent<BoxCollider>(Vec3{1.5f, 1, 0.4f}); break;
      case 2: go->SetLayer(kBuildings); c = go->AddComponent<BoxCollider>(Vec3{1.2f, 2, 1.2f}); break;
      default: go->SetLayer(kUnits); c = go->AddComponent<CapsuleCollider>(0.3f, 1.0f); break;
    }
    c->isTrigger = kind >= 2;
    made.push_back(c);
  };
  // Of the 120 objects 40 are tiles, 8 walls, 8 buildings and 64 units. The test for tiles comes
  // first, so i = 21 becomes a tile although 21 % 10 is 1.
  for (int i = 0; i < 120; ++i) make(i % 3 == 0 ? 0 : (i % 10 == 1 ? 1 : (i % 10 == 2 ? 2 : 3)));
  for (int frame = 0; frame < 80; ++frame) {
    // A few leave (disabled, deactivated or destroyed) and a few come back or are made.
    for (int k = 0; k < 3; ++k) {
      const size_t pick = rng() % made.size();
      Collider* c = made[pick];
      const float roll = unit(rng);
      // The roll picks one action: 30% toggle the collider, 20% toggle its object, 15% destroy it
      // and the remaining 35% make a new one, so the field tends to grow. Both toggles work on the
      // same collider, which may therefore be enabled on an inactive object.
      if (roll < 0.3f) {
        c->SetEnabled(!c->enabled());
      } else if (roll < 0.5f) {
        c->gameObject()->SetActive(!c->gameObject()->activeSelf());
      } else if (roll < 0.65f) {
        scene.Destroy(c->gameObject());
        // Taken off the list at once, though the object lives until the step, so that no later
        // pick or move uses it. The last entry fills the gap; if the last one was picked, it is
        // assigned to itself and dropped.
        made[pick] = made.back();
        made.pop_back();
      } else {
        make(static_cast<int>(rng() % 4));
      }
    }
    for (Collider* c : made)
      if (c->layer() == kUnits) c->transform()->Translate({step(rng), 0, step(rng)});
    engine.Step();
    const auto expected = LiveTouchingPairs(world);
    EXPECT_EQ(HeldPairs(world), expected) << "frame " << frame;
    if (frame == 79) EXPECT_GT(expected.size(), 10u);
  }
}

// The grid of still filed colliders stands from pass to pass; whether its
// cells are split by layer follows the number of entries, and the layers a
// trigger walks follow the layer matrix while the filed layers stay.
TEST_F(PhysicsTest, AStandingGridFollowsItsSplitAndTheLayerMatrix) {
  constexpr int kUnits = 10, kBuildings = 11, kWalls = 12, kPosts = 13;
  // Together with the units all being triggers, this makes theirs a layer whose members cannot
  // touch each other, so they need not be filed for one another.
  world.SetLayerCollision(kUnits, kUnits, false);  // the units walk the cells
  world.SetCellSize(1.0f);
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> px(-25, 25), step(-0.2f, 0.2f);
  // Still walls and posts over about 52 x 52 cells; buildings reach both, so
  // both stay filed whatever the units touch.
  for (int i = 0; i < 100; ++i) {
    GameObject* go = scene.CreateObject(i % 2 ? "wall" : "post");
    go->SetLayer(i % 2 ? kWalls : kPosts);
    go->transform().SetPosition({px(rng), 0, px(rng)});
    go->AddComponent<BoxCollider>(Vec3{2, 1, 2});
  }
  for (int i = 0; i < 6; ++i) {
    GameObject* go = scene.CreateObject("building");
    go->SetLayer(kBuildings);
    go->transform().SetPosition({px(rng), 0, px(rng)});
    go->AddComponent<BoxCollider>(Vec3{3, 2, 3})->isTrigger = true;
  }
  std::vector<GameObject*> units;
  for (int i = 0; i < 320; ++i) {
    GameObject* go = scene.CreateObject("unit");
    go->SetLayer(kUnits);
    go->transform().SetPosition({px(rng), 0, px(rng)});
    go->AddComponent<CapsuleCollider>(0.5f, 1.0f)->isTrigger = true;
    units.push_back(go);
  }
  // Each row changes the number of active units, whether units touch posts, or neither. The rows
  // that change nothing check that a grid kept from before still gives the right pairs. Their
  // order matters, since what is tested is the passage from one row to the next.
  struct Step {
    const char* what;
    size_t active;  // units active
    bool posts;     // units touch posts
  } steps[] = {
      {"320 units: cells split by layer", 320, true},
      {"the same again", 320, true},
      {"150 units: one bucket for all", 150, true},
      {"the same again", 150, true},
      {"units stop touching posts", 150, false},
      {"320 units without posts", 320, false},
      {"and with posts again", 320, true},
      {"a few units fewer", 300, true},
  };
  for (const Step& s : steps) {
    // Works on whole objects and from the front: the first `active` units are on and the rest are
    // off, so going back to 320 brings back the same units at their last positions.
    for (size_t i = 0; i < units.size(); ++i) units[i]->SetActive(i < s.active);
    world.SetLayerCollision(kUnits, kPosts, s.posts);
    // Two passes for each row: the first meets the change, the second has only small moves of
    // every fourth active unit to deal with.
    for (int frame = 0; frame < 2; ++frame) {
      for (size_t i = 0; i < s.active; i += 4) units[i]->transform().Translate({step(rng), 0, step(rng)});
      engine.Step();
      const auto expected = LiveTouchingPairs(world);
      EXPECT_GT(expected.size(), 20u) << s.what;
      EXPECT_EQ(HeldPairs(world), expected) << s.what << ", frame " << frame;
    }
  }
}

// A building tells units from other things by the tag and layer of what touched it.
TEST_F(PhysicsTest, HandlersSeeTheOtherSidesTagAndLayer) {
  auto* building = Make<BoxCollider>("building", {}, Vec3{2, 2, 2});
  building->isTrigger = true;
  building->gameObject()->SetLayer(11);
  auto* probe = building->gameObject()->AddComponent<TriggerProbe>();
  std::vector<std::string> seen;
  // The handler reads name, tag and layer through the collider it is given, so that reference must
  // lead to the other object and not to the building itself.
  probe->onEnter = [&](Collider& other) {
    seen.push_back(other.gameObject()->name() + (other.CompareTag("Stickman") ? " unit" : " other") + " layer " +
                   std::to_string(other.layer()));
  };
  auto* unit = Make<SphereCollider>("u", {0.5f, 0, 0}, 0.3f);
  unit->gameObject()->SetTag("Stickman");
  unit->gameObject()->SetLayer(10);
  // The layer is left at its default, which the expected "layer 0" relies on.
  Make<SphereCollider>("rock", {-0.5f, 0, 0}, 0.3f)->gameObject()->SetTag("Scenery");
  engine.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"u unit layer 10", "rock other layer 0"}));
  EXPECT_EQ(unit->tag(), "Stickman");
}

TEST_F(PhysicsTest, OverlapSphereFindsCollidersInReach) {
  auto* near = Make<BoxCollider>("near", {1.5f, 0, 0}, Vec3{1, 1, 1});
  Make<BoxCollider>("far", {3.0f, 0, 0}, Vec3{1, 1, 1});
  auto* trig = Make<SphereCollider>("trig", {0, 0, 1.2f}, 0.5f);
  trig->isTrigger = true;
  std::vector<Collider*> out;
  // near starts at x = 1.0, and trig at z = 1.2 - 0.5 = 0.7; both are within 1.1. far starts at
  // 2.5. Triggers are included unless asked otherwise, so with Ignore only near is left.
  EXPECT_EQ(world.OverlapSphere({}, 1.1f, kAllLayers, out), 2);
  EXPECT_EQ(out, (std::vector<Collider*>{near, trig}));
  EXPECT_EQ(world.OverlapSphere({}, 1.1f, kAllLayers, out, QueryTriggers::Ignore), 1);
  EXPECT_TRUE(near->ContainsPoint({1.9f, 0.4f, -0.4f}));
  EXPECT_FALSE(near->ContainsPoint({2.1f, 0, 0}));
}

// The kept world shape must match a fresh one after any change it depends on,
// bit for bit (the sign of a zero, a NaN's bits).
template <typename T>
bool BitsEqual(const T& a, const T& b) {
  // Comparing with == would not do: it takes 0 and -0 for equal and a NaN for different from
  // itself. T must have no padding bytes, whose content would be compared as well; the uses here
  // are floats and small structs of floats.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
void ExpectSameShape(const phys::WorldShape& kept, const phys::WorldShape& fresh, const std::string& what) {
  EXPECT_EQ(kept.valid, fresh.valid) << what;
  auto same = [](Vec3 a, Vec3 b) { return BitsEqual(a, b); };
  EXPECT_TRUE(same(kept.box.min, fresh.box.min) && same(kept.box.max, fresh.box.max)) << what;
  EXPECT_TRUE(same(kept.a, fresh.a) && same(kept.b, fresh.b) && BitsEqual(kept.r, fresh.r)) << what;
  EXPECT_TRUE(same(kept.origin, fresh.origin) && same(kept.scale, fresh.scale)) << what;
  EXPECT_TRUE(BitsEqual(kept.rot, fresh.rot) && same(kept.lcenter, fresh.lcenter)) << what;
  // The world centre and half sizes are compared for boxes only, so a difference in these fields
  // on other shapes is not reported.
  if (fresh.kind == ColliderShape::Box)
    EXPECT_TRUE(same(kept.wcenter, fresh.wcenter) && same(kept.whalf, fresh.whalf)) << what;
  // Fatal, because the loop then reads both corner arrays up to this count. In a helper it ends
  // only the helper; the calling test goes on with the next shape.
  ASSERT_EQ(kept.nverts, fresh.nverts) << what;
  for (int i = 0; i < kept.nverts; ++i) EXPECT_TRUE(same(kept.verts[i], fresh.verts[i])) << what << " corner " << i;
}

// A capsule against a box the way the contact pass first answered it, every
// point turned into the box's frame by the full formula: 1 clearly into, -1
// clearly apart, 0 undecided (left to GJK).
int VerdictByTheFullTurn(const phys::WorldShape& cap, const phys::WorldShape& box) {
  const Vec3 wc = box.wcenter, hw = box.whalf;
  const Quat inv = box.rot.Inverse();
  const Vec3 pa = inv * (cap.a - wc), pb = inv * (cap.b - wc);
  // The margin grows with the box. For half sizes of 1, 1, 1 it is 0.004, so with a radius of 0.25
  // the shapes count as clearly apart beyond 0.25425 and as clearly touching below 0.24575; what
  // lies between stays undecided.
  const float slack = 1e-3f * (1 + hw.x + hw.y + hw.z);
  // The distance along one axis between the stretch from a to b and the box's -h to h, or 0 where
  // they meet. For a = 3, b = 2, h = 1 it is 2 - 1 = 1.
  auto gap = [](float a, float b, float h) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    return std::max({0.0f, lo - h, -h - hi});
  };
  const float gx = gap(pa.x, pb.x, hw.x), gy = gap(pa.y, pb.y, hw.y), gz = gap(pa.z, pb.z, hw.z);
  const float apart = cap.r * 1.001f + slack;
  // The three gaps together measure the distance from the box to the bounds of the core, which
  // cannot exceed the distance to the core itself. If even that is more than the radius with its
  // margin, the shapes are surely apart.
  if (gx * gx + gy * gy + gz * gz > apart * apart) return -1;
  const Vec3 ab = pb - pa;
  const float len2 = Dot(ab, ab);
  // The core point nearest the box's centre, which is the origin in this frame. A core of almost
  // no length, as in a sphere, would divide by nearly zero, so its first end is taken instead.
  const float t = len2 > 1e-12f ? std::clamp(-Dot(pa, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec3 p = pa + ab * t;
  const Vec3 q{std::clamp(p.x, -hw.x, hw.x), std::clamp(p.y, -hw.y, hw.y), std::clamp(p.z, -hw.z, hw.z)};
  const float into = cap.r * 0.999f - slack;
  // The chosen point need not be the core's nearest to the box, so its distance can only be too
  // large: being within the radius proves an overlap, being outside proves nothing and gives 0.
  // The test for into > 0 is needed because squaring would turn a negative limit into a positive
  // one.
  return into > 0 && SqrDistance(p, q) < into * into ? 1 : 0;
}

// Boxes turned by nothing (the level's buildings and walls) skip the turn
// into their frame; the answers must be those of the full turn. The points
// lie on a coarse grid around the box, so that many offsets from its centre
// are zeros of either sign, and some are far off or not finite.
TEST_F(PhysicsTest, UnturnedBoxesAnswerAsByTheFullTurn) {
  std::mt19937 rng(77);
  auto pick = [&](std::initializer_list<float> l) { return l.begin()[rng() % l.size()]; };
  const float inf = std::numeric_limits<float>::infinity();
  // Of eight draws one lies on the centre's plane, one is -0, one is huge or infinite, and five
  // fall on quarter steps from -2 to +2 around the centre. The draw is cast to int before 8 is
  // subtracted, as the unsigned value would wrap around below zero.
  auto coord = [&](float c) {
    switch (rng() % 8) {
      case 0: return c;  // on the centre's plane
      case 1: return -0.0f;
      case 2: return pick({3e38f, -3e38f, inf, -inf, 1e20f});
      default: return c + 0.25f * static_cast<float>(static_cast<int>(rng() % 17) - 8);
    }
  };
  int decided = 0, spheres = 0;
  for (int k = 0; k < 4000; ++k) {
    const Vec3 at{pick({0, -0.0f, 1.5f}), pick({0, 0.5f}), pick({0, -2.25f})};
    auto* box = Make<BoxCollider>("box", at, Vec3{pick({0.5f, 1, 2}), pick({1, 3}), pick({0.75f, 2})});
    box->center = {pick({0, 0.25f}), pick({0, 0.5f}), 0};
    // Turned by nothing (w of either sign), now and then by a quarter or a hair.
    box->transform()->SetRotation(
        pick({0, 1, 2}) == 0 ? Quat{0, 0, 0, -1} : (k % 10 == 0 ? Quat::Euler(0, pick({90, 1e-3f}), 0) : Quat::Identity()));
    const phys::WorldShape b = phys::ComputeShape(*box);
    const Vec3 c = b.wcenter;
    const Vec3 end1{coord(c.x), coord(c.y), coord(c.z)};
    // In at least a third of the cases both ends are the same point, which tries a capsule whose
    // core has no length.
    const Vec3 end2 = rng() % 3 == 0 ? end1 : Vec3{coord(c.x), coord(c.y), coord(c.z)};
    const float r = pick({0.1f, 0.25f, 0.6f});
    // The capsule is put together by hand, not taken from a collider, so that its ends can be set
    // exactly, signed zeros and infinities included. Kind, second end and bounds must all be
    // filled in, as MakeSphere knows only the first end; the bounds are those of both ends grown
    // by the radius.
    phys::WorldShape cap = phys::MakeSphere(end1, r);
    cap.kind = ColliderShape::Capsule;
    cap.b = end2;
    cap.box = {Vec3{std::min(end1.x, end2.x), std::min(end1.y, end2.y), std::min(end1.z, end2.z)} - Vec3{r, r, r},
               Vec3{std::max(end1.x, end2.x), std::max(end1.y, end2.y), std::max(end1.z, end2.z)} + Vec3{r, r, r}};
    cap.valid = true;
    const int v = VerdictByTheFullTurn(cap, b);
    // Undecided cases are left out, and so are pairs whose bounds do not meet, since OverlapShapes
    // is asked here only about shapes whose bounds do.
    if (v != 0 && cap.box.Overlaps(b.box)) {
      ASSERT_EQ(phys::OverlapShapes(cap, b), v > 0) << "case " << k;
      ASSERT_EQ(phys::OverlapShapes(b, cap), v > 0) << "case " << k << " (swapped)";
      ++decided;
    }
    // A sphere at the first end: the answer is the distance to the box itself.
    const phys::WorldShape ball = phys::MakeSphere(end1, r);
    const Vec3 p = b.rot.Inverse() * (end1 - c), hw = b.whalf;
    const Vec3 q{std::clamp(p.x, -hw.x, hw.x), std::clamp(p.y, -hw.y, hw.y), std::clamp(p.z, -hw.z, hw.z)};
    if (ball.box.Overlaps(b.box)) {
      // No margin here, unlike for capsules: the answer must match the formula even at the
      // boundary, where the distance is compared with < and so exactly touching is not an overlap.
      ASSERT_EQ(phys::OverlapShapes(ball, b), SqrDistance(p, q) < r * r) << "case " << k << " (sphere)";
      ++spheres;
    }
    scene.Clear();
  }
  EXPECT_GT(decided, 1000);
  EXPECT_GT(spheres, 400);
}

TEST_F(PhysicsTest, KeptShapesFollowEveryChangeTheyDependOn) {
  // The hierarchy is top, mid, leaf and then eight more objects in a chain, with colliders on mid,
  // on leaf (three of them) and at the far end. A change of top must reach every collider in the
  // list, while one of leaf must leave the box on mid as it is.
  GameObject* top = scene.CreateObject("top");
  GameObject* mid = scene.CreateObject("mid", &top->transform());
  GameObject* other = scene.CreateObject("other");
  other->transform().SetPosition({5, 0, 5});
  auto* box = mid->AddComponent<BoxCollider>(Vec3{1, 2, 3});
  GameObject* leaf = scene.CreateObject("leaf", &mid->transform());
  auto* hex = leaf->AddComponent<HexPrismCollider>(0.6f, 0.2f);
  auto* cap = leaf->AddComponent<CapsuleCollider>(0.3f, 1.5f);
  auto* ball = leaf->AddComponent<SphereCollider>(0.4f);
  // A long chain: a change at its top reaches the far end.
  Transform* deep = &leaf->transform();
  for (int i = 0; i < 8; ++i) deep = &scene.CreateObject("deep", deep)->transform();
  auto* deepBox = deep->gameObject()->AddComponent<BoxCollider>(Vec3{1, 1, 1});

  const Collider* all[] = {box, hex, cap, ball, deepBox};
  // Changes add up from one entry to the next, so each is met in the state the earlier ones left:
  // after "leaf moved to another parent", for instance, the leaf and the chain below it no longer
  // follow top. All colliders are compared after each change, including those it should not have
  // touched.
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"nothing", [] {}},
      {"top moved", [&] { top->transform().SetPosition({1, 2, 3}); }},
      {"top turned", [&] { top->transform().SetEulerAngles({0, 30, 0}); }},
      {"top scaled", [&] { top->transform().SetLocalScale({2, 1, 0.5f}); }},
      {"mid moved", [&] { mid->transform().SetLocalPosition({0.5f, 0, -1}); }},
      {"leaf turned", [&] { leaf->transform().SetLocalEulerAngles({10, 0, 20}); }},
      // Moves of the leaf alone (the round shapes shift their kept core), and
      // with a turn, a scale, a parent's move or a setting at the same time.
      {"leaf moved", [&] { leaf->transform().SetLocalPosition({0.25f, 0.5f, -2}); }},
      {"leaf moved again", [&] { leaf->transform().SetPosition({3, 0, 1}); }},
      {"leaf moved and turned", [&] {
         leaf->transform().SetLocalPosition({1, 0, 0});
         leaf->transform().SetLocalEulerAngles({0, 45, 0});
       }},
      {"leaf moved and mid turned", [&] {
         leaf->transform().SetLocalPosition({2, 0, 0});
         mid->transform().SetLocalEulerAngles({0, 0, 15});
       }},
      {"leaf moved and scaled", [&] {
         leaf->transform().SetLocalPosition({2, 1, 0});
         leaf->transform().SetLocalScale({1.5f, 1, 1});
       }},
      {"leaf moved, capsule and sphere re-centred", [&] {
         leaf->transform().SetLocalPosition({2, 1, 1});
         cap->center = {0, 0.5f, 0};
         ball->center = {0.1f, 0, 0};
       }},
      {"leaf moved, sphere shrunk", [&] {
         leaf->transform().SetLocalPosition({-1, 1, 1});
         ball->radius = 0.2f;
       }},
      {"leaf scaled to nothing", [&] { leaf->transform().SetLocalScale({0, 1, 1}); }},
      {"leaf scaled back", [&] { leaf->transform().SetLocalScale({1, 1, 1}); }},
      {"leaf moved to another parent", [&] { leaf->transform().SetParent(&other->transform(), false); }},
      {"deep end moved", [&] { deep->SetLocalPosition({0, 1, 0}); }},
      {"box resized", [&] { box->size = {2, 2, 2}; }},
      {"box centre moved", [&] { box->center = {0, 1, 0}; }},
      {"prism widened and turned flat-top", [&] { hex->radius = 0.9f; hex->pointyTop = false; }},
      {"capsule lengthened and laid along x", [&] { cap->height = 3; cap->direction = CapsuleCollider::X; }},
      {"sphere grown", [&] { ball->radius = 1.1f; }},
  };
  for (const Change& c : changes) {
    c.apply();
    for (const Collider* col : all)
      for (bool corners : {false, true}) {
        // Asked twice: the second answer comes from what was kept.
        phys::CachedShape(*col, corners);
        ExpectSameShape(phys::CachedShape(*col, corners), phys::ComputeShape(*col, corners),
                        std::string(c.what) + ", " + col->gameObject()->name() + (corners ? ", corners" : ""));
      }
  }
}

// Round shapes turned again and again, as units face their way: a turn about
// y keeps an upright shape's turned parts, and any other turn, centre or
// scale (a zero of either sign, off the axis, a capsule lying down, a parent
// turned) takes the full formula. Each kept shape is compared bit for bit.
TEST_F(PhysicsTest, KeptShapesOfRoundShapesTurnedAboutTheirAxis) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  GameObject* level = scene.CreateObject("level");
  // A table of what separates the shapes that can keep their turned parts from those that cannot.
  // A centre on the y axis stays in place under a turn about y; one at x = 0.1 moves around it, so
  // reusing the old offset there would put the shape in the wrong place.
  struct Body {
    const char* name;
    Vec3 center, scale;
    int direction;  // -1: a sphere
  } bodies[] = {
      {"unit", {0, 0.6f, 0}, {1, 1, 1}, CapsuleCollider::Y},
      {"unit scaled", {0, 0.6f, 0}, {1.3f, 0.7f, 1.3f}, CapsuleCollider::Y},
      {"centre at the origin", {0, 0, 0}, {1, 1, 1}, CapsuleCollider::Y},
      {"centre at y -0", {0, -0.0f, 0}, {1, 1, 1}, CapsuleCollider::Y},
      {"centre at x -0", {-0.0f, 0.6f, 0}, {1, 1, 1}, CapsuleCollider::Y},
      {"centre off the axis", {0.1f, 0.6f, 0}, {1, 1, 1}, CapsuleCollider::Y},
      {"mirrored", {0, 0.6f, 0}, {-1, 1, 1}, CapsuleCollider::Y},
      {"lying along x", {0, 0.6f, 0}, {1, 1, 1}, CapsuleCollider::X},
      {"lying along z", {0, 0.6f, 0}, {1, 1, 1}, CapsuleCollider::Z},
      {"ball", {0, 0.4f, 0}, {1, 1, 1}, -1},
      {"ball off the axis", {0, 0.4f, 0.2f}, {1, 1, 1}, -1},
  };
  std::vector<const Collider*> all;
  for (const Body& b : bodies) {
    GameObject* go = scene.CreateObject(b.name, &level->transform());
    go->transform().SetLocalScale(b.scale);
    if (b.direction < 0) {
      all.push_back(go->AddComponent<SphereCollider>(0.3f, b.center));
    } else {
      auto* cap = go->AddComponent<CapsuleCollider>(0.25f, 1.2f, b.center);
      cap->direction = b.direction;
      all.push_back(cap);
    }
  }
  auto yaw = [](float deg) { return Quat::Euler(0, deg, 0); };
  // The order matters, as each turn starts from the shape kept after the one before: "yaw after
  // it" checks that a NaN rotation leaves nothing behind. A turn is applied once for each body, so
  // those that change `level` simply set the same value several times. The quaternions written out
  // have unit length, such as 0.28² + 0.96² = 1.
  struct Turn {
    const char* what;
    std::function<void(Transform&)> apply;
  } turns[] = {
      {"yaw 30", [&](Transform& t) { t.SetRotation(yaw(30)); }},
      {"yaw -75, moved", [&](Transform& t) { t.SetRotation(yaw(-75)); t.SetPosition({1, 0, 2}); }},
      {"yaw 180", [&](Transform& t) { t.SetRotation({0, 1, 0, 0}); }},
      {"negative zeros about y", [&](Transform& t) { t.SetRotation({-0.0f, 0.6f, -0.0f, 0.8f}); }},
      {"w below zero", [&](Transform& t) { t.SetRotation({0, 0.28f, 0, -0.96f}); }},
      {"tilted", [&](Transform& t) { t.SetRotation(Quat::Euler(20, 40, 0)); }},
      {"back about y", [&](Transform& t) { t.SetRotation(yaw(10)); }},
      {"identity", [&](Transform& t) { t.SetRotation(Quat::Identity()); }},
      {"level turned about y", [&](Transform&) { level->transform().SetRotation(yaw(90)); }},
      {"yaw under the turned level", [&](Transform& t) { t.SetRotation(yaw(-20)); }},
      {"level tilted", [&](Transform&) { level->transform().SetRotation(Quat::Euler(0, 0, 15)); }},
      {"yaw under the tilted level", [&](Transform& t) { t.SetRotation(yaw(50)); }},
      {"level back", [&](Transform&) { level->transform().SetRotation(Quat::Identity()); }},
      {"not a number", [&](Transform& t) { t.SetLocalRotation({0, nan, 0, 1}); }},
      {"yaw after it", [&](Transform& t) { t.SetRotation(yaw(120)); }},
      {"infinite", [&](Transform& t) { t.SetLocalRotation({0, std::numeric_limits<float>::infinity(), 0, 1}); }},
      {"yaw again", [&](Transform& t) { t.SetRotation(yaw(-140)); }},
  };
  // In the second round no shape is new any more, and the first turn follows "yaw again" instead
  // of a fresh object.
  for (int round = 0; round < 2; ++round)
    for (const Turn& turn : turns) {
      // All bodies are turned before any is compared, because a turn of the common parent changes
      // the others too.
      for (const Collider* c : all) turn.apply(*c->transform());
      for (const Collider* c : all) {
        phys::CachedShape(*c, false);
        ExpectSameShape(phys::CachedShape(*c, false), phys::ComputeShape(*c, false),
                        std::string(turn.what) + ", " + c->gameObject()->name());
      }
    }
}

}  // namespace

namespace {

// Writes every trigger callback of its object, with the frame, into a log
// shared by the whole field.
class ContactLogger : public Component {
 public:
  // Both pointers are borrowed and start as null, and Write uses them unchecked, so they must be
  // set before the first pass. With a single log for the field, the order of callbacks between
  // different objects is recorded as well.
  std::vector<std::string>* sink = nullptr;
  const int* frame = nullptr;
  void OnTriggerEnter(Collider& other) override { Write("enter", other); }
  void OnTriggerExit(Collider& other) override { Write("exit", other); }

 private:
  void Write(const char* what, Collider& other) {
    sink->push_back(std::to_string(*frame) + " " + gameObject()->name() + " " + what + " " +
                    other.gameObject()->name());
  }
};

// A battle-like field played the same way twice: once with the crowded
// trigger-only layers walking the cells, once with every collider filed.
std::vector<std::string> PlayContactField(bool walkers) {
  // Random draws depend only on the seed and on the state of the field, not on `walkers`, so both
  // runs play the same moves and their logs can be compared line by line. A new draw must keep to
  // this: one made in just one of the modes would set the runs apart.
  Engine engine;
  Scene& scene = engine.scene();
  PhysicsWorld& world = PhysicsWorld::Get();
  world.SetContactWalkers(walkers);
  constexpr int kTiles = 9, kUnits = 10, kBuildings = 11, kObstacles = 12, kFlyers = 4, kSwarm = 3;
  // The still kinds do not meet each other, and units meet neither tiles nor other units. The
  // swarm layer is left untouched by these calls, in contrast to units and flyers, which are kept
  // from touching their own kind.
  for (int a : {kTiles, kBuildings, kObstacles})
    for (int b : {kTiles, kBuildings, kObstacles}) world.SetLayerCollision(a, b, false);
  world.SetLayerCollision(kUnits, kTiles, false);
  world.SetLayerCollision(kUnits, kUnits, false);
  world.SetLayerCollision(kFlyers, kFlyers, false);  // trigger-only, but touches the units
  std::vector<std::string> log;
  int frame = 0;
  std::mt19937 rng(4321);
  std::uniform_real_distribution<float> px(-8, 8), pz(-12, 12), step(-0.3f, 0.3f), unit(0, 1);
  int made = 0;
  // The running number keeps the names made here distinct, so a log line tells exactly which two
  // objects met. The logger is attached before the caller adds a collider.
  auto object = [&](const char* kind, int layer, Vec3 at) {
    GameObject* go = scene.CreateObject(std::string(kind) + std::to_string(made++));
    go->SetLayer(layer);
    go->transform().SetPosition(at);
    auto* logger = go->AddComponent<ContactLogger>();
    logger->sink = &log;
    logger->frame = &frame;
    return go;
  };
  for (int x = -8; x <= 8; x += 2)
    for (int z = -12; z <= 12; z += 2)
      object("tile", kTiles, {float(x), 0, float(z)})->AddComponent<HexPrismCollider>(1.0f, 0.2f);
  for (int i = 0; i < 10; ++i) {
    GameObject* b = object("building", kBuildings, {px(rng), 0, pz(rng)});
    b->AddComponent<BoxCollider>(Vec3{1.4f, 2, 1.4f}, Vec3{0, 1, 0})->isTrigger = true;
    // The footprint hangs below its building and moves with it. It has no logger, so a contact
    // with it shows up only in the log of whatever touched it.
    GameObject* f = scene.CreateObject("footprint" + std::to_string(i), &b->transform());
    f->SetLayer(kObstacles);
    f->AddComponent<BoxCollider>(Vec3{1, 1.5f, 1}, Vec3{0, 0.75f, 0});
  }
  std::vector<Collider*> walls;
  for (int i = 0; i < 12; ++i)
    walls.push_back(
        object("wall", kObstacles, {px(rng), 0, pz(rng)})->AddComponent<BoxCollider>(Vec3{2, 1, 0.4f}, Vec3{0, 0.5f, 0}));
  object("border", kObstacles, {0, 0, 12.5f})->AddComponent<BoxCollider>(Vec3{40, 1, 0.5f});  // many cells
  std::vector<GameObject*> units;
  auto addUnit = [&](int layer) {
    GameObject* u = object(layer == kUnits ? "unit" : (layer == kFlyers ? "flyer" : "swarm"), layer,
                           {px(rng), 0, pz(rng)});
    Collider* c = layer == kSwarm ? static_cast<Collider*>(u->AddComponent<SphereCollider>(0.4f))
                                  : u->AddComponent<CapsuleCollider>(0.3f, 1.0f, Vec3{0, 0.5f, 0});
    c->isTrigger = true;
    units.push_back(u);
  };
  // Gives 20 flyers, 20 of the swarm and 120 units.
  for (int i = 0; i < 160; ++i) addUnit(i % 8 == 0 ? kFlyers : (i % 8 == 1 ? kSwarm : kUnits));
  // A long trigger on the units' layer: it walks every entry.
  GameObject* sweep = object("sweep", kUnits, {0, 0, 0});
  sweep->AddComponent<BoxCollider>(Vec3{30, 0.5f, 0.5f})->isTrigger = true;

  // Counts in the variable declared above instead of one of its own, because each logger holds
  // that variable's address and writes its value in front of its events.
  for (frame = 0; frame < 90; ++frame) {
    for (GameObject* u : units) {
      Transform& t = u->transform();
      t.SetPosition(t.Position() + Vec3{step(rng), 0, step(rng)});
      if (unit(rng) < 0.1f) t.SetEulerAngles({0, unit(rng) * 360, 0});
      if (unit(rng) < 0.02f) t.SetLocalScale(Vec3::One() * (0.8f + unit(rng) * 0.4f));
    }
    sweep->transform().SetPosition({0, 0, -12 + 24 * unit(rng)});
    // Now and then the still ones change: the kept cells must follow.
    Collider* wall = walls[rng() % walls.size()];
    // One wall in each frame may change: 5% of the time it moves, 3% it is switched on or off, and
    // 2% it changes between the obstacle and building layers. In the remaining frames the walls
    // rest, so cells kept from earlier passes are put to use.
    const float still = unit(rng);
    if (still < 0.05f)
      wall->transform()->Translate({step(rng), 0, step(rng)});
    else if (still < 0.08f)
      wall->SetEnabled(!wall->enabled());
    else if (still < 0.1f)
      wall->gameObject()->SetLayer(wall->layer() == kObstacles ? kBuildings : kObstacles);
    // What a battle does to its crowd between passes.
    const size_t pick = rng() % units.size();
    GameObject* u = units[pick];
    const float roll = unit(rng);
    if (roll < 0.15f) {
      if (auto* c = u->GetComponent<Collider>()) c->SetEnabled(!c->enabled());
    } else if (roll < 0.3f) {
      u->SetActive(!u->activeSelf());
    } else if (roll < 0.4f) {
      scene.Destroy(u);  // freed after the frame
      // The destroyed unit exists until the step but leaves the list now, so the next frame
      // neither moves it nor picks it again. The last unit takes its place.
      units[pick] = units.back();
      units.pop_back();
    } else if (roll < 0.5f) {
      addUnit(kUnits);
    } else if (roll < 0.55f) {
      u->SetLayer(u->layer() == kUnits ? kFlyers : kUnits);  // a layer's kind changes with its crowd
    } else if (roll < 0.6f) {
      // Making a unit plain means its layer no longer holds triggers only, so whether that layer
      // can walk the cells has to be decided again, and once more when the flag comes back.
      if (auto* c = u->GetComponent<Collider>()) c->isTrigger = !c->isTrigger;
    }
    engine.Step();
    // Testing each pair is slow, so it is done on every fifth frame, 18 of the 90. The log covers
    // the frames between.
    if (frame % 5 != 0) continue;
    // Every pair a test of each against each finds, and no other.
    EXPECT_EQ(HeldPairs(world), LiveTouchingPairs(world)) << (walkers ? "walking" : "filed") << ", frame " << frame;
  }
  return log;
}

TEST(ContactWalkersTest, EventsAreTheSameAsWithEveryColliderFiled) {
  const std::vector<std::string> filed = PlayContactField(false);
  const std::vector<std::string> walked = PlayContactField(true);
  // Makes sure that the field was busy: two nearly empty logs would agree without showing
  // anything.
  EXPECT_GT(filed.size(), 500u);
  // Fatal, since the loop indexes both logs by the length of one.
  ASSERT_EQ(walked.size(), filed.size());
  // An entry holds the frame, both names and enter or exit, so the runs must agree on the order
  // and timing of events and not just on which contacts occurred. It stops at the first
  // difference, as one missing or extra event would shift all that follow.
  for (size_t i = 0; i < filed.size(); ++i) ASSERT_EQ(walked[i], filed[i]) << "event " << i;
}

}  // namespace
