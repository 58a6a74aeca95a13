#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Random.h"

using namespace fh;

namespace {

TEST(EventTest, OrderRaiiAndChangesDuringRaise) {
  Event<int> e;
  std::vector<int> seen;
  Subscription late;
  Subscription second;
  Subscription first = e.Subscribe([&](int v) {
    seen.push_back(v * 10 + 1);
    second.Reset();  // removed during the raise: not called after removal
    late = e.Subscribe([&](int v2) { seen.push_back(v2 * 10 + 3); });  // added: not called this raise
  });
  second = e.Subscribe([&](int v) { seen.push_back(v * 10 + 2); });
  e.Raise(1);
  // The first listener logs 1 * 10 + 1 = 11; 12 and 13 are missing because second was removed and
  // late joined during the raise. In the next raise late alone remains and logs 23.
  EXPECT_EQ(seen, (std::vector<int>{11}));
  seen.clear();
  first.Reset();
  e.Raise(2);
  EXPECT_EQ(seen, (std::vector<int>{23}));
  {
    Subscription scoped = e.Subscribe([&](int) { seen.push_back(-1); });
    EXPECT_EQ(e.ListenerCount(), 2u);
  }
  EXPECT_EQ(e.ListenerCount(), 1u);
}

TEST(EventTest, SubscriptionMayOutliveEvent) {
  Subscription s;
  {
    Event<> e;
    s = e.Subscribe([] {});
  }
  s.Reset();  // no crash
  SUCCEED();
}

// Logs the stages of a routine with their frame numbers; flag is the gate for the last wait.
class Timed : public Component {
 public:
  std::vector<std::pair<std::string, int64_t>> marks;
  Routine Child() {
    co_await NextFrame();
    marks.push_back({"child", Time::FrameCount()});
  }
  Routine Main() {
    marks.push_back({"begin", Time::FrameCount()});
    co_await WaitSeconds(0.5);
    marks.push_back({"half", Time::FrameCount()});
    co_await Child();
    marks.push_back({"after-child", Time::FrameCount()});
    co_await WaitUntil([this] { return flag; });
    marks.push_back({"flag", Time::FrameCount()});
  }
  bool flag = false;
};

TEST(RoutineTest, WaitsOnGameTimeFramesChildrenAndPredicates) {
  Engine engine;
  auto* t = engine.scene().CreateObject("t")->AddComponent<Timed>();
  t->StartRoutine(t->Main());
  ASSERT_EQ(t->marks.size(), 1u) << "runs synchronously up to its first wait";
  EXPECT_EQ(t->marks[0].second, 0);
  engine.Advance(0.5);
  ASSERT_EQ(t->marks.size(), 2u);
  EXPECT_EQ(t->marks[1].second, 30);
  // The child wakes on frame 31 and its parent goes on in that same frame, so one step adds two
  // marks.
  engine.Step();
  ASSERT_EQ(t->marks.size(), 4u);
  EXPECT_EQ(t->marks[2], (std::pair<std::string, int64_t>{"child", 31}));
  EXPECT_EQ(t->marks[3].first, "after-child");
  engine.Advance(1);
  EXPECT_EQ(t->marks.size(), 4u);
  t->flag = true;
  engine.Step();
  EXPECT_EQ(t->marks.size(), 5u);
  EXPECT_EQ(Routines().Count(), 0u);
}

TEST(RoutineTest, CancelledWithOwnerOrDeactivationAndDelay) {
  Engine engine;
  auto* go = engine.scene().CreateObject("owner");
  auto* t = go->AddComponent<Timed>();
  int fired = 0;
  t->Delay(1.0, [&] { ++fired; });
  engine.Advance(0.99);
  EXPECT_EQ(fired, 0);
  engine.Advance(0.02);
  EXPECT_EQ(fired, 1);

  t->Delay(1.0, [&] { ++fired; });
  go->SetActive(false);  // deactivation stops the object's routines
  go->SetActive(true);
  engine.Advance(2);
  EXPECT_EQ(fired, 1);

  // Stopped again after a stop: a routine started since is not missed.
  t->Delay(1.0, [&] { ++fired; });
  go->SetActive(false);
  go->SetActive(true);
  t->Delay(1.0, [&] { ++fired; });
  t->StopAllRoutines();
  t->StopAllRoutines();
  engine.Advance(2);
  EXPECT_EQ(fired, 1);

  t->Delay(1.0, [&] { ++fired; });
  engine.scene().Destroy(go);
  engine.Advance(2);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Routines().Count(), 0u);
}

