#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace fh;

namespace {

// Receives whatever components write while no test log is installed, such as calls made during
// engine teardown.
std::vector<std::string> g_sink;
std::vector<std::string>* g_log = &g_sink;  // outlives every fixture

class Probe : public Component {
 public:
  explicit Probe(std::string n) : name(std::move(n)) {}
  std::string name;
  int updates = 0;
  // Runs last in Update, after the count and the log entry, so a test can destroy, enable or
  // create objects in the middle of the update pass. Left empty, it is skipped.
  std::function<void()> onUpdate;

 protected:
  void Awake() override { g_log->push_back(name + ".Awake"); }
  void OnEnable() override { g_log->push_back(name + ".OnEnable"); }
  void Start() override { g_log->push_back(name + ".Start"); }
  void Update() override {
    ++updates;
    g_log->push_back(name + ".Update");
    if (onUpdate) onUpdate();
  }
  void OnDisable() override { g_log->push_back(name + ".OnDisable"); }
  void OnDestroy() override { g_log->push_back(name + ".OnDestroy"); }
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  // A destructor body runs before the members are destroyed, so calls logged while the engine goes
  // down land in g_sink and the pointer never dangles between tests.
  ~SceneTest() override { g_log = &g_sink; }
  // Declared ahead of the engine, so it is destroyed after it.
  std::vector<std::string> log;
  Engine engine;
  // Bound from the engine, so it must stay declared below it: members are initialised in
  // declaration order.
  Scene& scene = engine.scene();
};

TEST_F(SceneTest, LifecycleOrderAcrossFrames) {
  auto* a = scene.CreateObject("a")->AddComponent<Probe>("a");
  scene.CreateObject("b")->AddComponent<Probe>("b");
  // Awake and OnEnable have already run inside AddComponent, before any frame, one component at a
  // time.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  log.clear();
  engine.Step();
  // Start comes directly before the same component's first Update, not in a pass of its own;
  // otherwise both Starts would precede a.Update.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.Update", "b.Start", "b.Update"}));
  log.clear();
  engine.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "b.Update"}));
  log.clear();
  // Only requests the destruction: the object still counts and nothing is logged until the next
  // Step.
  scene.Destroy(a->gameObject());
  EXPECT_TRUE(log.empty()) << "destruction is deferred";
  EXPECT_EQ(scene.ObjectCount(), 2u);
  engine.Step();
  // The doomed component gets no further Update, and its OnDisable and OnDestroy follow the
  // updates of the others.
  EXPECT_EQ(log, (std::vector<std::string>{"b.Update", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(scene.Find("a"), nullptr);
}

TEST_F(SceneTest, BuildScopeDelaysAwakeUntilFieldsAreSet) {
  Probe* p = nullptr;
  {
    // While the scope is open, AddComponent holds back Awake; closing it lets Awake run. The probe
    // builds its log text from the name at call time, so "after.Awake" proves that the field set
    // in between was seen.
    Scene::BuildScope scope(scene);
    p = scene.CreateObject("t")->AddComponent<Probe>("before");
    EXPECT_TRUE(log.empty());
    p->name = "after";
  }
  EXPECT_EQ(log.front(), "after.Awake");
}

TEST_F(SceneTest, DisabledComponentsAndInactiveObjectsSkipUpdate) {
  auto* parent = scene.CreateObject("parent");
  auto* child = scene.CreateObject("child", &parent->transform());
  auto* p = child->AddComponent<Probe>("c");
  engine.Step();
  p->SetEnabled(false);
  engine.Step();
  EXPECT_EQ(p->updates, 1);
  p->SetEnabled(true);
  // The probe is enabled again but its object now has an inactive parent, which alone must stop
  // the update: the count stays 1.
  parent->SetActive(false);
  EXPECT_FALSE(child->ActiveInHierarchy());
  engine.Step();
  EXPECT_EQ(p->updates, 1);
  parent->SetActive(true);
  engine.Step();
  EXPECT_EQ(p->updates, 2);
}

TEST_F(SceneTest, InactiveObjectAwakesWhenFirstActivated) {
  auto* go = scene.CreateObject("pooled");
  // Must come before AddComponent, which would otherwise run Awake at once.
  go->SetActive(false);
  go->AddComponent<Probe>("p");
  EXPECT_TRUE(log.empty());
  go->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
}

TEST_F(SceneTest, DestroyTakesChildrenAndHandlesDestroyDuringUpdate) {
  auto* root = scene.CreateObject("root");
  auto* kid = scene.CreateObject("kid", &root->transform());
  // This probe is added before the kid's, so its hook destroys the tree while the kid's component
  // is still ahead in the pass.
  auto* killer = scene.CreateObject("killer")->AddComponent<Probe>("k");
  kid->AddComponent<Probe>("kid");
  killer->onUpdate = [&] { scene.Destroy(root); };
  engine.Step();
  // Root and kid are both gone by the end of the same Step, leaving the killer. The hook holds a
  // raw pointer to root, so the test takes just this one frame.
  EXPECT_EQ(scene.ObjectCount(), 1u);
  EXPECT_NE(std::find(log.begin(), log.end(), "kid.OnDestroy"), log.end());
}

// The first object's component of a type, asked between changes of every
// kind (asked before each, so that a kept answer would be stale after it), is
// the walk over the objects' components in creation order.
TEST_F(SceneTest, FindObjectOfTypeFollowsEveryChangeOfTheObjects) {
  struct Plain : public Component {};
  auto walk = [&]() -> Probe* {
    for (auto& o : scene.Objects())
      if (!o->Destroyed())
        if (auto* p = o->GetComponent<Probe>()) return p;
    return nullptr;
  };
  auto* a = scene.CreateObject("a");
  GameObject* b = nullptr;
  Probe* later = nullptr;
  scene.Register("Next", [](Scene& s) { s.CreateObject("next")->AddComponent<Probe>("next"); });
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"nothing yet", [] {}},
      {"an object without one", [&] { b = scene.CreateObject("b"); }},
      {"a later object gets one", [&] { later = b->AddComponent<Probe>("later"); }},
      {"an earlier object gets another kind", [&] { a->AddComponent<Plain>(); }},
      {"an earlier object gets one", [&] { a->AddComponent<Probe>("a"); }},
      {"a child of the found object is made", [&] { scene.CreateObject("kid", &a->transform()); }},
      {"the found one is marked destroyed", [&] { scene.Destroy(a); }},
      {"the frame ends", [&] { engine.Step(); }},
      {"the last one is destroyed", [&] { scene.Destroy(b); }},
      {"and removed", [&] { engine.Step(); }},
      {"another scene is loaded", [&] { scene.LoadSceneNow("Next"); }},
      {"the scene is cleared", [&] { scene.Clear(); }},
  };
  for (const auto& [what, change] : changes) {
    (void)scene.FindObjectOfType<Probe>();
    change();
    EXPECT_EQ(scene.FindObjectOfType<Probe>(), walk()) << what;
    EXPECT_EQ(scene.FindObjectOfType<Probe>(), walk()) << what << ", asked again";
  }
  EXPECT_NE(later, nullptr);
}

