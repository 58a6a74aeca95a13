/*
 * Turns level JSON into live scene objects. LoadFile parses the text into a LevelDTO and passes it
 * to InstantiateLevel, which also accepts a record made elsewhere. The result is one root object
 * with the Level component, and each building, border and post record becomes a child of it. A
 * failed parse returns before the scene is touched, so no half-built level is left behind.
 */
#include "ui/editor/LoadJsonFiles.h"

#include "battle/Building.h"
#include "battle/Level.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace fh {

Level* LoadJsonFiles::LoadFile(const std::string& json, std::string* error) {
  auto info = ParseLevelDTO(json, "imported level", error);
  if (!info) return nullptr;
  Log::Info("Level ", info->LevelId, " Loaded");
  return InstantiateLevel(*info);
}

Level* LoadJsonFiles::InstantiateLevel(const LevelDTO& info) {
  LevelTemplates& defaults = LevelTemplates::Defaults();
  // An unset std::function tests false, so each template falls back by itself: a caller can
  // replace one and keep the defaults for the other two.
  auto building = BuildingTemplate ? BuildingTemplate : defaults.BuildingTemplate;
  auto border = BorderTemplate ? BorderTemplate : defaults.BorderTemplate;
  auto post = BorderCylinderTemplate ? BorderCylinderTemplate : defaults.BorderPostTemplate;

  Scene& scene = gameObject()->scene();
  Scene::BuildScope scope(scene);
  GameObject* go = scene.CreateObject("Level" + std::to_string(info.LevelId));
  Level* level = go->AddComponent<Level>();
  level->Id = info.LevelId;
  level->GridScale = info.GridScale;
  level->GridHeight = info.GridHeight;
  // The whole header is kept (not only the fields the battle copies), so an
  // imported level is written back with its tile field intact.
  level->GridWidth = info.GridWidth;
  level->GridOffsetX = info.GridOffsetX;
  level->GridOffsetZ = info.GridOffsetZ;
  level->GridOffset = info.GridOffset;
  level->CameraZoom = info.CameraZoom;
  level->BotAttackRate = info.BotAttackRate;
  level->BotUpgradeRate = info.BotUpgradeRate;
  level->BotWaitRate = info.BotWaitRate;
  level->CheatRate = info.CheatRate;
  for (const BuildingDTO& r : info.Buildings) {
    Building* b = building(&go->transform());
    b->Color = static_cast<TeamColor>(r.Color);
    b->Level = r.Level;
    b->transform()->SetLocalPosition({r.PX, r.PY, r.PZ});
  }
  // Borders and posts share one record type, so this writes position, rotation and scale for both;
  // a building takes only a position, colour and level from its record.
  auto place = [](Transform* t, const BorderDTO& r) {
    t->SetLocalPosition({r.PX, r.PY, r.PZ});
    t->SetLocalEulerAngles({r.RX, r.RY, r.RZ});
    t->SetLocalScale({r.SX, r.SY, r.SZ});
  };
  for (const BorderDTO& r : info.Borders) place(border(&go->transform())->transform(), r);
  for (const BorderDTO& r : info.BorderCylinders) place(post(&go->transform())->transform(), r);
  return level;
}

}  // namespace fh
