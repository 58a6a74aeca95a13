#pragma once
// Makes sure an X display exists for a windowed test: uses $DISPLAY when it
// works, otherwise starts a private Xvfb and stops it at the end.
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <string>

#include "engine/platform/Window.h"

namespace fh::test {

class XDisplay {
 public:
  XDisplay() {
    // The software GL draws on the calling thread: no helper threads for the
    // leak checker to stop at exit (its tracer crashed on them now and then).
    setenv("LP_NUM_THREADS", "0", 0);
    if (const char* d = std::getenv("DISPLAY"); d && *d && Works()) {
      ok_ = true;
      return;
    }
    // Xvfb servers started side by side by parallel tests may collide on a
    // display number: start another, after a pause that differs between
    // processes, until one answers.
    for (int attempt = 0; attempt < 8 && !ok_; ++attempt) {
      Stop();
      if (attempt > 0) usleep(static_cast<useconds_t>(50000 * attempt + (getpid() % 7) * 20000));
      ok_ = Start() && Works();
    }
  }
  ~XDisplay() { Stop(); }
  bool ok() const { return ok_; }

 private:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1080x1920x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return false;
    }
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) return false;
    std::string num(buf, static_cast<size_t>(n));
    while (!num.empty() && (num.back() == '\n' || num.back() == ' ')) num.pop_back();
    setenv("DISPLAY", (":" + num).c_str(), 1);
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  // An X server answers: SDL's video starts on its X11 driver (not on the
  // off-screen one it falls back to without a display).
  static bool Works() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool x11 = driver && std::string(driver) == "x11";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return x11;
  }
  pid_t pid_ = -1;
  bool ok_ = false;
};

// The X client libraries and the GL driver keep allocations for the life of
// the process (some in modules unloaded before the leak check can name them);
// windowed tests hold one of these so that only our own leaks are reported.
// The leak check runs at once, before the driver is loaded, and so not again
// at exit: the exit-time check's tracer crashed now and then in a process that
// had loaded and unloaded the driver, failing a test that had passed.
class DriverLeakScope {
 public:
#if defined(__SANITIZE_ADDRESS__)
  DriverLeakScope() {
    __lsan_do_leak_check();
    __lsan_disable();
  }
  ~DriverLeakScope() { __lsan_enable(); }
#else
  ~DriverLeakScope() {}
#endif
};

// Opens a small window without vsync for a drawing test; false with the reason.
inline bool OpenTestWindow(fh::Window& window, int w, int h, std::string* error) {
  fh::WindowOptions o;
  o.width = w;
  o.height = h;
  o.vsync = false;
  return window.Open(o, error);
}

}  // namespace fh::test
