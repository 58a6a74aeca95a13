#pragma once
// The scene "GameplayScene": one battle.
#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace fh {

class Scene;
class GameController;
class LevelController;
class CameraController;

// Camera placement and canvas resolutions of the battle scene.
struct GameplayCameraSettings {
  Vec3 Position{-0.25f, 13, -7.5f};
  Vec3 EulerAngles{60, 0, 0};
  float FieldOfView = 50;
  Vec3 MenuPosition{0, 17, -10};
  Vec2 ReferenceResolution{1080, 1920};
  Vec2 UltraWideReferenceResolution{1080, 2340};

  // Reads the resource "Battle/Camera"; keeps the defaults (and logs why)
  // when it is missing or broken.
  static GameplayCameraSettings Load();
  bool LoadFromJson(const std::string& text, const std::string& source, std::string* error);
};

constexpr const char* kGameplaySceneName = "GameplayScene";

// The battle's own objects, handed to what other subsystems add to the scene.
struct GameplaySceneParts {
  Scene& scene;
  GameController* game;
  LevelController* levels;
  CameraController* camera;
};
using GameplaySceneAddition = std::function<void(GameplaySceneParts& parts)>;

// Registers what a subsystem adds to every battle scene (player input, pools,
// HUD, presentation). Additions run in registration order right after the
// battle's own objects, inside the same build scope; one registered again
// under the same name replaces the earlier one.
void AddToGameplayScene(const std::string& name, GameplaySceneAddition addition);
void RemoveFromGameplayScene(const std::string& name);

// Creates the battle's scene objects: materials, camera, canvas scaler,
// level controller and game controller (which builds the level on its first frame).
void BuildGameplayScene(Scene& scene);
// Registers BuildGameplayScene as "GameplayScene".
void RegisterGameplayScene(Scene& scene);

}  // namespace fh
