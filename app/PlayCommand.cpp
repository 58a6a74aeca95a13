// `forthold play`: opens the gameplay scene of one level in a window.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "app/Commands.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/Window.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "profile/ProfileSettings.h"
#include "profile/SettingsController.h"
#include "profile/UserController.h"
#include "profile/UserPowerUpStock.h"
#include "profile/UserProgress.h"
#include "services/AudioController.h"
#include "ui/battle/GameplayScreen.h"

namespace fh::app {
namespace {

struct PlayOptions {
  std::optional<int> level;  // the record's own level when not given
  bool autoplay = false;
  bool seedGiven = false;
  uint32_t seedValue = 0;
  int width = 540, height = 960;
  bool fullscreen = false;
  std::filesystem::path screenshot;
  double after = 3.0;
};

void DefinePlayOptions(CLI::App& cmd, PlayOptions& o) {
  cmd.add_option_function<int>(
         "--level", [&o](int n) { o.level = n; },
         "plays level N instead of the record's level (the record keeps its own)")
      ->type_name("N")
      ->check(AtLeast(1));
  cmd.add_flag("--autoplay", o.autoplay, "the computer plays the Blue side");
  AddSeedOption(cmd, o.seedValue, "seeds the random generator (default: a fresh seed)")->each([&o](const std::string&) {
    o.seedGiven = true;
  });
  cmd.add_option_function<std::string>(
         "--size",
         [&o](const std::string& v) {
           if (!ParseWindowSize(v, o.width, o.height))
             throw CLI::ValidationError("--size", "wants WIDTHxHEIGHT between 64 and 8192, got \"" + v + "\"");
         },
         "the window's size in pixels (default 540x960)")
      ->type_name("WxH");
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

int RunPlay(const PlayOptions& o) {
  if (!o.screenshot.empty()) {
    std::error_code ec;
    auto dir = std::filesystem::absolute(o.screenshot, ec).parent_path();
    if (ec || !std::filesystem::is_directory(dir)) {
      std::fprintf(stderr, "forthold play: cannot write the screenshot: folder \"%s\" does not exist\n",
                   dir.string().c_str());
      return kExitUsage;
    }
  }

  std::string err;
  if (!ProfileSettings::LoadCurrent(&err)) {
    std::fprintf(stderr, "forthold play: %s\n", err.c_str());
    return kExitFailure;
  }
  Prefs::Open(Prefs::DefaultFile());
  if (!Prefs::Store().LoadError().empty())
    std::fprintf(stderr, "forthold play: warning: %s\n", Prefs::Store().LoadError().c_str());

  Window window;
  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.fullscreen = o.fullscreen;
  wo.vsync = o.screenshot.empty();
  if (!window.Open(wo, &err)) {
    std::fprintf(stderr, "forthold play: %s\n", err.c_str());
    return kExitFailure;
  }
  int rc = kExitOk;
  {
    Engine engine;
    Random::Seed(o.seedGiven ? o.seedValue : static_cast<uint32_t>(std::random_device{}()));
    auto backend = MakeGlBackend(&err);
    if (!backend) {
      std::fprintf(stderr, "forthold play: %s\n", err.c_str());
      return kExitFailure;
    }
    Renderer renderer(std::move(backend));
    // The player record and the sound and vibration switches of the pause popup, both in the data directory.
    GameObject* services = engine.scene().CreateObject("services");
    services->MarkPersistent();
    auto* user = services->AddComponent<UserController>();
    user->InitUser();
    if (user->LastLoad().rejected)
      std::fprintf(stderr, "forthold play: the stored record was rejected (%s); playing from a new one\n",
                   user->LastLoad().reason.c_str());
    UserProgress record(*user);
    std::optional<ChosenLevelProgress> chosen;
    if (o.level) chosen.emplace(record, *o.level);
    IPlayerProgress& progress = chosen ? static_cast<IPlayerProgress&>(*chosen) : record;
    UserPowerUpStock stock(*user);
    BattleServices bs;
    bs.Progress = &progress;
    BattleServices::Install(bs);
    PowerUpServices::Install({&stock, nullptr});
    auto* settings = services->AddComponent<SettingsController>();
    settings->SetAudioMute([](bool muted) {
      if (AudioController::Instance) AudioController::Instance->MuteAudio(muted);
    });
    GameplayScreenOptions so;
    so.autoplay = o.autoplay;
    so.openAudio = o.screenshot.empty();
    GameplayScreen screen = OpenGameplayScreen(engine, so);
    if (!screen.ok) {
      std::fprintf(stderr, "forthold play: %s\n", screen.error.c_str());
      engine.scene().Clear();
      BattleServices::Install({});
      PowerUpServices::Install({});
      return kExitFailure;
    }
    user->IncreaseSessionCount();  // a launch that reached its scene

    FrameLoopOptions fo;
    bool saved = false;
    if (!o.screenshot.empty()) {
      // Review runs: fixed steps so the picture is of exactly that game time,
      // drawing only now and then to get there quickly.
      fo.fixedStep = true;
      fo.drawEvery = 30;
      fo.wantDraw = [&] { return Time::GameTime() + 1e-9 >= o.after; };
      fo.afterDraw = [&] {
        if (Time::GameTime() + 1e-9 < o.after) return true;
        std::string e;
        if (!renderer.SaveScreenshot(o.screenshot, &e)) {
          std::fprintf(stderr, "forthold play: %s\n", e.c_str());
          rc = kExitFailure;
        } else {
          saved = true;
          std::printf("%s: level %d at %.2f s of game time, %d draw calls\n", o.screenshot.string().c_str(),
                      progress.GetLevel(), Time::GameTime(), renderer.Stats().drawCalls);
        }
        return false;
      };
    }
    RunFrameLoop(engine, window, renderer, fo);
    if (!o.screenshot.empty() && !saved && rc == kExitOk) {
      std::fprintf(stderr, "forthold play: the window closed before %.2f s of game time\n", o.after);
      rc = kExitFailure;
    }
    engine.scene().Clear();
    BattleServices::Install({});
    PowerUpServices::Install({});
  }
  window.Close();
  return rc;
}

const Command kPlay("play", "open the gameplay scene of a level in a window", [](CLI::App& cmd) {
  cmd.description(
      "Opens the battle of the player record in the data directory (see forthold profile) in a\n"
      "portrait window; each run counts as a session.");
  cmd.footer("Keys: Escape pauses, F11 toggles fullscreen, F12 saves a screenshot in the data directory.");
  auto o = std::make_shared<PlayOptions>();
  DefinePlayOptions(cmd, *o);
  return [o] { return RunPlay(*o); };
});

}  // namespace
}  // namespace fh::app
