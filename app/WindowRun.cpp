/*
 * Runs the game in a window from start to exit, with an optional screenshot at a chosen game time.
 * DefineWindowOptions fills a WindowRunOptions during parsing, and RunInWindow later checks the
 * screenshot folder, loads settings and preferences, opens the window, and lets the caller's build
 * hook fill the scene before the frame loop starts. On the way out the exit hook runs before the
 * scene is cleared, and the window closes last.
 */
#include "app/WindowRun.h"

#include <cstdio>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/Window.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "profile/ProfileSettings.h"

namespace fh::app {

CLI::Option* AddSizeOption(CLI::App& cmd, int& width, int& height, const std::string& help) {
  return cmd
      .add_option_function<std::string>(
          "--size",
          [&width, &height](const std::string& v) {
            // The exception becomes a CLI11 parse error, so a bad size ends the program before a
            // window opens.
            if (!ParseWindowSize(v, width, height))
              throw CLI::ValidationError("--size", "wants WIDTHxHEIGHT between 64 and 8192, got \"" + v + "\"");
          },
          help)
      ->type_name("WxH");
}

void DefineWindowOptions(CLI::App& cmd, WindowRunOptions& o) {
  // The flag tells `--seed 0` apart from no seed at all, as both leave the number at 0.
  AddSeedOption(cmd, o.seed, "seeds the random generator (default: a fresh seed)")->each([&o](const std::string&) {
    o.seedGiven = true;
  });
  AddSizeOption(cmd, o.width, o.height, "the window's size in pixels (default 540x960)");
  cmd.add_flag("--fullscreen", o.fullscreen, "opens full screen");
  cmd.add_option("--screenshot", o.screenshot,
                 "writes a PNG of the frame at --after SECONDS of game time and exits; works under Xvfb")
      ->type_name("FILE")
      ->check(NotEmpty("a file name"));
  cmd.add_option("--after", o.after, "game seconds before the screenshot (default 3)")
      ->type_name("SECONDS")
      ->check(Between(0, 36000))
      ->needs("--screenshot");
}

int RunInWindow(const std::string& command, const WindowRunOptions& o, const WindowHooks& hooks) {
  const std::string who = "forthold " + command;
  auto fail = [&](const std::string& m, int code = kExitFailure) {
    std::fprintf(stderr, "%s: %s\n", who.c_str(), m.c_str());
    return code;
  };
  // Checked first, so a mistyped folder fails at once and not after the run. The path is made
  // absolute because a bare "shot.png" has an empty parent path, which would not count as a
  // folder.
  if (!o.screenshot.empty()) {
    std::error_code ec;
    auto dir = std::filesystem::absolute(o.screenshot, ec).parent_path();
    if (ec || !std::filesystem::is_directory(dir))
      return fail("cannot write the screenshot: folder \"" + dir.string() + "\" does not exist", kExitUsage);
  }
  std::string err;
  if (!ProfileSettings::LoadCurrent(&err)) return fail(err);
  Prefs::Open(Prefs::DefaultFile());
  // Unreadable preferences only cause a warning; the run goes on.
  if (!Prefs::Store().LoadError().empty())
    std::fprintf(stderr, "%s: warning: %s\n", who.c_str(), Prefs::Store().LoadError().c_str());

  Window window;
  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.fullscreen = o.fullscreen;
  // A screenshot run should not wait for the display's refresh.
  wo.vsync = o.screenshot.empty();
  if (!window.Open(wo, &err)) return fail(err);
  // The block below destroys the renderer, its backend and the engine before window.Close(), while
  // the GL context they use still exists. The result is kept outside it to survive the block.
  int rc = kExitOk;
  {
    Engine engine;
    Random::Seed(o.seedGiven ? o.seed : static_cast<uint32_t>(std::random_device{}()));
    auto backend = MakeGlBackend(&err);
    if (!backend) return fail(err);
    Renderer renderer(std::move(backend));
    // The exit hook also runs after a failed build, so it must cope with a scene that is only
    // partly there.
    if (!hooks.build(engine, &err)) {
      if (hooks.atExit) hooks.atExit();
      engine.scene().Clear();
      return fail(err);
    }
    FrameLoopOptions fo;
    bool saved = false;
    if (!o.screenshot.empty()) {
      // Review runs: fixed steps so the picture is of exactly that game time,
      // drawing only now and then to get there quickly.
      fo.fixedStep = true;
      fo.drawEvery = 30;
      // The small margin absorbs rounding: many added steps can end at 2.9999999999 when 3 is
      // meant, and the picture would then come a step late.
      fo.wantDraw = [&] { return Time::GameTime() + 1e-9 >= o.after; };
      fo.afterDraw = [&] {
        // True keeps the frame loop going; the false below ends it after one attempt, whether or
        // not the file was written.
        if (Time::GameTime() + 1e-9 < o.after) return true;
        std::string e;
        if (!renderer.SaveScreenshot(o.screenshot, &e)) {
          rc = fail(e);
        } else {
          saved = true;
          std::string what = hooks.describe ? hooks.describe() + " " : "";
          std::printf("%s: %sat %.2f s of game time, %d draw calls\n", o.screenshot.string().c_str(), what.c_str(),
                      Time::GameTime(), renderer.Stats().drawCalls);
        }
        return false;
      };
    }
    RunFrameLoop(engine, window, renderer, fo);
    // Catches a window closed too early. A failed save has already set rc and printed its message,
    // so it is not reported twice.
    if (!o.screenshot.empty() && !saved && rc == kExitOk) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f", o.after);
      rc = fail(std::string("the window closed before ") + buf + " s of game time");
    }
    if (hooks.atExit) hooks.atExit();
    engine.scene().Clear();
  }
  window.Close();
  return rc;
}

}  // namespace fh::app