TEST_F(SceneTest, SceneLoadKeepsOnlyPersistentObjects) {
  scene.Register("One", [](Scene& s) { s.CreateObject("one-object"); });
  scene.Register("Two", [](Scene& s) { s.CreateObject("two-object"); });
  // An unregistered name is refused at the call, not at the end of the frame.
  EXPECT_FALSE(scene.LoadScene("Missing"));
  ASSERT_TRUE(scene.LoadSceneNow("One"));
  auto* keeper = scene.CreateObject("keeper");
  auto* keeperChild = scene.CreateObject("keeper-child", &keeper->transform());
  // Only the parent is marked; the child, attached earlier, has to survive the load with it.
  keeper->MarkPersistent();
  auto* counter = keeper->AddComponent<Probe>("keep");
  ASSERT_TRUE(scene.LoadScene("Two"));
  EXPECT_EQ(scene.Name(), "One") << "loads at the end of the frame";
  engine.Step();
  EXPECT_EQ(scene.Name(), "Two");
  EXPECT_EQ(scene.Find("one-object"), nullptr);
  EXPECT_NE(scene.Find("two-object"), nullptr);
  EXPECT_EQ(scene.Find("keeper"), keeper);
  EXPECT_EQ(scene.Find("keeper-child"), keeperChild);
  engine.Step();
  // One update came in the frame that loaded "Two" and one in the frame after, so the load neither
  // skipped nor repeated an update.
  EXPECT_EQ(counter->updates, 2);
}

