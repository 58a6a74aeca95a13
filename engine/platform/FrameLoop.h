#pragma once
// The windowed frame loop: events -> one engine step -> draw -> swap, capped
// at 60 frames per second on real time. F11 toggles fullscreen and F12 saves
// a screenshot in the data directory.
#include <filesystem>
#include <functional>

namespace fh {

class Engine;
class Renderer;
class Window;

struct FrameLoopOptions {
  // Fixed 1/60 s steps instead of real frame time (deterministic review runs).
  bool fixedStep = false;
  // Draw only every n-th frame (and whenever afterDraw asks); 1 draws all.
  int drawEvery = 1;
  // Called after each drawn frame, before the swap (the back buffer is still
  // readable); returning false ends the loop.
  std::function<bool()> afterDraw;
  // Called after each engine step; returning true forces drawing this frame.
  std::function<bool()> wantDraw;
};

int RunFrameLoop(Engine& engine, Window& window, Renderer& renderer, const FrameLoopOptions& options);

// Where F12 puts its pictures.
std::filesystem::path ScreenshotPath();

}  // namespace fh
