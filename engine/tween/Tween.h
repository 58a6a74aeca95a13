#pragma once
// Tweens and sequences on game time.
//
//   Tween::Move(transform(), to, 1.0f).SetEase(Ease::OutBack).SetDelay(0.2f).OnComplete([this] { ... });
//
//   Sequence s = Tween::Sequence();
//   s.Append(Tween::MoveY(t, 0.98f, 0.2f))
//    .Insert(0.2f, Tween::MoveY(t, 0.0f, 0.2f))
//    .AppendCallback([] { ... })
//    .OnComplete([] { ... });
//
// A tween starts on the frame it is created (the TweenSystem advances it after
// the components' Update), reads its start value when its delay is over and
// uses Ease::OutQuad unless told otherwise. A tween with a target GameObject
// (every transform tween has one) dies with it: once the object is destroyed
// the tween is killed without completing and never touches it again; a
// sequence dies with the target of any tween inside it.
//
// Handles are small values and safe to keep: once the tween has completed or
// been killed every call on its handle does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace fh {

class GameObject;
class Transform;
class Sequence;
class TweenSystem;

enum class LoopType {
  Restart,  // every loop runs from the start again
  Yoyo,     // every other loop runs backwards
};

namespace tween_detail {
struct Core;

// The property a tween drives: reads its start value when the tween starts and
// writes the eased progress (0 = start, 1 = end; back eases leave [0, 1]).
class Driver {
 public:
  virtual ~Driver() = default;
  virtual void Capture() = 0;
  virtual void Apply(float eased) = 0;
  bool relative = false;  // the end value is an offset added to the start
};

template <typename T>
class PropertyDriver : public Driver {
 public:
  PropertyDriver(std::function<T()> get, std::function<void(T)> set, T end)
      : get_(std::move(get)), set_(std::move(set)), end_(end) {}
  void Capture() override {
    start_ = get_();
    applied_ = 0;
  }
  void Apply(float e) override {
    if (relative) {
      // Adds only this step's share, so several offsets on one property add up.
      set_(get_() + end_ * (e - applied_));
      applied_ = e;
    } else {
      set_(start_ + (end_ - start_) * e);
    }
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T end_;
  T start_{};
  float applied_ = 0;
};

template <typename T>
inline constexpr bool kTweenable = std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3>;

template <typename T>
GameObject* OwnerOf(T* target) {
  if constexpr (requires { target->gameObject(); })
    return target ? target->gameObject() : nullptr;
  else
    return nullptr;
}
}  // namespace tween_detail

// A live tween or sequence. Setters return the handle for chaining; set
// everything on the frame the tween is made (changes after it has started
// apply from then on).
class TweenHandle {
 public:
  TweenHandle() = default;

  bool IsActive() const;   // neither completed nor killed
  bool IsPlaying() const;  // active and not paused

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  // loops: total number of runs; -1 repeats forever.
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value becomes an offset from the start; offsets on one property add up.
  TweenHandle& SetRelative(bool on = true);
  // Ties the tween's life to `target` (transform tweens set it themselves).
  TweenHandle& SetTarget(GameObject* target);
  TweenHandle& OnStart(std::function<void()> fn);       // when the delay is over
  TweenHandle& OnUpdate(std::function<void()> fn);      // after every step that changed the value
  TweenHandle& OnStepComplete(std::function<void()> fn);  // at the end of every loop
  TweenHandle& OnComplete(std::function<void()> fn);    // once, at the very end

  // Stops the tween; with `complete` it first jumps to its end and calls OnComplete.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void Pause();
  void Play();

  float Duration(bool includeLoops = true) const;  // without the delay; -1 for infinite loops
  float Elapsed() const;                           // game time since it was made, delay included
  GameObject* Target() const;

  friend bool operator==(const TweenHandle& a, const TweenHandle& b) {
    return a.slot_ == b.slot_ && a.gen_ == b.gen_ && a.epoch_ == b.epoch_;
  }