TEST(RoutineTest, StopFromInsideTheRoutineAndStartingOthers) {
  Engine engine;
  auto* t = engine.scene().CreateObject("t")->AddComponent<Timed>();
  int ran = 0;
  RoutineScheduler::Id self = 0;
  // The coroutine reaches its captures through this lambda object, so body must live as long as
  // the routine. self is captured by reference because the id exists only once StartRoutine has
  // returned, which happens at the first wait, before self is read.
  auto body = [&]() -> Routine {
    for (;;) {
      co_await NextFrame();
      ++ran;
      t->Delay(0, [&] { ++ran; });
      t->StopRoutine(self);
    }
  };
  self = t->StartRoutine(body());
  engine.Step();
  engine.Step();
  engine.Step();
  EXPECT_EQ(ran, 2);  // once itself, once the delayed action; then stopped
}

// Many owners with routines, stopped by owner and by id in any order, inside
// and outside the frame's routine pass: the others wake in start order.
TEST(RoutineTest, StoppingSomeOwnersLeavesTheOthersInStartOrder) {
  Engine engine;
  std::vector<Timed*> owners;
  for (int i = 0; i < 30; ++i) owners.push_back(engine.scene().CreateObject("o")->AddComponent<Timed>());
  std::vector<int> fired, expect;
  std::vector<RoutineScheduler::Id> ids;
  // Started first, so it fires first in the pass: it stops two owners there.
  const int late1 = 3, late2 = 28;
  auto* stopper = engine.scene().CreateObject("stopper")->AddComponent<Timed>();
  stopper->Delay(1.0, [&] {
    owners[late1]->StopAllRoutines();
    owners[late2]->StopAllRoutines();
  });
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 30; ++i)
      ids.push_back(owners[static_cast<size_t>(i)]->Delay(1.0, [&fired, i, round] { fired.push_back(round * 100 + i); }));
  std::mt19937 rng(11);
  std::vector<bool> stopped(30, false), cancelled(ids.size(), false);
  for (int k = 0; k < 12; ++k) {
    const int i = std::uniform_int_distribution<int>(0, 29)(rng);
    owners[static_cast<size_t>(i)]->StopAllRoutines();
    stopped[static_cast<size_t>(i)] = true;
    const size_t id = std::uniform_int_distribution<size_t>(0, ids.size() - 1)(rng);
    Routines().Stop(ids[id]);
    cancelled[id] = true;
  }
  for (size_t k = 0; k < ids.size(); ++k) {
    const int i = static_cast<int>(k % 30);
    if (stopped[static_cast<size_t>(i)] || cancelled[k] || i == late1 || i == late2) continue;
    expect.push_back(static_cast<int>(k / 30) * 100 + i);
  }
  engine.Advance(1.01);
  EXPECT_EQ(fired, expect);
  EXPECT_EQ(Routines().Count(), 0u);
  // Routines started after all that still run, and stopping an owner without any does nothing.
  owners[late1]->StopAllRoutines();
  owners[5]->Delay(0.5, [&] { fired.push_back(-1); });
  engine.Advance(0.6);
  EXPECT_EQ(fired.back(), -1);
}

// Routines waiting on game time (on most frames none is due) or on the next
// frame, started and stopped at random inside and outside the frame's routine
// pass, and all cleared once: each wakes on the first frame its wait allows by
// the plain rule over that frame's time, and a stopped one never wakes.
class WaitDriver : public Component {
 public:
  std::mt19937 rng{5};
  std::map<int64_t, double> timeOf;  // frame -> its game time
  std::vector<RoutineScheduler::Id> ids;
  std::set<RoutineScheduler::Id> stopped;
  std::vector<std::string> faults;
  int wakes = 0;
  bool inUpdate = false;

