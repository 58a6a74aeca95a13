#include "engine/core/Routine.h"

#include <algorithm>
#include <vector>

namespace fh {

bool Routine::Ready() const {
  Handle h = Innermost();
  if (!h || h.done()) return false;
  auto& p = h.promise();
  using W = promise_type::Wait;
  switch (p.wait) {
    case W::None: return true;
    case W::Frame: return Time::FrameCount() > p.frame;
    case W::Seconds: return Time::GameTime() + 1e-9 >= p.wakeAt;
    case W::RealSeconds: return Time::RealTime() + 1e-9 >= p.wakeAt;
    case W::Until: return p.until && p.until();
  }
  return false;
}

void Routine::Resume() {
  Handle h = Innermost();
  if (!h || h.done()) return;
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
  ++owned_[owner];
  return id;
}

void RoutineScheduler::Stop(Id id) {
  for (auto& e : entries_)
    if (e.id == id) e.cancelled = true;
  if (ticking_ == 0) Compact();
}

void RoutineScheduler::StopOwner(const void* owner) {
  // Outside a tick every listed routine is live (the last compaction left no
  // other), so an owner without entries has nothing to stop or to clear.
  if (!owned_.contains(owner)) return;
  for (auto& e : entries_)
    if (e.owner == owner) e.cancelled = true;
  if (ticking_ == 0) Compact();
}

bool RoutineScheduler::Running(Id id) const {
  for (auto& e : entries_)
    if (e.id == id) return !e.cancelled && !e.routine.Done();
  return false;
}

void RoutineScheduler::Tick() {
  ++ticking_;
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    // Routines started during this pass wait for the next frame.
    if (entries_[i].cancelled || entries_[i].routine.Done()) continue;
    if (!entries_[i].routine.Ready()) continue;
    // Move the routine out while it runs: it may start others (growing the vector).
    Routine r = std::move(entries_[i].routine);
    r.Resume();
    entries_[i].routine = std::move(r);
  }
  --ticking_;
  if (ticking_ == 0) Compact();
}

size_t RoutineScheduler::Count() const {
  size_t c = 0;
  for (auto& e : entries_) c += !e.cancelled && !e.routine.Done();
  return c;
}

void RoutineScheduler::Clear() {
  for (auto& e : entries_) e.cancelled = true;
  if (ticking_ == 0) Compact();
}

void RoutineScheduler::Compact() {
  std::erase_if(entries_, [this](const Entry& e) {
    if (!e.cancelled && !e.routine.Done()) return false;
    auto it = owned_.find(e.owner);
    if (it != owned_.end() && --it->second == 0) owned_.erase(it);
    return true;
  });
}

}  // namespace fh
