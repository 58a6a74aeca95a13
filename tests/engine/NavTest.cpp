#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/PhysicsWorld.h"

using namespace fh;

namespace {

// Ground 20 x 12 centred on the origin; a wall at x = 0 from the south edge
// (z = -6) to z = 2, leaving a gap in the north.
// A fixed sequence of floats in [lo, hi): the same crowd on every run.
struct SmallRandom {
  uint32_t seed;
  float operator()(float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  }
};

NavBuildInput WalledField() {
  NavBuildInput in;
  in.AddRectangle({0, 0, 0}, 20, 12);
  in.AddBoxObstacle({0, 1, -2}, {1, 2, 8});
  return in;
}

class NavTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
  NavSystem& nav = NavSystem::Get();

  NavMeshAgent* Agent(Vec3 at, float speed = 3.0f) {
    GameObject* go = scene.CreateObject("agent");
    go->transform().SetPosition(at);
    auto* a = go->AddComponent<NavMeshAgent>();
    a->speed = speed;
    a->acceleration = 20;
    return a;
  }
  static float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(NavTest, AgentGoesAroundAWallAtItsSpeed) {
  NavBuildResult r = nav.Build(WalledField());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.polygons, 1);
  NavMeshAgent* a = Agent({-6, 0, -3}, 3.0f);
  const Vec3 goal{6, 0, -3};
  ASSERT_TRUE(a->SetDestination(goal));
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
  EXPECT_GT(a->remainingDistance(), 12.0f) << "the path bends round the wall";

  Vec3 last = a->transform()->Position();
  float maxStep = 0, maxZ = last.z;
  bool crossedWall = false;
  int frames = 0;
  while (Flat(a->transform()->Position(), goal) > 0.05f && frames < 60 * 20) {
    engine.Step();
    ++frames;
    Vec3 p = a->transform()->Position();
    maxStep = std::max(maxStep, Flat(p, last));
    maxZ = std::max(maxZ, p.z);
    // The wall's footprint, with some clearance, must stay clear.
    if (std::fabs(p.x) < 0.5f + 0.1f && p.z < 2.0f + 0.1f) crossedWall = true;
    last = p;
  }
  EXPECT_LT(frames, 60 * 20) << "never arrived";
  EXPECT_FALSE(crossedWall);
  EXPECT_GT(maxZ, 2.0f) << "went through the gap";
  EXPECT_LE(maxStep, 3.0f / 60.0f + 1e-4f) << "speed respected";
  // Route length / speed bounds the time from below.
  EXPECT_GE(frames / 60.0f, 12.0f / 3.0f);
  EXPECT_NEAR(a->remainingDistance(), 0.0f, 0.06f);
  // Facing follows the velocity: the last leg heads south-east or east.
  Vec3 fwd = a->transform()->Forward();
  EXPECT_GT(fwd.x, 0.3f);
}

// Level ground, a ramp up 1.5 over 6, and a level top: the agent keeps to the
// surface on every step, on level and sloped polygons alike.
TEST_F(NavTest, AgentOnARampKeepsToTheSurface) {
  NavBuildInput in;
  in.AddRectangle({-5, 0, 0}, 10, 6);
  in.AddTriangle({0, 0, -3}, {6, 1.5f, -3}, {6, 1.5f, 3});
  in.AddTriangle({0, 0, -3}, {6, 1.5f, 3}, {0, 0, 3});
  in.AddRectangle({8, 1.5f, 0}, 4, 6);
  NavBuildResult r = nav.Build(in);
  ASSERT_TRUE(r.ok) << r.error;
  auto ground = [](float x) { return x <= 0 ? 0.0f : (x >= 6 ? 1.5f : x * 0.25f); };
  NavMeshAgent* a = Agent({-8, 0, 0}, 3.0f);
  ASSERT_TRUE(a->SetDestination({9, 1.5f, 0}));
  float worst = 0;
  int frames = 0;
  while (a->remainingDistance() > 0.01f && frames < 60 * 10) {
    engine.Step();
    ++frames;
    Vec3 p = a->transform()->Position();
    worst = std::max(worst, std::fabs(p.y - ground(p.x)));
  }
  EXPECT_LT(frames, 60 * 10) << "never arrived";
  EXPECT_LT(worst, 0.15f) << "left the surface";
  EXPECT_NEAR(a->transform()->Position().x, 9.0f, 0.05f);
  EXPECT_NEAR(a->transform()->Position().y, 1.5f, 0.1f);
}

