/*
 * Turns a level laid out as scene objects into a level record and writes it as JSON. SaveLevel has
 * Collect walk the tree below this object once for each kind of piece and copy the Level
 * component's settings, then hands the record to OnChildrenLooped, which picks the path and
 * writes. The found pieces are kept as plain pointers between the Set and Get methods, so the
 * scene must not change in between.
 */
#include "ui/editor/LevelSaver.h"

#include "battle/Building.h"
#include "battle/Level.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/resources/Resources.h"

namespace fh {

namespace {

// Children in order: one that carries T is taken, one without it is searched.
template <typename T>
void Walk(Transform* t, std::vector<T*>& out) {
  // Depth first in child order, which becomes the order in the file. The starting transform itself
  // is not tested, and nothing below a match is searched, so a building nested under another
  // building is not listed.
  for (Transform* child : t->Children()) {
    if (auto* c = child->gameObject()->GetComponent<T>()) {
      out.push_back(c);
    } else if (child->ChildCount() > 0) {
      Walk(child, out);
    }
  }
}

BorderInfo BorderOf(const Transform* t) {
  // The values are relative to the direct parent, in the field order of the record: position, turn
  // in Euler angles, size.
  Vec3 p = t->LocalPosition(), r = t->LocalEulerAngles(), s = t->LocalScale();
  return {p.x, p.y, p.z, r.x, r.y, r.z, s.x, s.y, s.z};
}

}  // namespace

std::filesystem::path LevelSaver::LevelFolder() { return Resources::Root() / "LevelsJSON"; }

std::filesystem::path LevelSaver::StandardPath(int levelId) {
  return LevelFolder() / ("Level" + std::to_string(levelId) + ".json");
}

void LevelSaver::SetBuildings(Transform* container) {
  // Cleared first, so a second call replaces the list instead of adding to it.
  _buildings.clear();
  Walk(container, _buildings);
  _totalBuildingsCount = static_cast<int>(_buildings.size());
}

void LevelSaver::SetBorders(Transform* container) {
  _borders.clear();
  Walk(container, _borders);
  _totalBordersCount = static_cast<int>(_borders.size());
}

void LevelSaver::SetBorderCylinders(Transform* container) {
  _borderCylinders.clear();
  Walk(container, _borderCylinders);
  _totalBorderCylindersCount = static_cast<int>(_borderCylinders.size());
}

std::vector<BuildingInfo> LevelSaver::GetBuildingInfos() const {
  std::vector<BuildingInfo> out;
  for (const Building* b : _buildings) {
    Vec3 p = b->transform()->LocalPosition();
    // Level and colour number come first, then the local position, matching the record's field
    // order.
    out.push_back({b->Level, static_cast<int>(b->Color), p.x, p.y, p.z});
  }
  return out;
}

std::vector<BorderInfo> LevelSaver::GetBorderInfos() const {
  std::vector<BorderInfo> out;
  for (const Border* b : _borders) out.push_back(BorderOf(b->transform()));
  return out;
}

std::vector<BorderInfo> LevelSaver::GetBorderCylinderInfos() const {
  std::vector<BorderInfo> out;
  for (const BorderCylinder* b : _borderCylinders) out.push_back(BorderOf(b->transform()));
  return out;
}

bool LevelSaver::Collect(LevelInfo& out) {
  // Emptied before the Level lookup, so a failed call leaves no pointers from an earlier walk.
  _buildings.clear();
  _borders.clear();
  _borderCylinders.clear();
  level = gameObject()->GetComponent<Level>();
  if (!level) {
    Log::Info("Please attach level component it's field");
    return false;
  }
  SetBuildings(transform());
  SetBorders(transform());
  SetBorderCylinders(transform());
  // Filled apart and assigned at the end, so `out` stays untouched when there is no Level.
  LevelInfo info;
  info.LevelId = level->Id;
  info.GridScale = level->GridScale;
  info.GridHeight = level->GridHeight;
  info.GridWidth = level->GridWidth;
  info.GridOffsetX = level->GridOffsetX;
  info.GridOffsetZ = level->GridOffsetZ;
  info.GridOffset = level->GridOffset;
  info.CameraZoom = level->CameraZoom;
  info.BotAttackRate = level->BotAttackRate;
  info.BotUpgradeRate = level->BotUpgradeRate;
  info.BotWaitRate = level->BotWaitRate;
  info.CheatRate = level->CheatRate;
  info.Buildings = GetBuildingInfos();
  info.Borders = GetBorderInfos();
  info.BorderCylinders = GetBorderCylinderInfos();
  out = info;
  return true;
}

bool LevelSaver::SaveLevel(bool forceSave) {
  if (!Collect(_levelInfo)) return false;
  return OnChildrenLooped(_levelInfo, forceSave);
}

bool LevelSaver::OnChildrenLooped(const LevelInfo& info, bool forceSave) {
  std::string text = WriteLevelDTO(info);
  std::filesystem::path path;
  std::string name = "Level" + std::to_string(info.LevelId) + ".json";
  if (forceSave) {
    path = StandardPath(info.LevelId);
  } else {
    // Without a dialog there is no path to ask for, so an unforced save writes nothing and returns
    // false, the same as a cancel.
    if (!SaveDialog) return false;
    path = SaveDialog(LevelFolder(), name);
    if (path.empty()) return false;  // cancelled
  }
  std::string err;
  if (!WriteFileAtomic(path, text, &err)) {
    Log::Error("level not saved: ", err);
    return false;
  }
  // Set only after a successful write, so a failed or cancelled save keeps the previous path.
  _lastWritten = path;
  return true;
}

}  // namespace fh
