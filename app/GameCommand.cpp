// `forthold game` (also `forthold` with no command): the game in a window,
// from its start-up scene.
#include <cstdio>
#include <memory>

#include "app/BattleParts.h"
#include "app/Commands.h"
#include "app/EventsOutput.h"
#include "app/WindowRun.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/prefs/SaveWriter.h"
#include "engine/ui/Ui.h"
#include "players/Autoplayer.h"
#include "ui/session/ScreenPilot.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/GameScenes.h"

namespace fh::app {
namespace {

// CLI11 fills these fields through references while it parses the command line, and RunGame reads
// them afterwards. An empty `events` means no event log.
struct GameOptions {
  bool autoplay = false;
  bool manualScreens = false;
  std::string events;
  WindowRunOptions window;
};

// Prepares the event output and three hooks, then RunInWindow does the rest. The build hook refers
// to `o` by reference, so the hooks must not be kept beyond this call.
int RunGame(const GameOptions& o) {
  EventsOutput events;
  std::string err;
  if (!events.Open(o.events, &err)) {
    std::fprintf(stderr, "forthold game: %s\n", err.c_str());
    return kExitUsage;
  }
  Subscription sink;
  // Without --events the returned function is empty and nothing is attached. With a file name it
  // writes through a raw pointer into `events`, which is declared first so that it is destroyed
  // after `sink`.
  if (auto s = events.Sink(true)) sink = BattleLog::Attach(std::move(s));
  // Each clicked button by its path ("MainMenuUI/.../PlayButton"), so a driver of the window sees its clicks land.
  Subscription clicks;
  if (!o.events.empty())
    clicks = Button::AnyClicked.Subscribe([](Button& b) {
      std::string path;
      // Climbs to the root and puts each name in front: "PlayButton", then "Panel/PlayButton".
      // `path` is empty on the first step, so no slash trails.
      for (Transform* t = b.transform(); t; t = t->Parent())
        path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
      BattleLog::Emit("button_clicked", {{"path", path}});
    });
  WindowHooks hooks;
  hooks.build = [&](Engine& engine, std::string*) {
    InstallBattleParts();
    // Has to be set before StartGame builds the scenes. The field is static and outlives the
    // engine, so the exit hook resets it.
    if (o.window.seedGiven) ControllerManager::FixedSeed = o.window.seed;
    GameScenesOptions so;
    // A run that takes a screenshot asks for no audio.
    so.openAudio = o.window.screenshot.empty();
    StartGame(engine, so);
    SaveWriter::Instance().Start();  // forced saves leave the frame; scene changes and exit wait for them
    if (o.autoplay) {
      engine.System<Autoplayer>();
      if (!o.manualScreens) {
        engine.System<TapFeeder>();
        engine.System<ScreenPilot>();
      }
    }
    return true;
  };
  hooks.atExit = [] {
    // The quit handler runs while the save writer is still going; stopping the writer first would
    // leave it without one.
    if (ControllerManager::Instance) ControllerManager::Instance->OnApplicationQuit();
    SaveWriter::Instance().Stop();
    ControllerManager::FixedSeed.reset();
  };
  hooks.describe = [] { return Engine::Exists() ? Engine::Current().scene().Name() : std::string(); };
  return RunInWindow("game", o.window, hooks);
}

const Command kGame("game", "the game in a window, from its start-up scene (the default command)",
                    [](CLI::App& cmd) {
                      cmd.description(
                          "Opens the game in a portrait window: loading screen, menu, battles, and back.");
                      cmd.footer(
                          "Keys: Escape pauses a battle, F11 toggles fullscreen, F12 saves a screenshot in the data "
                          "directory.");
                      // Shared, because parsing writes into these options after this lambda has
                      // returned, and the returned function reads them later still.
                      auto o = std::make_shared<GameOptions>();
                      cmd.add_flag("--autoplay", o->autoplay,
                                   "the computer plays the battles and taps through the screens");
                      cmd.add_flag("--manual-screens", o->manualScreens,
                                   "with --autoplay: the battles are autoplayed, the screens wait for your taps")
                          ->needs("--autoplay");
                      cmd.add_option("--events", o->events, "the game's events as JSON lines, to a file or -")
                          ->type_name("FILE|-")
                          ->check(NotEmpty("a file name or -"));
                      DefineWindowOptions(cmd, o->window);
                      return [o] { return RunGame(*o); };
                    });

}  // namespace
}  // namespace fh::app
