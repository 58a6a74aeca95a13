#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "tests/TestUtil.h"

using namespace fh;

namespace {

// Shaped like a fighting unit's controller: looping idle, run and attack
// (hit frame and end), a one-shot death reached from any state.
const char* kUnitController = R"({
  "defaultState": "IdleState",
  "parameters": [
    {"name": "RunTrigger", "type": "trigger"},
    {"name": "DieTrigger", "type": "trigger"},
    {"name": "IsRunning", "type": "bool"},
    {"name": "Armed", "type": "bool", "default": true}
  ],
  "states": [
    {"name": "IdleState", "length": 1, "loop": true},
    {"name": "RunState", "length": 0.5, "loop": true},
    {"name": "AttackState", "length": 1, "loop": true, "events": [
      {"time": 1, "function": "OnAttackAnimationCompleted"},
      {"time": 0.4, "function": "OnAttackAnimationHit"}
    ]},
    {"name": "DieState", "length": 0.5, "events": [{"time": 1, "function": "Dead", "param": "x"}]},
    {"name": "Flourish", "length": 1, "events": [{"time": 0, "function": "Begin"}]}
  ],
  "transitions": [
    {"from": "*", "to": "DieState", "when": [{"trigger": "DieTrigger"}]},
    {"from": "IdleState", "to": "RunState", "when": [{"trigger": "RunTrigger"}, {"bool": "IsRunning", "is": true}]},
    {"from": "RunState", "to": "IdleState", "when": [{"bool": "IsRunning", "is": false}]},
    {"from": "Flourish", "to": "IdleState", "exitTime": 1}
  ]
})";

std::shared_ptr<const AnimatorController> UnitController() {
  std::string error;
  auto c = AnimatorController::ParseText(kUnitController, "unit", &error);
  EXPECT_TRUE(c) << error;
  return c;
}

