#pragma once
// Rules the player's input and the bots share when they place a unit.
#include <vector>

#include "battle/Types.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace fh {

class Level;
class Transform;
struct RaycastHit;

constexpr int kObstacleLayer = 12;

// Degrees about the vertical axis that face a unit spawned at `position` toward
// the nearest building of another colour (Gray included) or live enemy unit of
// `color`: squared distances, buildings first, ties to the earlier entry. 0
// when there is none.
float LookAtRotationZ(const Level& level, Vec3 position, TeamColor color);

// A collider tagged "Obstacle" on layer 12 straight above `position` (a ray
// from 10 units below, 100 long).
bool ObstacleOnTop(Vec3 position);

// The transforms of every building of another colour than `color` (Gray
// included) in list order, then of every live enemy unit (`bySpawn`: once for
// each of its spawns, in spawn order).
std::vector<Transform*> EnemyTargets(const Level& level, TeamColor color, bool bySpawn = false);

// A hit on a ground tile: tagged "Ground" (or the battlefield's tile tag "Grid").
bool IsGroundHit(const RaycastHit& hit);

// The component on `go` or the nearest of its parents.
template <typename T>
T* FindInParents(GameObject* go) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->Parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

// Haptic pulses asked for by the battle; the device layer plays them.
struct Haptics {
  static inline int Count = 0;
  static void Pulse() { ++Count; }
};

}  // namespace fh
