/*
 * Works out what a unit being placed should face and what it would stand on. Targets come from the
 * level's building list plus the unit operations installed in UnitHooks, and the tile and obstacle
 * tests go by collider tags. Nothing is kept between calls.
 */
#include "players/SpawnRules.h"

#include <cmath>

#include "battle/Building.h"
#include "battle/Level.h"
#include "engine/physics/PhysicsWorld.h"
#include "players/UnitHooks.h"

namespace fh {

std::vector<Transform*> EnemyTargets(const Level& level, TeamColor color, bool bySpawn) {
  std::vector<Transform*> out;
  for (Building* b : level.BuildingList)
    if (b && b->Color != color) out.push_back(b->transform());
  const UnitHooks& hooks = UnitHooks::Current();
  // Without a spawn-history hook this falls back to the plain one, which lists a unit once; with
  // neither, only buildings are returned.
  auto& each = bySpawn && hooks.ForEachLiveEnemySpawn ? hooks.ForEachLiveEnemySpawn : hooks.ForEachLiveEnemy;
  if (each) each(level, color, [&](Transform* t) { out.push_back(t); });
  return out;
}

float LookAtRotationZ(const Level& level, Vec3 position, TeamColor color) {
  const Transform* best = nullptr;
  if (auto& nearest = UnitHooks::Current().NearestEnemy) {
    best = nearest(level, color, position);
  } else {
    float bestSqr = 0;
    for (Transform* t : EnemyTargets(level, color)) {
      float sqr = SqrDistance(position, t->Position());
      if (!best || sqr < bestSqr) {
        best = t;
        bestSqr = sqr;
      }
    }
  }
  if (!best) return 0;
  Vec3 p = best->Position();
  // x comes first so that 0 faces +z: a target 5 units away along +x gives atan2(5, 0), or 90
  // degrees.
  return std::atan2(p.x - position.x, p.z - position.z) * 57.29578f;
}

bool IsGroundHit(const RaycastHit& hit) {
  return hit.collider && (hit.collider->CompareTag("Ground") || hit.collider->CompareTag("Grid"));
}

bool ObstacleOnTop(Vec3 position) {
  if (!Engine::Exists()) return false;
  RaycastHit hit;
  return Physics::Raycast({position.x, position.y - 10, position.z}, Vec3::Up(), 100, LayerBit(kObstacleLayer), hit) &&
         hit.collider->CompareTag("Obstacle");
}

}  // namespace fh