TEST_F(SceneTest, ComponentsAddedDuringUpdateStartNextFrame) {
  auto* spawner = scene.CreateObject("s")->AddComponent<Probe>("s");
  Probe* spawned = nullptr;
  spawner->onUpdate = [&] {
    // The guard makes the hook spawn once; the hook runs again on the second frame.
    if (!spawned) spawned = scene.CreateObject("n")->AddComponent<Probe>("n");
  };
  engine.Step();
  // The new component is created during the pass, yet it must wait for the next frame even though
  // its place is behind the spawner.
  EXPECT_EQ(spawned->updates, 0);
  engine.Step();
  EXPECT_EQ(spawned->updates, 1);
}

// Components that could not run and may again keep their place in creation
// order, also when that happens during the pass: one ahead of the pass runs
// in the same frame, one behind it from the next.
TEST_F(SceneTest, ComponentsThatMayRunAgainKeepTheirPlace) {
  std::vector<Probe*> p;
  // Indices follow creation order: p[0] is a, p[1] is b, p[2] is c and p[3] is d.
  for (const char* n : {"a", "b", "c", "d"}) p.push_back(scene.CreateObject(n)->AddComponent<Probe>(n));
  auto* pooled = scene.CreateObject("e");
  // Inactive before its component is added, so e holds a place in the order without having been
  // awake.
  pooled->SetActive(false);
  auto* e = pooled->AddComponent<Probe>("e");
  auto* shelf = scene.CreateObject("shelf");
  auto* f = scene.CreateObject("f", &shelf->transform())->AddComponent<Probe>("f");
  // Steps one frame and returns the names that updated, in order. The suffix ".Update" has 7
  // characters, so "c.Update" gives "c", while Awake, Start and other entries are dropped.
  auto updates = [&] {
    log.clear();
    engine.Step();
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.size() > 7 && l.compare(l.size() - 7, 7, ".Update") == 0) out.push_back(l.substr(0, l.size() - 7));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(updates(), (V{"a", "b", "c", "d", "f"}));
  p[1]->SetEnabled(false);
  p[3]->SetEnabled(false);
  shelf->SetActive(false);
  // b and d are disabled themselves, while f drops out through its inactive parent. The repeat
  // below checks that a second frame changes nothing.
  EXPECT_EQ(updates(), (V{"a", "c"}));
  EXPECT_EQ(updates(), (V{"a", "c"}));
  p[2]->onUpdate = [&] {
    p[1]->SetEnabled(true);   // behind the pass
    p[3]->SetEnabled(true);   // ahead of it
    pooled->SetActive(true);  // never awake before, ahead
  };
  // The hook runs at c. d and e lie ahead and join this frame; b was already passed and returns in
  // the next one.
  EXPECT_EQ(updates(), (V{"a", "c", "d", "e"}));
  p[2]->onUpdate = nullptr;
  EXPECT_EQ(updates(), (V{"a", "b", "c", "d", "e"}));
  // Taken off an inactive parent without a new OnEnable: it runs again all the same.
  f->gameObject()->transform().SetParent(nullptr);
  EXPECT_EQ(updates(), (V{"a", "b", "c", "d", "e", "f"}));
  pooled->SetActive(false);
  p[0]->SetEnabled(false);
  EXPECT_EQ(updates(), (V{"b", "c", "d", "f"}));
  // e ran in the three frames between its activation and the later SetActive(false).
  EXPECT_EQ(e->updates, 3);
}

// Many components woken while a pass runs, in scrambled order, ahead of it
// and behind it: those ahead run in creation order within the same pass.
TEST_F(SceneTest, ComponentsWokenInAnyOrderRunInCreationOrder) {
  std::vector<Probe*> p;
  for (int i = 0; i < 40; ++i) p.push_back(scene.CreateObject("o" + std::to_string(i))->AddComponent<Probe>(std::to_string(i)));
  engine.Step();
  std::vector<int> sleeping;
  for (int i = 0; i < 40; ++i)
    if (i % 3 != 1) {
      p[static_cast<size_t>(i)]->SetEnabled(false);
      sleeping.push_back(i);
    }
  engine.Step();  // they leave the pass
  std::mt19937 rng(7);
  std::shuffle(sleeping.begin(), sleeping.end(), rng);
  p[19]->onUpdate = [&] {
    for (int i : sleeping) p[static_cast<size_t>(i)]->SetEnabled(true);
  };
  log.clear();
  engine.Step();
  std::vector<int> ran, expect;
  for (const std::string& l : log)
    if (l.size() > 7 && l.compare(l.size() - 7, 7, ".Update") == 0) ran.push_back(std::stoi(l.substr(0, l.size() - 7)));
  for (int i = 0; i < 40; ++i)
    if (i % 3 == 1 || i > 19) expect.push_back(i);  // the awake ones, then all of those ahead
  EXPECT_EQ(ran, expect);
  p[19]->onUpdate = nullptr;
  log.clear();
  engine.Step();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with(".Update"); }), 40);
}