TEST_F(NavTest, DisabledOrStoppedAgentsStayPut) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  NavMeshAgent* a = Agent({-6, 0, 4});
  ASSERT_TRUE(a->SetDestination({6, 0, 4}));
  a->SetEnabled(false);
  engine.Advance(1.0);
  EXPECT_TRUE(NearlyEqual(a->transform()->Position(), {-6, 0, 4}, 1e-4f));
  EXPECT_EQ(nav.AgentCount(), 0u);

  a->SetEnabled(true);
  a->SetDestination({6, 0, 4});
  engine.Advance(1.0);
  Vec3 moved = a->transform()->Position();
  EXPECT_GT(moved.x, -4.0f);

  a->isStopped = true;
  engine.Advance(1.0);  // brakes, then holds
  Vec3 held = a->transform()->Position();
  engine.Advance(1.0);
  EXPECT_TRUE(NearlyEqual(a->transform()->Position(), held, 1e-5f));
  EXPECT_LT(Flat(held, moved), 3.0f * 3.0f / (2 * 20.0f) + 0.01f) << "stopped within its braking distance";
  EXPECT_TRUE(a->hasPath());
  a->isStopped = false;
  EXPECT_TRUE(engine.RunUntil([&] { return a->remainingDistance() < 0.01f; }, 10));

  // An inactive object's agent does not move either.
  a->SetDestination({-6, 0, 4});
  a->gameObject()->SetActive(false);
  Vec3 before = a->transform()->Position();
  engine.Advance(1.0);
  EXPECT_TRUE(NearlyEqual(a->transform()->Position(), before, 1e-5f));
}

TEST_F(NavTest, UnreachableDestinationsAreHandled) {
  NavBuildInput in = WalledField();
  in.AddRectangle({40, 0, 0}, 4, 4);  // an island nobody can walk to
  ASSERT_TRUE(nav.Build(in).ok);
  NavMeshAgent* a = Agent({-6, 0, 4});

  // Far off the mesh: refused, the agent keeps still.
  EXPECT_FALSE(a->SetDestination({0, 0, 100}));
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Invalid);
  engine.Advance(0.5);
  EXPECT_TRUE(NearlyEqual(a->transform()->Position(), {-6, 0, 4}, 1e-3f));

  // On the island: a partial path to the nearest reachable point.
  ASSERT_TRUE(a->SetDestination({40, 0, 0}));
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
  engine.Advance(10);
  Vec3 p = a->transform()->Position();
  EXPECT_GT(p.x, 9.0f) << "walked to the east edge";
  EXPECT_LT(p.x, 10.0f);
}

TEST_F(NavTest, BuildErrorsAreReportedAndKeepTheOldMesh) {
  NavBuildResult r = nav.Build(NavBuildInput{});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("no ground"), std::string::npos) << r.error;
  EXPECT_FALSE(nav.HasMesh());

  ASSERT_TRUE(nav.Build(WalledField()).ok);
  NavBuildInput bad;
  bad.vertices = {{0, 0, 0}, {1, 0, 0}};
  bad.triangles = {0, 1, 2};
  r = nav.Build(bad);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("out of range"), std::string::npos) << r.error;
  NavBuildInput covered;
  covered.AddRectangle({}, 2, 2);
  covered.AddBoxObstacle({0, 0.5f, 0}, {3, 1, 3});
  r = nav.Build(covered);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("no walkable"), std::string::npos) << r.error;
  EXPECT_TRUE(nav.HasMesh()) << "the old mesh stays";

  // A destination asked for before any mesh exists is taken up once it does.
  nav.Clear();
  NavMeshAgent* a = Agent({-6, 0, 4});
  EXPECT_FALSE(a->SetDestination({6, 0, 4}));
  engine.Step();
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  engine.Advance(1.0);
  EXPECT_TRUE(a->hasPath());
  EXPECT_GT(a->transform()->Position().x, -4.0f);
}

TEST_F(NavTest, MovingTheTransformReplacesTheAgent) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  NavMeshAgent* a = Agent({-6, 0, 4});
  a->SetDestination({-6, 0, -4});
  engine.Advance(0.5);
  // A pool hands the object out somewhere else; the agent follows.
  a->transform()->SetPosition({6, 0, -4});
  engine.Step();
  EXPECT_GT(a->transform()->Position().x, 5.0f);
  EXPECT_TRUE(engine.RunUntil([&] { return Flat(a->transform()->Position(), {-6, 0, -4}) < 0.05f; }, 20));
  EXPECT_TRUE(a->Warp({3, 0, 5}));
  EXPECT_TRUE(NearlyEqual(a->transform()->Position(), {3, 0, 5}, 0.05f));
}

