#pragma once
// Timed routines as C++20 coroutines on game time:
//
//   Routine Blink() {
//     co_await WaitSeconds(2.5);
//     co_await NextFrame();
//     co_await OtherRoutine();   // runs to completion first
//   }
//   StartRoutine(Blink());       // from a Component; cancelled with it
//
// A started routine runs synchronously up to its first wait; the frame loop
// resumes it after the components' Update on the first frame its wait is over.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Time.h"

namespace fh {

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    enum class Wait { None, Frame, Seconds, RealSeconds, Until };
    Wait wait = Wait::None;
    double wakeAt = 0;
    int64_t frame = 0;
    std::function<bool()> until;
    Handle child;   // innermost awaited routine
    Handle parent;  // who awaits this one

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        Handle p = h.promise().parent;
        if (p) {
          p.promise().child = {};
          return p;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool Valid() const { return static_cast<bool>(h_); }
  bool Done() const { return !h_ || h_.done(); }

  // Awaiting a routine runs it as a child; the caller resumes when it ends.
  bool await_ready() const noexcept { return Done(); }
  std::coroutine_handle<> await_suspend(Handle caller) noexcept {
    caller.promise().child = h_;
    h_.promise().parent = caller;
    return h_;
  }
  void await_resume() const noexcept {}

  // Frame-loop side: is the innermost wait over, and resume it.
  bool Ready() const;
  void Resume();
  Handle Release() { return std::exchange(h_, {}); }

 private:
  friend class RoutineScheduler;
  Handle Innermost() const {
    Handle h = h_;
    while (h && h.promise().child) h = h.promise().child;
    return h;
  }
  Handle h_;
};

struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Seconds;
    h.promise().wakeAt = Time::GameTime() + seconds;
  }
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  double seconds;
  explicit WaitRealSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::RealSeconds;
    h.promise().wakeAt = Time::RealTime() + seconds;
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Frame;
    h.promise().frame = Time::FrameCount();
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const { return pred(); }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = Routine::promise_type::Wait::Until;
    h.promise().until = std::move(pred);
  }
  void await_resume() const noexcept {}
};

// Runs a routine's steps: keeps the started routines in start order and
// resumes those whose wait is over once per frame.
class RoutineScheduler {
 public:
  using Id = uint64_t;
  Id Start(const void* owner, Routine r);
  void Stop(Id id);
  void StopOwner(const void* owner);
  bool Running(Id id) const;
  void Tick();  // once per frame
  size_t Count() const;
  void Clear();

 private:
  struct Entry {
    Id id;
    const void* owner;
    Routine routine;
    bool cancelled = false;
    // The routine's state as its last step left it (only a step changes it),
    // so that a frame's checks read this list and not every coroutine.
    bool done = false;       // Done()
    bool innerDone = false;  // its innermost wait's routine is over
    Routine::promise_type::Wait wait = Routine::promise_type::Wait::None;
    double wakeAt = 0;
    int64_t frame = 0;
  };
  std::vector<Entry> entries_;  // by id (start order)
  // The ids of each owner's routines that are neither cancelled nor known to
  // be over: most owners asked to stop have none, and the others are found
  // without a walk over every routine.
  std::unordered_map<const void*, std::vector<Id>> owned_;
  size_t cancelled_ = 0;  // cancelled entries still listed
  size_t finished_ = 0;   // entries noted done since the list was last closed up
  // What the routines left waiting are waiting for, as their last steps left
  // them: none before game time `firstWake_` unless `otherWaits_` (a wait on
  // the next frame, a predicate, real time or nothing). A tick before then
  // resumes none and passes the list by.
  double firstWake_ = 0;
  bool otherWaits_ = true;
  int ticking_ = 0;
  Id nextId_ = 0;
  Entry* Find(Id id);
  // Reads the routine's state after a step, and counts it in the waits above.
  void Note(Entry& e);
  void CountWait(const Entry& e);
  // Routine::Ready from the noted state.
  static bool Ready(const Entry& e);
  // Marks a routine cancelled. Outside a tick it ends at once and the list
  // is closed up once half of it is cancelled; a tick closes it up at its end.
  void Cancel(Id id);
  void Forget(const void* owner, Id id);
  void Compact();
};

RoutineScheduler& Routines();

}  // namespace fh
