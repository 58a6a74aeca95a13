/*
 * Registers builder functions for the three scenes and starts the game in the first one.
 * Registration builds no scene yet; StartGame registers first because loading looks a scene up by
 * its name.
 */
#include "ui/shell/GameScenes.h"

#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "engine/ui/EventSystem.h"
#include "players/PlayerTemplates.h"
#include "ui/battle/GameplayScreen.h"
#include "ui/menus/MenuScene.h"
#include "ui/shell/StarterScene.h"

namespace fh {

void RegisterGameScenes(Scene& scene, const GameScenesOptions& options) {
  EventSystem::Ensure();
  InstallPlayerTemplates();
  bool openAudio = options.openAudio;
  scene.Register("StarterScene", [openAudio](Scene& s) { BuildStarterScene(s, openAudio); });
  scene.Register("MenuScene", [](Scene& s) { BuildMenuScene(s); });
  GameplayScreenOptions so;
  so.openAudio = openAudio;
  AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
  // The options are captured by value, since the builder can run long after this function has
  // returned.
  AddToGameplayScene("screen", [so](GameplaySceneParts& p) { AddGameplayPresentation(p.scene, so); });
  RegisterGameplayScene(scene);
}

void StartGame(Engine& engine, const GameScenesOptions& options) {
  RegisterGameScenes(engine.scene(), options);
  engine.scene().LoadSceneNow("StarterScene");
}

}  // namespace fh