// Units set speed 0 to stand and fight, then run on.
TEST_F(NavTest, SpeedZeroHaltsAndSpeedResumes) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  NavMeshAgent* a = Agent({-6, 0, 4}, 3.0f);
  ASSERT_TRUE(a->SetDestination({6, 0, 4}));
  engine.Advance(1.0);
  a->speed = 0;
  engine.Advance(0.5);  // brakes at 20 u/s^2 from 3 u/s: well under half a second
  Vec3 held = a->transform()->Position();
  engine.Advance(1.0);
  EXPECT_TRUE(NearlyEqual(a->transform()->Position(), held, 1e-5f));
  EXPECT_NEAR(a->velocity().Magnitude(), 0.0f, 1e-5f);
  EXPECT_TRUE(a->hasPath()) << "the path is kept";
  a->speed = 3;
  EXPECT_TRUE(engine.RunUntil([&] { return Flat(a->transform()->Position(), {6, 0, 4}) < 0.05f; }, 10));
}

// A chaser renews its destination to a moving target every 0.3 s and ends
// where the target stopped, round the wall when the target crosses it.
TEST_F(NavTest, RenewedDestinationsFollowAMovingTarget) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  NavMeshAgent* a = Agent({-6, 0, -4}, 4.0f);
  // North of the wall from west to east at 3 u/s, then down its east side.
  auto targetAt = [](int frame) {
    float t = static_cast<float>(frame) / 60.0f;
    if (t < 4) return Vec3{-6 + 3 * t, 0, 4};
    if (t < 6) return Vec3{6, 0, 4 - 4 * (t - 4)};
    return Vec3{6, 0, -4};
  };
  bool crossedWall = false;
  for (int f = 0; f < 60 * 12; ++f) {
    if (f % 18 == 0) a->SetDestination(targetAt(f));
    engine.Step();
    Vec3 p = a->transform()->Position();
    if (std::fabs(p.x) < 0.6f && p.z < 2.1f) crossedWall = true;
  }
  EXPECT_FALSE(crossedWall);
  EXPECT_LT(Flat(a->transform()->Position(), {6, 0, -4}), 0.05f);
  EXPECT_NEAR(a->remainingDistance(), 0.0f, 0.05f);
}

// A unit walking into a building's trigger is reported once.
TEST_F(NavTest, AgentWalkingIntoATriggerEntersOnce) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  struct Count : Component {
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
  };
  GameObject* building = scene.CreateObject("building");
  building->transform().SetPosition({6, 0, 4});
  building->AddComponent<BoxCollider>(Vec3{1, 2, 1}, Vec3{0, 1, 0})->isTrigger = true;
  auto* counted = building->AddComponent<Count>();
  NavMeshAgent* a = Agent({-6, 0, 4});
  a->gameObject()->AddComponent<CapsuleCollider>(0.3f, 1.0f, Vec3{0, 0.5f, 0});
  ASSERT_TRUE(a->SetDestination({6, 0, 4}));
  engine.Advance(8);
  EXPECT_EQ(counted->enters, 1);
  EXPECT_EQ(counted->exits, 0);
  a->SetDestination({-6, 0, 4});
  engine.Advance(8);
  EXPECT_EQ(counted->enters, 1);
  EXPECT_EQ(counted->exits, 1);
}