// Shared setup for the animator tests. Members are destroyed from the bottom up, so subs lets go
// of its subscriptions before the engine and its scene go away.
class AnimatorTest : public ::testing::Test {
 protected:
  Animator* Make(const std::string& name = "unit") {
    return engine.scene().CreateObject(name)->AddComponent<Animator>(controller);
  }
  // Records "frame:function" for every event the animator fires.
  void Record(Animator* a) {
    subs += a->EventFired.Subscribe(
        [this](const AnimationEvent& e) { fired.push_back(std::to_string(Time::FrameCount()) + ":" + e.function); });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
  Engine engine;
  std::shared_ptr<const AnimatorController> controller = UnitController();
  SubscriptionSet subs;
  std::vector<std::string> fired;
};

TEST_F(AnimatorTest, EventsFireAtTheirNormalisedTimesScaledBySpeed) {
  // 60 frames per second, a one-second attack clip: the hit at 0.4, the end at 1.
  struct Case {
    float speed;
    std::vector<std::string> fired;
  };
  // The frame is event time / speed * 60, plus whole loops. At speed 1 the hit comes at 0.4 * 60 =
  // 24 and again at 60 + 24 = 84; at speed 2 a loop takes 30 frames, giving 12, 30, 42 and so on;
  // at 0.5 it takes 120, giving 48 and 120. Zero and negative speeds fire nothing.
  const Case cases[] = {
      {1, {"24:OnAttackAnimationHit", "60:OnAttackAnimationCompleted", "84:OnAttackAnimationHit",
           "120:OnAttackAnimationCompleted"}},
      {2, {"12:OnAttackAnimationHit", "30:OnAttackAnimationCompleted", "42:OnAttackAnimationHit",
           "60:OnAttackAnimationCompleted", "72:OnAttackAnimationHit", "90:OnAttackAnimationCompleted",
           "102:OnAttackAnimationHit", "120:OnAttackAnimationCompleted"}},
      {0.5f, {"48:OnAttackAnimationHit", "120:OnAttackAnimationCompleted"}},
      {0, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // The cases share one engine, so the frame counter is put back to 0 to make the expected
    // numbers hold for each of them.
    Time::Reset();
    fired.clear();
    Animator* a = Make();
    Record(a);
    a->Play("AttackState");
    a->speed = c.speed;
    Frames(120);
    EXPECT_EQ(fired, c.fired);
    // Looping time is not wrapped: 120 frames are two seconds of a one-second clip, so speed 2
    // ends at 4.0. A negative speed counts as 0.
    EXPECT_NEAR(a->NormalizedTime(), std::max(0.0f, c.speed) * 2.0, 1e-4);
    engine.scene().Destroy(a->gameObject());
  }
}

TEST_F(AnimatorTest, OneShotClipHoldsAtItsEndAndFiresOnce) {
  Animator* a = Make();
  Record(a);
  std::string param;
  subs += a->EventFired.Subscribe([&](const AnimationEvent& e) { param = e.param; });
  a->Play("DieState");
  // Half a second is 30 frames, so the end event is due on frame 30; the other 90 frames show that
  // it does not repeat and that time stays at 1.
  Frames(120);
  EXPECT_EQ(fired, (std::vector<std::string>{"30:Dead"}));
  EXPECT_EQ(param, "x");
  EXPECT_DOUBLE_EQ(a->NormalizedTime(), 1.0);
  EXPECT_TRUE(a->IsInState("DieState"));

  // An event at the very start fires on the first step of the state, and an
  // exit-time transition leaves once the clip has run out.
  fired.clear();
  a->Play("Flourish");
  Frames(1);
  EXPECT_EQ(fired, (std::vector<std::string>{"121:Begin"}));
  // Sixty frames bring the clip exactly to its end at frame 180, but the state is still current
  // there; the exit-time transition is taken on the following step.
  Frames(59);
  EXPECT_TRUE(a->IsInState("Flourish"));
  Frames(1);
  EXPECT_TRUE(a->IsInState("IdleState"));
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(AnimatorTest, TriggersBoolsAndTransitions) {
  Animator* a = Make();
  EXPECT_TRUE(a->IsInState("IdleState"));
  EXPECT_TRUE(a->GetBool("Armed"));  // its default

  // A trigger stays set until a transition uses it.
  a->SetTrigger("RunTrigger");
  // A zero step evaluates transitions without moving the clip. RunState needs both the trigger and
  // IsRunning, and a transition that fails on one condition leaves the trigger unused.
  a->Update(0);
  EXPECT_TRUE(a->IsInState("IdleState"));  // IsRunning still false
  EXPECT_TRUE(a->IsTriggerSet("RunTrigger"));
  a->SetBool("IsRunning", true);
  a->Update(0);
  EXPECT_TRUE(a->IsInState("RunState"));
  EXPECT_FALSE(a->IsTriggerSet("RunTrigger"));

  // A bool alone moves it back, on the next frame.
  a->SetBool("IsRunning", false);
  Frames(1);
  EXPECT_TRUE(a->IsInState("IdleState"));

  // Any state reaches death; it does not restart itself on a second trigger.
  a->Play("AttackState");
  a->SetTrigger("DieTrigger");
  Frames(6);
  EXPECT_TRUE(a->IsInState("DieState"));
  double t = a->NormalizedTime();
  a->SetTrigger("DieTrigger");
  Frames(1);
  EXPECT_GT(a->NormalizedTime(), t);

  // Rebind: default state, defaults back, pending triggers dropped; speed kept.
  a->SetBool("Armed", false);
  a->speed = 0.25f;
  a->Rebind();
  // With a leftover DieTrigger this zero step would take the any-state transition to DieState, so
  // landing in IdleState also proves that the trigger is gone.
  a->Update(0);
  EXPECT_TRUE(a->IsInState("IdleState"));
  EXPECT_TRUE(a->GetBool("Armed"));
  EXPECT_FALSE(a->IsTriggerSet("DieTrigger"));
  EXPECT_DOUBLE_EQ(a->NormalizedTime(), 0);
  EXPECT_FLOAT_EQ(a->speed, 0.25f);
}

TEST_F(AnimatorTest, PlayKeepsACurrentStateGoingUnlessGivenATime) {
  Animator* a = Make();
  // Without this the RunState to IdleState transition, which wants IsRunning false, would end the
  // state during the frames below.
  a->SetBool("IsRunning", true);
  a->Play("RunState");
  Frames(30);  // once through a half-second loop
  EXPECT_NEAR(a->NormalizedTime(), 1.0, 1e-5);
  // Without a time argument, playing the current state leaves its time alone; with one, even 0, it
  // jumps to that normalised time.
  a->Play("RunState");
  EXPECT_NEAR(a->NormalizedTime(), 1.0, 1e-5);
  a->Play("RunState", 0);
  EXPECT_DOUBLE_EQ(a->NormalizedTime(), 0);
  a->Play("RunState", 0.5f);
  EXPECT_DOUBLE_EQ(a->NormalizedTime(), 0.5);

  // Unknown names do nothing and are reported once each.
  std::vector<std::string> lines;
  // The sink writes into a local vector, so it is removed again with nullptr before that vector
  // goes out of scope.
  Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
  a->Play("Nope");
  a->Play("Nope");
  a->SetTrigger("IsRunning");  // a bool, not a trigger
  a->SetBool("Missing", true);
  EXPECT_FALSE(a->GetBool("Missing"));
  Log::SetSink(nullptr);
  EXPECT_TRUE(a->IsInState("RunState"));
  // Five bad calls give three lines: the two Play calls share one, the bool used as a trigger
  // gives one, and SetBool and GetBool on Missing share the last.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("no state \"Nope\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("unit"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("no trigger \"IsRunning\""), std::string::npos) << lines[1];
}

TEST_F(AnimatorTest, HandlersMayMoveTheAnimatorOn) {
  // A unit's attack: the hit handler strikes, the completion handler leaves
  // the state, and the events of the old state still due that frame are dropped.
  Animator* a = Make();
  Record(a);
  int hits = 0, completions = 0;
  Subscription hit = a->On("OnAttackAnimationHit", [&] { ++hits; });
  // The counter lets the first completion pass and makes the second one leave the state while
  // Update is still working through due events.
  Subscription done = a->On("OnAttackAnimationCompleted", [&] {
    if (++completions == 2) {
      a->Rebind();
      a->Update(0);
      a->Play("IdleState");
    }
  });
  a->Play("AttackState");
  a->speed = 60.0f / 60;
  Frames(60);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(completions, 1);

  // One long step covers a hit, the second end and another hit: the second
  // completion leaves the state, so the hit after it never comes.
  a->Update(1.5f);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(hits, 2);
  EXPECT_TRUE(a->IsInState("IdleState"));

  // Unsubscribed handlers hear nothing; a disabled animator stands still on
  // frames but can still be driven by hand.
  hit.Reset();
  a->Play("AttackState");
  a->SetEnabled(false);
  Frames(60);
  EXPECT_DOUBLE_EQ(a->NormalizedTime(), 0);
  // Passing 0.4 fires the hit. The count stays at 2 since its listener was reset, but the recorder
  // is still subscribed and logs it under frame 120, because Update by hand does not move the
  // frame counter.
  a->Update(0.5f);
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(fired.back(), "120:OnAttackAnimationHit");
}

TEST_F(AnimatorTest, AnimatorsShareAControllerButNotTheirState) {
  Animator* a = Make("a");
  Animator* b = Make("b");
  ASSERT_EQ(a->controller(), b->controller());
  a->SetBool("IsRunning", true);
  a->SetTrigger("RunTrigger");
  b->Play("AttackState");
  Frames(3);
  EXPECT_TRUE(a->IsInState("RunState"));
  EXPECT_TRUE(b->IsInState("AttackState"));
  EXPECT_FALSE(b->GetBool("IsRunning"));

  // Without a controller every call is harmless.
  Animator* none = engine.scene().CreateObject("none")->AddComponent<Animator>();
  none->Play("IdleState");
  none->SetTrigger("RunTrigger");
  none->Rebind();
  none->Update(0);
  Frames(1);
  EXPECT_EQ(none->CurrentState(), "");
}

TEST(AnimatorControllerTest, LoadsFromResourcesOnce) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Animators");
  WriteText(dir.path() / "Animators" / "Unit.json", kUnitController);
  WriteText(dir.path() / "Animators" / "Broken.json", R"({"states": []})");
  auto oldRoot = Resources::Root();
  Resources::SetRoot(dir.path());
  // The cache is cleared before and after: earlier loads must not answer for the temporary root,
  // and controllers read from that root must not remain for later tests.
  AnimatorController::ClearCache();
  std::string error;
  auto first = AnimatorController::Load("Animators/Unit", &error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(first, AnimatorController::Load("Animators/Unit", &error));
  EXPECT_EQ(first->states().size(), 5u);
  EXPECT_EQ(first->states()[2].events[0].function, "OnAttackAnimationHit");  // sorted by time

  EXPECT_FALSE(AnimatorController::Load("Animators/Missing", &error));
  EXPECT_NE(error.find("Animators/Missing"), std::string::npos) << error;
  EXPECT_FALSE(AnimatorController::Load("Animators/Broken", &error));
  EXPECT_EQ(error, "Animators/Broken: \"states\" must hold at least one state");
  AnimatorController::ClearCache();
  Resources::SetRoot(oldRoot);
}

TEST(AnimatorControllerTest, BadControllersNameTheField) {
  // A valid one-state list; the cases built on it have their mistake elsewhere, so the message has
  // to be about that other field.
  const std::string one = R"("states": [{"name": "A", "length": 1}])";
  struct Case {
    std::string json, error;
  };
  const Case cases[] = {
      {"[1]", "c: expected an object, got [1]"},
      {"{\"states\": [{\"name\": \"A\", \"length\": 1}], \"stats\": 1}", "c: unknown key \"stats\""},
      {"{\"states\": [{\"name\": \"A\"}]}", "c: states[0]: missing \"length\""},
      {"{\"states\": [{\"name\": \"A\", \"length\": 0}]}",
       "c: states[0]: \"length\" must be a number from 0.01 to 3600, got 0"},
      {"{\"states\": [{\"name\": \"A\", \"length\": 1, \"events\": [{\"time\": 1.5, \"function\": \"F\"}]}]}",
       "c: states[0].events[0]: \"time\" must be a number from 0 to 1, got 1.5"},
      {"{\"states\": [{\"name\": \"A\", \"length\": 1, \"events\": [{\"time\": 1}]}]}",
       "c: states[0].events[0]: missing \"function\""},
      {"{\"states\": [{\"name\": \"A\", \"length\": 1}, {\"name\": \"A\", \"length\": 2}]}",
       "c: states[1]: state \"A\" defined twice"},
      {"{" + one + ", \"defaultState\": \"B\"}", "c: \"defaultState\" names no state: \"B\""},
      {"{" + one + ", \"parameters\": [{\"name\": \"T\", \"type\": \"float\"}]}",
       "c: parameters[0]: \"type\" must be \"trigger\" or \"bool\", got \"float\""},
      {"{" + one + ", \"transitions\": [{\"from\": \"A\", \"to\": \"B\", \"exitTime\": 1}]}",
       "c: transitions[0]: \"to\" names no state: \"B\""},
      {"{" + one + ", \"transitions\": [{\"from\": \"*\", \"to\": \"A\"}]}",
       "c: transitions[0]: a transition needs \"when\" conditions or an \"exitTime\""},
      {"{" + one + ", \"parameters\": [{\"name\": \"B\", \"type\": \"bool\"}], \"transitions\": " +
           "[{\"from\": \"*\", \"to\": \"A\", \"when\": [{\"trigger\": \"B\"}]}]}",
       "c: transitions[0].when[0]: parameter \"B\" is not a trigger"},
      {"{" + one + ", \"transitions\": [{\"from\": \"*\", \"to\": \"A\", \"when\": [{\"bool\": \"X\"}]}]}",
       "c: transitions[0].when[0]: no parameter \"X\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_FALSE(AnimatorController::ParseText(c.json, "c", &error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(AnimatorController::ParseText("{\"states\": [", "c", &error));
  // rfind with position 0 is a starts-with test. The start and the line number are checked, not
  // the JSON parser's own wording.
  EXPECT_EQ(error.rfind("c: not valid JSON (", 0), 0u) << error;
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

// The events each update fires, against a walk over every loop from the one
// before the start (std::floor, nothing skipped): clips that loop and one that
// holds, events at 0, between and at 1, starts on and off the seams, steps
// that cross several loops, end exactly on an event or do not move the clock;
// then long runs of small steps, most of which pass no event (the animator
// keeps where the next one lies).
TEST_F(AnimatorTest, EventsMatchAWalkOverEveryLoop) {
  std::string error;
  auto seams = AnimatorController::ParseText(R"({"states": [
    {"name": "Seams", "length": 0.25, "loop": true, "events": [
      {"time": 0, "function": "Start"}, {"time": 0.5, "function": "Half"}, {"time": 1, "function": "End"}]},
    {"name": "Hit", "length": 1.2, "loop": true, "events": [
      {"time": 0.6, "function": "Hit"}, {"time": 1, "function": "Done"}]},
    {"name": "Once", "length": 0.5, "events": [{"time": 0, "function": "Begin"}, {"time": 1, "function": "Over"}]}
  ]})", "seams", &error);
  ASSERT_TRUE(seams) << error;
  Animator* a = engine.scene().CreateObject("walked")->AddComponent<Animator>(seams);
  std::vector<std::string> got, want;
  subs += a->EventFired.Subscribe([&](const AnimationEvent& e) { got.push_back(e.function); });
  std::mt19937 rng(21);
  const float starts[] = {0, 1, 2, 0.5f, 1.5f, 0.25f, 3, 0.99999994f, 1.0000001f};
  const float steps[] = {0, 1.0f / 60, 0.125f, 0.0625f, 0.25f, 0.3f, 1.0f, 2.5f, 1e-7f};
  const float smallSteps[] = {1.0f / 60, 1.0f / 30, 0.01f, 1e-7f, 0.0041666667f, 0.1f};
  for (int round = 0; round < 700; ++round) {
    const bool longRun = round >= 600;
    const AnimatorState& st = seams->states()[static_cast<size_t>(round % 3)];
    a->Play(st.name, starts[rng() % std::size(starts)]);
    a->speed = round % 7 == 0 ? 0.0f : 1 + static_cast<float>(rng() % 3);
    bool fresh = true;
    for (int step = 0; step < (longRun ? 300 : 12); ++step) {
      if (step == 6 && round % 2) a->speed *= 1.5f;  // the speed changed in the state
      if (longRun && step % 50 == 49) a->speed = 0.5f + static_cast<float>(rng() % 4);
      const float dt = longRun ? smallSteps[rng() % std::size(smallSteps)] : steps[rng() % std::size(steps)];
      const double from = a->NormalizedTime();
      const bool wasFresh = fresh;
      got.clear();
      a->Update(dt);
      const double to = a->NormalizedTime();
      // The clock moved by the speeds over the clip's length, which holds at 1 unless it loops.
      double expected = from + static_cast<double>(dt) * (std::max(0.0f, a->speed) * st.speed / st.length);
      if (!st.loop) expected = std::min(expected, 1.0);
      if (dt > 0 && expected > from) ASSERT_EQ(to, expected) << st.name << " from " << from;
      want.clear();
      if (dt > 0 && to > from) {
        for (double k = std::min(std::max(0.0, std::floor(from) - 1), st.loop ? std::floor(to) : 0);
             k <= (st.loop ? std::floor(to) : 0); ++k)
          for (const AnimationEvent& e : st.events) {
            const double at = k + e.time;
            if (at > to) break;
            if (at > from || (at == from && fresh)) want.push_back(e.function);
          }
        fresh = false;
      }
      ASSERT_EQ(got, want) << st.name << " from " << from << " to " << to << (wasFresh ? " (fresh)" : "");
    }
  }
}

// An animator skips its transition test while neither its state nor a
// parameter changed since the test last found none. Against a twin whose
// controller also holds a timed transition that never holds (so that it tests
// every update), over random parameter writes, plays, rebinds and updates.
TEST_F(AnimatorTest, TransitionsSkippedWhileNothingChangedMatchATwinThatTestsEveryUpdate) {
  const std::string body = R"(
    "defaultState": "A",
    "parameters": [
      {"name": "T1", "type": "trigger"}, {"name": "T2", "type": "trigger"},
      {"name": "B1", "type": "bool"}, {"name": "B2", "type": "bool", "default": true},
      {"name": "Never", "type": "bool"}
    ],
    "states": [
      {"name": "A", "length": 1, "loop": true},
      {"name": "B", "length": 0.5, "loop": true},
      {"name": "C", "length": 0.75},
      {"name": "D", "length": 2, "loop": true}
    ],
    "transitions": [
      {"from": "*", "to": "C", "when": [{"trigger": "T2"}, {"bool": "B2", "is": true}]},
      {"from": "*", "to": "D", "when": [{"trigger": "T1"}, {"trigger": "T2"}], "canTransitionToSelf": true},
      {"from": "A", "to": "B", "when": [{"trigger": "T1"}, {"bool": "B1", "is": true}]},
      {"from": "B", "to": "A", "when": [{"bool": "B1", "is": false}]},
      {"from": "C", "to": "A", "when": [{"trigger": "T1"}]},
      {"from": "D", "to": "B", "when": [{"bool": "B2", "is": false}, {"bool": "B1", "is": true}]})";
  std::string error;
  auto plain = AnimatorController::ParseText("{" + body + "]}", "plain", &error);
  ASSERT_TRUE(plain) << error;
  auto timed = AnimatorController::ParseText(
      "{" + body + R"(, {"from": "D", "to": "A", "exitTime": 0.5, "when": [{"bool": "Never", "is": true}]}]})", "timed",
      &error);
  ASSERT_TRUE(timed) << error;
  Animator* a = engine.scene().CreateObject("skipping")->AddComponent<Animator>(plain);
  Animator* b = engine.scene().CreateObject("testing")->AddComponent<Animator>(timed);
  const char* triggers[] = {"T1", "T2"};
  const char* bools[] = {"B1", "B2"};
  const char* states[] = {"A", "B", "C", "D"};
  const float steps[] = {0, 1.0f / 60, 0.25f, 1.5f};
  std::mt19937 rng(7);
  int moves = 0;
  for (int i = 0; i < 20000; ++i) {
    const unsigned op = rng() % 10;
    auto both = [&](auto&& f) {
      f(a);
      f(b);
    };
    if (op < 2) {
      const char* t = triggers[rng() % 2];
      both([&](Animator* x) { x->SetTrigger(t); });
    } else if (op == 2) {
      const char* t = triggers[rng() % 2];
      both([&](Animator* x) { x->ResetTrigger(t); });
    } else if (op < 5) {
      const char* n = bools[rng() % 2];
      const bool v = rng() % 2;
      both([&](Animator* x) { x->SetBool(n, v); });
    } else if (op == 5) {
      const char* st = states[rng() % 4];
      const float at = rng() % 2 ? Animator::kContinue : 0.5f;
      both([&](Animator* x) { x->Play(st, at); });
    } else if (op == 6 && rng() % 20 == 0) {
      both([](Animator* x) { x->Rebind(); });
    } else {
      const float dt = steps[rng() % 4];
      const std::string before = a->CurrentState();
      both([&](Animator* x) { x->Update(dt); });
      moves += a->CurrentState() != before;
    }
    ASSERT_EQ(a->CurrentState(), b->CurrentState()) << "step " << i;
    ASSERT_EQ(a->NormalizedTime(), b->NormalizedTime()) << "step " << i;
    for (const char* t : triggers) ASSERT_EQ(a->IsTriggerSet(t), b->IsTriggerSet(t)) << "step " << i << " " << t;
  }
  EXPECT_GT(moves, 1000);  // the walk took many transitions, not only idle updates
}

}  // namespace
