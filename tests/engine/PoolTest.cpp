/*
 * Checks how an object pool makes, hands out, takes back and forgets game objects. The fixture's
 * factory counts what it makes, which tells reuse from creation, and the components it attaches
 * write their lifecycle calls to a shared log through a global pointer. Tests clear that log
 * before a spawn or despawn and compare its exact contents, so the order of calls counts as well
 * as their number. Later tests cover objects destroyed or rearranged outside the pool, and tweens
 * left running at a despawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/pool/ObjectPool.h"
#include "engine/tween/Tween.h"

using namespace fh;

namespace {

// Takes the log lines written while no fixture's log is in place, so the pointer below has a valid
// target between tests.
std::vector<std::string> g_poolSink;
std::vector<std::string>* g_poolLog = &g_poolSink;

class Unit : public Component, public IPoolable {
 public:
  int lives = 0;
  void OnSpawned() override {
    ++lives;
    // The "(active)" suffix records the hierarchy state during the callback, which lets a test pin
    // where the call falls relative to activation.
    g_poolLog->push_back(gameObject()->name() + ".spawned" + (gameObject()->ActiveInHierarchy() ? "(active)" : ""));
  }
  void OnDespawned() override {
    g_poolLog->push_back(gameObject()->name() + ".despawned" + (gameObject()->ActiveInHierarchy() ? "(active)" : ""));
  }

 protected:
  void Awake() override { g_poolLog->push_back(gameObject()->name() + ".Awake"); }
  void OnEnable() override { g_poolLog->push_back(gameObject()->name() + ".OnEnable"); }
};

// Sits on a child of the pooled object, to show that callbacks reach below the root. It leaves
// OnDespawned alone, so a despawn logs only the Unit's line.
class Part : public Component, public IPoolable {
 public:
  void OnSpawned() override { g_poolLog->push_back("part.spawned"); }
};

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { g_poolLog = &log; }
  // The destructor body runs before the members are destroyed, so callbacks during the engine's
  // teardown go to the sink and the pointer never outlives `log`.
  ~PoolTest() override { g_poolLog = &g_poolSink; }

  ObjectPool* MakePool(const std::string& name = "pool") {
    auto* pool = scene.CreateObject(name)->AddComponent<ObjectPool>([this](Scene& s, Transform* parent) {
      // The count doubles as the name, u1, u2 and so on, and is shared by all pools of one
      // fixture.
      GameObject* go = s.CreateObject("u" + std::to_string(++made), parent);
      go->AddComponent<Unit>();
      s.CreateObject("part", &go->transform())->AddComponent<Part>();
      return go;
    });
    return pool;
  }

  std::vector<std::string> log;
  int made = 0;
  Engine engine;
  // Members are initialised in declaration order: `engine` must come before `scene`, and `scene`
  // before `level`.
  Scene& scene = engine.scene();
  GameObject* level = scene.CreateObject("level");
};

TEST_F(PoolTest, PreloadThenSpawnReusesWithoutMaking) {
  ObjectPool* pool = MakePool();
  pool->Preload(3);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(pool->AvailableCount(), 3);
  for (GameObject* go : pool->Objects()) {
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->transform().Parent(), pool->transform());
  }
  log.clear();
  size_t objects = scene.ObjectCount();

  // With the parent away from the origin, the position check below can tell world from local
  // coordinates: world x 1 under a parent at x 10 is local x -9.
  level->transform().SetPosition({10, 0, 0});
  Quat rot = Quat::Euler(0, 90, 0);
  GameObject* u = pool->Spawn({1, 2, 3}, rot, &level->transform());
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(scene.ObjectCount(), objects) << "spawning from a preloaded pool makes nothing";
  EXPECT_TRUE(u->ActiveInHierarchy());
  EXPECT_EQ(u->transform().Parent(), &level->transform());
  EXPECT_TRUE(NearlyEqual(u->transform().Position(), {1, 2, 3}));
  EXPECT_TRUE(NearlySame(u->transform().Rotation(), rot));
  // The object is enabled before any OnSpawned call, and the root hears before its child. An Awake
  // entry here would mean preloading had not woken the object.
  EXPECT_EQ(log, (std::vector<std::string>{u->name() + ".OnEnable", u->name() + ".spawned(active)", "part.spawned"}));
  EXPECT_TRUE(pool->IsSpawned(u));
  EXPECT_EQ(ObjectPool::PoolOf(u), pool);
  EXPECT_EQ(pool->SpawnedCount(), 1);

  log.clear();
  EXPECT_TRUE(ObjectPool::DespawnObject(u));
  // OnDespawned runs while the object is still active; deactivation follows.
  EXPECT_EQ(log, (std::vector<std::string>{u->name() + ".despawned(active)"}));
  EXPECT_FALSE(u->activeSelf());
  EXPECT_EQ(u->transform().Parent(), pool->transform());
  EXPECT_FALSE(pool->Despawn(u)) << "already back";

  GameObject* again = pool->Spawn({}, Quat::Identity(), nullptr);
  // Two other preloaded objects are waiting, so this pins last in, first out.
  EXPECT_EQ(again, u) << "the object just returned is handed out again";
  EXPECT_EQ(again->GetComponent<Unit>()->lives, 2);
  EXPECT_EQ(again->transform().Parent(), nullptr);
  EXPECT_EQ(made, 3);
}

TEST_F(PoolTest, GrowsWhenEmptyAndDespawnsAll) {
  ObjectPool* pool = MakePool();
  std::vector<GameObject*> out;
  for (int i = 0; i < 5; ++i) out.push_back(pool->Spawn({float(i), 0, 0}, Quat::Identity(), &level->transform()));
  EXPECT_EQ(made, 5);
  EXPECT_EQ(pool->SpawnedCount(), 5);
  engine.Step();
  pool->DespawnAll();
  EXPECT_EQ(pool->SpawnedCount(), 0);
  EXPECT_EQ(pool->AvailableCount(), 5);
  for (GameObject* go : out) EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(level->transform().ChildCount(), 0);
  for (int i = 0; i < 5; ++i) pool->Spawn({}, Quat::Identity());
  EXPECT_EQ(made, 5);
  // All five objects are out and none waits, so two more are made: 5 + 2 = 7. Counting the spawned
  // ones would have made none.
  pool->Preload(2);
  EXPECT_EQ(made, 7) << "preload counts what is waiting";
}

TEST_F(PoolTest, ForeignObjectsAndDestroyedPools) {
  ObjectPool* a = MakePool("a");
  ObjectPool* b = MakePool("b");
  GameObject* ua = a->Spawn({}, Quat::Identity(), &level->transform());
  GameObject* stranger = scene.CreateObject("stranger");
  EXPECT_FALSE(b->Despawn(ua));
  EXPECT_FALSE(b->Despawn(stranger));
  EXPECT_FALSE(ObjectPool::DespawnObject(stranger));
  // The refused despawn through the other pool left the object's state with its owner untouched.
  EXPECT_TRUE(a->IsSpawned(ua));

  // An object destroyed by someone else leaves the pool's books.
  GameObject* ub = b->Spawn({}, Quat::Identity(), &level->transform());
  scene.Destroy(ub);
  engine.Step();
  EXPECT_EQ(b->TotalCount(), 0);

  // Destroying a pool takes every object it made along, out or in.
  a->Preload(2);
  // Copied now because `ua` must not be dereferenced once its pool is destroyed; the lookup
  // afterwards goes by name.
  std::string uaName = ua->name();
  scene.Destroy(a->gameObject());
  engine.Step();
  EXPECT_EQ(scene.Find(uaName), nullptr);
  EXPECT_EQ(level->transform().ChildCount(), 0);
}

TEST_F(PoolTest, DespawnStopsTweensOfThePreviousLife) {
  ObjectPool* pool = MakePool();
  GameObject* u = pool->Spawn({}, Quat::Identity(), &level->transform());
  Transform* part = u->transform().GetChild(0);
  // The tween runs on a child, so despawning has to stop tweens below the root too.
  TweenHandle h = Tween::LocalMoveY(part, 5.0f, 1.0f);
  engine.Step();
  pool->Despawn(u);
  EXPECT_FALSE(h.IsActive());
  GameObject* again = pool->Spawn({}, Quat::Identity(), &level->transform());
  // Clears whatever offset the first step left, so a nonzero position after the next step could
  // only come from something still moving the part.
  part->SetLocalPosition({});
  engine.Step();
  EXPECT_EQ(again->transform().GetChild(0)->LocalPosition(), Vec3::Zero());
}

// The parts told of a spawn follow the object's hierarchy as it is at that
// moment: parts added, moved in, moved out or destroyed (and replaced by new
// ones made in their place) since the last spawn.
TEST_F(PoolTest, SpawnTellsThePartsTheObjectHasNow) {
  ObjectPool* pool = MakePool();
  // Spawns once and returns the object with only its spawn lines. The leading dot in the filter
  // matters: ".despawned" does not contain ".spawned".
  auto spawnedLog = [&] {
    log.clear();
    GameObject* go = pool->Spawn({}, Quat::Identity(), &level->transform());
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.find(".spawned") != std::string::npos) out.push_back(l);
    return std::pair{go, out};
  };
  using V = std::vector<std::string>;
  auto [u, first] = spawnedLog();
  EXPECT_EQ(first, (V{"u1.spawned(active)", "part.spawned"}));
  pool->Despawn(u);
  u->AddComponent<Part>();  // on the object itself
  GameObject* extra = scene.CreateObject("extra", &u->transform());
  extra->AddComponent<Part>();
  // One Unit line, then three Parts: on the object itself, on its original child and on `extra`.
  EXPECT_EQ(spawnedLog().second, (V{"u1.spawned(active)", "part.spawned", "part.spawned", "part.spawned"}));
  pool->Despawn(u);
  extra->transform().SetParent(&level->transform());  // moved out
  EXPECT_EQ(spawnedLog().second, (V{"u1.spawned(active)", "part.spawned", "part.spawned"}));
  pool->Despawn(u);
  extra->transform().SetParent(&u->transform());  // and back in
  scene.Destroy(u->transform().GetChild(0)->gameObject());
  engine.Step();
  // A new child with one component, likely where the destroyed one lay.
  scene.CreateObject("other", &u->transform())->AddComponent<Unit>();
  // One of the two child Parts is gone, leaving the root's and one child's, followed by the new
  // child's Unit.
  EXPECT_EQ(spawnedLog().second, (V{"u1.spawned(active)", "part.spawned", "part.spawned", "other.spawned(active)"}));
}

}  // namespace