  void Launch() {
    ids.push_back(0);
    const size_t k = ids.size() - 1;
    const RoutineScheduler::Id id = StartRoutine(Waiter(k, 1 + static_cast<int>(rng() % 12)));
    ids[k] = id;
  }
  void StopOne(size_t self) {
    if (ids.empty()) return;
    const size_t j = rng() % ids.size();
    if (j == self || ids[j] == 0) return;
    Routines().Stop(ids[j]);
    stopped.insert(ids[j]);
  }

 protected:
  void Update() override {
    inUpdate = true;
    timeOf[Time::FrameCount()] = Time::GameTime();
    if (rng() % 15 == 0) Launch();
    if (rng() % 40 == 0) StopOne(SIZE_MAX);
    if (Time::FrameCount() == 700) {
      Routines().Clear();
      stopped.insert(ids.begin(), ids.end());
    }
    inUpdate = false;
  }

 private:
  Routine Waiter(size_t k, int steps) {
    static const double kWaits[] = {0, 0.005, 1.0 / 60, 0.05, 0.2, 0.5, 1.3};
    for (int step = 0; step < steps; ++step) {
      // Suspended outside the pass (its first step, run by Start from Update),
      // it may wake in this frame's pass; inside, from the next frame on.
      const int64_t suspended = Time::FrameCount();
      const int64_t from = suspended + (inUpdate ? 0 : 1);
      if (rng() % 5 == 0) {
        co_await NextFrame();
        if (Time::FrameCount() != suspended + 1) faults.push_back("a frame wait ended late or early");
      } else {
        const double seconds = kWaits[rng() % 7];
        const double wakeAt = Time::GameTime() + seconds;  // as the wait computes it
        co_await WaitSeconds(seconds);
        int64_t first = from;
        while (first < Time::FrameCount() && !(timeOf[first] + 1e-9 >= wakeAt)) ++first;
        if (first != Time::FrameCount() || !(Time::GameTime() + 1e-9 >= wakeAt))
          faults.push_back("waited " + std::to_string(seconds) + " s from frame " + std::to_string(suspended) +
                           ", woke in frame " + std::to_string(Time::FrameCount()));
      }
      if (stopped.count(ids[k])) faults.push_back("a stopped routine woke");
      ++wakes;
      if (rng() % 6 == 0) StopOne(k);
      if (rng() % 8 == 0) Launch();
    }
  }
};

TEST(RoutineTest, EveryWaitEndsOnTheFirstFrameItsRuleAllows) {
  Engine engine;
  auto* d = engine.scene().CreateObject("driver")->AddComponent<WaitDriver>();
  for (int i = 0; i < 1500; ++i) engine.Step();
  EXPECT_EQ(d->faults, std::vector<std::string>{});
  EXPECT_GT(d->wakes, 300);
  EXPECT_GT(d->stopped.size(), 20u);
}

TEST(RandomTest, RangesAndDeterminism) {
  Random::Seed(7);
  std::vector<int> a;
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawLow |= v == 3;
    sawHigh |= v == 5;
    if (i < 10) a.push_back(v);
    float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
  Random::Seed(7);
  // The float draw is repeated in the loop so that the generator goes through the same sequence as
  // in the first pass.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Random::Range(3, 6), a[static_cast<size_t>(i)]);
    (void)Random::Range(-1.0f, 1.0f);
  }
}

TEST(EngineTest, FixedStepsAndMainThreadQueue) {
  Engine engine;
  engine.Advance(1.0 / 120);
  EXPECT_EQ(Time::FrameCount(), 0);
  engine.Advance(1.0 / 120);
  EXPECT_EQ(Time::FrameCount(), 1);
  engine.Advance(2.0);
  EXPECT_EQ(Time::FrameCount(), 121);
  EXPECT_NEAR(Time::GameTime(), 121.0 / 60, 1e-9);
  int ran = 0;
  // join guarantees that the action is queued before the check, which shows that posting alone
  // does not run it.
  std::thread([&] { engine.mainThread().Post([&] { ++ran; }); }).join();
  EXPECT_EQ(ran, 0);
  engine.Step();
  EXPECT_EQ(ran, 1);
}

}  // namespace
