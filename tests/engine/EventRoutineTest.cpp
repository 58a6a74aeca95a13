/*
 * Checks the event, coroutine, random and fixed-step parts of the engine core. Routine tests start
 * coroutines on a Timed component and advance an Engine by seconds or single steps; waits are
 * resumed by those steps, so the marks a routine leaves carry exact frame numbers. Subscriptions
 * are RAII handles that drop their listener when reset or destroyed. Routines belong to the
 * component that started them and stop when its object is deactivated or destroyed.
 */
#include <gtest/gtest.h>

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
  // 0.99 and 0.02 seconds add up to 60 full frames: the first call stops at 59 and its leftover
  // time carries over.
  engine.Advance(0.02);
  EXPECT_EQ(fired, 1);

  t->Delay(1.0, [&] { ++fired; });
  go->SetActive(false);  // deactivation stops the object's routines
  go->SetActive(true);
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
