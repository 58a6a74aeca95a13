// Engine costs per 60 Hz frame: navigation agents, trigger contacts, events,
// and a battle-sized frame with all of them. Run through scripts/bench.sh.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/PhysicsWorld.h"

using namespace fh;

namespace {

constexpr int kAgents = 2000;
constexpr int kTriggers = 2000;
constexpr float kHalfX = 40, kHalfZ = 30;  // an 80 x 60 field
constexpr int kUnitLayer = 10, kBuildingLayer = 11;

// The field: ground with five walls across it, each with a gap, alternately
// at the north and the south end, so crossing agents weave round them.
NavBuildInput WalledField() {
  NavBuildInput in;
  in.AddRectangle({0, 0, 0}, 2 * kHalfX, 2 * kHalfZ);
  for (int w = 0; w < 5; ++w) {
    float x = -24.0f + 12.0f * static_cast<float>(w);
    float z = (w % 2 == 0) ? -6.0f : 6.0f;  // 48 long, leaving 12 open at one end
    in.AddBoxObstacle({x, 1, z}, {1, 2, 48});
  }
  // A few posts in the open.
  for (int p = 0; p < 12; ++p)
    in.AddCylinderObstacle({-30.0f + 5.5f * static_cast<float>(p), 0, (p % 2 ? 20.0f : -20.0f)}, 0.8f, 2);
  return in;
}

// Counts contacts; what a building or a unit does on touch is a few field writes.
class ContactCounter : public Component {
 public:
  static inline long long enters = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
};

// Walks back and forth between the two ends of the field; like a unit's
// decision tick, it renews its destination every 18 frames (0.3 s).
class Shuttle : public Component {
 public:
  NavMeshAgent* agent = nullptr;
  Vec3 goal;
  int phase = 0;
  float laneZ = 0;

 protected:
  void Update() override {
    if (++phase % 18 != 0) return;
    if (agent->hasPath() && agent->remainingDistance() < 0.5f) goal.x = -goal.x;
    agent->SetDestination(goal);
  }
};

struct Battle {
  Engine engine;
  std::vector<GameObject*> agents;