 protected:
  friend class TweenSystem;
  friend class Sequence;
  tween_detail::Core* Resolve() const;
  TweenHandle& SetCallback(std::function<void()> tween_detail::Core::*slot, std::function<void()> fn);
  uint32_t slot_ = 0, gen_ = 0, epoch_ = 0;
};

// A timeline of tweens and callbacks. Add everything before its first frame.
// Its own ease (default Linear) reshapes the whole timeline.
class Sequence : public TweenHandle {
 public:
  Sequence() = default;

  // At the current end of the sequence.
  Sequence& Append(TweenHandle tween);
  // At the start time of the tween, interval or callback added last.
  Sequence& Join(TweenHandle tween);
  // At `atTime` seconds from the sequence's start.
  Sequence& Insert(float atTime, TweenHandle tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atTime, std::function<void()> fn);

  Sequence& SetEase(Ease e) { TweenHandle::SetEase(e); return *this; }
  Sequence& SetDelay(float s) { TweenHandle::SetDelay(s); return *this; }
  Sequence& SetLoops(int n, LoopType t = LoopType::Restart) { TweenHandle::SetLoops(n, t); return *this; }
  Sequence& SetTarget(GameObject* g) { TweenHandle::SetTarget(g); return *this; }
  Sequence& OnStart(std::function<void()> fn) { TweenHandle::OnStart(std::move(fn)); return *this; }
  Sequence& OnUpdate(std::function<void()> fn) { TweenHandle::OnUpdate(std::move(fn)); return *this; }
  Sequence& OnStepComplete(std::function<void()> fn) { TweenHandle::OnStepComplete(std::move(fn)); return *this; }
  Sequence& OnComplete(std::function<void()> fn) { TweenHandle::OnComplete(std::move(fn)); return *this; }

 private:
  friend class TweenSystem;
  bool Add(double at, const TweenHandle* tween, std::function<void()> callback);
};

// Factories. Each makes a tween in the current Engine's TweenSystem.
class Tween {
 public:
  // World position.
  static TweenHandle Move(Transform* t, Vec3 to, float duration);
  static TweenHandle MoveX(Transform* t, float to, float duration);
  static TweenHandle MoveY(Transform* t, float to, float duration);
  static TweenHandle MoveZ(Transform* t, float to, float duration);
  // Local position.
  static TweenHandle LocalMove(Transform* t, Vec3 to, float duration);
  static TweenHandle LocalMoveX(Transform* t, float to, float duration);
  static TweenHandle LocalMoveY(Transform* t, float to, float duration);
  static TweenHandle LocalMoveZ(Transform* t, float to, float duration);
  // Local scale.
  static TweenHandle Scale(Transform* t, Vec3 to, float duration);
  static TweenHandle Scale(Transform* t, float uniform, float duration);
  // Local rotation, Euler degrees, by the shortest way.
  static TweenHandle Rotate(Transform* t, Vec3 eulerDegrees, float duration);
  // Shakes the local scale by up to `punch` and comes back to where it was;
  // `vibrato` is the number of swings, `elasticity` (0..1) how far it swings
  // past the start on the way back. Linear ease unless set.
  static TweenHandle PunchScale(Transform* t, Vec3 punch, float duration, int vibrato = 10,
                                float elasticity = 1.0f);

  // Count-ups: `onValue` gets every step's value, `to` exactly at the end.
  // Ints are rounded to the nearest. SetTarget ties them to an object.
  static TweenHandle Value(int from, int to, float duration, std::function<void(int)> onValue);
  static TweenHandle Value(float from, float to, float duration, std::function<void(float)> onValue);

