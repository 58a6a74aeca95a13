/*
 * Runs the game frame by frame and sets up and tears down the state shared by the whole program:
 * clock, routines, input and the current engine pointer. Advance and RunUntil both drive Step in
 * fixed steps.
 */
#include "engine/core/Engine.h"

#include <cassert>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace fh {

Engine::Engine() {
  assert(current_ == nullptr && "one Engine at a time");
  current_ = this;
  Time::Reset();
  Routines().Clear();
  Input::Reset();
  auto start = std::chrono::steady_clock::now();
  realClock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  scene_ = std::make_unique<Scene>();
}

Engine::~Engine() {
  // The scene is cleared while the systems and the current engine pointer still exist, so teardown
  // code can still reach them.
  scene_->Clear();
  Routines().Clear();
  systems_.clear();
  scene_.reset();
  current_ = nullptr;
}

Engine& Engine::Current() {
  assert(current_ && "no Engine");
  return *current_;
}

void Engine::Step(double dt) {
  Time::BeginFrame(dt, realClock_());
  mainThread_.Drain();
  size_t i = 0;
  // Systems may be created while others tick; index loops keep that safe.
  for (; i < systems_.size() && systems_[i].system->Order() < 0; ++i) systems_[i].system->Tick(static_cast<float>(dt));
  scene_->UpdateComponents();
  for (size_t j = 0; j < systems_.size(); ++j)
    if (systems_[j].system->Order() >= 0) systems_[j].system->Tick(static_cast<float>(dt));
  Routines().Tick();
  scene_->LateUpdateComponents();
  scene_->ProcessDestroyed();
  scene_->ProcessPendingLoad();
  Input::EndFrame();
}

// Advance(0.04) runs two steps and leaves about 0.007 s owed; a following Advance(0.03) raises the
// target to 0.07 and runs two more.
void Engine::Advance(double seconds) {
  // Count whole steps against the requested total so remainders never drift.
  if (advanceTarget_ < Time::GameTime()) advanceTarget_ = Time::GameTime();
  advanceTarget_ += seconds;
  while (Time::GameTime() + kFixedStep <= advanceTarget_ + 1e-7) Step(kFixedStep);
}

// The condition is tested before each step, so one that already holds returns true without
// advancing time.
bool Engine::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
  double end = Time::GameTime() + maxSeconds;
  while (!pred()) {
    if (Time::GameTime() >= end - 1e-9) return false;
    Step(kFixedStep);
  }
  return true;
}

}  // namespace fh
