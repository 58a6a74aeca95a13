#pragma once
// What the players code does to the units it spawns, through the units code.
// The input and the bots know a unit only as the pool object it came from;
// the units code installs these operations (and the support army's template).
#include <functional>

#include "battle/GameMaterials.h"
#include "battle/Types.h"
#include "engine/core/Math.h"

namespace fh {

class CardConfig;
class GameObject;
class Level;
class ObjectPool;
class Transform;

struct UnitHooks {
  // Makes a freshly spawned pool object a live unit of `color`: remembers its
  // pool, enables it, initialises it for `level` and records the spawn; the
  // level's unit list gets it once, at its first spawn.
  std::function<void(GameObject* unit, TeamColor color, Level& level, ObjectPool* pool)> Join;
  // Card statistics (damage, hit points, speed ...) of a card unit.
  std::function<void(GameObject* unit, const CardConfig& card, int cardLevel)> SetCard;
  // Calls `f` with every live enemy unit of `color` (another colour, not dead,
  // neither idle nor dying), in the level's list order.
  std::function<void(const Level& level, TeamColor color, const std::function<void(Transform*)>& f)> ForEachLiveEnemy;
  // The same over the level's spawn history: a unit once for each time it was spawned.
  std::function<void(const Level& level, TeamColor color, const std::function<void(Transform*)>& f)>
      ForEachLiveEnemySpawn;
  // One of those spawns without listing them all: `pick` is told how many
  // there are and answers the place of the one wanted in that order (or -1
  // for none); the unit of that spawn, or nullptr.
  std::function<Transform*(const Level& level, TeamColor color, const std::function<int(int count)>& pick)>
      PickLiveEnemySpawn;
  // The nearest target of `color` to `point`: a building of another colour or
  // a live enemy unit, buildings first and then units in the level's list
  // order, the earlier one of equal distances; null when there is none.
  std::function<Transform*(const Level& level, TeamColor color, Vec3 point)> NearestEnemy;
  // Units of `color` that are alive.
  std::function<int(const Level& level, TeamColor color)> CountAlive;
  // The support army's unit (a king).
  UnitTemplate ArmyTemplate;

  static UnitHooks& Current() {
    static UnitHooks hooks;
    return hooks;
  }
};

}  // namespace fh