// The scene stops calling the base Update and LateUpdate once they have run;
// a component that overrides only one of them still gets its Start and its own calls.
class LateOnly : public Component {
 public:
  int starts = 0, lates = 0;

 protected:
  void Start() override { ++starts; }
  void LateUpdate() override { ++lates; }
};

TEST_F(SceneTest, ComponentsWithoutUpdateStillStartAndGetLateUpdate) {
  auto* late = scene.CreateObject("late")->AddComponent<LateOnly>();
  auto* probe = scene.CreateObject("probe")->AddComponent<Probe>("p");
  for (int i = 0; i < 3; ++i) engine.Step();
  EXPECT_EQ(late->starts, 1);
  EXPECT_EQ(late->lates, 3);
  EXPECT_EQ(probe->updates, 3);
  late->SetEnabled(false);
  engine.Step();
  late->SetEnabled(true);
  engine.Step();
  // Five frames ran in all and the component was disabled for one, so it has four late calls
  // against the probe's five updates.
  EXPECT_EQ(late->lates, 4);
  EXPECT_EQ(probe->updates, 5);
}

// A component without its own Update that comes back during a pass (an
// object taken out of a pool ahead of it) starts in that pass and then leaves
// the list for good, without moving the others out of their order.
class StartOnly : public Component {
 public:
  int starts = 0;

 protected:
  void Start() override {
    ++starts;
    g_log->push_back("plain.Start");
  }
};

TEST_F(SceneTest, ComponentsWithoutUpdateWokenDuringAPassLeaveIt) {
  auto* a = scene.CreateObject("a")->AddComponent<Probe>("a");
  auto* pooled = scene.CreateObject("pooled");
  auto* plain = pooled->AddComponent<StartOnly>();
  scene.CreateObject("b")->AddComponent<Probe>("b");
  pooled->SetActive(false);
  engine.Step();
  EXPECT_EQ(plain->starts, 0);
  a->onUpdate = [&] { pooled->SetActive(true); };
  log.clear();
  engine.Step();
  a->onUpdate = nullptr;
  using V = std::vector<std::string>;
  auto passOnly = [&] {
    V out;
    for (const std::string& l : log)
      if (l.ends_with(".Update") || l.ends_with(".Start")) out.push_back(l);
    return out;
  };
  EXPECT_EQ(passOnly(), (V{"a.Update", "plain.Start", "b.Update"}));
  for (int i = 0; i < 2; ++i) {
    pooled->SetActive(false);
    engine.Step();
    pooled->SetActive(true);
    log.clear();
    engine.Step();
    EXPECT_EQ(passOnly(), (V{"a.Update", "b.Update"}));
  }
  EXPECT_EQ(plain->starts, 1);
}

// Work handed out in a scripted order: from inside the pass ahead of a
// worker and behind it, from outside it, and to workers switched off and on.
// A worker that rests its Update while it has none must do every piece of
// work on the same frame and in the same order as one that is called always.
class Worker : public Component {
 public:
  Worker(int i, bool rests) : index(i), rests_(rests) {}
  void Give(int n) {
    due += n;
    WakeUpdate();
  }
  int index;
  int due = 0;
  int calls = 0;
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    ++calls;
    if (onUpdate) onUpdate();
    if (due > 0) {
      --due;
      g_log->push_back(std::to_string(index));
    }
    if (rests_ && due == 0) RestUpdate();
  }

 private:
  bool rests_;
};

