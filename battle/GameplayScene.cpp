/*
 * Assembles the battle scene: materials, camera, canvas, level controller and game controller,
 * then whatever other subsystems have registered. Camera and canvas values come from a settings
 * resource and are applied while the objects are created. Additions are kept by name in one list
 * shared by later builds, so they must be registered before the scene is built to take part in it.
 */
#include "battle/GameplayScene.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/SettingsJson.h"
#include "battle/GameController.h"
#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "units/UnitsInstall.h"

namespace fh {

bool GameplayCameraSettings::LoadFromJson(const std::string& text, const std::string& source, std::string* error) {
  using nlohmann::json;
  SettingsFault fail{source, error};
  auto parsed = ParseSettingsObject(text, fail);
  if (!parsed) return false;
  const json& j = *parsed;
  // Edits a copy, so a fault in a later key leaves this object unchanged and missing keys keep
  // their present values.
  GameplayCameraSettings next = *this;
  // Reads exactly n numbers into consecutive floats; a missing key counts as success. Callers pass
  // the address of x, so a vector's components must lie next to each other in order.
  auto numbers = [&](const char* key, float* out, size_t n) -> bool {
    auto it = j.find(key);
    if (it == j.end()) return true;
    bool ok = it->is_array() && it->size() == n;
    for (size_t i = 0; ok && i < n; ++i) ok = (*it)[i].is_number();
    if (!ok) return fail(std::string("key \"") + key + "\" = " + it->dump() + ": expected " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i) out[i] = (*it)[i].get<float>();
    return true;
  };
  float fov[1] = {next.FieldOfView};
  if (!numbers("Position", &next.Position.x, 3) || !numbers("EulerAngles", &next.EulerAngles.x, 3) ||
      !numbers("MenuPosition", &next.MenuPosition.x, 3) || !numbers("ReferenceResolution", &next.ReferenceResolution.x, 2) ||
      !numbers("UltraWideReferenceResolution", &next.UltraWideReferenceResolution.x, 2))
    return false;
  if (auto it = j.find("FieldOfView"); it != j.end()) {
    // Both bounds are excluded because the camera divides by the tangent of half this angle: it is
    // zero at 0 degrees and has no finite value at 180.
    if (!it->is_number() || it->get<float>() <= 0 || it->get<float>() >= 180)
      return fail("key \"FieldOfView\" = " + it->dump() + ": expected degrees between 0 and 180");
    fov[0] = it->get<float>();
  }
  next.FieldOfView = fov[0];
  *this = next;
  return true;
}

GameplayCameraSettings GameplayCameraSettings::Load() {
  return LoadSettingsResource<GameplayCameraSettings>("Battle/Camera", "camera");
}

namespace {
std::vector<std::pair<std::string, GameplaySceneAddition>>& Additions() {
  // Created on first use, so a subsystem may register during static initialisation, whatever order
  // the source files are initialised in.
  static std::vector<std::pair<std::string, GameplaySceneAddition>> a;
  return a;
}
}  // namespace

void AddToGameplayScene(const std::string& name, GameplaySceneAddition addition) {
  for (auto& [n, a] : Additions())
    if (n == name) {
      // Replaces in place, so the addition keeps its original turn. Removing it and adding it
      // again would move it to the end.
      a = std::move(addition);
      return;
    }
  Additions().emplace_back(name, std::move(addition));
}

void RemoveFromGameplayScene(const std::string& name) {
  std::erase_if(Additions(), [&](const auto& e) { return e.first == name; });
}

void BuildGameplayScene(Scene& scene) {
  Scene::BuildScope scope(scene);
  GameplayCameraSettings cam = GameplayCameraSettings::Load();

  auto* materials = scene.CreateObject("GameMaterials")->AddComponent<GameMaterials>();
  std::string err;
  if (auto text = Resources::LoadText("Battle/GameMaterials", &err)) {
    // A rejected text leaves the defaults from the constructor in force, so the scene is still
    // built. A missing resource also keeps them, but is not logged here.
    if (!materials->LoadFromJson(*text, "Battle/GameMaterials.json", &err)) Log::Error(err, "; using the built-in materials");
  }
  // The units' star reaches the victim's level through InstallUnits; the level
  // must not listen to the units' event as well, or every kill counts twice.
  InstallUnits(materials);
  UnitOps::Current().SubscribeIncreaseStar = nullptr;

  GameObject* camObj = scene.CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  // Placed before the component is added, because CameraController::Awake records this position as
  // the base for the zoom.
  camObj->transform().SetPosition(cam.Position);
  camObj->transform().SetEulerAngles(cam.EulerAngles);
  auto* camera = camObj->AddComponent<CameraController>();
  camera->Camera.FieldOfView = cam.FieldOfView;
  camera->_menuPosition = cam.MenuPosition;

  auto* scaler = scene.CreateObject("Canvas")->AddComponent<UltraWideScreenScaler>();
  scaler->ReferenceResolution = cam.ReferenceResolution;
  scaler->UltraWideReferanceResolution = cam.UltraWideReferenceResolution;

  GameObject* container = scene.CreateObject("GameplayContainer");
  auto* levels = scene.CreateObject("LevelController")->AddComponent<LevelController>();
  levels->GameplayContainer = &container->transform();

  auto* game = scene.CreateObject("GameController")->AddComponent<GameController>();
  // GameController::Start needs both pointers: without a level controller the battle does not
  // start, and without a camera the zoom is skipped.
  game->_cameraController = camera;
  game->_levelController = levels;

  GameplaySceneParts parts{scene, game, levels, camera};
  // Empty functions are skipped, since calling one would throw. An addition must not register or
  // remove entries while it runs, as that would invalidate this loop.
  for (auto& [name, add] : Additions())
    if (add) add(parts);
}

void RegisterGameplayScene(Scene& scene) { scene.Register(kGameplaySceneName, BuildGameplayScene); }

}  // namespace fh
