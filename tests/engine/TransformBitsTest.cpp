// World poses read through the shortcuts (plain links, kept values, unit
// quaternions left undivided) against the full formulas, bit for bit:
// battles are compared byte for byte, so "nearly" is not enough here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/pool/ObjectPool.h"

using namespace fh;

namespace {

// The full formulas, link by link, nothing kept and nothing skipped.
Vec3 FullTransformPoint(const Transform& t, Vec3 local) {
  Vec3 p = t.LocalPosition() + t.LocalRotation() * Scale(t.LocalScale(), local);
  return t.Parent() ? FullTransformPoint(*t.Parent(), p) : p;
}

Vec3 FullInverseTransformPoint(const Transform& t, Vec3 world) {
  Vec3 p = t.Parent() ? FullInverseTransformPoint(*t.Parent(), world) : world;
  Vec3 r = t.LocalRotation().Inverse() * (p - t.LocalPosition());
  auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : 0.0f; };
  Vec3 s = t.LocalScale();
  return {div(r.x, s.x), div(r.y, s.y), div(r.z, s.z)};
}

Quat FullNormalized(Quat q) {
  float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (m < 1e-9f) return Quat::Identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quat FullRotation(const Transform& t) {
  return t.Parent() ? FullNormalized(FullRotation(*t.Parent()) * t.LocalRotation()) : t.LocalRotation();
}

Vec3 FullLossyScale(const Transform& t) {
  return t.Parent() ? Scale(FullLossyScale(*t.Parent()), t.LocalScale()) : t.LocalScale();
}

template <typename T>
std::string HexBits(const T& v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof b);
  std::string s;
  char h[4];
  for (size_t i = 0; i < sizeof b; ++i) {
    std::snprintf(h, sizeof h, "%02x", b[sizeof b - 1 - i]);
    s += h;
    if (i % 4 == 3 && i + 1 < sizeof b) s += ' ';
  }
  return s;
}

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(HexBits(a), HexBits(b))

// Every read of `t` against the full formulas.
void ExpectFullPose(const Transform& t, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_SAME_BITS(t.Position(), t.Parent() ? FullTransformPoint(*t.Parent(), t.LocalPosition()) : t.LocalPosition());
  EXPECT_SAME_BITS(t.Rotation(), FullRotation(t));
  EXPECT_SAME_BITS(t.LossyScale(), FullLossyScale(t));
}

const float kPlusInf = std::numeric_limits<float>::infinity();
const float kSubnormal = std::numeric_limits<float>::denorm_min();

}  // namespace

// Chains of plain links (no turn, unit scale), moved ones, turned and scaled
// ones, with points that take the shortcut and points that must not (zeros of
// either sign, which a turn by the identity can flip; infinities; subnormals).
TEST(TransformBitsTest, PointsThroughEveryKindOfChainMatchTheFullFormula) {
  Engine engine;
  Scene& scene = engine.scene();
  struct Link {
    const char* what;
    Vec3 position;
    Vec3 euler;
    Vec3 scale;
  };
  const Link kinds[] = {
      {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {"moved", {3, 0.25f, -2}, {0, 0, 0}, {1, 1, 1}},
      {"moved by negative zeros", {-0.0f, 5, -0.0f}, {0, 0, 0}, {1, 1, 1}},
      {"turned", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}},
      {"turned and moved", {1e-3f, 0, 7}, {10, 33, 0}, {1, 1, 1}},
      {"scaled", {0, 0, 0}, {0, 0, 0}, {2, 1, 0.5f}},
      {"scaled by zero on one axis", {1, 1, 1}, {0, 0, 0}, {1, 0, 1}},
  };
  const Vec3 points[] = {
      {1, 2, 3},       {-4.5f, 0.125f, 1e6f}, {0, 0, 0},         {-0.0f, 1, -0.0f}, {0.0f, -0.0f, 2},
      {kSubnormal, 1, -kSubnormal}, {kPlusInf, 1, 1},      {1, -kPlusInf, 0},     {1e30f, -1e-30f, 3}, {-3, 1e-7f, 1e-7f},
  };
  int chains = 0;
  for (const Link& top : kinds)
    for (const Link& mid : kinds) {
      GameObject* a = scene.CreateObject("a");
      GameObject* b = scene.CreateObject("b", &a->transform());
      GameObject* c = scene.CreateObject("c", &b->transform());
      for (auto [go, link] : {std::pair{a, top}, std::pair{b, mid}}) {
        go->transform().SetLocalPosition(link.position);
        go->transform().SetLocalEulerAngles(link.euler);
        go->transform().SetLocalScale(link.scale);
      }
      const std::string chain = std::string(top.what) + " / " + mid.what;
      for (Vec3 p : points) {
        SCOPED_TRACE(chain + " at " + HexBits(p));
        EXPECT_SAME_BITS(b->transform().TransformPoint(p), FullTransformPoint(b->transform(), p));
        EXPECT_SAME_BITS(b->transform().InverseTransformPoint(p), FullInverseTransformPoint(b->transform(), p));
        c->transform().SetPosition(p);
        EXPECT_SAME_BITS(c->transform().LocalPosition(), FullInverseTransformPoint(b->transform(), p));
        ExpectFullPose(c->transform(), chain);
      }
      ++chains;
    }
  EXPECT_EQ(chains, 49);
}

