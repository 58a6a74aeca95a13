#include "ui/battle/GameplayScreen.h"

#include "battle/GameController.h"
#include "battle/GameMaterials.h"
#include "battle/LevelController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "ui/battle/BattleView.h"

namespace fh {
namespace {

constexpr const char* kSceneName = "GameplayScene";

// The battle's scene objects: materials, camera, level and game controllers.
void BuildBattleObjects(Scene& scene) {
  scene.CreateObject("GameMaterials")->AddComponent<GameMaterials>();
  GameObject* camObj = scene.CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition({0, 13, -7.5f});
  camObj->transform().SetEulerAngles({60, 0, 0});
  auto* camera = camObj->AddComponent<CameraController>();
  camera->Camera.FieldOfView = 50;
  GameObject* container = scene.CreateObject("GameplayContainer");
  auto* levels = scene.CreateObject("LevelController")->AddComponent<LevelController>();
  levels->GameplayContainer = &container->transform();
  auto* game = scene.CreateObject("GameController")->AddComponent<GameController>();
  game->_cameraController = camera;
  game->_levelController = levels;
}

}  // namespace

void AddGameplayPresentation(Scene& scene, const GameplayScreenOptions&) {
  scene.CreateObject("BattleView")->AddComponent<BattleView>();
}

GameplayScreen OpenGameplayScreen(Engine& engine, const GameplayScreenOptions& options) {
  GameplayScreen out;
  Scene& scene = engine.scene();
  scene.Register(kSceneName, [options](Scene& s) {
    Scene::BuildScope scope(s);
    BuildBattleObjects(s);
    AddGameplayPresentation(s, options);
  });
  scene.LoadSceneNow(kSceneName);
  engine.Step(0.0);
  GameController* game = GameController::Instance;
  if (!game || !game->LevelLoaded()) {
    out.error = game && game->GetLevelController() ? game->GetLevelController()->LoadError() : "no battle in the scene";
    if (out.error.empty()) out.error = "the level could not be built";
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace fh