TEST(SceneRestTest, RestingUpdatesDoTheSameWorkOnTheSameFrames) {
  constexpr int kWorkers = 30, kFrames = 80;
  struct Hand { int from, to, amount; };  // from -1: outside the pass
  struct Frame { std::vector<Hand> hands; std::vector<int> toggles; };
  std::vector<Frame> script(kFrames);
  std::mt19937 rng(11);
  for (Frame& f : script) {
    for (int k = static_cast<int>(rng() % 4); k-- > 0;)
      f.hands.push_back({static_cast<int>(rng() % 6) * 5 - 1, static_cast<int>(rng() % kWorkers), 1 + static_cast<int>(rng() % 3)});
    if (rng() % 3 == 0) f.toggles.push_back(static_cast<int>(rng() % kWorkers));
  }
  auto run = [&](bool rests, int& calls) {
    std::vector<std::string> log;
    g_log = &log;
    {
      Engine engine;
      std::vector<Worker*> w;
      for (int i = 0; i < kWorkers; ++i)
        w.push_back(engine.scene().CreateObject("w" + std::to_string(i))->AddComponent<Worker>(i, rests && i % 5 != 4));
      for (int t = 0; t < kFrames; ++t) {
        const Frame& f = script[static_cast<size_t>(t)];
        for (Worker* x : w) x->onUpdate = nullptr;
        for (const Hand& h : f.hands) {
          Worker* to = w[static_cast<size_t>(h.to)];
          if (h.from < 0) {
            to->Give(h.amount);
          } else {
            // Handed out by an always-called worker: the pass may be before or past `to`.
            auto& hook = w[static_cast<size_t>(h.from)]->onUpdate;
            hook = [prev = hook, to, n = h.amount] {
              if (prev) prev();
              to->Give(n);
            };
          }
        }
        for (int i : f.toggles) w[static_cast<size_t>(i)]->SetEnabled(!w[static_cast<size_t>(i)]->enabled());
        log.push_back("frame " + std::to_string(t));
        engine.Step();
      }
      calls = 0;
      for (Worker* x : w) calls += x->calls;
    }
    g_log = &g_sink;
    return log;
  };
  int always = 0, resting = 0;
  const std::vector<std::string> expected = run(false, always);
  EXPECT_EQ(run(true, resting), expected);
  EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](const std::string& l) { return !l.starts_with("frame"); }), 100);
  EXPECT_LT(resting, always / 2);  // the resting ones were left out most frames
}

TEST(TransformTest, WorldAndLocalPoseThroughParents) {
  Engine engine;
  auto* p = engine.scene().CreateObject("p");
  auto* c = engine.scene().CreateObject("c");
  p->transform().SetPosition({10, 0, 0});
  p->transform().SetEulerAngles({0, 90, 0});
  p->transform().SetLocalScale({2, 2, 2});
  // With false the local values stay as they are and the world pose changes to suit the parent.
  c->transform().SetParent(&p->transform(), false);
  c->transform().SetLocalPosition({0, 0, 1});
  // Yaw 90 turns +z into +x; scale 2 doubles the offset.
  EXPECT_TRUE(NearlyEqual(c->transform().Position(), {12, 0, 0}));
  EXPECT_TRUE(NearlyEqual(c->transform().Forward(), {1, 0, 0}));
  EXPECT_TRUE(NearlyEqual(p->transform().Left(), {0, 0, 1}));
  c->transform().SetPosition({10, 0, -4});
  // The world offset from p is (0, 0, -4). Undoing the yaw gives (4, 0, 0), and dividing by scale
  // 2 gives (2, 0, 0).
  EXPECT_TRUE(NearlyEqual(c->transform().LocalPosition(), {2, 0, 0}));
  // Re-parenting to the root keeps the world pose.
  c->transform().SetParent(nullptr, true);
  EXPECT_TRUE(NearlyEqual(c->transform().Position(), {10, 0, -4}));
  EXPECT_TRUE(NearlyEqual(c->transform().LossyScale(), {2, 2, 2}));
}

