/*
 * Checks easing curves, single tweens and sequences by stepping a real Engine and reading the
 * values that the tweens write. Tweens are started through static calls on Tween and advance
 * inside engine.Step(), so nothing moves between frames. The frame counts rely on 60 steps making
 * one second: Frames(15) is 0.25 s, and a 0.5 s tween ends on its 30th frame. Many checks
 * therefore sit on the exact frame where a loop, delay or tween ends, and changing a duration
 * means recounting the frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

using namespace fh;

namespace {

// Stands in for a user-interface rect and a fading graphic.
class FakeRect : public Component {
 public:
  Vec2 AnchoredPosition() const { return pos; }
  void SetAnchoredPosition(Vec2 p) { pos = p; }
  float Alpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }
  // The sequence test works from this start value: its first move covers 700 units, from -200 to
  // 500.
  Vec2 pos{0, -200};
  float alpha = 1;
};

class TweenTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
  // The scene owns the object, so the returned pointer is good only until the object is destroyed
  // or the scene cleared.
  Transform* Make(const std::string& name, Vec3 pos = {}) {
    GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(pos);
    return &go->transform();
  }
  Engine engine;
  Scene& scene = engine.scene();
  std::vector<std::string> log;
};

TEST(EaseTest, EndPointsAndMidpoints) {
  struct Case {
    Ease ease;
    float at25, at50;
  };
  // The expected values follow from the curve formulas: out-quad at 0.25 is 1 - 0.75 * 0.75 =
  // 0.4375. The back curves leave the 0 to 1 range on purpose, so results must not be clamped.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.5f},         {Ease::OutQuad, 0.4375f, 0.75f},
      {Ease::InQuad, 0.0625f, 0.25f},      {Ease::InSine, 0.0761205f, 0.2928932f},
      {Ease::InBack, -0.0641365f, -0.0876975f}, {Ease::OutBack, 0.8174097f, 1.0876975f},
      {Ease::OutCubic, 0.578125f, 0.875f}, {Ease::OutBounce, 0.4726563f, 0.765625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EaseName(c.ease));
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
    EXPECT_NEAR(EaseValue(c.ease, 0.25f), c.at25, 1e-5f);
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.at50, 1e-5f);
    // Outside [0, 1] the curve holds its end values.
    EXPECT_FLOAT_EQ(EaseValue(c.ease, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 1.5f), 1.0f);
  }
}

TEST_F(TweenTest, MoveUsesOutQuadAndLandsExactlyAtTheEnd) {
  Transform* t = Make("a", {0, 0, 0});
  int completed = 0;
  TweenHandle h = Tween::Move(t, {10, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
  Frames(30);
  // Out-quad, the ease when none is set, gives 1 - 0.5 * 0.5 = 0.75 at half time, so x is 7.5.
  EXPECT_NEAR(t->Position().x, 7.5f, 1e-3f) << "out-quad at half time";
  EXPECT_TRUE(h.IsActive());
  // Stops at frame 59 of 60, to show that the tween does not finish a frame early.
  Frames(29);
  EXPECT_LT(t->Position().x, 10.0f);
  EXPECT_EQ(completed, 0);
  Frames(1);
  // Compared exactly: the last frame has to land on the target itself, without leftover rounding.
  EXPECT_EQ(t->Position(), (Vec3{10, 0, 0}));
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(h.IsActive());
  Frames(10);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, EaseAndAxisMovesAndLocalMoves) {
  Transform* parent = Make("p", {100, 0, 0});
  Transform* child = &scene.CreateObject("c", parent)->transform();
  Tween::LocalMoveY(child, 4.0f, 0.5f).SetEase(Ease::Linear);
  Tween::MoveZ(parent, 2.0f, 0.5f).SetEase(Ease::InQuad);
  Frames(15);
  // Both tweens are at half time: linear gives 4 * 0.5 = 2, and in-quad gives 2 * 0.25 = 0.5 on
  // the parent.
  EXPECT_NEAR(child->LocalPosition().y, 2.0f, 1e-3f);
  EXPECT_NEAR(parent->Position().z, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(parent->Position().x, 100.0f) << "an axis move leaves the other axes alone";
  Frames(15);
  EXPECT_EQ(child->LocalPosition(), (Vec3{0, 4, 0}));
  // The child's world position adds its local y of 4 to the parent's (100, 0, 2).
  EXPECT_EQ(child->Position(), (Vec3{100, 4, 2}));
}

TEST_F(TweenTest, DelayWaitsAndTheStartIsReadWhenItEnds) {
  Transform* t = Make("a", {0, 0, 0});
  bool started = false;
  Tween::MoveX(t, 10.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { started = true; });
  Frames(15);
  EXPECT_FLOAT_EQ(t->Position().x, 0.0f);
  t->SetPosition({4, 0, 0});  // moved by someone else while the tween waits
  Frames(15);
  EXPECT_TRUE(started);
  Frames(15);
  // The start is read as 4 when the delay ends, so halfway to 10 is 7. Had it been read at
  // creation, x would be 5 here.
  EXPECT_NEAR(t->Position().x, 7.0f, 1e-3f) << "halfway from where it stood when the delay ended";
  Frames(15);
  EXPECT_FLOAT_EQ(t->Position().x, 10.0f);
}

TEST_F(TweenTest, YoyoAndRestartLoops) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  int stepsA = 0, doneA = 0, stepsB = 0;
  Tween::Scale(a, 1.3f, 0.25f)
      .SetLoops(2, LoopType::Yoyo)
      .OnStepComplete([&] { ++stepsA; })
      .OnComplete([&] { ++doneA; });
  Tween::LocalMoveX(b, 3.0f, 0.5f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart).OnStepComplete([&] {
    ++stepsB;
  });
  Frames(15);  // 0.25 s
  // The first yoyo pass has just ended, so the scale is at its peak.
  EXPECT_NEAR(a->LocalScale().x, 1.3f, 1e-4f);
  EXPECT_NEAR(b->LocalPosition().x, 1.5f, 1e-3f);
  Frames(15);  // 0.5 s: the yoyo is back, the restart loop begins again
  EXPECT_EQ(a->LocalScale(), Vec3::One());
  EXPECT_EQ(stepsA, 2);
  EXPECT_EQ(doneA, 1);
  // On a loop boundary a restart loop already shows the start of its next pass, 0, and not the end
  // value 3.
  EXPECT_NEAR(b->LocalPosition().x, 0.0f, 1e-3f);
  EXPECT_EQ(stepsB, 1);
  Frames(45);  // 1.25 s
  EXPECT_NEAR(b->LocalPosition().x, 1.5f, 1e-3f);
  Frames(15);
  // After the last pass there is no wrap: the value rests at the end, and that pass counts as a
  // step too.
  EXPECT_FLOAT_EQ(b->LocalPosition().x, 3.0f);
  EXPECT_EQ(stepsB, 3);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilled) {
  Transform* t = Make("a");
  TweenHandle h = Tween::Scale(t, 2.0f, 0.5f).SetLoops(-1, LoopType::Yoyo);
  // Ten seconds, or twenty passes of 0.5 s.
  Frames(600);
  EXPECT_TRUE(h.IsActive());
  // An endless tween has no total length and reports -1.
  EXPECT_FLOAT_EQ(h.Duration(), -1.0f);
  h.Kill();
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceInsertionTimesAndHook) {
  // An announcement: up to y 500 in 0.5 s, a 2 x 0.25 s yoyo pulse at 1 s, away at 1.5 s.
  GameObject* go = scene.CreateObject("image");
  auto* rect = go->AddComponent<FakeRect>();
  int completed = 0;
  double completedAt = -1;
  Sequence s = Tween::Sequence();
  s.Append(Tween::AnchorMoveY(rect, 500.0f, 0.5f))
      .Insert(1.0f, Tween::Scale(&go->transform(), 1.3f, 0.25f).SetLoops(2, LoopType::Yoyo))
      .Insert(1.5f, Tween::AnchorMoveY(rect, 1094.0f, 0.5f))
      .OnComplete([&] {
        ++completed;
        completedAt = Time::GameTime();
      });
  // The last insert starts at 1.5 s and lasts 0.5 s. The pulse also ends at 1.5 s, so it does not
  // extend the sequence.
  EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
  Frames(15);
  // 0.25 s is half of the first move, where out-quad has covered 0.75 of the 700 units: y is 325.
  EXPECT_NEAR(rect->pos.y, -200 + 700 * 0.75f, 1e-2f);
  Frames(15);
  EXPECT_FLOAT_EQ(rect->pos.y, 500.0f);
  Frames(30);  // 1.0 s: nothing has moved since
  EXPECT_EQ(go->transform().LocalScale(), Vec3::One());
  Frames(15);
  // 1.25 s is the turning point of the pulse, 0.25 s after its start.
  EXPECT_NEAR(go->transform().LocalScale().x, 1.3f, 1e-4f);
  EXPECT_FLOAT_EQ(rect->pos.y, 500.0f);
  Frames(15);  // 1.5 s
  // The pulse is back at scale one exactly when the last move begins.
  EXPECT_EQ(go->transform().LocalScale(), Vec3::One());
  // Frame 119 of 120: completion must not come early.
  Frames(29);
  EXPECT_EQ(completed, 0);
  Frames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_NEAR(completedAt, 2.0, 1e-4);
  EXPECT_FLOAT_EQ(rect->pos.y, 1094.0f);
  EXPECT_FLOAT_EQ(rect->pos.x, 0.0f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, RelativeMovesOnOneObjectAddUp) {
  // Two moves by offsets at once, on different axes and eases, both arrive.
  Transform* t = Make("a", {1, 2, 3});
  // The scale takes 0.3 s and both moves run from 0.3 s to 0.8 s, so the sequence ends on frame
  // 48.
  Sequence s = Tween::Sequence();
  s.Append(Tween::Scale(t, 1.3f, 0.3f))
      .Insert(0.3f, Tween::Move(t, {5, 0, 0}, 0.5f).SetRelative())
      .Insert(0.3f, Tween::Move(t, {0, -7, 0}, 0.5f).SetRelative().SetEase(Ease::InSine));
  Frames(30);
  Vec3 p = t->Position();
  EXPECT_GT(p.x, 1.0f);
  EXPECT_LT(p.y, 2.0f);
  Frames(18);
  // Each move adds its own offset to the start (1, 2, 3): x is 1 + 5 and y is 2 - 7. If either
  // wrote a whole absolute position, it would wipe out the other.
  EXPECT_TRUE(NearlyEqual(t->Position(), {6, -5, 3}));
}

TEST_F(TweenTest, CompletionOrderInsideASequence) {
  Transform* t = Make("tile");
  Sequence s = Tween::Sequence();
  // Both moves take 12 frames and meet at 0.2 s, where y must be at the top. The callback at 0.1 s
  // is added later but fires first, since time decides the order.
  s.Append(Tween::MoveY(t, 0.98f, 0.2f).OnComplete([&] { log.push_back("up"); }))
      .Insert(0.2f, Tween::MoveY(t, 0.0f, 0.2f).OnComplete([&] { log.push_back("down"); }))
      .InsertCallback(0.1f, [&] { log.push_back("cb0.1"); })
      .AppendCallback([&] { log.push_back("end-cb"); })
      .OnStepComplete([&] { log.push_back("step"); })
      .OnComplete([&] { log.push_back("done"); });
  Frames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"cb0.1"}));
  Frames(6);
  EXPECT_NEAR(t->Position().y, 0.98f, 1e-5f);
  EXPECT_EQ(log, (std::vector<std::string>{"cb0.1", "up"}));
  Frames(12);
  // All of these fall on the final frame: the inner tween completes first, then the callback
  // placed at the end, then the sequence's own step and completion.
  EXPECT_EQ(log, (std::vector<std::string>{"cb0.1", "up", "down", "end-cb", "step", "done"}));
  EXPECT_FLOAT_EQ(t->Position().y, 0.0f);
}

TEST_F(TweenTest, JoinAppendIntervalAndLoopedSequence) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  int callbacks = 0, done = 0;
  Sequence s = Tween::Sequence();
  s.Append(Tween::MoveX(a, 1.0f, 0.5f).SetEase(Ease::Linear))
      .Join(Tween::MoveX(b, 2.0f, 0.25f).SetEase(Ease::Linear))
      .AppendInterval(0.5f)
      .AppendCallback([&] { ++callbacks; })
      .SetLoops(2, LoopType::Restart)
      .OnComplete([&] { ++done; });
  // The length of one pass: 0.5 s of movement plus the 0.5 s interval. The joined tween starts
  // together with a and ends sooner, so it adds nothing.
  EXPECT_FLOAT_EQ(s.Duration(false), 1.0f);
  Frames(15);
  EXPECT_NEAR(a->Position().x, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(b->Position().x, 2.0f) << "joined at the same start";
  Frames(45);  // end of the first loop
  EXPECT_EQ(callbacks, 1);
  Frames(15);  // restarted: back at the start values, a quarter in again
  // 0.25 s into the second pass a is halfway again, at 0.5. Without the return to its start value
  // it would still stand at 1.
  EXPECT_NEAR(a->Position().x, 0.25f + 0.25f, 1e-3f);
  EXPECT_NEAR(b->Position().x, 2.0f, 1e-3f);
  Frames(45);
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  int doneA = 0, doneB = 0;
  TweenHandle ha = Tween::MoveX(a, 10.0f, 1.0f).OnComplete([&] { ++doneA; });
  TweenHandle hb = Tween::MoveX(b, 10.0f, 1.0f).OnComplete([&] { ++doneB; });
  Frames(30);
  float stopped = a->Position().x;
  ha.Kill();
  // With true the tween jumps to its end value and fires OnComplete; a plain Kill leaves the value
  // where it is and fires nothing.
  hb.Kill(true);
  Frames(30);
  EXPECT_FLOAT_EQ(a->Position().x, stopped);
  EXPECT_EQ(doneA, 0);
  EXPECT_FLOAT_EQ(b->Position().x, 10.0f);
  EXPECT_EQ(doneB, 1);
  ha.Kill(true);  // a dead handle does nothing
  // Setters on a dead handle are ignored but still return something to chain on.
  ha.SetEase(Ease::InBack).OnComplete([&] { ++doneA; });
  EXPECT_EQ(doneA, 0);

  // Every tween of one target, sequences with that target included.
  Tween::Scale(a, 2.0f, 1.0f);
  Tween::MoveY(a, 2.0f, 1.0f);
  Tween::MoveY(b, 2.0f, 1.0f);
  // This sequence holds only a delay, so SetTarget is what ties it to a's object.
  Tween::Sequence().Append(Tween::Delay(1.0f)).SetTarget(a->gameObject());
  EXPECT_TRUE(Tween::IsTweening(a->gameObject()));
  // Counts the scale, the move and the sequence; the move on b is the one left active. Passing the
  // transform also finds the sequence that was tied to the game object.
  EXPECT_EQ(Tween::Kill(a), 3);
  EXPECT_FALSE(Tween::IsTweening(a->gameObject()));
  EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST_F(TweenTest, KillingFromInsideACallback) {
  Transform* t = Make("a");
  TweenHandle other = Tween::MoveX(t, 5.0f, 2.0f);
  int updates = 0;
  // Declared before the tween is made because the callback captures it by reference; it receives
  // the handle only when the whole chain has returned.
  TweenHandle self;
  self = Tween::MoveY(t, 5.0f, 2.0f).OnUpdate([&] {
    if (++updates == 3) {
      other.Kill();
      self.Kill();
    }
  });
  Frames(10);
  // Killed within its third update, the tween gets no further one in the remaining seven frames.
  EXPECT_EQ(updates, 3);
  EXPECT_FALSE(other.IsActive());
  EXPECT_FALSE(self.IsActive());
}

TEST_F(TweenTest, TweensDieWithTheirTarget) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  Transform* keep = Make("keep");
  int completed = 0;
  TweenHandle ha = Tween::Move(a, {5, 5, 5}, 1.0f).OnComplete([&] { ++completed; });
  Sequence s = Tween::Sequence();
  s.Append(Tween::MoveX(keep, 1.0f, 0.5f)).Append(Tween::Scale(b, 3.0f, 0.5f)).OnComplete([&] { ++completed; });
  TweenHandle hk = Tween::MoveZ(keep, 3.0f, 1.0f);
  Frames(10);
  scene.Destroy(a->gameObject());
  // At this point the sequence is still moving keep and has not reached the scale of b, yet losing
  // b ends it.
  scene.Destroy(b->gameObject());  // inside the sequence: the whole sequence stops
  Frames(120);
  EXPECT_FALSE(ha.IsActive());
  EXPECT_FALSE(s.IsActive());
  // Losing a target stops a tween without completing it.
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(hk.IsActive());
  // The separate tween on keep ran to its end, so only tweens tied to a destroyed object were
  // stopped.
  EXPECT_FLOAT_EQ(keep->Position().z, 3.0f);
}

TEST_F(TweenTest, TargetFreedBetweenTicksIsNeverTouched) {
  // Destroyed after the tween step of a frame (here: everything at once), so
  // the tween only learns of it from the freed object.
  Transform* a = Make("a");
  GameObject* owner = scene.CreateObject("owner");
  auto* rect = owner->AddComponent<FakeRect>();
  TweenHandle h1 = Tween::Scale(a, 2.0f, 1.0f);
  TweenHandle h2 = Tween::Fade(rect, 0.0f, 1.0f);
  Frames(5);
  // Frees the objects at once, outside a Step, while both tweens are under way.
  scene.Clear();
  Frames(60);  // AddressSanitizer reports any touch of the freed objects
  EXPECT_FALSE(h1.IsActive());
  EXPECT_FALSE(h2.IsActive());
}

TEST_F(TweenTest, ValueCountUpAndPunchScale) {
  std::vector<int> seen;
  bool done = false;
  Tween::Value(0, 100, 1.0f, [&](int v) { seen.push_back(v); }).SetEase(Ease::Linear).OnComplete([&] {
    done = true;
  });
  Transform* t = Make("a");
  t->SetLocalScale({2, 2, 2});
  // The punch adds at most 0.5 to a scale of 2, hence the 2.5 limit. Elasticity 0.5 allows half of
  // that below the start, hence 1.75.
  Tween::PunchScale(t, {0.5f, 0.5f, 0.5f}, 0.5f, 6, 0.5f);
  float maxScale = 0, minScale = 10;
  // Covers 29 of the punch's 30 frames; the last is stepped separately because the scale must then
  // be exactly 2 again.
  for (int i = 0; i < 29; ++i) {
    engine.Step();
    maxScale = std::max(maxScale, t->LocalScale().x);
    minScale = std::min(minScale, t->LocalScale().x);
  }
  engine.Step();
  EXPECT_EQ(t->LocalScale(), (Vec3{2, 2, 2})) << "a punch comes back to where it started";
  EXPECT_GT(maxScale, 2.35f);
  EXPECT_LE(maxScale, 2.5f);
  EXPECT_LT(minScale, 2.0f) << "swings past the start";
  EXPECT_GT(minScale, 1.75f) << "elasticity 0.5 halves the swings back";
  Frames(30);
  // One call for each of the 60 frames, so index 29 is frame 30, half time, with the value 50.
  ASSERT_EQ(seen.size(), 60u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen[29], 50);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, GenericPropertyHookAndFade) {
  GameObject* go = scene.CreateObject("label");
  auto* rect = go->AddComponent<FakeRect>();
  Tween::Fade(rect, 0.0f, 0.5f).SetEase(Ease::Linear);
  float value = 1;
  // With a null target the tween is tied to no object. The getter supplies the start value 1, so
  // halfway to 3 is 2.
  Tween::To<float>(nullptr, [&] { return value; }, [&](float v) { value = v; }, 3.0f, 0.5f).SetEase(Ease::Linear);
  Tween::AnchorMove(rect, Vec2{10, 20}, 0.5f);
  Frames(15);
  EXPECT_NEAR(rect->alpha, 0.5f, 1e-3f);
  EXPECT_NEAR(value, 2.0f, 1e-3f);
  Frames(15);
  EXPECT_FLOAT_EQ(rect->alpha, 0.0f);
  EXPECT_EQ(rect->pos, (Vec2{10, 20}));
}

TEST_F(TweenTest, PausedTweensHoldAndTweensMadeInCallbacksStartNextFrame) {
  Transform* t = Make("a");
  TweenHandle h = Tween::MoveX(t, 1.0f, 0.5f).SetEase(Ease::Linear);
  Frames(6);
  h.Pause();
  float held = t->Position().x;
  // Longer than the 24 frames still to go, so a tween that kept running would have finished.
  Frames(30);
  EXPECT_FLOAT_EQ(t->Position().x, held);
  EXPECT_FALSE(h.IsPlaying());
  h.Play();
  // 6 frames before the pause and 24 after it make up the full 0.5 s; paused time does not count.
  Frames(24);
  EXPECT_FLOAT_EQ(t->Position().x, 1.0f);

  TweenHandle chained;
  Tween::Delay(0.1f).OnComplete([&] { chained = Tween::MoveX(t, 2.0f, 0.1f).SetEase(Ease::Linear); });
  Frames(6);
  EXPECT_TRUE(chained.IsActive());
  EXPECT_FLOAT_EQ(t->Position().x, 1.0f);
  Frames(3);
  // Three of six frames give 1.5. Had the tween also advanced in the frame that created it, x
  // would be about 1.67.
  EXPECT_NEAR(t->Position().x, 1.5f, 1e-3f);
}

TEST_F(TweenTest, SequenceRefusesLateChangesAndSharedTweens) {
  Transform* t = Make("a");
  TweenHandle m = Tween::MoveX(t, 1.0f, 0.5f);
  Sequence s1 = Tween::Sequence();
  Sequence s2 = Tween::Sequence();
  s1.Append(m);
  s2.Append(m);  // already in s1
  // The refused tween adds no length, and it still runs as part of s1.
  EXPECT_FLOAT_EQ(s2.Duration(), 0.0f);
  Frames(1);
  s1.Append(Tween::MoveY(t, 1.0f, 0.5f));  // too late: s1 has started
  // The length stays that of the first move, since the sequence took its first step in the frame
  // above.
  EXPECT_FLOAT_EQ(s1.Duration(), 0.5f);
  Frames(40);
  EXPECT_FLOAT_EQ(t->Position().x, 1.0f);
}

}  // namespace