// A stream of units spawned on one spot spreads out by their radius, and the
// crowd settles at the destination instead of jostling.
TEST_F(NavTest, AgentsKeepTheirRadiusFromEachOther) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  for (float radius : {0.2f, 0.5f}) {
    std::vector<NavMeshAgent*> stream;
    for (int i = 0; i < 6; ++i) {
      NavMeshAgent* a = Agent({-6, 0, -3});
      a->radius = radius;
      ASSERT_TRUE(a->SetDestination({6, 0, -3}));
      stream.push_back(a);
      engine.Advance(0.2);
    }
    bool crossedWall = false;
    float lastMove = 0;
    for (int f = 0; f < 60 * 12; ++f) {
      std::vector<Vec3> before;
      for (auto* a : stream) before.push_back(a->transform()->Position());
      engine.Step();
      lastMove = 0;
      for (size_t i = 0; i < stream.size(); ++i) {
        Vec3 p = stream[i]->transform()->Position();
        lastMove = std::max(lastMove, Flat(p, before[i]));
        if (std::fabs(p.x) < 0.5f && p.z < 2.0f) crossedWall = true;
      }
    }
    EXPECT_FALSE(crossedWall) << radius;
    EXPECT_LT(lastMove, 1e-4f) << "settled, radius " << radius;
    for (size_t i = 0; i < stream.size(); ++i) {
      Vec3 p = stream[i]->transform()->Position();
      EXPECT_LT(Flat(p, {6, 0, -3}), 3 * radius + 0.1f) << "arrived, radius " << radius;
      for (size_t j = i + 1; j < stream.size(); ++j)
        EXPECT_GT(Flat(p, stream[j]->transform()->Position()), 1.8f * radius) << "apart, radius " << radius;
    }
    scene.Clear();
    engine.Step();
  }
}

// Units bought one a frame at one spot: the pile spreads at walking pace, it
// does not burst, and ends with the agents apart.
TEST_F(NavTest, APileOnOneSpotSpreadsNoFasterThanTheAgentsWalk) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  std::vector<NavMeshAgent*> pile;
  for (int i = 0; i < 30; ++i) {
    NavMeshAgent* a = Agent({-6, 0, 0}, 1.5f);
    a->radius = 0.3f;
    pile.push_back(a);
    engine.Step();
  }
  float fastest = 0;
  for (int f = 0; f < 60 * 6; ++f) {
    std::vector<Vec3> before;
    for (auto* a : pile) before.push_back(a->transform()->Position());
    engine.Step();
    for (size_t i = 0; i < pile.size(); ++i)
      fastest = std::max(fastest, Flat(pile[i]->transform()->Position(), before[i]) * 60);
  }
  EXPECT_LE(fastest, 1.5f * 1.01f) << "units per second";
  int overlapping = 0;
  for (size_t i = 0; i < pile.size(); ++i)
    for (size_t j = i + 1; j < pile.size(); ++j)
      if (Flat(pile[i]->transform()->Position(), pile[j]->transform()->Position()) < 0.3f) ++overlapping;
  EXPECT_EQ(overlapping, 0) << "pairs closer than one radius";
}

TEST_F(NavTest, AgentsMeetingHeadOnPassEachOther) {
  ASSERT_TRUE(nav.Build(WalledField()).ok);
  NavMeshAgent* a = Agent({-8, 0, -2});
  NavMeshAgent* b = Agent({-2, 0, -2});
  ASSERT_TRUE(a->SetDestination({-2, 0, -2}));
  ASSERT_TRUE(b->SetDestination({-8, 0, -2}));
  float closest = 100;
  bool arrived = engine.RunUntil(
      [&] {
        closest = std::min(closest, Flat(a->transform()->Position(), b->transform()->Position()));
        return Flat(a->transform()->Position(), {-2, 0, -2}) < 0.05f &&
               Flat(b->transform()->Position(), {-8, 0, -2}) < 0.05f;
      },
      6);
  EXPECT_TRUE(arrived);
  EXPECT_GT(closest, 0.3f) << "they step aside rather than walk through each other";
}

