#pragma once
// The SDL2 window with its OpenGL 3.3 core context, and the event pump that
// feeds fh::Input and fh::Screen.
#include <functional>
#include <string>

namespace fh {

struct WindowOptions {
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  bool vsync = true;
  bool hidden = false;
  std::string title = "Forthold";
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with a message when no display or no GL 3.3 context is available
  // (SDL's off-screen and dummy drivers count as no display unless
  // SDL_VIDEODRIVER asks for them).
  bool Open(const WindowOptions& options, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }

  // Feeds pending events to Input and Screen; false once the user closes the window.
  bool PumpEvents();
  void Swap();
  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  int Width() const { return width_; }   // drawable pixels
  int Height() const { return height_; }

  // For tools that draw their own UI over the game (the level editor): the
  // SDL window and GL context, and a filter that sees every event first and
  // keeps it from the game by returning true.
  void* SdlWindow() const { return window_; }
  void* GlContext() const { return context_; }
  void SetEventFilter(std::function<bool(const void* sdlEvent)> filter) { filter_ = std::move(filter); }

 private:
  void RefreshSize();
  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  std::function<bool(const void*)> filter_;
  bool fullscreen_ = false;
  int width_ = 0, height_ = 0;
};

// SDL video drivers that show nothing.
bool IsInvisibleVideoDriver(const std::string& name);

// Parses "WxH" (for --size); false on anything else or sizes out of 64..8192.
bool ParseWindowSize(const std::string& text, int& w, int& h);

}  // namespace fh
