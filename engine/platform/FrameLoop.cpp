/*
 * Runs the game in a window: a pass pumps input, advances the engine once, then draws and swaps if
 * that frame is to be shown. A skipped frame goes straight back to the event pump, with no swap
 * and no sleep. The loop ends on a quit request, a closed window or an afterDraw that returns
 * false.
 */
#include "engine/platform/FrameLoop.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace fh {

std::filesystem::path ScreenshotPath() {
  std::time_t now = std::time(nullptr);
  char buf[64];
  std::strftime(buf, sizeof buf, "forthold-%Y%m%d-%H%M%S", std::localtime(&now));
  auto dir = Paths::DataDir() / "screenshots";
  auto p = dir / (std::string(buf) + ".png");
  // Shots within one second share a stamp, so the second gets "-2" and the third "-3".
  for (int i = 2; std::filesystem::exists(p); ++i) p = dir / (std::string(buf) + "-" + std::to_string(i) + ".png");
  return p;
}

int RunFrameLoop(Engine& engine, Window& window, Renderer& renderer, const FrameLoopOptions& o) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  const auto frameBudget = std::chrono::microseconds(16667);
  int64_t frame = 0;
  while (!engine.QuitRequested()) {
    auto start = Clock::now();
    if (!window.PumpEvents()) break;
    // Keys seen by the loop itself; the frame still sees them too.
    bool toggleFullscreen = Input::GetKeyDown(Key::F11);
    bool screenshot = Input::GetKeyDown(Key::F12);
    double dt = o.fixedStep ? Engine::kFixedStep : std::chrono::duration<double>(start - last).count();
    // After a 2 s stall the game moves on by 0.1 s only.
    if (dt > 0.1) dt = 0.1;
    if (dt <= 0) dt = Engine::kFixedStep;
    last = start;
    engine.Step(dt);
    if (toggleFullscreen) window.ToggleFullscreen();
    // With drawEvery 3, frames 0, 3 and 6 are drawn; F12 forces a draw so there is a new picture
    // to save.
    bool draw = o.drawEvery <= 1 || frame % o.drawEvery == 0 || screenshot;
    if (o.wantDraw && o.wantDraw()) draw = true;
    ++frame;
    if (!draw) continue;
    renderer.Render();
    if (screenshot) {
      std::string err;
      auto path = ScreenshotPath();
      if (renderer.SaveScreenshot(path, &err))
        Log::Info("screenshot saved to ", path.string());
      else
        Log::Error("screenshot failed: ", err);
    }
    bool keepGoing = !o.afterDraw || o.afterDraw();
    window.Swap();
    if (!keepGoing) break;
    if (!o.fixedStep) {
      auto spent = Clock::now() - start;
      if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
    }
  }
  return 0;
}

}  // namespace fh
