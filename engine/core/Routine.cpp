#include "engine/core/Routine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fh {

bool Routine::Ready() const {
  Handle h = Innermost();
  if (!h || h.done()) return false;
  auto& p = h.promise();
  using W = promise_type::Wait;
  switch (p.wait) {
    case W::None: return true;
    // Strictly greater, so a wait begun in frame 10 ends in frame 11 at the earliest.
    case W::Frame: return Time::FrameCount() > p.frame;
    // The small slack keeps rounding in the clock from costing an extra frame.
    case W::Seconds: return Time::GameTime() + 1e-9 >= p.wakeAt;
    case W::RealSeconds: return Time::RealTime() + 1e-9 >= p.wakeAt;
    case W::Until: return p.until && p.until();
  }
  return false;
}

void Routine::Resume() {
  Handle h = Innermost();
  if (!h || h.done()) return;
  // Cleared before resuming because the body may set its next wait before resume returns.
  h.promise().wait = promise_type::Wait::None;
  h.promise().until = nullptr;
  h.resume();
}

RoutineScheduler& Routines() {
  static RoutineScheduler s;
  return s;
}

RoutineScheduler::Id RoutineScheduler::Start(const void* owner, Routine r) {
  if (!r.Valid()) return 0;
  Id id = ++nextId_;
  r.Resume();  // runs up to its first wait, as a started routine does
  if (r.Done()) return id;
  entries_.push_back({id, owner, std::move(r)});
  Note(entries_.back());
  owned_[owner].push_back(id);
  return id;
}

// Both inlined in the tick's walk over every routine.
[[gnu::always_inline]] inline void RoutineScheduler::CountWait(const Entry& e) {
  if (e.cancelled || e.done || e.innerDone) return;  // never ready
  if (e.wait == Routine::promise_type::Wait::Seconds)
    firstWake_ = std::min(firstWake_, e.wakeAt);
  else
    otherWaits_ = true;
}

[[gnu::always_inline]] inline bool RoutineScheduler::Ready(const Entry& e) {
  if (e.innerDone) return false;
  using W = Routine::promise_type::Wait;
  switch (e.wait) {
    case W::None: return true;
    case W::Frame: return Time::FrameCount() > e.frame;
    case W::Seconds: return Time::GameTime() + 1e-9 >= e.wakeAt;
    case W::RealSeconds: return Time::RealTime() + 1e-9 >= e.wakeAt;
    case W::Until: return e.routine.Ready();  // the predicate, asked every frame
  }
  return false;
}

void RoutineScheduler::Note(Entry& e) {
  e.done = e.routine.Done();
  finished_ += e.done;
  Routine::Handle h = e.routine.Innermost();
  e.innerDone = !h || h.done();
  if (e.innerDone) return;
  const auto& p = h.promise();
  e.wait = p.wait;
  e.wakeAt = p.wakeAt;
  e.frame = p.frame;
  CountWait(e);
}

RoutineScheduler::Entry* RoutineScheduler::Find(Id id) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, Id v) { return e.id < v; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

void RoutineScheduler::Forget(const void* owner, Id id) {
  auto it = owned_.find(owner);
  if (it == owned_.end()) return;
  std::erase(it->second, id);
  if (it->second.empty()) owned_.erase(it);
}

void RoutineScheduler::Cancel(Id id) {
  Entry* e = Find(id);
  if (!e || e->cancelled) return;
  e->cancelled = true;
  ++cancelled_;
  // Outside a tick it ends now (a running tick ends it at its close). Taken
  // out first: its frame's destruction may start routines.
  if (ticking_ == 0) Routine gone = std::move(e->routine);
}

void RoutineScheduler::Stop(Id id) {
  Entry* e = Find(id);
  if (!e || e->cancelled) return;
  Forget(e->owner, id);
  Cancel(id);
  if (ticking_ == 0 && cancelled_ * 2 > entries_.size()) Compact();
}

void RoutineScheduler::StopOwner(const void* owner) {
  // Only an owner with routines listed has anything to stop.
  auto it = owned_.find(owner);
  if (it == owned_.end()) return;
  const std::vector<Id> ids = std::move(it->second);
  owned_.erase(it);
  for (Id id : ids) Cancel(id);
  if (ticking_ == 0 && cancelled_ * 2 > entries_.size()) Compact();
}

bool RoutineScheduler::Running(Id id) const {
  for (auto& e : entries_)
    if (e.id == id) return !e.cancelled && !e.routine.Done();
  return false;
}

void RoutineScheduler::Tick() {
  // Ready(e) for a wait on game time is this test: before the first wake-up
  // none is ready.
  if (!otherWaits_ && ticking_ == 0 && !(Time::GameTime() + 1e-9 >= firstWake_)) {
    if (cancelled_ > 0 || finished_ > 0) Compact();
    return;
  }
  ++ticking_;
  // The waits are counted again over this pass: those passed by as they are,
  // those resumed as their step leaves them (Note), those started meanwhile by
  // Start. A pass within a pass leaves them unknown.
  const bool outermost = ticking_ == 1;
  firstWake_ = INFINITY;
  otherWaits_ = !outermost;
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    // Routines started during this pass wait for the next frame.
    if (entries_[i].cancelled || entries_[i].done) continue;
    if (!Ready(entries_[i])) {
      CountWait(entries_[i]);
      continue;
    }
    // Move the routine out while it runs: it may start others (growing the vector).
    Routine r = std::move(entries_[i].routine);
    r.Resume();
    entries_[i].routine = std::move(r);
    Note(entries_[i]);
  }
  --ticking_;
  if (ticking_ > 0) otherWaits_ = true;  // the outer pass is not over
  if (ticking_ == 0 && (cancelled_ > 0 || finished_ > 0)) Compact();
}

size_t RoutineScheduler::Count() const {
  size_t c = 0;
  for (auto& e : entries_) c += !e.cancelled && !e.routine.Done();
  return c;
}

void RoutineScheduler::Clear() {
  for (auto& e : entries_)
    if (!e.cancelled) {
      e.cancelled = true;
      ++cancelled_;
    }
  owned_.clear();
  if (ticking_ == 0) Compact();
}

void RoutineScheduler::Compact() {
  std::erase_if(entries_, [this](const Entry& e) {
    if (e.cancelled) return true;
    if (!e.done) return false;
    Forget(e.owner, e.id);
    return true;
  });
  cancelled_ = 0;
  finished_ = 0;
}

}  // namespace fh