// Same inputs, same positions, to the bit.
// A crowd of 300 with holes left by agents removed or disabled between frames
// (at the list's end too): every agent still enabled steps every frame, and
// the others stay where they were.
TEST_F(NavTest, EveryAgentOfALargeCrowdStepsEachFrame) {
  NavBuildInput in;
  in.AddRectangle({0, 0, 0}, 60, 60);
  ASSERT_TRUE(nav.Build(in).ok);
  SmallRandom rnd{99u};
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 300; ++i) {
    NavMeshAgent* a = Agent({rnd(-25, 25), 0, rnd(-25, 25)}, 2.0f);
    a->radius = 0.05f;
    const Vec3 p = a->transform()->Position();
    ASSERT_TRUE(a->SetDestination({p.x > 0 ? p.x - 20 : p.x + 20, 0, p.z}));
    agents.push_back(a);
  }
  std::vector<bool> live(agents.size(), true);
  for (int f = 0; f < 30; ++f) {
    if (f == 10 || f == 20)
      for (size_t i = static_cast<size_t>(f / 10); i < agents.size(); i += 7) {
        if (!live[i]) continue;
        live[i] = false;
        if (i % 2) {
          agents[i]->SetEnabled(false);
        } else {
          scene.Destroy(agents[i]->gameObject());
          agents[i] = nullptr;
        }
      }
    if (f == 15)  // the last ones of the list
      for (size_t i = agents.size() - 3; i < agents.size(); ++i) {
        live[i] = false;
        agents[i]->SetEnabled(false);
      }
    std::vector<Vec3> before(agents.size());
    for (size_t i = 0; i < agents.size(); ++i)
      if (agents[i]) before[i] = agents[i]->transform()->Position();
    engine.Step();
    for (size_t i = 0; i < agents.size(); ++i) {
      if (!agents[i]) continue;
      const float moved = Flat(agents[i]->transform()->Position(), before[i]);
      if (live[i])
        EXPECT_GT(moved, 0.0f) << "agent " << i << ", frame " << f;
      else
        EXPECT_EQ(moved, 0.0f) << "agent " << i << ", frame " << f;
    }
  }
}

TEST(NavDeterminism, RepeatedRunsMatch) {
  auto run = [] {
    Engine engine;
    NavSystem::Get().Build(WalledField());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 30; ++i) {
      GameObject* go = engine.scene().CreateObject("a");
      go->transform().SetPosition({-8.0f + 0.3f * static_cast<float>(i % 10), 0, -5.0f + static_cast<float>(i / 10) * 3});
      auto* a = go->AddComponent<NavMeshAgent>();
      a->speed = 2.0f + 0.05f * static_cast<float>(i);
      agents.push_back(a);
    }
    for (int f = 0; f < 300; ++f) {
      if (f % 18 == 0)
        for (size_t i = 0; i < agents.size(); ++i)
          agents[i]->SetDestination({7.0f, 0, -5.0f + static_cast<float>((i + static_cast<size_t>(f)) % 10)});
      engine.Step();
    }
    std::vector<Vec3> out;
    for (auto* a : agents) out.push_back(a->transform()->Position());
    return out;
  };
  EXPECT_EQ(run(), run());
}

// Built meshes are kept for a battle played again on the same ground: the
// same input gives the same mesh, and any change to it a mesh of its own.
TEST_F(NavTest, AMeshBuiltAgainIsTheSameAndAChangedInputIsBuiltAnew) {
  auto triangles = [&](const NavBuildInput& in, NavBuildSettings st = {}) {
    const uint64_t before = nav.Version();
    EXPECT_TRUE(nav.Build(in, st).ok);
    EXPECT_GT(nav.Version(), before) << "agents re-place themselves on every build";
    std::vector<Vec3> out;
    nav.GetTriangles(out);
    return out;
  };
  const std::vector<Vec3> first = triangles(WalledField());
  NavBuildInput moved = WalledField();
  moved.obstacles[0].footprint[0].x += 0.5f;
  NavBuildInput open;
  open.AddRectangle({0, 0, 0}, 20, 12);
  NavBuildSettings wide;
  wide.agentRadius = 0.6f;
  const std::vector<Vec3> changed = triangles(moved), plain = triangles(open), wider = triangles(WalledField(), wide);
  EXPECT_NE(changed, first);
  EXPECT_NE(plain, first);
  EXPECT_NE(wider, first);
  EXPECT_EQ(triangles(WalledField()), first);
  EXPECT_EQ(triangles(moved), changed);
  // And it is walked as before: around the wall, through the gap.
  NavMeshAgent* a = Agent({-6, 0, -4});
  ASSERT_TRUE(a->SetDestination({6, 0, -4}));
  EXPECT_TRUE(engine.RunUntil([&] { return Flat(a->transform()->Position(), {6, 0, -4}) < 0.1f; }, 15));
}