  // `colliders`: each agent also carries a trigger capsule, and 40 building
  // triggers stand on the field.
  explicit Battle(bool colliders) {
    NavSystem::Get().Build(WalledField());
    PhysicsWorld& world = PhysicsWorld::Get();
    world.SetLayerCollision(kUnitLayer, kUnitLayer, true);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> z(-kHalfZ + 1, kHalfZ - 1), x(-kHalfX + 1, kHalfX - 1);
    for (int i = 0; i < kAgents; ++i) {
      GameObject* go = engine.scene().CreateObject("unit");
      go->SetLayer(kUnitLayer);
      go->SetTag("Stickman");
      go->transform().SetPosition({x(rng), 0, z(rng)});
      auto* agent = go->AddComponent<NavMeshAgent>();
      agent->speed = 2.5f + 0.001f * static_cast<float>(i);
      agent->acceleration = 20;
      auto* shuttle = go->AddComponent<Shuttle>();
      shuttle->agent = agent;
      shuttle->phase = i % 18;
      shuttle->goal = {(i % 2 ? 1.0f : -1.0f) * (kHalfX - 2), 0, z(rng)};
      agent->SetDestination(shuttle->goal);
      if (colliders) {
        go->AddComponent<CapsuleCollider>(0.3f, 1.0f, Vec3{0, 0.5f, 0})->isTrigger = true;
        go->AddComponent<ContactCounter>();
      }
      agents.push_back(go);
    }
    if (colliders)
      for (int b = 0; b < 40; ++b) {
        GameObject* go = engine.scene().CreateObject("building");
        go->SetLayer(kBuildingLayer);
        go->transform().SetPosition({x(rng), 0, z(rng)});
        go->AddComponent<BoxCollider>(Vec3{2, 2, 2}, Vec3{0, 1, 0})->isTrigger = true;
        go->AddComponent<ContactCounter>();
      }
    // Let everyone get going.
    for (int f = 0; f < 60; ++f) engine.Step();
  }
};

// 2000 agents crossing the walled field: one frame (scene update + agent step).
void BM_NavAgents2000(benchmark::State& state) {
  Battle battle(false);
  for (auto _ : state) battle.engine.Step();
  state.counters["agents"] = static_cast<double>(NavSystem::Get().AgentCount());
}
BENCHMARK(BM_NavAgents2000)->Unit(benchmark::kMillisecond);

// 2000 trigger spheres drifting over a field of 1000 static colliders: one
// contact pass (shapes, grid, narrow phase, enter/exit delivery).
void BM_TriggerContacts2000(benchmark::State& state) {
  Engine engine;
  PhysicsWorld& world = PhysicsWorld::Get();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(-kHalfX, kHalfX), z(-kHalfZ, kHalfZ), step(-0.05f, 0.05f);
  std::vector<Transform*> movers;
  for (int i = 0; i < kTriggers; ++i) {
    GameObject* go = engine.scene().CreateObject("t");
    go->transform().SetPosition({x(rng), 0.5f, z(rng)});
    go->AddComponent<SphereCollider>(0.35f)->isTrigger = true;
    go->AddComponent<ContactCounter>();
    movers.push_back(&go->transform());
  }
  for (int i = 0; i < 1000; ++i) {
    GameObject* go = engine.scene().CreateObject("s");
    go->transform().SetPosition({x(rng), 0.5f, z(rng)});
    if (i % 2)
      go->AddComponent<BoxCollider>(Vec3{1, 1, 1});
    else
      go->AddComponent<HexPrismCollider>(0.6f, 0.2f);
  }
  world.UpdateContacts();
  for (auto _ : state) {
    for (Transform* t : movers) t->Translate({step(rng), 0, step(rng)});
    world.UpdateContacts();
  }
  state.counters["contacts"] = static_cast<double>(world.ContactCount());
  state.counters["colliders"] = static_cast<double>(world.ColliderCount());
}
BENCHMARK(BM_TriggerContacts2000)->Unit(benchmark::kMillisecond);

// 10,000 raises of an event with four listeners.
void BM_EventRaises10000(benchmark::State& state) {
  Event<int, float> ev;
  long long sum = 0;
  std::vector<Subscription> subs;
  for (int i = 0; i < 4; ++i) subs.push_back(ev.Subscribe([&sum](int a, float) { sum += a; }));
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) ev.Raise(i, 1.0f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EventRaises10000)->Unit(benchmark::kMicrosecond);

// The goal: one 60 Hz frame of 2000 moving agents, each a trigger checked
// against the others and 40 buildings, with its 0.3 s destination tick.
void BM_Frame2000AgentsWithTriggers(benchmark::State& state) {
  Battle battle(true);
  ContactCounter::enters = 0;
  for (auto _ : state) battle.engine.Step();
  state.counters["contacts"] = static_cast<double>(PhysicsWorld::Get().ContactCount());
  state.counters["enters/frame"] =
      benchmark::Counter(static_cast<double>(ContactCounter::enters), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Frame2000AgentsWithTriggers)->Unit(benchmark::kMillisecond);

// 50 x 40 staggered pointy hex tiles on layer 9 (2000 colliders).
void AddTileField(Scene& scene) {
  const float r = 0.6f, dx = r * 1.7320508f, dz = r * 1.5f;
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 40; ++j) {
      GameObject* go = scene.CreateObject("tile");
      go->SetLayer(9);
      go->transform().SetPosition({dx * static_cast<float>(i - 25) + ((j & 1) ? dx * 0.5f : 0), -0.1f,
                                   dz * static_cast<float>(j - 20)});
      go->AddComponent<HexPrismCollider>(r, 0.2f);
    }
}

// Taps: a ray down onto a field of 2000 hex tiles and buildings.
void BM_Raycast2000Colliders(benchmark::State& state) {
  Engine engine;
  PhysicsWorld& world = PhysicsWorld::Get();
  AddTileField(engine.scene());
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(-40, 40), z(-28, 28);
  RaycastHit hit;
  int hits = 0;
  for (auto _ : state) {
    hits += world.Raycast({x(rng), 20, z(rng)}, {0.1f, -1, 0.2f}, 100, LayerBit(9) | LayerBit(11), hit);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast2000Colliders)->Unit(benchmark::kMicrosecond);

// Level load: the walkable mesh from 2000 tile colliders and five walls.
void BM_BuildNavMeshFromTiles(benchmark::State& state) {
  Engine engine;
  AddTileField(engine.scene());
  for (int w = 0; w < 5; ++w) {
    GameObject* go = engine.scene().CreateObject("wall");
    go->SetLayer(12);
    go->transform().SetPosition({-24.0f + 12.0f * static_cast<float>(w), 1, 0});
    go->AddComponent<BoxCollider>(Vec3{1, 2, 30});
  }
  auto* surface = engine.scene().CreateObject("level")->AddComponent<NavMeshSurface>();
  surface->walkableLayers = LayerBit(9);
  surface->obstacleLayers = LayerBit(12);
  int polys = 0;
  for (auto _ : state) polys = surface->BuildNavMesh().polygons;
  state.counters["polygons"] = polys;
}
BENCHMARK(BM_BuildNavMeshFromTiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
