/*
 * Opens an SDL window with an OpenGL 3.3 core context and turns SDL's events into calls on Input
 * and Screen. Open starts the video subsystem, creates the window, then the context, and keeps
 * both as untyped pointers that Close releases in reverse. PumpEvents, Swap and ToggleFullscreen
 * use the stored window, so a successful Open has to come first. The drawable size kept by
 * RefreshSize is shared: it sets the size Screen reports and the scale by which PumpEvents places
 * pointer positions.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace fh {

namespace {

// Libraries with thread-local storage that the GL driver brought in stay
// loaded for the process's life. Closing the last window used to unload the
// driver, which left its threads' thread-local blocks behind, unmapped: the
// leak checker reads them at exit and crashed on them.
void KeepThreadLocalLibrariesLoaded() {
  // The walk goes on while the callback returns 0, so a library without a name or without
  // thread-local storage is passed over, not an end to the search.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (!info->dlpi_name || !*info->dlpi_name) return 0;  // the program itself
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_TLS) {
            // Already loaded: this only marks it never to be unloaded.
            if (void* h = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
            break;
          }
        return 0;
      },
      nullptr);
}

// Letters and function keys are mapped by offset, so Key must keep A to Z and F1 to F12 in
// unbroken order, as SDL does: SDLK_c is SDLK_a + 2 and becomes Key::A + 2. Keys outside the
// switch and both ranges give Key::Unknown.
Key MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: return Key::Return;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  return Key::Unknown;
}

}  // namespace

bool IsInvisibleVideoDriver(const std::string& name) { return name == "offscreen" || name == "dummy"; }

// The trailing %c catches leftovers: "800x600" fills two fields and passes, "800x600px" fills
// three and "800x" only one, so both fail. w and h are written only on success, so a caller's
// defaults survive bad text.
bool ParseWindowSize(const std::string& text, int& w, int& h) {
  int a = 0, b = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &a, &b, &tail) != 2) return false;
  if (a < 64 || b < 64 || a > 8192 || b > 8192) return false;
  w = a;
  h = b;
  return true;
}

Window::~Window() { Close(); }

// Failures after this point go through a helper that reads SDL_GetError before Close, whose own
// SDL calls could replace the message. The error pointer may be null.
bool Window::Open(const WindowOptions& o, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m + ": " + SDL_GetError();
    Close();
    return false;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start video");
  // Without a display SDL falls back to drivers that draw nowhere; a window
  // there would run unseen for ever. Only an explicit SDL_VIDEODRIVER gets one.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  // An SDL_VIDEODRIVER that is set but empty counts as not set, so it does not permit an invisible
  // driver.
  if (driver && IsInvisibleVideoDriver(driver) && !(chosen && *chosen)) {
    if (error) {
      const char* x = std::getenv("DISPLAY");
      const char* w = std::getenv("WAYLAND_DISPLAY");
      std::string why = (x && *x) || (w && *w)
                            ? std::string("the display ") + ((x && *x) ? "DISPLAY=" + std::string(x) : "WAYLAND_DISPLAY=" + std::string(w)) +
                                  " did not answer"
                            : std::string("DISPLAY and WAYLAND_DISPLAY are not set");
      *error = "no display to open a window on (" + why + "; SDL found only its \"" + driver +
               "\" video driver); run under xvfb-run, or use forthold session or forthold sim headless";
    }
    // Undoes the init directly, because Close quits the subsystems only when it holds a window or
    // a context, and neither exists yet.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  // SDL reads these attributes while creating the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                   flags);
  if (!w) return fail("cannot open a window");
  // Stored before the context is tried, so that a failure there lets Close destroy the window.
  window_ = w;
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) return fail("cannot create an OpenGL 3.3 core context");
  context_ = ctx;
  // Runs once the context exists, since the driver's libraries are loaded by then.
  KeepThreadLocalLibrariesLoaded();
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  fullscreen_ = o.fullscreen;
  RefreshSize();
  return true;
}

// The context goes before the window it was made for. Clearing both pointers makes a second call
// do nothing, as when the destructor follows an explicit Close.
void Window::Close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  if (context_ || window_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  context_ = nullptr;
  window_ = nullptr;
}

// On high-DPI displays the drawable can have more pixels than the window has units, so its size is
// asked for separately.
void Window::RefreshSize() {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width_, &height_);
  Screen::SetSize(width_, height_);
}

// A quit event only clears the result; the events queued behind it are still handled.
bool Window::PumpEvents() {
  bool open = true;
  int winW = 1, winH = 1;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &winW, &winH);
  // Window coordinates (top-left origin) to drawable pixels (bottom-left origin).
  auto toScreen = [&](float x, float y) {
    // For a 540x960 window with a 1080x1920 drawable, the point (100, 200) becomes (200, 1520):
    // both scales are 2, and y is flipped as 1920 - 400.
    float sx = static_cast<float>(width_) / static_cast<float>(std::max(1, winW));
    float sy = static_cast<float>(height_) / static_cast<float>(std::max(1, winH));
    return Vec2{x * sx, static_cast<float>(height_) - y * sy};
  };
  // Text arrives only while a text field has the focus.
  if (Input::TextInputWanted() != (SDL_IsTextInputActive() == SDL_TRUE)) {
    if (Input::TextInputWanted()) SDL_StartTextInput();
    else SDL_StopTextInput();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // A taken event skips everything below, including quit and resize handling.
    if (filter_ && filter_(&e)) continue;  // taken by a tool's own UI
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        // Both sizes are read again at once, so pointer events later in the same queue are scaled
        // by the new ones.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          RefreshSize();
          SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &winW, &winH);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL can also report touches as mouse events under this id; the finger cases handle
        // those, so they are dropped here to avoid a second press.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          Input::PointerPress(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          Input::PointerRelease(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          Input::PointerMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_FINGERDOWN:
        // Finger positions come as fractions of the window, so they are multiplied up to window
        // units before toScreen: 0.5 across a 540-wide window is 270.
        Input::PointerPress(toScreen(e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH)),
                            static_cast<int>(e.tfinger.fingerId));
        break;
      case SDL_FINGERMOTION:
        Input::PointerMove(toScreen(e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH)));
        break;
      case SDL_FINGERUP:
        Input::PointerRelease(toScreen(e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH)));
        break;
      case SDL_KEYDOWN:
        if (Input::TextInputWanted()) {
          if (e.key.keysym.sym == SDLK_BACKSPACE) Input::TypeBackspace();  // repeats too
          if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && !e.key.repeat)
            Input::TypeReturn();
        }
        // Held-key repeats are dropped, so one physical press gives one KeyPress. It is sent
        // during text entry too.
        if (!e.key.repeat) Input::KeyPress(MapKey(e.key.keysym.sym));
        break;
      case SDL_TEXTINPUT: Input::TypeText(e.text.text); break;
      case SDL_KEYUP: Input::KeyRelease(MapKey(e.key.keysym.sym)); break;
      default: break;
    }
  }
  return open;
}

void Window::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

// Refreshes the size right away, so Width and Height need not wait for the resize event in the
// next PumpEvents.
void Window::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  RefreshSize();
}

}  // namespace fh