// Separation tests every pair of a small crowd and goes through a grid of
// cells for a large one: both must push alike to the bit, also for a pile
// where each disc overlaps dozens of others.
TEST(NavSeparation, PairwiseAndGridPassesPushAlike) {
  struct Case {
    const char* name;
    int count;
    bool pile;
  };
  auto run = [](const Case& c, size_t pairwise) {
    Engine engine;
    NavSystem& nav = NavSystem::Get();
    nav.pairwiseSeparation = pairwise;
    nav.Build(WalledField());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < c.count; ++i) {
      GameObject* go = engine.scene().CreateObject("a");
      Vec3 at = c.pile ? Vec3{-6, 0, 0} : Vec3{-8.0f + 0.25f * static_cast<float>(i % 12), 0, -4.0f + 0.3f * static_cast<float>(i / 12)};
      go->transform().SetPosition(at);
      auto* a = go->AddComponent<NavMeshAgent>();
      a->speed = 1.5f + 0.03f * static_cast<float>(i % 7);
      a->radius = 0.15f + 0.05f * static_cast<float>(i % 5);
      agents.push_back(a);
    }
    std::vector<Vec3> out;
    for (int f = 0; f < 240; ++f) {
      if (f % 40 == 0)
        for (size_t i = 0; i < agents.size(); ++i) agents[i]->SetDestination({-3.0f + (i % 3 == 0 ? 4.0f : 0.0f), 0, 3});
      engine.Step();
      for (auto* a : agents) out.push_back(a->transform()->Position());
    }
    return out;
  };
  for (const Case& c : {Case{"spread crowd", 40, false}, Case{"pile on one spot", 80, true}}) {
    std::vector<Vec3> pairwise = run(c, 4096), grid = run(c, 0);
    ASSERT_EQ(pairwise.size(), grid.size()) << c.name;
    EXPECT_EQ(0, std::memcmp(pairwise.data(), grid.data(), pairwise.size() * sizeof(Vec3))) << c.name;
    // The crowd did move apart, so the pushes were exercised.
    EXPECT_NE(0, std::memcmp(pairwise.data(), pairwise.data() + c.count * 200, c.count * sizeof(Vec3))) << c.name;
  }
}

// A crowd that grows and shrinks across the pairwise limit between frames
// (agents added, disabled, enabled again and destroyed): the pass chosen each
// frame by the limit pushes as either pass alone does.
TEST(NavSeparation, ACrowdCrossingThePairwiseLimitPushesAlike) {
  auto run = [](size_t pairwise) {
    Engine engine;
    NavSystem& nav = NavSystem::Get();
    nav.pairwiseSeparation = pairwise;
    nav.Build(WalledField());
    std::vector<NavMeshAgent*> agents;
    auto add = [&](int i) {
      GameObject* go = engine.scene().CreateObject("a");
      go->transform().SetPosition({-8.0f + 0.2f * static_cast<float>(i % 15), 0, -5.0f + 0.25f * static_cast<float>(i / 15 % 12)});
      auto* a = go->AddComponent<NavMeshAgent>();
      a->speed = 1.5f + 0.03f * static_cast<float>(i % 7);
      a->radius = 0.15f + 0.05f * static_cast<float>(i % 5);
      a->SetDestination({-2.0f + static_cast<float>(i % 4), 0, 3});
      agents.push_back(a);
    };
    for (int i = 0; i < 90; ++i) add(i);
    GameObject* resting = nullptr;
    std::vector<Vec3> out;
    for (int f = 0; f < 200; ++f) {
      // Up to 120 agents and back down to about 80.
      if (f < 60 && f % 2 == 0) add(90 + f);
      if (f >= 60 && f % 3 == 0) {
        engine.scene().Destroy(agents.front()->gameObject());
        agents.erase(agents.begin());
      }
      if (f % 25 == 5) (resting = agents[agents.size() / 2]->gameObject())->SetActive(false);
      if (f % 25 == 15) resting->SetActive(true);
      engine.Step();
      for (auto* a : agents) out.push_back(a->nextPosition());
    }
    return out;
  };
  const std::vector<Vec3> limit = run(96), pairwise = run(4096), grid = run(0);
  ASSERT_EQ(limit.size(), pairwise.size());
  ASSERT_EQ(limit.size(), grid.size());
  EXPECT_EQ(0, std::memcmp(limit.data(), pairwise.data(), limit.size() * sizeof(Vec3)));
  EXPECT_EQ(0, std::memcmp(limit.data(), grid.data(), limit.size() * sizeof(Vec3)));
}

