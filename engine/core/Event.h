#pragma once
// Multicast event with RAII subscriptions. Listeners run synchronously in
// subscription order. A listener added during a raise is not called by that
// raise; one removed during a raise is not called after its removal.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fh {

namespace detail {
struct EventCore {
  virtual ~EventCore() = default;
  virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

// Unsubscribes when destroyed. Move-only; safe to outlive its event.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventCore> core, uint64_t id) : core_(std::move(core)), id_(id) {}
  Subscription(Subscription&& o) noexcept : core_(std::move(o.core_)), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      core_ = std::move(o.core_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (id_ != 0) {
      if (auto c = core_.lock()) c->Remove(id_);
      id_ = 0;
    }
    core_.reset();
  }
  bool Active() const { return id_ != 0 && !core_.expired(); }

 private:
  std::weak_ptr<detail::EventCore> core_;
  uint64_t id_ = 0;
};

// Keeps several subscriptions for one owner; all end when it is destroyed.
class SubscriptionSet {
 public:
  SubscriptionSet& operator+=(Subscription s) {
    subs_.push_back(std::move(s));
    return *this;
  }
  void Clear() { subs_.clear(); }
  size_t Size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : core_(std::make_shared<Core>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler h) {
    uint64_t id = ++core_->nextId;
    core_->slots.push_back({id, std::move(h)});
    return Subscription(core_, id);
  }

  void Raise(Args... args) {
    // Hold the core so a listener that destroys the event's owner cannot free it mid-raise.
    std::shared_ptr<Core> core = core_;
    size_t n = core->slots.size();
    ++core->depth;
    for (size_t i = 0; i < n; ++i) {
      if (!core->slots[i].live) continue;
      Handler h = core->slots[i].handler;  // the slot vector may grow while h runs
      h(args...);
    }
    if (--core->depth == 0) core->CompactIfSparse();
  }
  void operator()(Args... args) { Raise(args...); }

  size_t ListenerCount() const {
    size_t c = 0;
    for (auto& s : core_->slots) c += s.live;
    return c;
  }
  void Clear() {
    for (auto& s : core_->slots) {
      if (s.live) ++core_->dead;
      s.live = false;
    }
    if (core_->depth == 0) core_->Compact();
  }

 private:
  struct Slot {
    uint64_t id;
    Handler handler;
    bool live = true;
  };
  // Slots stay in id order (ids only grow), so a removal finds its slot by
  // binary search; removed slots are swept out once they are half of all,
  // which keeps ending many subscriptions linear rather than quadratic.
  struct Core : detail::EventCore {
    std::vector<Slot> slots;
    uint64_t nextId = 0;
    int depth = 0;
    size_t dead = 0;
    void Remove(uint64_t id) override {
      auto it = std::lower_bound(slots.begin(), slots.end(), id, [](const Slot& s, uint64_t v) { return s.id < v; });
      if (it != slots.end() && it->id == id && it->live) {
        it->live = false;
        ++dead;
        // The listener's captures go now, as if the slot were erased (a raise
        // under way runs its own copy).
        it->handler = nullptr;
      }
      if (depth == 0) CompactIfSparse();
    }
    void CompactIfSparse() {
      if (dead * 2 > slots.size()) Compact();
    }
    void Compact() {
      std::erase_if(slots, [](const Slot& s) { return !s.live; });
      dead = 0;
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace fh
