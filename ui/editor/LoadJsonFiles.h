#pragma once
// The editor's level import: makes an editable level object from a level
// file: a "Level<Id>" object with a Level component, and below it a building,
// wall or post from the templates for each record.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "leveldata/LevelDTO.h"

namespace fh {

class Building;
class Border;
class BorderCylinder;
class Level;
class Transform;

class LoadJsonFiles : public Component {
 public:
  // The templates (the level's own by default).
  std::function<Building*(Transform* parent)> BuildingTemplate;
  std::function<Border*(Transform* parent)> BorderTemplate;
  std::function<BorderCylinder*(Transform* parent)> BorderCylinderTemplate;

  // Parses and instantiates; nullptr (and `error` says why) when the text is not a level.
  Level* LoadFile(const std::string& json, std::string* error = nullptr);
  Level* InstantiateLevel(const LevelDTO& info);
};

}  // namespace fh
