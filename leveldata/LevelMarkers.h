#pragma once
// Markers on the level template's containers (buildings, borders, tiles,
// environment, editing plane), for tools that walk a level object. Each keeps
// its own class name as its key. They carry no behaviour and are not stored.
#include <string>

#include "engine/core/Component.h"

namespace fh {

template <const char* Name>
class LevelContainerMarker : public Component {
 public:
  const std::string& Key() const { return _key; }

 private:
  std::string _key = Name;
};

inline constexpr char kBuildingsLevelDTO[] = "BuildingsLevelDTO";
inline constexpr char kBordersLevelDTO[] = "BordersLevelDTO";
inline constexpr char kGridsLevelDTO[] = "GridsLevelDTO";
inline constexpr char kEnvironmentLevelDTO[] = "EnvironmentLevelDTO";
inline constexpr char kPlaneLevelDTO[] = "PlaneLevelDTO";

using BuildingsLevelDTO = LevelContainerMarker<kBuildingsLevelDTO>;
using BordersLevelDTO = LevelContainerMarker<kBordersLevelDTO>;
using GridsLevelDTO = LevelContainerMarker<kGridsLevelDTO>;
using EnvironmentLevelDTO = LevelContainerMarker<kEnvironmentLevelDTO>;
using PlaneLevelDTO = LevelContainerMarker<kPlaneLevelDTO>;

}  // namespace fh
