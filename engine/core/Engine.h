#pragma once
// The frame loop. One Engine exists at a time; it owns the scene and the
// engine systems (physics, navigation, animation, tweens ...).
//
// A frame: clock -> main-thread queue -> systems with Order() < 0 ->
// components' Start/Update -> systems with Order() >= 0 -> routines ->
// LateUpdate -> deferred destruction -> pending scene load -> input flags.
#include <algorithm>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Scene.h"

namespace fh {

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int Order() const { return 0; }
  virtual void Tick(float /*dt*/) {}  // dt: this frame's game-time step
};

class Engine {
 public:
  static constexpr double kFixedStep = 1.0 / 60.0;

  // Resets the clock, the routines and the input; seeds nothing.
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool Exists() { return current_ != nullptr; }

  Scene& scene() { return *scene_; }
  MainThreadQueue& mainThread() { return mainThread_; }

  // One frame of `dt` seconds of game time.
  void Step(double dt = kFixedStep);
  // Headless: fixed 1/60 s steps covering `seconds` (remainders carry over).
  void Advance(double seconds);
  // Steps until pred() holds or `maxSeconds` of game time pass; true if it held.
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds);

  // Wall clock used for Time::RealTime (headless default: steady clock).
  void SetRealClock(std::function<double()> clock) { realClock_ = std::move(clock); }

  template <typename T>
  T& System() {
    auto key = std::type_index(typeid(T));
    for (auto& e : systems_)
      if (e.type == key) return static_cast<T&>(*e.system);
    auto sys = std::make_unique<T>();
    T& ref = *sys;
    systems_.push_back({key, std::move(sys)});
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const Entry& a, const Entry& b) { return a.system->Order() < b.system->Order(); });
    return ref;
  }
  template <typename T>
  T* FindSystem() {
    auto key = std::type_index(typeid(T));
    for (auto& e : systems_)
      if (e.type == key) return static_cast<T*>(e.system.get());
    return nullptr;
  }

  // Set by a window or a test to end a run loop.
  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

 private:
  struct Entry {
    std::type_index type;
    std::unique_ptr<EngineSystem> system;
  };
  std::unique_ptr<Scene> scene_;
  std::vector<Entry> systems_;
  MainThreadQueue mainThread_;
  std::function<double()> realClock_;
  double advanceTarget_ = 0;  // game time Advance() has asked for
  bool quit_ = false;
  static inline Engine* current_ = nullptr;
};

}  // namespace fh