// Children leave and join a parent in any order (some by their destruction);
// the list reads as if each one leaving had been erased from it.
TEST(TransformTest, ChildListKeepsItsOrderAsChildrenComeAndGo) {
  Engine engine;
  Scene& scene = engine.scene();
  Transform& parent = scene.CreateObject("parent")->transform();
  Transform& other = scene.CreateObject("other")->transform();
  std::vector<Transform*> model;
  std::vector<Transform*> all;
  for (int i = 0; i < 60; ++i) {
    all.push_back(&scene.CreateObject("c" + std::to_string(i), &parent)->transform());
    model.push_back(all.back());
  }
  std::mt19937 rng(3);
  for (int step = 0; step < 600; ++step) {
    Transform* t = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
    const int op = std::uniform_int_distribution<int>(0, 5)(rng);
    if (op == 5 && t->Parent() == &parent) {  // destroyed at the end of the frame
      scene.Destroy(t->gameObject());
      engine.Step();
      std::erase(model, t);
      std::erase(all, t);
      all.push_back(&scene.CreateObject("n" + std::to_string(step), &parent)->transform());
      model.push_back(all.back());
    } else if (t->Parent() == &parent) {
      t->SetParent(op < 3 ? &other : nullptr);
      std::erase(model, t);
    } else {
      t->SetParent(&parent);
      model.push_back(t);
    }
    if (step % 7 == 0) {  // read now and then: between two reads any number may leave
      ASSERT_EQ(parent.Children(), model) << "step " << step;
      ASSERT_EQ(parent.ChildCount(), static_cast<int>(model.size()));
      if (!model.empty()) EXPECT_EQ(parent.GetChild(parent.ChildCount() - 1), model.back());
    }
  }
  EXPECT_EQ(parent.Children(), model);
  for (Transform* t : other.Children()) EXPECT_EQ(t->Parent(), &other);
  // Every child knows its place: taking them all off leaves the list empty.
  for (Transform* t : std::vector<Transform*>(model.rbegin(), model.rend())) t->SetParent(nullptr);
  EXPECT_TRUE(parent.Children().empty());
}

// World values are kept between changes: after any change above or at a
// transform, its kept position, rotation and version follow.
TEST(TransformTest, KeptWorldPoseFollowsEveryChangeAbove) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* top = scene.CreateObject("top");
  GameObject* mid = scene.CreateObject("mid", &top->transform());
  GameObject* leaf = scene.CreateObject("leaf", &mid->transform());
  GameObject* other = scene.CreateObject("other");
  other->transform().SetPosition({-3, 0, 7});
  leaf->transform().SetLocalPosition({0, 0, 1});
  Transform& t = leaf->transform();
  // The same values computed without anything kept.
  auto freshPosition = [&] { return t.Parent() ? t.Parent()->TransformPoint(t.LocalPosition()) : t.LocalPosition(); };
  auto freshRotation = [&] {
    Quat q = t.LocalRotation();
    for (Transform* p = t.Parent(); p; p = p->Parent()) q = p->LocalRotation() * q;
    return q;
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool above;  // a change of a parent (or of the parent link), not of the leaf's own values
  } changes[] = {
      {"top moved", [&] { top->transform().SetPosition({1, 2, 3}); }, true},
      {"top turned", [&] { top->transform().SetEulerAngles({0, 90, 0}); }, true},
      {"top scaled", [&] { top->transform().SetLocalScale({2, 2, 2}); }, true},
      {"mid moved", [&] { mid->transform().SetLocalPosition({0.5f, 0, -1}); }, true},
      {"mid turned", [&] { mid->transform().Rotate({0, 30, 0}); }, true},
      {"leaf moved in the world", [&] { t.SetPosition({4, 0, 4}); }, false},
      {"leaf turned in the world", [&] { t.SetEulerAngles({0, 45, 0}); }, false},
      {"mid moved to another parent", [&] { mid->transform().SetParent(&other->transform(), false); }, true},
      {"mid to the root, keeping its pose", [&] { mid->transform().SetParent(nullptr, true); }, true},
      {"leaf to the root", [&] { t.SetParent(nullptr, false); }, true},
  };
  for (const Change& c : changes) {
    (void)t.Position();
    (void)t.Rotation();
    uint64_t before = t.Version(), parentBefore = t.ParentVersion();
    c.apply();
    EXPECT_NE(t.Version(), before) << c.what;
    // The parents' part alone: what a parent's Version() says, 0 at the root;
    // a change of the leaf's own values leaves it.
    EXPECT_EQ(t.ParentVersion(), t.Parent() ? t.Parent()->Version() : 0u) << c.what;
    EXPECT_EQ(t.VersionOver(t.ParentVersion()), t.Version()) << c.what;
    EXPECT_EQ(t.ParentVersion() != parentBefore, c.above) << c.what;
    EXPECT_TRUE(NearlyEqual(t.Position(), freshPosition())) << c.what;
    Quat q = t.Rotation(), f = freshRotation();
    EXPECT_NEAR(std::fabs(q.x * f.x + q.y * f.y + q.z * f.z + q.w * f.w), 1.0f, 1e-4f) << c.what;
  }
  // A destroyed parent leaves its children at the root.
  GameObject* parent = scene.CreateObject("parent");
  GameObject* child = scene.CreateObject("child", &parent->transform());
  parent->transform().SetPosition({5, 0, 0});
  child->transform().SetLocalPosition({1, 0, 0});
  EXPECT_TRUE(NearlyEqual(child->transform().Position(), {6, 0, 0}));
  child->transform().SetParent(nullptr, false);
  EXPECT_TRUE(NearlyEqual(child->transform().Position(), {1, 0, 0}));
}