  // Any float, Vec2 or Vec3 property through a getter and a setter; `owner`
  // (may be null) is the object whose destruction ends the tween. The type
  // comes from `to`: pass 500.0f, not 500.
  template <typename T>
  static TweenHandle To(GameObject* owner, std::type_identity_t<std::function<T()>> get,
                        std::type_identity_t<std::function<void(T)>> set, T to, float duration) {
    static_assert(tween_detail::kTweenable<T>, "tweens drive float, Vec2 or Vec3 properties");
    return Make(std::make_unique<tween_detail::PropertyDriver<T>>(std::move(get), std::move(set), to), duration,
                owner);
  }

  // User-interface hooks: any type with AnchoredPosition() / SetAnchoredPosition(Vec2)
  // (and optionally gameObject() for its lifetime).
  template <typename R>
  static TweenHandle AnchorMove(R* rect, Vec2 to, float duration) {
    return To<Vec2>(
        tween_detail::OwnerOf(rect), [rect] { return rect->AnchoredPosition(); },
        [rect](Vec2 v) { rect->SetAnchoredPosition(v); }, to, duration);
  }
  template <typename R>
  static TweenHandle AnchorMoveX(R* rect, float to, float duration) {
    return To<float>(
        tween_detail::OwnerOf(rect), [rect] { return rect->AnchoredPosition().x; },
        [rect](float x) { rect->SetAnchoredPosition({x, rect->AnchoredPosition().y}); }, to, duration);
  }
  template <typename R>
  static TweenHandle AnchorMoveY(R* rect, float to, float duration) {
    return To<float>(
        tween_detail::OwnerOf(rect), [rect] { return rect->AnchoredPosition().y; },
        [rect](float y) { rect->SetAnchoredPosition({rect->AnchoredPosition().x, y}); }, to, duration);
  }
  // Any type with Alpha() / SetAlpha(float) (canvas groups, images, texts).
  template <typename A>
  static TweenHandle Fade(A* target, float to, float duration) {
    return To<float>(
        tween_detail::OwnerOf(target), [target] { return target->Alpha(); },
        [target](float a) { target->SetAlpha(a); }, to, duration);
  }

  static fh::Sequence Sequence();
  // An empty tween that just waits (useful with OnComplete); no target.
  static TweenHandle Delay(float seconds);

  // Kills every tween and sequence whose target is `target`; returns how many.
  static int Kill(GameObject* target, bool complete = false);
  static int Kill(Transform* target, bool complete = false);
  static int KillAll(bool complete = false);
  // Tweens and sequences running at the top level (not inside a sequence).
  static int ActiveCount();
  static bool IsTweening(GameObject* target);

  static TweenHandle Make(std::unique_ptr<tween_detail::Driver> driver, float duration, GameObject* target);
};

// Advances every tween on game time after the components' Update.
class TweenSystem : public EngineSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;
  int Order() const override { return 200; }
  void Tick(float dt) override;

  static TweenSystem& Get() { return Engine::Current().System<TweenSystem>(); }
  static TweenSystem* Current() { return current_; }

 private:
  friend class TweenHandle;
  friend class Sequence;
  friend class Tween;
  friend class TweenTargetLink;
  struct Slot {
    std::unique_ptr<tween_detail::Core> core;
    uint32_t gen = 1;
  };

  TweenHandle Create(std::unique_ptr<tween_detail::Driver> driver, float duration, bool sequence);
  tween_detail::Core* Resolve(uint32_t slot, uint32_t gen) const;
  TweenHandle HandleOf(const tween_detail::Core& c) const;
  void Attach(tween_detail::Core& c, GameObject* target);
  void TargetFreed(GameObject* go);
  void Free(tween_detail::Core* c);
  void Compact();
  int KillWhere(const std::function<bool(tween_detail::Core&)>& pred, bool complete);

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<tween_detail::Core*> running_;  // top level, in creation order
  uint32_t epoch_;
  bool ticking_ = false;
  static inline TweenSystem* current_ = nullptr;
  static inline uint32_t nextEpoch_ = 0;
};

}  // namespace fh
