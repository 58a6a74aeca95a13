#pragma once
// The purse and bot templates the level builds its players from, the touch
// colliders of tiles and buildings, and the battle scene's player objects.

namespace fh {

struct LevelTemplates;
class GameController;
class InputController;
class PowerUpController;
class TutorialController;
class Scene;

// Physics layers and sizes of what a finger can touch.
constexpr int kGroundLayer = 9;
constexpr int kBuildingTouchLayer = 11;

// Sets the purse and bot templates of `templates` (by default the ones every
// new level controller copies) and gives its tiles and buildings touch
// colliders: tiles a hexagon tagged "Ground" on layer 9, buildings a box
// tagged "Building" on layer 11.
void InstallPlayerTemplates(LevelTemplates& templates);
void InstallPlayerTemplates();

// The player's side of a battle scene: the touch input (handed to the scene's
// controller, which may be null), the power-up offer and boosters, and the
// tutorial (which removes itself beyond the first level).
struct PlayerObjects {
  InputController* Input = nullptr;
  PowerUpController* PowerUps = nullptr;
  TutorialController* Tutorial = nullptr;
};
PlayerObjects AddPlayerObjects(Scene& scene, GameController* game);

}  // namespace fh
