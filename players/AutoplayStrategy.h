#pragma once
// What the autoplayer decides from what it sees of the battle. Pure: it reads
// a snapshot and returns one gesture; Autoplayer carries the gesture out as
// pointer input.
#include <string>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Math.h"

namespace fh {

struct AutoplayParams {
  float ThinkInterval = 0.2f;     // seconds between decisions while idle
  int SaveUnits = 10;             // wait until this many units are affordable (or the target needs fewer)
  int MaxBurst = 25;              // most units bought in one press
  int ExtraUnits = 5;             // sent beyond what the target's health needs
  float DistanceWeight = 1.5f;    // health points a world unit of distance is worth when choosing
  float UpgradeRichFactor = 1.0f; // upgrade only with this many times the price in the purse
  int UpgradeReserve = 0;         // gold left over after an upgrade
  int MaxUpgradeLevel = 4;        // upgrade own buildings up to this level
  int TapBelow = 4;               // fewer units than this are tapped one by one, more are held
  bool Upgrades = true;

  // Applies "name=value" (flag names without the leading "--ap-"); false with
  // `error` set on an unknown name or a bad value.
  bool Set(const std::string& name, const std::string& value, std::string* error);
  static const char* Help();
};

struct AutoplayBuilding {
  int Index = 0;  // in the level's building list
  TeamColor Color = TeamColor::Gray;
  int Level = 0;
  int Health = 0;
  Vec3 Position;
  int UpgradeCost = 0;     // to the next level; 0 when at the top
  bool Upgradable = false;  // below the top level
};

struct AutoplayTile {
  Vec3 Position;  // a point on the tile where a press spawns (own colour, clear of obstacles)
};

struct AutoplayView {
  std::vector<AutoplayBuilding> Buildings;
  std::vector<AutoplayTile> OwnTiles;
  int Gold = 0;
  int UnitPrice = 10;
  int OwnUnitsAlive = 0;
};

struct AutoplayGesture {
  enum class Kind { None, TapBuilding, Spawn };
  Kind What = Kind::None;
  int Building = -1;  // TapBuilding: index into the view's buildings; Spawn: the target
  Vec3 Point;         // Spawn: where to press
  int Units = 0;      // Spawn: how many units to buy with this press
};

AutoplayGesture DecideAutoplay(const AutoplayView& view, const AutoplayParams& params);

}  // namespace fh
