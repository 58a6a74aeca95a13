#pragma once
// What the windowed commands (the game, `play`) share: the window's options
// and the run itself (window, engine, renderer, frame loop, an optional
// screenshot at a game time, and the exit).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/Commands.h"

namespace fh {
class Engine;
}

namespace fh::app {

struct WindowRunOptions {
  int width = 540, height = 960;
  bool fullscreen = false;
  std::filesystem::path screenshot;
  double after = 3.0;
  bool seedGiven = false;
  uint32_t seed = 0;
};

// --size WxH (64 to 8192 each way).
CLI::Option* AddSizeOption(CLI::App& cmd, int& width, int& height, const std::string& help);
// --seed, --size, --fullscreen, --screenshot FILE, --after SECONDS.
void DefineWindowOptions(CLI::App& cmd, WindowRunOptions& o);

struct WindowHooks {
  // Builds the scenes once the window, the engine and the renderer exist;
  // false with a message when the game cannot start.
  std::function<bool(Engine&, std::string* error)> build;
  // The window closes: before the scene is thrown away.
  std::function<void()> atExit;
  // A few words on what the screenshot shows ("level 3").
  std::function<std::string()> describe;
};

// Exit codes: 0, 1 (no display, a failed start or screenshot), 2 (an unusable screenshot path).
int RunInWindow(const std::string& command, const WindowRunOptions& o, const WindowHooks& hooks);

}  // namespace fh::app