// The kept world pose and the plain-link flags after every kind of change
// above and on the transform itself, a write of the same value, and a link
// that becomes plain again.
TEST(TransformBitsTest, KeptPoseAndPlainLinksFollowEveryChange) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* top = scene.CreateObject("top");
  GameObject* mid = scene.CreateObject("mid", &top->transform());
  GameObject* leaf = scene.CreateObject("leaf", &mid->transform());
  GameObject* other = scene.CreateObject("other");
  other->transform().SetLocalEulerAngles({0, 45, 0});
  other->transform().SetLocalScale({2, 2, 2});  // mid's scale under it is not one
  Transform& t = leaf->transform();
  t.SetLocalPosition({0.5f, 1, 2});
  t.SetLocalEulerAngles({0, 20, 0});
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"top moved", [&] { top->transform().SetPosition({1, 2, 3}); }},
      {"top turned", [&] { top->transform().SetEulerAngles({0, 90, 0}); }},
      {"top turned back to the identity", [&] { top->transform().SetLocalRotation(Quat::Identity()); }},
      {"top scaled", [&] { top->transform().SetLocalScale({2, 3, 2}); }},
      {"top scaled back to one", [&] { top->transform().SetLocalScale({1, 1, 1}); }},
      {"top set to the same place", [&] { top->transform().SetPosition(top->transform().Position()); }},
      {"mid turned by Rotate", [&] { mid->transform().Rotate({0, 30, 0}); }},
      {"mid turned back by Rotate", [&] { mid->transform().Rotate({0, -30, 0}); }},
      {"mid set to the identity by Euler angles", [&] { mid->transform().SetLocalEulerAngles({0, 0, 0}); }},
      {"mid turned by its local rotation", [&] { mid->transform().SetLocalRotation(Quat::Euler(0, 50, 0)); }},
      {"mid's local rotation back to the identity", [&] { mid->transform().SetLocalRotation(Quat::Identity()); }},
      {"mid moved", [&] { mid->transform().SetLocalPosition({0, 0, -1}); }},
      {"leaf moved in the world", [&] { t.SetPosition({4, 0, 4}); }},
      {"leaf turned in the world", [&] { t.SetRotation(Quat::Euler(0, 75, 0)); }},
      {"leaf set to its own rotation", [&] { t.SetRotation(t.Rotation()); }},
      {"mid to a turned parent, keeping its pose", [&] { mid->transform().SetParent(&other->transform(), true); }},
      {"mid back under top, keeping its local pose", [&] { mid->transform().SetParent(&top->transform(), false); }},
      {"mid to the root, keeping its pose", [&] { mid->transform().SetParent(nullptr, true); }},
      {"leaf to the root", [&] { t.SetParent(nullptr, false); }},
      {"leaf under the turned one", [&] { t.SetParent(&other->transform(), true); }},
  };
  for (const Change& c : changes) {
    (void)t.Position();  // kept before the change
    (void)t.Rotation();
    c.apply();
    ExpectFullPose(t, c.what);
    ExpectFullPose(mid->transform(), std::string(c.what) + " (mid)");
  }
}

