#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace fh {

Animator::Animator(std::shared_ptr<const AnimatorController> controller) { SetController(std::move(controller)); }

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  rateState_ = -1;
  timed_ = false;
  if (controller_)
    for (const AnimatorTransition& t : controller_->transitions()) timed_ = timed_ || t.exitTime >= 0;
  warned_.clear();
  Rebind();
}

void Animator::Rebind() {
  ++generation_;
  if (!controller_) {
    state_ = -1;
    values_.clear();
    return;
  }
  const auto& params = controller_->params();
  values_.assign(params.size(), 0);
  // Triggers start unset; a bool takes its default from the data.
  for (size_t i = 0; i < params.size(); ++i) values_[i] = params[i].type == AnimatorParamType::Bool && params[i].defaultValue;
  Enter(controller_->defaultState(), 0);
}

// The clock's step, inlined in the update; the events' loop stays out of line.
[[gnu::always_inline]] inline void Animator::Advance(double dt) {
  const AnimatorState& s = controller_->states()[static_cast<size_t>(state_)];
  // The clock's rate, kept while the state and the speed stay (the same value:
  // -0 and +0 give the same rate, and NaN never compares equal).
  if (rateState_ != state_ || !(rateSpeed_ == speed)) {
    rate_ = std::max(0.0f, speed) * s.speed / s.length;
    rateState_ = state_;
    rateSpeed_ = speed;
  }
  const double rate = rate_;
  double from = time_;
  double to = from + dt * rate;
  if (!s.loop) to = std::min(to, 1.0);
  if (!(to > from)) return;
  bool inclusive = fresh_;
  fresh_ = false;
  time_ = to;
  if (s.events.empty()) return;
  // No event lies in (from, to]: the loop would fire none.
  if (nextKnown_ && !inclusive && to < nextEvent_) return;
  FireEvents(s, from, to, inclusive);
}

namespace {

// std::floor, by truncation where that is the same (positive and below 2^52).
double FloorOf(double x) { return x > 0 && x < 0x1p52 ? static_cast<double>(static_cast<int64_t>(x)) : std::floor(x); }

}  // namespace

[[gnu::noinline]] void Animator::FireEvents(const AnimatorState& s, double from, double to, bool inclusive) {
  nextKnown_ = false;
  // An event at time e of loop k sits at k + e on the unbounded clock.
  uint64_t gen = generation_;
  // A start exactly on a seam also owes the previous loop's event at 1. That
  // loop's events lie at or before the seam, so only an inclusive start can.
  const double fromLoop = FloorOf(from);
  double firstLoop = std::max(0.0, inclusive ? fromLoop - 1 : fromLoop);
  double lastLoop = s.loop ? FloorOf(to) : 0;
  for (double k = std::min(firstLoop, lastLoop); k <= lastLoop; ++k)
    for (const AnimationEvent& e : s.events) {
      double at = k + e.time;
      if (at > to) break;
      if (at < from || (at == from && !inclusive)) continue;
      Fire(e);
      if (generation_ != gen) return;  // a handler moved the animator on; `s` may be gone
    }
  // The first event beyond `to`: later in its loop, else the first of the
  // next loop (a clip that holds has none). Events of earlier loops lie at or
  // before the loop's start, so at or before `to`.
  nextEvent_ = INFINITY;
  for (const AnimationEvent& e : s.events)
    if (double at = lastLoop + e.time; at > to) {
      nextEvent_ = at;
      break;
    }
  if (nextEvent_ == INFINITY && s.loop) nextEvent_ = (lastLoop + 1) + s.events.front().time;
  nextKnown_ = true;
}


void Animator::Update() { Update(Time::DeltaTime()); }

void Animator::Update(float dt) {
  if (!controller_) return;
  // Driven again from inside an event handler: the outer update's remaining events are stale.
  ++generation_;
  // Nothing the transition test reads has changed since it last found none.
  if (!quiet_) TakeTransition();
  if (dt > 0) Advance(dt);
}

void Animator::Enter(int state, double normalizedTime) {
  state_ = state;
  time_ = normalizedTime;
  fresh_ = true;
  quiet_ = false;
  nextKnown_ = false;
  ++generation_;
}