TEST_F(NavTest, SurfaceBuildsFromTileAndWallColliders) {
  // A 12 x 8 staggered field of pointy hex tiles on layer 9, a wall on layer 12.
  const float r = 0.6f, dx = r * std::sqrt(3.0f), dz = r * 1.5f;
  for (int i = -6; i < 6; ++i)
    for (int j = -4; j < 4; ++j) {
      GameObject* t = scene.CreateObject("tile");
      t->SetLayer(9);
      t->transform().SetPosition({dx * static_cast<float>(i) + ((j & 1) ? dx * 0.5f : 0.0f), -0.1f, dz * static_cast<float>(j)});
      t->AddComponent<HexPrismCollider>(r, 0.2f);
    }
  GameObject* wall = scene.CreateObject("wall");
  wall->SetLayer(12);
  wall->transform().SetPosition({0, 1, -1.5f});
  wall->AddComponent<BoxCollider>(Vec3{0.6f, 2, 5});
  GameObject* trig = scene.CreateObject("trigger");  // triggers never block
  trig->SetLayer(12);
  trig->AddComponent<BoxCollider>(Vec3{3, 3, 3})->isTrigger = true;

  GameObject* level = scene.CreateObject("level");
  auto* surface = level->AddComponent<NavMeshSurface>();
  surface->walkableLayers = LayerBit(9);
  surface->obstacleLayers = LayerBit(12);
  surface->settings.agentRadius = 0.2f;
  NavBuildResult res = surface->BuildNavMesh();
  ASSERT_TRUE(res.ok) << res.error;

  std::vector<Vec3> path;
  ASSERT_EQ(nav.CalculatePath({-5, 0, -1}, {5, 0, -1}, path), NavPathStatus::Complete);
  ASSERT_GE(path.size(), 3u) << "bends round the wall";
  float maxZ = -100;
  for (Vec3 p : path) maxZ = std::max(maxZ, p.z);
  EXPECT_GT(maxZ, 1.0f);
  Vec3 onMesh;
  EXPECT_TRUE(nav.SamplePosition({2, 5, 2}, 1.0f, onMesh));
  EXPECT_NEAR(onMesh.y, 0.0f, 0.01f) << "tile tops are the ground";
  EXPECT_FALSE(nav.SamplePosition({0, 0, -1.5f}, 0.2f, onMesh)) << "inside the wall";
}

}  // namespace

// The agents' shortcuts (corners found along the corridor, steps within one
// ring of polygons, the nearest polygon found from a guess without measuring
// the far ones)
// answer as Detour's own queries do, to the bit: a crowd pushing into walls,
// posts and each other, sent to new places, moved by hand, with every
// shortcut also asking Detour.
TEST(NavShortcuts, AnswerAsDetourDoes) {
  Engine engine;
  NavSystem& nav = NavSystem::Get();
  NavBuildInput in = WalledField();
  in.AddCylinderObstacle({-4, 0, 3}, 0.6f, 1);
  in.AddCylinderObstacle({4, 0, -3}, 0.8f, 1);
  in.AddBoxObstacle({5, 1, 3}, {2, 2, 1}, Quat::Euler({0, 30, 0}));
  ASSERT_TRUE(nav.Build(in).ok);
  NavMeshAgent::ShortcutCheck& check = NavMeshAgent::shortcutCheck;
  check = {};
  check.on = true;
  SmallRandom rnd{12345u};
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 40; ++i) {
    GameObject* go = engine.scene().CreateObject("a");
    go->transform().SetPosition({rnd(-9, 9), 0, rnd(-5.5f, 5.5f)});
    auto* a = go->AddComponent<NavMeshAgent>();
    a->speed = rnd(1.5f, 4);
    a->acceleration = i % 3 ? 20.0f : 0.0f;
    a->radius = rnd(0.2f, 0.6f);
    agents.push_back(a);
  }
  for (int f = 0; f < 900; ++f) {
    for (size_t i = 0; i < agents.size(); ++i) {
      NavMeshAgent* a = agents[i];
      if ((f + static_cast<int>(i) * 7) % 97 == 0) {
        // A crowd sent to one of a few places (most stand against a wall or a post).
        const Vec3 spots[] = {{0.6f, 0, -2}, {-4, 0, 3.7f}, {4, 0, -2}, {9.9f, 0, 5.9f}, {rnd(-10, 10), 0, rnd(-6, 6)}};
        a->SetDestination(spots[static_cast<size_t>(rnd(0, 4.99f))]);
      } else if ((f + static_cast<int>(i)) % 31 == 0) {
        a->SetDestination(a->destination() + Vec3{rnd(-1, 1), 0, rnd(-1, 1)});  // a moving target
      }
      if ((f * 13 + static_cast<int>(i)) % 401 == 0) a->transform()->SetPosition({rnd(-9, 9), 0, rnd(-5.5f, 5.5f)});
    }
    engine.Step();
  }
  // Agents placed and sent above the ground (beyond the searches' height: the
  // polygon under the point lies outside them), into posts and past the field.
  for (int i = 0; i < 300; ++i) {
    NavMeshAgent* a = agents[static_cast<size_t>(i) % agents.size()];
    const Vec3 p{rnd(-14, 14), rnd(-1, 1) + (i % 3 == 0 ? rnd(5, 12) : 0.0f), rnd(-9, 9)};
    if (i % 2)
      a->SetDestination(p);
    else
      a->Warp(p);
    if (i % 5 == 0) a->SetDestination(i % 10 ? Vec3{-4, 0, 3} : Vec3{5, 0.5f, 3});  // a post's and a box's middle
    engine.Step();
  }
  Vec3 out;
  for (int i = 0; i < 400; ++i) nav.SamplePosition({rnd(-11, 11), rnd(-1, 2), rnd(-7, 7)}, rnd(0.1f, 3), out);
  std::vector<Vec3> corners;
  for (int i = 0; i < 50; ++i) nav.CalculatePath({rnd(-9, 9), 0, rnd(-5, 5)}, {rnd(-9, 9), 0, rnd(-5, 5)}, corners);
  const NavMeshAgent::ShortcutCheck seen = check;
  check = {};
  EXPECT_GT(seen.corners, 3000);
  EXPECT_GT(seen.steps, 1000);
  EXPECT_GT(seen.inside, 10000);
  EXPECT_GT(seen.nearest, 500);
  EXPECT_GT(seen.nearestAgain, 20);
  EXPECT_EQ(seen.differed, 0) << seen.corners << " corner searches, " << seen.steps << " steps, " << seen.inside
                              << " steps inside, " << seen.nearest << " nearest polygons";
}