// Writes keep what they leave as it was (a move the world rotation, a turn
// the world position) and what they imply (the new world position or
// rotation under the parent): a random walk of moves, turns, local writes,
// writes of the same value, parent changes and reads, in every order, over
// plain, moved, turned and scaled parents, each pose against the full formula.
TEST(TransformBitsTest, PosesKeptThroughWritesMatchTheFullFormula) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* plain = scene.CreateObject("plain");
  GameObject* turned = scene.CreateObject("turned");
  turned->transform().SetLocalEulerAngles({0, 41, 0});
  turned->transform().SetLocalPosition({1, 0.5f, -3});
  GameObject* scaled = scene.CreateObject("scaled", &turned->transform());
  scaled->transform().SetLocalScale({2, 1, 0.5f});
  GameObject* mid = scene.CreateObject("mid", &plain->transform());
  GameObject* leaf = scene.CreateObject("leaf", &mid->transform());
  GameObject* sibling = scene.CreateObject("sibling", &mid->transform());
  Transform* parents[] = {&plain->transform(), &turned->transform(), &scaled->transform()};
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> coord(-20, 20), deg(-180, 180);
  auto point = [&] { return Vec3{coord(rng), rng() % 4 ? 0.0f : coord(rng), coord(rng)}; };
  auto turn = [&] {
    switch (rng() % 4) {
      case 0: return Quat::LookRotation({coord(rng), 0, coord(rng)});
      case 1: return Quat::Slerp(Quat::Euler(0, deg(rng), 0), Quat::LookRotation({coord(rng), 0, coord(rng)}), 0.2f);
      case 2: return Quat::Euler(deg(rng) / 6, deg(rng), 0);
      default: return Quat::Identity();
    }
  };
  for (int i = 0; i < 4000; ++i) {
    Transform& t = rng() % 3 ? leaf->transform() : sibling->transform();
    if (rng() % 2) (void)t.Position();
    if (rng() % 2) (void)t.Rotation();
    const unsigned op = rng() % 12;
    switch (op) {
      case 0: case 1: case 2: t.SetPosition(point()); break;
      case 3: case 4: case 5: t.SetRotation(turn()); break;
      case 6: t.SetPosition(t.Position()); break;
      case 7: t.SetRotation(t.Rotation()); break;
      case 8: t.SetLocalPosition(point()); break;
      case 9: t.SetLocalRotation(turn()); break;
      case 10: mid->transform().SetPosition(point()); break;
      default: mid->transform().SetParent(parents[rng() % 3], rng() % 2); break;
    }
    if (rng() % 2) {
      // Read at once or after the other one's write.
      ExpectFullPose(t, "step " + std::to_string(i) + " op " + std::to_string(op));
    } else {
      Transform& u = &t == &leaf->transform() ? sibling->transform() : leaf->transform();
      u.SetPosition(point());
      ExpectFullPose(t, "step " + std::to_string(i) + " op " + std::to_string(op) + " then the other moved");
      ExpectFullPose(u, "step " + std::to_string(i) + " the other");
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// A unit's part under a pooled unit, under its level: moved with the level,
// sent back to the pool and spawned again elsewhere.
TEST(TransformBitsTest, PartOfAPooledObjectFollowsItsUnitAndLevel) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* level = scene.CreateObject("level");
  auto* pool = scene.CreateObject("pool")->AddComponent<ObjectPool>([](Scene& s, Transform* parent) {
    GameObject* go = s.CreateObject("unit", parent);
    GameObject* part = s.CreateObject("part", &go->transform());
    part->transform().SetLocalPosition({0, 1.5f, 0.25f});
    return go;
  });
  GameObject* unit = pool->Spawn({2, 0, 3}, Quat::Euler(0, 30, 0), &level->transform());
  ASSERT_NE(unit, nullptr);
  Transform& part = *unit->transform().GetChild(0);
  ExpectFullPose(part, "spawned");
  level->transform().SetPosition({0, 0, 10});
  ExpectFullPose(part, "level moved");
  level->transform().SetLocalScale({1, 2, 1});
  ExpectFullPose(part, "level scaled");
  ASSERT_TRUE(pool->Despawn(unit));
  ExpectFullPose(part, "back in the pool");
  level->transform().SetLocalScale({1, 1, 1});
  level->transform().SetPosition({-1, 0, 0});
  GameObject* again = pool->Spawn({-5, 0, 1}, Quat::Identity(), &level->transform());
  ASSERT_EQ(again, unit);
  ExpectFullPose(part, "spawned again");
  EXPECT_SAME_BITS(unit->transform().Position(), FullTransformPoint(level->transform(), unit->transform().LocalPosition()));
}

// A kept world rotation under parents with no turn skips normalizing a local
// rotation already of length 1: the same bits as the full formula, for
// rotations written every way (world, local, Euler angles, Rotate), of
// length 1 and not, with zeros of either sign, under plain and turned parents.
TEST(TransformBitsTest, KeptRotationsUnderPlainParentsMatchTheFullFormula) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* level = scene.CreateObject("level");
  GameObject* box = scene.CreateObject("box", &level->transform());
  GameObject* turned = scene.CreateObject("turned");
  turned->transform().SetLocalEulerAngles({0, 33, 0});
  GameObject* unit = scene.CreateObject("unit", &box->transform());
  GameObject* under = scene.CreateObject("under", &turned->transform());
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> deg(-180, 180), any(-2, 2);
  std::vector<Quat> rotations = {Quat::Identity(), {-0.0f, 0.6f, -0.0f, 0.8f}, {0, -0.8f, -0.0f, 0.6f},
                                 {0, 0, 0, -1}, {0.5f, 0.5f, 0.5f, 0.5000001f}, {0, 2, 0, 0}};
  for (int i = 0; i < 300; ++i) {
    rotations.push_back(Quat::Slerp(Quat::Euler(0, deg(rng), 0), Quat::LookRotation({deg(rng), 0, deg(rng)}), 0.25f));
    rotations.push_back({any(rng), any(rng), any(rng), any(rng)});
  }
  int step = 0;
  for (const Quat& q : rotations)
    for (GameObject* go : {unit, under}) {
      Transform& t = go->transform();
      switch (step++ % 4) {
        case 0: t.SetRotation(q); break;
        case 1: t.SetLocalRotation(q); break;
        case 2: t.SetLocalEulerAngles(q.ToEuler()); break;
        default: t.Rotate({0, deg(rng), 0}); break;
      }
      ExpectFullPose(t, HexBits(q));
    }
}

