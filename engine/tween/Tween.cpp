/*
 * Advances tweens and sequences by game time. Tick adds dt to the running top-level Cores, and
 * Render turns that time into a loop number and a fraction, which passes through the ease to a
 * driver or, for a sequence, to the timeline of its items, each rendered the same way. The
 * system's slots own the Cores; handles hold only numbers and look their Core up on each call.
 * Killing just marks a Core dead, and Compact frees it later, so during a Tick pointers stay valid
 * while callbacks kill or create tweens.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace fh {

namespace tween_detail {

// Lies before every real time, so a callback at 0 still counts as crossed on the first step.
constexpr double kNever = -std::numeric_limits<double>::infinity();
constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr int kMaxLoopsPerStep = 10000;  // guards tiny durations with infinite loops

// Holds either a tween or a callback. The tween pointer does not own: the Core stays in its slot
// until Free releases the whole sequence. Start is in seconds within one loop of the sequence,
// before its ease.
struct Item {
  double start = 0;
  Core* tween = nullptr;
  std::function<void()> callback;
};

struct Core {
  uint32_t slot = 0;
  bool isSequence = false;
  std::unique_ptr<Driver> driver;
  double duration = 0;  // one loop, without the delay
  double delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  GameObject* target = nullptr;
  Core* parent = nullptr;  // the sequence holding it

  double elapsed = 0;     // top level: game time since creation
  double lastT = kNever;  // inside a sequence: the last local time rendered
  double seqPos = kNever;  // sequences: last position rendered within a loop
  // Loops whose end has been reported through onStep; a rewind lowers it, so those loops report
  // again.
  int doneLoops = 0;
  bool started = false;
  bool finished = false;  // reached its end (inside a sequence it can be rewound)
  // Handles stop resolving as soon as this is set, although the memory stays until Compact.
  bool dead = false;
  bool paused = false;

  std::function<void()> onStart, onUpdate, onStep, onComplete;
  std::vector<Item> items;  // sequences, in insertion order
  // Start of the item or interval added last, which is where Join places its tween.
  double lastStart = 0;

  bool Infinite() const { return loops < 0; }
  // A delay of 0.5, a duration of 2 and 3 loops give 6.5. The delay counts once, not per loop.
  double Full() const { return Infinite() ? kForever : delay + duration * loops; }
};

namespace {

// Calls a user callback; it may kill or create tweens.
inline void Fire(const std::function<void()>& fn) {
  if (fn) {
    auto copy = fn;  // the callback may replace itself
    copy();
  }
}

// Looks through nested sequences too. Dead items are skipped, so a tween killed on its own no
// longer ties the sequence to its target.
bool AnyTargetDestroyed(const Core& c) {
  if (c.target && c.target->Destroyed()) return true;
  for (const Item& it : c.items)
    if (it.tween && !it.tween->dead && AnyTargetDestroyed(*it.tween)) return true;
  return false;
}

void Render(Core& c, double t, bool topLevel);

// Moves a sequence's timeline from its last position to `to` (seconds within one loop).
void RenderTimeline(Core& s, double to) {
  double from = s.seqPos;
  // Stored before the items run, so the new position already stands when callbacks are called.
  s.seqPos = to;
  if (to >= from) {
    // Items run in the order they were added, not by start time. References into the list stay
    // valid during callbacks because Add refuses a sequence that has started.
    for (size_t i = 0; i < s.items.size() && !s.dead; ++i) {
      Item& it = s.items[i];
      if (it.tween) {
        if (!it.tween->dead) Render(*it.tween, to - it.start, false);
      } else if (it.start > from && it.start <= to) {
        Fire(it.callback);
      }
    }
  } else {
    // Going back runs the items in reverse, so when several tweens drive one property the earliest
    // writes last and its start value is what remains.
    for (size_t i = s.items.size(); i-- > 0 && !s.dead;) {
      Item& it = s.items[i];
      if (it.tween) {
        if (!it.tween->dead) Render(*it.tween, to - it.start, false);
      } else if (it.start >= to && it.start < from) {
        Fire(it.callback);
      }
    }
  }
}

// For a sequence the ease bends time itself: the eased fraction picks a point on the whole
// timeline, and a back ease can pick one outside it. A Core with neither items nor driver just
// waits.
void ApplyPosition(Core& c, double frac) {
  float e = EaseValue(c.ease, static_cast<float>(frac));
  if (c.isSequence) {
    RenderTimeline(c, c.duration * e);
  } else if (c.driver) {
    c.driver->Apply(e);
  }
}

// Renders `c` at local time `t` (its delay included).
void Render(Core& c, double t, bool topLevel) {
  if (c.dead) return;
  if (!topLevel) {
    double prev = c.lastT;
    c.lastT = t;
    double full = c.Full();
    // Nothing to do if the item was already past its end or has still not begun. Without this a
    // finished tween would keep writing its end value over a later item that drives the same
    // property. A step that jumps right across an item still renders it, because its previous time
    // lay before the start.
    if ((prev >= full && t >= full) || (prev < c.delay && t < c.delay)) return;
    if (t < c.delay) {
      // Rewound past its start (a yoyo or a restarted sequence): back to the start values.
      c.finished = false;
      // Clearing this and the finished flag lets onStep and onComplete fire again on the next
      // pass; started stays set, so the start value is not read a second time.
      c.doneLoops = 0;
      if (c.started) {
        ApplyPosition(c, 0.0);
        if (c.isSequence) c.seqPos = kNever;
      }
      return;
    }
  } else if (t < c.delay) {
    return;
  }

  if (!c.started) {
    // The start value is read once, when the delay is over, so an appended tween begins from where
    // the earlier items left the property. Capture comes before onStart, so changes made by that
    // callback don't move the start.
    c.started = true;
    if (c.driver) c.driver->Capture();
    Fire(c.onStart);
    if (c.dead) return;
  }

  double local = t - c.delay;
  double d = c.duration;
  int loopIdx;
  double frac;
  bool done;
  // A duration of zero can't be divided by, so the tween lands on the end of its last loop at
  // once, even when it was set to repeat forever.
  if (d <= 1e-9) {
    done = true;
    loopIdx = std::max(c.loops, 1) - 1;
    frac = 1.0;
  } else if (!c.Infinite() && local >= d * c.loops - 1e-9) {
    done = true;
    loopIdx = c.loops - 1;
    frac = 1.0;
  } else {
    done = false;
    // With d = 2 and local = 5, n is 2 and frac is 0.5: halfway through the third loop.
    double n = std::floor(local / d);
    // Caps the index so that it fits an int; frac uses the uncapped n and stays right.
    loopIdx = n > 2e9 ? 2000000000 : static_cast<int>(n);
    frac = (local - n * d) / d;
  }
  if (!topLevel && c.finished && !done) c.finished = false;

  // Finish the loops crossed since the last step.
  if (loopIdx < c.doneLoops) c.doneLoops = loopIdx;  // rewound inside a sequence
  int crossed = 0;
  // A long frame can cross several loops. Each one fires onStep, and a sequence is also played to
  // the end of each, so its callbacks and items aren't skipped. A plain tween writes no value
  // here, as the final position below replaces it.
  while (c.doneLoops < loopIdx && crossed < kMaxLoopsPerStep) {
    // Odd loops of a yoyo run backwards, so they end at 0 instead of 1.
    bool back = c.loopType == LoopType::Yoyo && (c.doneLoops % 2 == 1);
    if (c.isSequence) {
      ApplyPosition(c, back ? 0.0 : 1.0);
      if (c.dead) return;
      if (c.loopType == LoopType::Restart) {
        // Jump back to the start: children to their start values, callbacks at 0 fire again.
        for (size_t i = c.items.size(); i-- > 0;) {
          // A time of kNever takes each item through the rewind branch above; items that haven't
          // begun return early.
          Item& it = c.items[i];
          if (it.tween && !it.tween->dead) Render(*it.tween, kNever, false);
        }
        c.seqPos = kNever;
      }
    }
    ++c.doneLoops;
    ++crossed;
    Fire(c.onStep);
    if (c.dead) return;
  }
  // Past the cap the remaining loops are dropped without onStep, so the next step doesn't have to
  // catch up on them.
  if (crossed == kMaxLoopsPerStep) c.doneLoops = loopIdx;

  // In loop 1 of a yoyo a frac of 0.25 becomes 0.75. A yoyo with 2 loops therefore finishes on its
  // start value.
  bool back = c.loopType == LoopType::Yoyo && (loopIdx % 2 == 1);
  ApplyPosition(c, back ? 1.0 - frac : frac);
  if (c.dead) return;
  Fire(c.onUpdate);
  if (c.dead) return;

  // The finished flag keeps an item that is rendered at its end again from completing twice.
  if (done && !c.finished) {
    c.finished = true;
    c.doneLoops = loopIdx + 1;
    Fire(c.onStep);
    if (c.dead) return;
    // Set before onComplete, so the tween's own handle is already inactive inside that callback.
    // An item of a sequence stays alive, since the sequence may rewind it.
    if (topLevel) c.dead = true;
    Fire(c.onComplete);
  }
}

// Goes down to the items but never up to the parent, so killing one item leaves its sequence
// running. Nothing is freed here.
void MarkDead(Core& c) {
  c.dead = true;
  for (Item& it : c.items)
    if (it.tween) MarkDead(*it.tween);
}

// Jumps to the end and completes; infinite loops end with their current loop.
void CompleteNow(Core& c) {
  if (c.dead) return;
  if (c.Infinite()) {
    // With 5 seconds played and a duration of 2 this gives floor(2.5) + 1 = 3 loops, so the end
    // lies at delay + 6.
    c.loops = std::max(1, static_cast<int>(std::floor(std::max(0.0, c.elapsed - c.delay) /
                                                      std::max(c.duration, 1e-9))) + 1);
  }
  double end = c.Full();
  c.elapsed = end;
  // Rendering the end also fires onStart if the tween had not begun, and onStep for loops not yet
  // reported.
  Render(c, end, true);
  if (!c.dead) {  // a zero-length tween that had already rendered its end
    c.dead = true;
    Fire(c.onComplete);
  }
  // Render marks only the Core itself, so the items of a sequence still have to be marked.
  MarkDead(c);
}

}  // namespace

class PunchDriver : public Driver {
 public:
  PunchDriver(Transform* t, Vec3 punch, int vibrato, float elasticity)
      : t_(t), punch_(punch), vibrato_(std::max(1, vibrato)), elasticity_(Clamp01(elasticity)) {}
  void Capture() override { start_ = t_->LocalScale(); }
  void Apply(float e) override {
    // Swings that shrink linearly to nothing; the swings past the start are scaled by elasticity.
    float s = std::sin(e * kPi * static_cast<float>(vibrato_));
    if (s < 0) s *= elasticity_;
    t_->SetLocalScale(start_ + punch_ * (s * (1.0f - e)));
  }

 private:
  Transform* t_;
  Vec3 punch_;
  int vibrato_;
  float elasticity_;
  Vec3 start_{};
};

template <typename T, typename F>
class ValueDriver : public Driver {
 public:
  ValueDriver(T from, T to, F fn) : from_(from), to_(to), fn_(std::move(fn)) {}
  // The start is given by the caller, so there is nothing to read.
  void Capture() override {}
  void Apply(float e) override {
    if constexpr (std::is_same_v<T, int>) {
      // Double keeps the difference of two ints from overflowing and holds large ints exactly,
      // which float could not.
      double v = from_ + (static_cast<double>(to_) - from_) * e;
      // The end is passed on unrounded, and an ease that goes above 1 is held at to_. From 0 to
      // 10, e = 0.26 gives 2.6, so 3.
      fn_(e >= 1.0f ? to_ : static_cast<int>(std::lround(v)));
    } else {
      fn_(e >= 1.0f ? to_ : from_ + (to_ - from_) * e);
    }
  }

 private:
  T from_, to_;
  F fn_;
};

class RotateDriver : public Driver {
 public:
  RotateDriver(Transform* t, Quat to) : t_(t), to_(to) {}
  // Reads the rotation at the start of the tween, so a rotation queued behind another continues
  // from its result.
  void Capture() override { from_ = t_->LocalRotation(); }
  void Apply(float e) override { t_->SetLocalRotation(Quat::Slerp(from_, to_, e)); }

 private:
  Transform* t_;
  Quat to_;
  Quat from_{};
};

}  // namespace tween_detail

using tween_detail::Core;

// ---- TweenTargetLink: tells the system when a target's memory goes away ----

class TweenTargetLink : public Component {
 public:
  // Cores keep plain pointers to their targets, and this destructor is what clears them before
  // they dangle. The system may already be gone by then.
  ~TweenTargetLink() override {
    if (TweenSystem* s = TweenSystem::Current()) s->TargetFreed(gameObject());
  }
};

// ---- TweenSystem ----

TweenSystem::TweenSystem() : epoch_(++nextEpoch_) { current_ = this; }

TweenSystem::~TweenSystem() {
  // A newer system may have taken over as current; its pointer must be left alone.
  if (current_ == this) current_ = nullptr;
}

// Reuses a freed slot when there is one. Cores are allocated separately, so pointers to them
// survive the growth of slots_.
TweenHandle TweenSystem::Create(std::unique_ptr<tween_detail::Driver> driver, float duration, bool sequence) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  auto core = std::make_unique<Core>();
  core->slot = slot;
  core->driver = std::move(driver);
  core->duration = std::max(0.0f, duration);
  core->isSequence = sequence;
  // Linear keeps items and callbacks at the times they were added with.
  if (sequence) core->ease = Ease::Linear;
  running_.push_back(core.get());
  slots_[slot].core = std::move(core);
  TweenHandle h;
  h.slot_ = slot;
  h.gen_ = slots_[slot].gen;
  h.epoch_ = epoch_;
  return h;
}

Core* TweenSystem::Resolve(uint32_t slot, uint32_t gen) const {
  // A slot's generation changes whenever its Core is freed, so an old handle can't reach the tween
  // that reuses the slot.
  if (slot >= slots_.size() || slots_[slot].gen != gen) return nullptr;
  Core* c = slots_[slot].core.get();
  return c && !c->dead ? c : nullptr;
}

TweenHandle TweenSystem::HandleOf(const Core& c) const {
  TweenHandle h;
  h.slot_ = c.slot;
  h.gen_ = slots_[c.slot].gen;
  h.epoch_ = epoch_;
  return h;
}

void TweenSystem::Attach(Core& c, GameObject* target) {
  c.target = target;
  if (!target) return;
  // One link per object is enough, because TargetFreed searches all slots for that object.
  if (!target->GetComponent<TweenTargetLink>()) target->AddComponent<TweenTargetLink>();
  if (target->Destroyed()) tween_detail::MarkDead(c);
}

void TweenSystem::TargetFreed(GameObject* go) {
  // Searches slots rather than running_, because tweens inside sequences have left that list. The
  // outermost sequence dies with them.
  for (Slot& s : slots_) {
    Core* c = s.core.get();
    if (!c || c->target != go) continue;
    c->target = nullptr;
    Core* top = c;
    while (top->parent) top = top->parent;
    tween_detail::MarkDead(*top);
  }
}

// Items go first, while the list that names them still exists. Raising the generation makes all
// handles to the slot stale.
void TweenSystem::Free(Core* c) {
  for (auto& it : c->items)
    if (it.tween) Free(it.tween);
  Slot& s = slots_[c->slot];
  ++s.gen;
  freeSlots_.push_back(c->slot);
  s.core.reset();
}

void TweenSystem::Compact() {
  // Tweens moved into a sequence leave the list first (freeing a sequence frees them).
  std::erase_if(running_, [](Core* c) { return c->parent != nullptr; });
  // Packs the survivors towards the front, which keeps creation order and so the order in which
  // tweens write.
  size_t w = 0;
  for (size_t r = 0; r < running_.size(); ++r) {
    Core* c = running_[r];
    if (c->dead) {
      Free(c);
      continue;
    }
    running_[w++] = c;
  }
  running_.resize(w);
}

void TweenSystem::Tick(float dt) {
  ticking_ = true;
  size_t n = running_.size();  // tweens made during this step start next frame
  for (size_t i = 0; i < n; ++i) {
    Core* c = running_[i];
    // A tween moved into a sequence may still be in this list until Compact; its sequence drives
    // it, so advancing it here would run it twice.
    if (c->dead || c->parent || c->paused) continue;
    // Checked before rendering, so no driver writes to an object that is already destroyed.
    if (tween_detail::AnyTargetDestroyed(*c)) {
      tween_detail::MarkDead(*c);
      continue;
    }
    c->elapsed += dt;
    tween_detail::Render(*c, c->elapsed, true);
    if (c->dead) tween_detail::MarkDead(*c);
  }
  ticking_ = false;
  Compact();
}

int TweenSystem::KillWhere(const std::function<bool(Core&)>& pred, bool complete) {
  int count = 0;
  // The count is taken first, so tweens made by completion callbacks are not killed as well.
  size_t n = running_.size();
  for (size_t i = 0; i < n; ++i) {
    Core* c = running_[i];
    if (c->dead || c->parent || !pred(*c)) continue;
    ++count;
    if (complete)
      tween_detail::CompleteNow(*c);
    else
      tween_detail::MarkDead(*c);
  }
  // Tick walks the list by index, so it must not shrink under it; Tick compacts when it is done.
  if (!ticking_) Compact();
  return count;
}

// ---- TweenHandle ----

Core* TweenHandle::Resolve() const {
  TweenSystem* s = TweenSystem::Current();
  // The epoch rejects handles from an earlier system, whose slot numbers and generations could
  // match by chance.
  if (!s || epoch_ != s->epoch_ || gen_ == 0) return nullptr;
  return s->Resolve(slot_, gen_);
}

bool TweenHandle::IsActive() const { return Resolve() != nullptr; }
bool TweenHandle::IsPlaying() const {
  Core* c = Resolve();
  return c && !c->paused;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (Core* c = Resolve()) c->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (Core* c = Resolve()) {
    if (c->parent && c->parent->started) {
      Log::Error("tween: SetDelay on a tween inside a running sequence is ignored");
      return *this;
    }
    c->delay = std::max(0.0f, seconds);
  }
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (Core* c = Resolve()) {
    if (loops == 0 || loops < -1) loops = 1;
    // An endless item would have no end time, so the sequence's length could not be computed.
    if (c->parent && loops < 0) {
      Log::Warning("tween: infinite loops inside a sequence run once");
      loops = 1;
    }
    c->loops = loops;
    c->loopType = type;
  }
  return *this;
}
TweenHandle& TweenHandle::SetRelative(bool on) {
  if (Core* c = Resolve())
    if (c->driver) c->driver->relative = on;
  return *this;
}
TweenHandle& TweenHandle::SetCallback(std::function<void()> Core::*slot, std::function<void()> fn) {
  if (Core* c = Resolve()) c->*slot = std::move(fn);
  return *this;
}
TweenHandle& TweenHandle::SetTarget(GameObject* target) {
  if (Core* c = Resolve()) TweenSystem::Current()->Attach(*c, target);
  return *this;
}
TweenHandle& TweenHandle::OnStart(std::function<void()> fn) { return SetCallback(&Core::onStart, std::move(fn)); }
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) { return SetCallback(&Core::onUpdate, std::move(fn)); }
TweenHandle& TweenHandle::OnStepComplete(std::function<void()> fn) { return SetCallback(&Core::onStep, std::move(fn)); }
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) { return SetCallback(&Core::onComplete, std::move(fn)); }

void TweenHandle::Kill(bool complete) {
  Core* c = Resolve();
  if (!c) return;
  if (c->parent) {
    // Inside a sequence: it just stops taking part.
    tween_detail::MarkDead(*c);
    return;
  }
  // The Core is only marked and waits for the next Compact, so a tween can kill itself from its
  // own callback.
  if (complete)
    tween_detail::CompleteNow(*c);
  else
    tween_detail::MarkDead(*c);
}

void TweenHandle::Pause() {
  if (Core* c = Resolve()) c->paused = true;
}
void TweenHandle::Play() {
  if (Core* c = Resolve()) c->paused = false;
}

float TweenHandle::Duration(bool includeLoops) const {
  Core* c = Resolve();
  if (!c) return 0;
  if (!includeLoops) return static_cast<float>(c->duration);
  return c->Infinite() ? -1.0f : static_cast<float>(c->duration * c->loops);
}
float TweenHandle::Elapsed() const {
  Core* c = Resolve();
  return c ? static_cast<float>(c->elapsed) : 0.0f;
}
GameObject* TweenHandle::Target() const {
  Core* c = Resolve();
  return c ? c->target : nullptr;
}

// ---- Sequence ----

bool Sequence::Add(double at, const TweenHandle* tween, std::function<void()> callback) {
  Core* s = Resolve();
  if (!s) return false;
  if (s->started) {
    Log::Error("tween: a sequence cannot change once it has started");
    return false;
  }
  tween_detail::Item item;
  item.start = std::max(0.0, at);
  if (tween) {
    Core* t = tween->Resolve();
    if (!t) {
      Log::Error("tween: adding a finished or killed tween to a sequence");
      return false;
    }
    // The parent test also rejects a tween already in this sequence, which would otherwise be
    // freed twice.
    if (t == s || t->parent) {
      Log::Error("tween: a tween can be in one sequence only");
      return false;
    }
    if (t->started || t->elapsed > 0) Log::Warning("tween: a running tween was moved into a sequence");
    if (t->Infinite()) t->loops = 1;
    t->parent = s;
    // Forgets earlier times, so the first render inside the sequence counts as coming from before
    // the start.
    t->lastT = tween_detail::kNever;
    item.tween = t;
    s->items.push_back(std::move(item));
    // The item's own delay and loops count: at 0.1, a delay of 0.1 and a duration of 0.3 stretch a
    // 0.2 sequence to 0.5.
    s->duration = std::max(s->duration, s->items.back().start + t->Full());
  } else {
    item.callback = std::move(callback);
    s->items.push_back(std::move(item));
    s->duration = std::max(s->duration, s->items.back().start);
  }
  s->lastStart = s->items.back().start;
  return true;
}

Sequence& Sequence::Append(TweenHandle tween) {
  if (Core* s = Resolve()) Add(s->duration, &tween, nullptr);
  return *this;
}
Sequence& Sequence::Join(TweenHandle tween) {
  if (Core* s = Resolve()) Add(s->lastStart, &tween, nullptr);
  return *this;
}
Sequence& Sequence::Insert(float atTime, TweenHandle tween) {
  Add(atTime, &tween, nullptr);
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  if (Core* s = Resolve()) {
    if (s->started) {
      Log::Error("tween: a sequence cannot change once it has started");
      return *this;
    }
    // From a duration of 1, an interval of 0.5 leaves Join at 1, alongside the interval, and
    // Append at 1.5.
    s->lastStart = s->duration;
    s->duration += std::max(0.0f, seconds);
  }
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (Core* s = Resolve()) Add(s->duration, nullptr, std::move(fn));
  return *this;
}
Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
  Add(atTime, nullptr, std::move(fn));
  return *this;
}

// ---- Tween factories ----

TweenHandle Tween::Make(std::unique_ptr<tween_detail::Driver> driver, float duration, GameObject* target) {
  TweenSystem& sys = TweenSystem::Get();
  TweenHandle h = sys.Create(std::move(driver), duration, false);
  // The target bounds the tween's life, which matters when the driver holds a pointer into that
  // object.
  if (target) h.SetTarget(target);
  return h;
}

namespace {
// One axis of the world or local position; the other axes are left alone.
TweenHandle AxisMove(Transform* t, float Vec3::*axis, bool local, float to, float duration) {
  return Tween::To<float>(
      t->gameObject(), [t, axis, local] { return (local ? t->LocalPosition() : t->Position()).*axis; },
      [t, axis, local](float v) {
        // Reads the full position anew on every step, so MoveX and MoveY can run on one transform
        // together.
        Vec3 p = local ? t->LocalPosition() : t->Position();
        p.*axis = v;
        if (local)
          t->SetLocalPosition(p);
        else
          t->SetPosition(p);
      },
      to, duration);
}
}  // namespace

TweenHandle Tween::Move(Transform* t, Vec3 to, float duration) {
  return To<Vec3>(t->gameObject(), [t] { return t->Position(); }, [t](Vec3 v) { t->SetPosition(v); }, to, duration);
}
TweenHandle Tween::MoveX(Transform* t, float to, float d) { return AxisMove(t, &Vec3::x, false, to, d); }
TweenHandle Tween::MoveY(Transform* t, float to, float d) { return AxisMove(t, &Vec3::y, false, to, d); }
TweenHandle Tween::MoveZ(Transform* t, float to, float d) { return AxisMove(t, &Vec3::z, false, to, d); }
TweenHandle Tween::LocalMove(Transform* t, Vec3 to, float duration) {
  return To<Vec3>(t->gameObject(), [t] { return t->LocalPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, to,
                  duration);
}
TweenHandle Tween::LocalMoveX(Transform* t, float to, float d) { return AxisMove(t, &Vec3::x, true, to, d); }
TweenHandle Tween::LocalMoveY(Transform* t, float to, float d) { return AxisMove(t, &Vec3::y, true, to, d); }
TweenHandle Tween::LocalMoveZ(Transform* t, float to, float d) { return AxisMove(t, &Vec3::z, true, to, d); }
TweenHandle Tween::Scale(Transform* t, Vec3 to, float duration) {
  return To<Vec3>(t->gameObject(), [t] { return t->LocalScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, to,
                  duration);
}
TweenHandle Tween::Scale(Transform* t, float uniform, float duration) {
  return Scale(t, Vec3{uniform, uniform, uniform}, duration);
}
TweenHandle Tween::Rotate(Transform* t, Vec3 eulerDegrees, float duration) {
  // The angles become a single orientation, so full turns are lost: 360 degrees ends as no
  // rotation.
  return Make(std::make_unique<tween_detail::RotateDriver>(t, Quat::Euler(eulerDegrees)), duration,
              t->gameObject());
}
TweenHandle Tween::PunchScale(Transform* t, Vec3 punch, float duration, int vibrato, float elasticity) {
  return Make(std::make_unique<tween_detail::PunchDriver>(t, punch, vibrato, elasticity), duration, t->gameObject())
      .SetEase(Ease::Linear);
}

TweenHandle Tween::Value(int from, int to, float duration, std::function<void(int)> onValue) {
  using D = tween_detail::ValueDriver<int, std::function<void(int)>>;
  // No target is set, so the callback can outlive what it captured unless SetTarget ties it to an
  // object.
  return Make(std::make_unique<D>(from, to, std::move(onValue)), duration, nullptr);
}
TweenHandle Tween::Value(float from, float to, float duration, std::function<void(float)> onValue) {
  using D = tween_detail::ValueDriver<float, std::function<void(float)>>;
  return Make(std::make_unique<D>(from, to, std::move(onValue)), duration, nullptr);
}

fh::Sequence Tween::Sequence() {
  // Starts with no length; each item added stretches it.
  TweenHandle h = TweenSystem::Get().Create(nullptr, 0.0f, true);
  fh::Sequence s;
  static_cast<TweenHandle&>(s) = h;
  return s;
}

// The wait is the duration, not the delay field, so OnStart fires on the first step and OnComplete
// after the wait.
TweenHandle Tween::Delay(float seconds) { return TweenSystem::Get().Create(nullptr, seconds, false); }

int Tween::Kill(GameObject* target, bool complete) {
  // Without this a null target would match all tweens that have none.
  if (!target) return 0;
  return TweenSystem::Get().KillWhere([target](Core& c) { return c.target == target; }, complete);
}
int Tween::Kill(Transform* target, bool complete) { return target ? Kill(target->gameObject(), complete) : 0; }
int Tween::KillAll(bool complete) {
  return TweenSystem::Get().KillWhere([](Core&) { return true; }, complete);
}
int Tween::ActiveCount() {
  TweenSystem* s = TweenSystem::Current();
  if (!s) return 0;
  int n = 0;
  // Dead tweens and those just moved into a sequence can still be listed until the next Compact,
  // so both are left out.
  for (Core* c : s->running_) n += !c->dead && !c->parent;
  return n;
}
bool Tween::IsTweening(GameObject* target) {
  TweenSystem* s = TweenSystem::Current();
  if (!s || !target) return false;
  for (Core* c : s->running_)
    if (!c->dead && !c->parent && c->target == target) return true;
  return false;
}

}  // namespace fh
