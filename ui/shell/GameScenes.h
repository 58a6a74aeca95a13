#pragma once
// The game's three scenes, registered on an engine's scene: "StarterScene"
// (start-up), "MenuScene" (the menus) and "GameplayScene" (one battle with
// its screen). Every command that runs the whole game calls this.
#include "engine/core/Engine.h"

namespace fh {

struct GameScenesOptions {
  bool openAudio = true;  // try the sound card (silent device otherwise)
};

void RegisterGameScenes(Scene& scene, const GameScenesOptions& options = {});
// Registers the scenes and loads "StarterScene" at once; its first frame
// (the next Step) runs the start-up sequence.
void StartGame(Engine& engine, const GameScenesOptions& options = {});

}  // namespace fh