// Length 1 exactly: the same bits back; any other length: divided.
TEST(TransformBitsTest, NormalizedLeavesUnitQuaternionsAsTheyAre) {
  const Quat cases[] = {
      Quat::Identity(),          Quat::Euler(0, 37, 0),     Quat::Euler(12, 200, -3),
      Quat::LookRotation({1, 0, 2}), {-0.0f, 0.6f, -0.0f, 0.8f}, {0, 0, 0, 2},
      {0.5f, 0.5f, 0.5f, 0.5000001f}, {1e-10f, 0, 0, 0},          {0, -0.0f, 0, -1},
  };
  for (const Quat& q : cases) {
    SCOPED_TRACE(HexBits(q));
    EXPECT_SAME_BITS(q.Normalized(), FullNormalized(q));
    EXPECT_SAME_BITS(q.Normalized().Normalized(), FullNormalized(FullNormalized(q)));
  }
}

// RotateTowards shares the angle's acos with the slerp: the same bits as the
// two computed apart, over turns near zero, near a half turn and on either
// side of the slerp's own small-angle cut.
TEST(TransformBitsTest, RotateTowardsMatchesAngleThenSlerp) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> deg(-180, 180), step(0, 12);
  std::vector<std::pair<Quat, Quat>> pairs = {
      {Quat::Identity(), Quat::Identity()},
      {Quat::Identity(), Quat::Euler(0, 1e-3f, 0)},
      {Quat::Identity(), Quat::Euler(0, 0.05f, 0)},
      {Quat::Identity(), Quat::Euler(0, 0.2f, 0)},
      {Quat::Euler(0, 10, 0), Quat::Euler(0, 190, 0)},
      {Quat::Euler(0, 10, 0), {-0.0f, -0.9961947f, -0.0f, -0.0871557f}},
      {{0, 0.6f, 0, 0.8f}, {0, -0.8f, 0, 0.6f}},
  };
  for (int i = 0; i < 400; ++i) pairs.push_back({Quat::Euler(0, deg(rng), 0), Quat::Euler(deg(rng) / 8, deg(rng), 0)});
  for (const auto& [from, to] : pairs) {
    for (float maxDegrees : {0.0f, 0.5f, step(rng), 90.0f, 400.0f}) {
      const float angle = Quat::Angle(from, to);
      const Quat apart = angle <= 1e-5f ? to : Quat::Slerp(from, to, std::min(1.0f, maxDegrees / angle));
      SCOPED_TRACE(HexBits(from) + " to " + HexBits(to) + " by " + std::to_string(maxDegrees));
      EXPECT_SAME_BITS(Quat::RotateTowards(from, to, maxDegrees), apart);
    }
  }
}

