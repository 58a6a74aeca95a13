#pragma once
// Puts the gameplay scene on screen: the battle's own scene objects plus what
// a player sees and hears of them (the battlefield's look, the HUD canvas,
// the popups and the sound). Used by `forthold play`, the on-screen tests and
// the render benchmark.
#include <string>

namespace fh {

class Engine;
class Scene;

struct GameplayScreenOptions {
  bool autoplay = false;   // the computer plays the Blue side
  bool openAudio = true;   // try the sound card (silent device otherwise)
};

struct GameplayScreen {
  bool ok = false;
  std::string error;  // why the battle did not start
};

// The persistent screen services (popups with their canvas and templates,
// sound), made once per engine and installed for the battle; idempotent.
void EnsureScreenServices(Scene& scene, const GameplayScreenOptions& options);

// Adds the presentation objects to a scene that holds the battle's objects.
void AddGameplayPresentation(Scene& scene, const GameplayScreenOptions& options);

// Builds "GameplayScene" in `engine` and runs its first frame (which builds the
// level); fails with the level loader's message when the level cannot be used.
GameplayScreen OpenGameplayScreen(Engine& engine, const GameplayScreenOptions& options);

}  // namespace fh
