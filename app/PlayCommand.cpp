// `forthold play`: opens the gameplay scene of one level in a window.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/Commands.h"
#include "app/WindowRun.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "profile/SettingsController.h"
#include "profile/UserController.h"
#include "profile/UserPowerUpStock.h"
#include "profile/UserProgress.h"
#include "services/AudioController.h"
#include "ui/battle/GameplayScreen.h"

namespace fh::app {
namespace {

// Opens the battle of one level in a window, without the menus. RunPlay hands RunInWindow a build
// hook that calls PlayBattle::Build, which loads the player record, installs the services the
// battle looks up and opens the gameplay screen. PlayBattle owns those service objects and must
// outlive their use, so its destructor uninstalls them. With --level a ChosenLevelProgress stands
// in front of the record.
struct PlayOptions {
  std::optional<int> level;  // the record's own level when not given
  bool autoplay = false;
  WindowRunOptions window;
};

// The options keep references to o and write to it during parsing, so o must outlive the parse.
void DefinePlayOptions(CLI::App& cmd, PlayOptions& o) {
  cmd.add_option_function<int>(
         "--level", [&o](int n) { o.level = n; },
         "plays level N instead of the record's level (the record keeps its own)")
      ->type_name("N")
      ->check(AtLeast(1));
  cmd.add_flag("--autoplay", o.autoplay, "the computer plays the Blue side");
  DefineWindowOptions(cmd, o.window);
}

// The battle of one level with the services it needs, without the menus.
struct PlayBattle {
  // A component of the services object that Build creates, not owned here. The members below are
  // built from it, chosen by way of record, and are destroyed in reverse order.
  UserController* user = nullptr;
  std::unique_ptr<UserProgress> record;
  std::optional<ChosenLevelProgress> chosen;
  std::unique_ptr<UserPowerUpStock> stock;

  // Valid once Build has created record; before that there is nothing to refer to. The cast gives
  // both branches one type.
  IPlayerProgress& Progress() { return chosen ? static_cast<IPlayerProgress&>(*chosen) : *record; }

  bool Build(Engine& engine, const PlayOptions& o, std::string* error) {
    // The player record and the sound and vibration switches of the pause popup, both in the data directory.
    GameObject* services = engine.scene().CreateObject("services");
    // Has to stay alive when the gameplay scene opens, since record and stock keep using its
    // UserController.
    services->MarkPersistent();
    user = services->AddComponent<UserController>();
    user->InitUser();
    // A rejected record is only a warning: the battle goes on with a new one.
    if (user->LastLoad().rejected)
      std::fprintf(stderr, "forthold play: the stored record was rejected (%s); playing from a new one\n",
                   user->LastLoad().reason.c_str());
    record = std::make_unique<UserProgress>(*user);
    // Built on the record with the level from the command line, so it needs record to exist first.
    if (o.level) chosen.emplace(*record, *o.level);
    stock = std::make_unique<UserPowerUpStock>(*user);
    BattleServices bs;
    bs.Progress = &Progress();
    // Both installs come before OpenGameplayScreen, so the services are there while the scene is
    // being built.
    BattleServices::Install(bs);
    PowerUpServices::Install({stock.get(), nullptr});
    auto* settings = services->AddComponent<SettingsController>();
    // Looks the audio controller up at each call instead of capturing it, as none may exist when
    // the switch is applied.
    settings->SetAudioMute([](bool muted) {
      if (AudioController::Instance) AudioController::Instance->MuteAudio(muted);
    });
    GameplayScreenOptions so;
    so.autoplay = o.autoplay;
    so.openAudio = o.window.screenshot.empty();
    GameplayScreen screen = OpenGameplayScreen(engine, so);
    if (!screen.ok) {
      *error = screen.error;
      return false;
    }
    user->IncreaseSessionCount();  // a launch that reached its scene
    return true;
  }

  // The installed services point into this object's members. The body runs before the members are
  // destroyed, so the pointers are cleared first, also after a failed Build.
  ~PlayBattle() {
    BattleServices::Install({});
    PowerUpServices::Install({});
  }
};

int RunPlay(const PlayOptions& o) {
  PlayBattle battle;
  WindowHooks hooks;
  hooks.build = [&](Engine& engine, std::string* error) { return battle.Build(engine, o, error); };
  // Reports the level being played: the one from --level if given, else the record's own.
  hooks.describe = [&] { return "level " + std::to_string(battle.Progress().GetLevel()); };
  return RunInWindow("play", o.window, hooks);
}

const Command kPlay("play", "open the gameplay scene of a level in a window", [](CLI::App& cmd) {
  cmd.description(
      "Opens the battle of the player record in the data directory (see forthold profile) in a\n"
      "portrait window; each run counts as a session.");
  cmd.footer("Keys: Escape pauses, F11 toggles fullscreen, F12 saves a screenshot in the data directory.");
  // Shared by the option bindings' target and the returned function, which keeps it alive after
  // this lambda ends.
  auto o = std::make_shared<PlayOptions>();
  DefinePlayOptions(cmd, *o);
  return [o] { return RunPlay(*o); };
});

}  // namespace
}  // namespace fh::app