void Animator::TakeTransition() {
  const auto& params = controller_->params();
  auto holds = [&](const AnimatorTransition& t) {
    if (t.from == AnimatorTransition::kAnyState && t.to == state_ && !t.canTransitionToSelf) return false;
    if (t.exitTime >= 0 && time_ < t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions)
      if (static_cast<bool>(values_[static_cast<size_t>(c.param)]) != c.value) return false;
    return true;
  };
  const AnimatorTransition* taken = nullptr;
  for (int pass = 0; pass < 2 && !taken; ++pass)
    for (const AnimatorTransition& t : controller_->transitions())
      if ((pass == 0) == (t.from == AnimatorTransition::kAnyState) && (pass == 0 || t.from == state_) && holds(t)) {
        taken = &t;
        break;
      }
  if (!taken) {
    // Without exit times the answer depends on the state and the parameters only.
    quiet_ = !timed_;
    return;
  }
  for (const AnimatorCondition& c : taken->conditions)
    if (params[static_cast<size_t>(c.param)].type == AnimatorParamType::Trigger) values_[static_cast<size_t>(c.param)] = 0;
  Enter(taken->to, 0);
}

void Animator::Fire(const AnimationEvent& e) {
  if (auto it = handlers_.find(e.function); it != handlers_.end()) it->second->Raise();
  EventFired.Raise(e);
}

Subscription Animator::On(const std::string& function, std::function<void()> handler) {
  auto& ev = handlers_[function];
  if (!ev) ev = std::make_unique<Event<>>();
  return ev->Subscribe([h = std::move(handler)] { h(); });
}

void Animator::Play(std::string_view state, float normalizedTime) {
  if (!controller_) return;
  int s = controller_->FindState(state);
  if (s < 0) {
    WarnOnce("no state \"" + std::string(state) + "\"");
    return;
  }
  // An explicit time restarts even the current state; without one, the current state and its
  // pending events go on untouched.
  if (normalizedTime == kContinue) {
    if (s == state_) return;
    normalizedTime = 0;
  }
  Enter(s, std::max(0.0f, normalizedTime));
}

// Gives the index into values_, or -1 after a warning when the name is unknown or belongs to the
// other parameter type.
int Animator::Param(std::string_view name, AnimatorParamType type) const {
  if (!controller_) return -1;
  int p = controller_->FindParam(name);
  if (p < 0 || controller_->params()[static_cast<size_t>(p)].type != type) {
    WarnOnce(std::string("no ") + (type == AnimatorParamType::Bool ? "bool" : "trigger") + " \"" + std::string(name) +
             "\"");
    return -1;
  }
  return p;
}

void Animator::SetTrigger(std::string_view name) {
  if (int p = Param(name, AnimatorParamType::Trigger); p >= 0) Write(p, true);
}

void Animator::ResetTrigger(std::string_view name) {
  if (int p = Param(name, AnimatorParamType::Trigger); p >= 0) Write(p, false);
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int p = Param(name, AnimatorParamType::Bool); p >= 0) Write(p, value);
}

void Animator::Write(int param, bool value) {
  char& v = values_[static_cast<size_t>(param)];
  if (static_cast<bool>(v) == value) return;
  v = value;
  quiet_ = false;
}

bool Animator::GetBool(std::string_view name) const {
  int p = Param(name, AnimatorParamType::Bool);
  return p >= 0 && values_[static_cast<size_t>(p)];
}

bool Animator::IsTriggerSet(std::string_view name) const {
  int p = Param(name, AnimatorParamType::Trigger);
  return p >= 0 && values_[static_cast<size_t>(p)];
}

const std::string& Animator::CurrentState() const {
  static const std::string none;
  return controller_ ? controller_->states()[static_cast<size_t>(state_)].name : none;
}

// Needs a controller, which the callers check first. The message is the key, so one name asked for
// as both bool and trigger warns twice.
void Animator::WarnOnce(const std::string& what) const {
  if (!warned_.insert(what).second) return;
  std::string who = gameObject() ? gameObject()->name() : std::string("(no object)");
  Log::Warning("Animator on ", who, " (", controller_->source(), "): ", what);
}

}  // namespace fh