// A turn within reach of its step takes the target's weights without the
// angle's acos: the same bits as the angle and the slerp computed apart, for
// steps small and large, turns a little short of, at and beyond the step
// (the float angle on either side of it), on the ground and tilted.
TEST(TransformBitsTest, RotateTowardsWithinReachMatchesAngleThenSlerp) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> deg(-180, 180), tilt(-20, 20);
  int reached = 0, cases = 0;
  for (float maxDegrees : {1e-3f, 0.5f, 2.0f, 6.0f, 6.000001f, 45.0f, 120.0f, 178.9f, 179.0f, 200.0f}) {
    for (int i = 0; i < 300; ++i) {
      const float yaw = deg(rng);
      const bool tilted = i % 3 == 0;
      const Quat from = tilted ? Quat::Euler(tilt(rng), yaw, 0) : Quat::Euler(0, yaw, 0);
      // Turns spread around the step: within 2 % of it either way, and a few
      // ulps of the target's components away from a turn of exactly the step.
      const float scale = 1 + (static_cast<float>(rng() % 4001) - 2000) * 1e-5f;
      Quat to = tilted ? Quat::Euler(tilt(rng), yaw + maxDegrees * scale, 0) : Quat::Euler(0, yaw + maxDegrees * scale, 0);
      for (int k = 0; k < 3; ++k) {
        const float angle = Quat::Angle(from, to);
        const Quat apart = angle <= 1e-5f ? to : Quat::Slerp(from, to, std::min(1.0f, maxDegrees / angle));
        const Quat got = Quat::RotateTowards(from, to, maxDegrees);
        ++cases;
        reached += angle > 1e-5f && maxDegrees / angle >= 1;
        if (std::memcmp(&got, &apart, sizeof got) != 0)
          ADD_FAILURE() << HexBits(from) << " to " << HexBits(to) << " by " << maxDegrees << ": " << HexBits(got)
                        << " against " << HexBits(apart);
        to.y = std::nextafter(to.y, k % 2 ? 2.0f : -2.0f);
        to.w = std::nextafter(to.w, k % 2 ? -2.0f : 2.0f);
      }
    }
  }
  EXPECT_GT(reached, cases / 4);
  EXPECT_LT(reached, cases * 3 / 4);
}

namespace {

// The slerp with nothing skipped: every weight from its sines, every result divided by its length.
Quat FullSlerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (cosom < 0) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0 = 1.0f - t, s1 = t;
  if (1.0f - cosom > 1e-6f) {
    const float omega = std::acos(std::min(cosom, 1.0f));
    const float sinom = std::sin(omega);
    s0 = std::sin((1.0f - t) * omega) / sinom;
    s1 = std::sin(t * omega) / sinom;
  }
  return FullNormalized({s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w});
}

// EXPECT_SAME_BITS that formats its values only when they differ (for many cases).
#define EXPECT_FAST_SAME_BITS(a, b, input)                                                  \
  do {                                                                                      \
    const auto fastA = (a), fastB = (b);                                                    \
    if (std::memcmp(&fastA, &fastB, sizeof fastA) != 0)                                     \
      ADD_FAILURE() << HexBits(fastA) << " against " << HexBits(fastB) << " for " << HexBits(input); \
  } while (0)

float FloatFromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

}  // namespace

