#pragma once
// Runs a template's AnimatorController on one object.
//
// Every frame, while the component is enabled, the animator first takes at
// most one transition whose conditions hold (transitions from any state
// before those of the current state, each group in data order; the triggers
// a transition tests are used up by it), then advances the current state's
// clip by the frame's game time × speed × the state's speed and fires the
// clip's events whose normalised time it passed. A looping clip fires its
// events once per loop (an event at 1 and one at 0 both fire at the seam,
// end first); a clip that does not loop holds at its end.
//
//   animator->Rebind();               // default state, parameters reset
//   animator->Update(0);              // take a pending transition now
//   animator->Play("AttackState");    // jump (or keep playing it)
//   animator->speed = hitSpeed / 60;  // events come sooner at higher speed
//   subs += animator->On("OnAttackAnimationHit", [this] { ... });
//
// An event handler may change the animator (play, rebind, disable, ...);
// events of the old state still due in that update are then dropped.
// Names that the controller does not know are logged once and ignored.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class Animator : public Component {
 public:
  // Play() without a time: keep playing the state if it is current, else start it.
  static constexpr float kContinue = -std::numeric_limits<float>::infinity();

  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);

  // Multiplies every state's playback; 0 holds the pose (and its events).
  // Negative values count as 0.
  float speed = 1;

 private:
  // What every frame's update reads, next to the component's own fields.
  std::shared_ptr<const AnimatorController> controller_;
  double time_ = 0;
  double rate_ = 0;           // the clock's rate for rateState_ and rateSpeed_
  uint64_t generation_ = 0;   // changes whenever the state jumps or the animator is driven anew
  int state_ = -1;
  int rateState_ = -1;        // -1: no rate computed
  float rateSpeed_ = 0;
  bool fresh_ = false;  // nothing played in this state yet: an event at its start time is still due
  // nextEvent_ holds where (on the unbounded clock) the first event after the
  // clock lies, as the events' loop computes it; no update that stays below
  // it fires one. Known only after a full pass of that loop in this state.
  bool nextKnown_ = false;
  double nextEvent_ = 0;
  // The last transition test found none, and neither the state nor a
  // parameter has changed since (kept only when no transition has an exit time).
  bool quiet_ = false;
  bool timed_ = false;  // some transition has an exit time
  std::vector<char> values_;  // per parameter: bool value or trigger set

 public:

  // Replaces the controller and rebinds; null leaves an animator that does nothing.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Back to the default state at time 0 with every parameter at its default
  // and no trigger set; `speed` is kept.
  void Rebind();
  // Advances by `dt` seconds of game time (0: only take a pending transition).
  // Works whether or not the component is enabled.
  void Update(float dt);

  // Starts `state` at `normalizedTime` (0 = start). Without a time a state
  // that is already playing goes on where it is.
  void Play(std::string_view state, float normalizedTime = kContinue);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);

  bool GetBool(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;
  // The current state's name; empty without a controller.
  const std::string& CurrentState() const;
  bool IsInState(std::string_view state) const { return controller_ && CurrentState() == state; }
  // Loops counted: 2.25 is a quarter into the third run of a looping clip.
  double NormalizedTime() const { return time_; }

  // Calls `handler` whenever a clip fires an event calling `function`.
  [[nodiscard]] Subscription On(const std::string& function, std::function<void()> handler);
  // Every event fired, after the handlers registered with On().
  Event<const AnimationEvent&> EventFired;

 protected:
  void Update() override;  // the frame: Update(frame delta)

 private:
  void Enter(int state, double normalizedTime);
  void TakeTransition();
  void Write(int param, bool value);  // a parameter's value
  void Advance(double dt);
  void FireEvents(const AnimatorState& s, double from, double to, bool inclusive);
  void Fire(const AnimationEvent& e);
  int Param(std::string_view name, AnimatorParamType type) const;
  void WarnOnce(const std::string& what) const;

  std::unordered_map<std::string, std::unique_ptr<Event<>>> handlers_;
  mutable std::set<std::string> warned_;
};

}  // namespace fh