// A write that leaves the local values as they were is no change: the
// version stays (shape caches and settled turns rely on it). A real change
// never brings an old version back, even when it restores the old pose.
TEST(TransformTest, WritesThatChangeNothingKeepTheVersion) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* top = scene.CreateObject("top");
  GameObject* leaf = scene.CreateObject("leaf", &top->transform());
  top->transform().SetPosition({1, 2, 3});
  top->transform().SetEulerAngles({0, 30, 0});
  Transform& t = leaf->transform();
  t.SetLocalPosition({0.5f, 0, 2});
  t.SetLocalEulerAngles({0, 10, 0});
  t.SetLocalScale({1, 2, 1});
  const Vec3 world = t.Position();
  const Quat turn = t.Rotation();
  struct Write {
    const char* what;
    std::function<void()> apply;
  } writes[] = {
      {"same local position", [&] { t.SetLocalPosition(t.LocalPosition()); }},
      {"same local rotation", [&] { t.SetLocalRotation(t.LocalRotation()); }},
      {"same local scale", [&] { t.SetLocalScale(t.LocalScale()); }},
      {"parent at the same place", [&] { top->transform().SetPosition(top->transform().Position()); }},
  };
  for (const Write& w : writes) {
    const uint64_t before = t.Version();
    w.apply();
    EXPECT_EQ(t.Version(), before) << w.what;
    EXPECT_TRUE(NearlyEqual(t.Position(), world)) << w.what;
    EXPECT_NEAR(std::fabs(Dot(t.Rotation() * Vec3::Forward(), turn * Vec3::Forward())), 1.0f, 1e-5f) << w.what;
  }
  const uint64_t first = t.Version();
  const Vec3 local = t.LocalPosition();
  t.SetLocalPosition(local + Vec3{1, 0, 0});
  const uint64_t moved = t.Version();
  t.SetLocalPosition(local);
  EXPECT_NE(moved, first);
  EXPECT_NE(t.Version(), first);
  EXPECT_NE(t.Version(), moved);
  EXPECT_TRUE(NearlyEqual(t.Position(), world));
}

TEST(TransformTest, EulerRoundTripAndLookRotation) {
  for (Vec3 e : {Vec3{0, 0, 0}, Vec3{30, 45, 0}, Vec3{10, 200, 5}, Vec3{0, 270, 60}, Vec3{350, 10, 20}}) {
    Quat q = Quat::Euler(e);
    // Compares rotations rather than angles, because different Euler triples can describe the same
    // rotation.
    Quat back = Quat::Euler(q.ToEuler());
    EXPECT_TRUE(NearlySame(q, back)) << e.x << "," << e.y << "," << e.z;
  }
  Quat look = Quat::LookRotation({1, 0, 1});
  // The direction is not unit length; equal x and z still give a yaw of 45 degrees.
  EXPECT_NEAR(look.ToEuler().y, 45.0f, 1e-3);
  EXPECT_TRUE(NearlyEqual(look * Vec3::Forward(), Vec3{1, 0, 1}.Normalized()));
  Quat half = Quat::RotateTowards(Quat::Identity(), Quat::Euler(0, 90, 0), 30);
  // The step limit of 30 degrees is reached before the 90 degree target.
  EXPECT_NEAR(Quat::Angle(Quat::Identity(), half), 30.0f, 1e-2);
}

}  // namespace