// The look rotation of a direction on the ground (y +0, up the y axis) takes
// a shortcut that must give the general formula's bits: over the whole circle
// and next to its axes and the half-turn edge of the matrix-to-quaternion
// code (the trace changes sign at 120 degrees either side), for zeros of
// either sign, subnormal, tiny, huge and overflowing components, infinities,
// NaN and random bit patterns. Directions with y -0, another y or another up
// keep the general formula.
TEST(TransformBitsTest, LookRotationOnTheGroundMatchesTheGeneralFormula) {
  const float kMax = std::numeric_limits<float>::max(), kNaN = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::pair<float, float>> cases;
  const float specials[] = {0.0f,   -0.0f, kSubnormal, -kSubnormal, 1e-38f, 1e-20f, 7.0e-7f, 7.1e-7f, 1e-6f,
                            -1e-6f, 0.5f,  -0.5f,      1,           -1,     3,      -7.25f, 1e19f,   1.8e19f,
                            -1.9e19f, 1e30f, kMax,      -kMax,       kPlusInf, -kPlusInf, kNaN};
  for (float x : specials)
    for (float z : specials) cases.push_back({x, z});
  const int kSteps = 20000;
  int ordinary = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / kSteps;
    cases.push_back({static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))});
    ++ordinary;
  }
  // Next to the edges: 0, 90, 120, 180, 240 and 270 degrees, a few ulps either side.
  for (double deg : {0.0, 90.0, 120.0, 180.0, 240.0, 270.0, -120.0}) {
    const double a = deg * 3.14159265358979323846 / 180;
    float x = static_cast<float>(std::sin(a)), z = static_cast<float>(std::cos(a));
    for (int dx = -40; dx <= 40; ++dx) {
      float px = x, pz = z;
      for (int k = 0; k < std::abs(dx); ++k) {
        px = std::nextafter(px, dx < 0 ? -kPlusInf : kPlusInf);
        pz = std::nextafter(pz, dx < 0 ? kPlusInf : -kPlusInf);
      }
      cases.push_back({px, z});
      cases.push_back({x, pz});
      cases.push_back({px, pz});
      ordinary += 3;
    }
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(-4, 4), exponent(-9, 19);
  for (int i = 0; i < 20000; ++i) {
    const float a = angle(rng), m = std::pow(10.0f, exponent(rng));
    cases.push_back({std::sin(a) * m, std::cos(a) * m});
    ++ordinary;
  }
  for (int i = 0; i < 20000; ++i) cases.push_back({FloatFromBits(rng()), FloatFromBits(rng())});
  int taken = 0;
  for (auto [x, z] : cases) {
    const Vec3 forward{x, 0, z};
    const Quat full = Quat::LookRotationFull(forward);
    EXPECT_FAST_SAME_BITS(Quat::LookRotation(forward), full, forward);
    Quat ground;
    if (Quat::LookRotationOnGround(x, z, ground)) {
      ++taken;
      EXPECT_FAST_SAME_BITS(ground, full, forward);
    }
    for (Vec3 other : {Vec3{x, -0.0f, z}, Vec3{x, 0.25f, z}})
      EXPECT_FAST_SAME_BITS(Quat::LookRotation(other), Quat::LookRotationFull(other), other);
    EXPECT_FAST_SAME_BITS(Quat::LookRotation(forward, {-0.0f, 1, 0}), Quat::LookRotationFull(forward, {-0.0f, 1, 0}),
                          forward);
  }
  // Every ordinary direction took the shortcut (and the random bit patterns some).
  EXPECT_GE(taken, ordinary);
}

