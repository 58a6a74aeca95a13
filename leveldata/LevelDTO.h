#pragma once
// The level record: tile field, camera zoom, bot tuning, buildings, walls and
// posts. Read from JSON text (missing keys zero, unknown keys ignored, any key
// order) and written compact in a fixed key order.
#include <optional>
#include <string>
#include <vector>

namespace fh {

// What the reader accepts (docs/levels.md): fields up to 64 tiles a side, at
// most 256 buildings and 1024 walls and 1024 posts, every number within
// +-100000.
inline constexpr int kMaxGridSide = 64;
inline constexpr size_t kMaxLevelBuildings = 256;
inline constexpr size_t kMaxLevelBorders = 1024;
inline constexpr double kMaxLevelNumber = 100000;

struct BuildingDTO {
  int Level = 0;
  int Color = 0;
  float PX = 0, PY = 0, PZ = 0;
  bool operator==(const BuildingDTO&) const = default;
};

// Used for wall pieces and border posts alike.
struct BorderDTO {
  float PX = 0, PY = 0, PZ = 0;
  float RX = 0, RY = 0, RZ = 0;
  float SX = 0, SY = 0, SZ = 0;
  bool operator==(const BorderDTO&) const = default;
};

struct LevelDTO {
  int LevelId = 0;
  float GridScale = 0;
  int GridHeight = 0;
  int GridWidth = 0;
  float GridOffsetX = 0;
  float GridOffsetZ = 0;
  float GridOffset = 0;
  float CameraZoom = 0;
  float BotAttackRate = 0;
  float BotUpgradeRate = 0;
  float BotWaitRate = 0;
  float CheatRate = 0;  // written by the export tool; the game ignores it
  std::vector<BuildingDTO> Buildings;
  std::vector<BorderDTO> Borders;          // absent in the file = empty
  std::vector<BorderDTO> BorderCylinders;  // absent in the file = empty
  bool operator==(const LevelDTO&) const = default;
};

// Reads one record. `source` names the file or route in messages. On failure
// returns nothing and sets `error` to a line naming the source, the key and the value.
std::optional<LevelDTO> ParseLevelDTO(const std::string& text, const std::string& source, std::string* error);

// Checks what the battle needs of a record: at least one tile (2 by 2),
// every "Level" in 0..buildingLevels-1, every "Color" in 0..4, a Blue
// building and an opponent's (Red, Yellow or Green), so the battle can end.
bool ValidateLevelDTO(const LevelDTO& level, int buildingLevels, const std::string& source, std::string* error);

// Compact JSON in the export tool's key order.
std::string WriteLevelDTO(const LevelDTO& level);

}  // namespace fh