// The nearest polygon from its guess on a ground of level and sloped parts
// (a ramp between two heights): placed and sent agents and sampled points
// anywhere around it, above and below, each answer also asked of Detour.
TEST(NavShortcuts, NearestPolygonsOnSlopesAnswerAsDetourDoes) {
  Engine engine;
  NavSystem& nav = NavSystem::Get();
  NavBuildInput in;
  in.AddRectangle({-5, 0, 0}, 10, 6);
  in.AddTriangle({0, 0, -3}, {6, 1.5f, -3}, {6, 1.5f, 3});
  in.AddTriangle({0, 0, -3}, {6, 1.5f, 3}, {0, 0, 3});
  in.AddRectangle({8, 1.5f, 0}, 4, 6);
  in.AddCylinderObstacle({-5, 0, 0}, 0.8f, 1);
  ASSERT_TRUE(nav.Build(in).ok);
  NavMeshAgent::ShortcutCheck& check = NavMeshAgent::shortcutCheck;
  check = {};
  check.on = true;
  SmallRandom rnd{777u};
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 12; ++i) {
    GameObject* go = engine.scene().CreateObject("a");
    go->transform().SetPosition({rnd(-9, 9), 0, rnd(-2.5f, 2.5f)});
    agents.push_back(go->AddComponent<NavMeshAgent>());
  }
  Vec3 out;
  std::vector<Vec3> corners;
  for (int f = 0; f < 400; ++f) {
    NavMeshAgent* a = agents[static_cast<size_t>(f) % agents.size()];
    const Vec3 p{rnd(-12, 12), rnd(-2, 4) + (f % 4 == 0 ? rnd(4, 10) : 0.0f), rnd(-5, 5)};
    if (f % 3 == 0)
      a->Warp(p);
    else
      a->SetDestination(p);
    nav.SamplePosition({rnd(-12, 12), rnd(-2, 4), rnd(-5, 5)}, rnd(0.1f, 3), out);
    if (f % 8 == 0) nav.CalculatePath({rnd(-9, 11), 0, rnd(-2, 2)}, {rnd(-9, 11), 1, rnd(-2, 2)}, corners);
    engine.Step();
  }
  const NavMeshAgent::ShortcutCheck seen = check;
  check = {};
  EXPECT_GT(seen.nearest, 800);
  EXPECT_GT(seen.nearestAgain, 20);
  EXPECT_EQ(seen.differed, 0) << seen.nearest << " nearest polygons, " << seen.corners << " corner searches, "
                              << seen.steps << " steps";
}