// Slerp at either end of t skips its sines; RotateTowards reaching its target
// (t 1) too: the same bits as the formula with nothing skipped, for turns on
// the ground and off it, short and long, either sign of the dot product, and
// t of -0, 0, 1, beyond both ends and between.
TEST(TransformBitsTest, SlerpAtItsEndsMatchesTheFullFormula) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> deg(-180, 180), tilt(-30, 30);
  std::vector<std::pair<Quat, Quat>> pairs = {
      {Quat::Identity(), Quat::Euler(0, 90, 0)},
      {Quat::Euler(0, 10, 0), {-0.0f, -0.9961947f, -0.0f, -0.0871557f}},
      {Quat::Identity(), Quat::Euler(0, 0.01f, 0)},
      {{0, 0.6f, 0, 0.8f}, {0, -0.8f, 0, 0.6f}},
      {{0, 0.6f, 0, 0.8f}, {-0.0f, 0.6f, -0.0f, 0.8f}},
  };
  for (int i = 0; i < 300; ++i) {
    pairs.push_back({Quat::Euler(0, deg(rng), 0), Quat::LookRotation({deg(rng), 0, deg(rng)})});
    pairs.push_back({Quat::Euler(tilt(rng), deg(rng), tilt(rng)), Quat::Euler(tilt(rng), deg(rng), 0)});
  }
  for (const auto& [a, b] : pairs)
    for (float t : {-0.0f, 0.0f, 1.0f, -1.0f, 2.0f, 0.5f, 1.0f / 6, 0.99999994f, 1e-30f}) {
      SCOPED_TRACE(HexBits(a) + " to " + HexBits(b) + " at " + HexBits(t));
      EXPECT_SAME_BITS(Quat::Slerp(a, b, t), FullSlerp(a, b, t));
    }
  for (const auto& [a, b] : pairs) {
    const float angle = Quat::Angle(a, b);
    for (float maxDegrees : {0.0f, 1.0f, angle, 400.0f}) {
      SCOPED_TRACE(HexBits(a) + " to " + HexBits(b) + " by " + std::to_string(maxDegrees));
      const Quat full = angle <= 1e-5f ? b : FullSlerp(a, b, std::min(1.0f, maxDegrees / angle));
      EXPECT_SAME_BITS(Quat::RotateTowards(a, b, maxDegrees), full);
    }
  }
}

namespace {

// Euler angles back from a quaternion with every angle wrapped through fmod.
Vec3 FullToEuler(Quat q) {
  auto wrap = [](float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
  };
  float sinX = std::clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  float ex = std::asin(sinX), ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  } else {
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

}  // namespace

// Euler turns about the unit axes without normalizing them, and ToEuler wraps
// angles below 360 in size without fmod: the same bits as AngleAxis composed
// and the wrap through fmod, for angles of either zero, on and next to the
// quarter and half turns and 360, tiny, huge and not finite, quaternions from
// those and from random bits.
TEST(TransformBitsTest, EulerAnglesBothWaysMatchTheGeneralFormulas) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> angles = {0.0f, -0.0f, kSubnormal, -kSubnormal, 1e-30f, 90, -90, 180, -180, 270, 360, -360,
                               359.9999f, 720, -1e6f, 1e30f, kPlusInf, -kPlusInf, kNaN};
  for (float a : {90.0f, 180.0f, 360.0f, -90.0f, -180.0f, -360.0f})
    for (int k = 1; k <= 8; ++k) {
      angles.push_back(std::nextafter(a, kPlusInf));
      angles.push_back(std::nextafter(a, -kPlusInf));
      a = std::nextafter(a, k % 2 ? kPlusInf : -kPlusInf);
    }
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> deg(-400, 400);
  for (int i = 0; i < 60; ++i) angles.push_back(deg(rng));
  std::vector<Quat> quats;
  for (float x : angles)
    for (float y : angles) {
      const float z = angles[(rng() % angles.size())];
      const Quat q = Quat::Euler(x, y, z);
      const Quat full = Quat::AngleAxis(y, Vec3::Up()) * Quat::AngleAxis(x, Vec3::Right()) * Quat::AngleAxis(z, Vec3::Forward());
      EXPECT_FAST_SAME_BITS(q, full, (Vec3{x, y, z}));
      quats.push_back(q);
    }
  for (int i = 0; i < 20000; ++i) {
    quats.push_back({FloatFromBits(rng()), FloatFromBits(rng()), FloatFromBits(rng()), FloatFromBits(rng())});
    quats.push_back(Quat::LookRotation({deg(rng), deg(rng) / 4, deg(rng)}));
  }
  for (const Quat& q : quats) EXPECT_FAST_SAME_BITS(q.ToEuler(), FullToEuler(q), q);
}

#undef EXPECT_FAST_SAME_BITS
#undef EXPECT_SAME_BITS