namespace {

// Active in the hierarchy by walking up the parents: what the kept flag must say.
bool WalkActive(const GameObject* go) {
  for (const Transform* t = &go->transform(); t; t = t->Parent())
    if (!t->gameObject()->activeSelf()) return false;
  return true;
}

// Checks every object's kept flag against the walk whenever it is told of a
// change of its own, so that a flag set late shows in the handlers too.
class ActivityCheck : public Component {
 public:
  std::function<void(const char*)> check;

 protected:
  void OnEnable() override {
    if (check) check("OnEnable");
  }
  void OnDisable() override {
    if (check) check("OnDisable");
  }
  void OnDestroy() override {
    if (check) check("OnDestroy");
  }
};

}  // namespace

// The flag each object keeps for ActiveInHierarchy and IsActiveAndEnabled
// against the walk up its parents, after (and within the handlers of) every
// change of activity: SetActive, a new parent with and without the world pose
// kept, a parent destroyed (the children left behind become roots), objects
// made under inactive parents, parents that are being destroyed.
TEST_F(SceneTest, KeptActivityFollowsEveryChange) {
  std::mt19937 rng(7);
  std::vector<GameObject*> objects;
  int mismatches = 0;
  std::string first;
  auto checkAll = [&](const std::string& where) {
    for (GameObject* go : objects) {
      if (go->ActiveInHierarchy() == WalkActive(go)) continue;
      if (mismatches++ == 0) first = where + ": " + go->name();
    }
    for (GameObject* go : objects)
      for (auto& c : go->Components())
        if (c->IsActiveAndEnabled() != (c->enabled() && !go->Destroyed() && WalkActive(go)) && !go->Destroyed()) {
          if (mismatches++ == 0) first = where + ": component of " + go->name();
        }
  };
  auto make = [&](Transform* parent) {
    GameObject* go = scene.CreateObject("o" + std::to_string(objects.size()), parent);
    objects.push_back(go);
    auto* c = go->AddComponent<ActivityCheck>();
    c->check = [&checkAll, go](const char* what) { checkAll(std::string(what) + " of " + go->name()); };
    checkAll("made " + go->name());
    return go;
  };
  auto pick = [&]() -> GameObject* {
    if (objects.empty()) return nullptr;
    return objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(rng)];
  };
  for (int i = 0; i < 6; ++i) make(nullptr);
  for (int step = 0; step < 3000; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    GameObject* a = pick();
    GameObject* b = pick();
    std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
    if (op <= 2) {
      a->SetActive(!a->activeSelf());
    } else if (op <= 4) {
      a->transform().SetParent(rng() % 4 == 0 ? nullptr : &b->transform(), rng() % 2 == 0);
    } else if (op == 5) {
      make(rng() % 3 == 0 ? nullptr : &a->transform());
    } else if (op == 6) {
      // Under an inactive parent from the start.
      a->SetActive(false);
      make(&a->transform());
    } else if (op == 7) {
      a->GetComponent<ActivityCheck>()->SetEnabled(!a->GetComponent<ActivityCheck>()->enabled());
    } else if (op == 8 && objects.size() > 8) {
      scene.Destroy(a);
      // A new child of an object already doomed stays behind as a root.
      if (a->Destroyed() && rng() % 2 == 0) make(&a->transform());
      checkAll(what + " destroy marked");
      engine.Step();
      std::erase_if(objects, [&](GameObject* go) {
        return std::none_of(scene.Objects().begin(), scene.Objects().end(),
                            [go](const std::unique_ptr<GameObject>& o) { return o.get() == go; });
      });
    } else {
      engine.Step();
    }
    checkAll(what);
    if (objects.size() < 4) make(nullptr);
  }
  EXPECT_EQ(mismatches, 0) << "first at " << first;
  // The counts below show that the walk met every kind of state.
  int inactiveBelow = 0, roots = 0;
  for (GameObject* go : objects) {
    inactiveBelow += go->activeSelf() && !go->ActiveInHierarchy();
    roots += go->transform().Parent() == nullptr;
  }
  EXPECT_GT(inactiveBelow, 0);
  EXPECT_GT(roots, 0);
  // The scene outlives this test's lists.
  for (GameObject* go : objects) go->GetComponent<ActivityCheck>()->check = nullptr;
}
