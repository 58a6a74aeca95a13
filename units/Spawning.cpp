#include "units/Spawning.h"

#include <algorithm>

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "engine/pool/ObjectPool.h"
#include "units/Character.h"
#include "units/Targeting.h"

namespace fh {

Character* SpawnUnit(ObjectPool& pool, Level& level, TeamColor color, Vec3 position, Quat rotation,
                     const CardConfig* cardConfig, int cardLevel) {
  GameObject* go = pool.Spawn(position, rotation, level.transform());
  if (!go) return nullptr;
  auto* c = go->GetComponent<Character>();
  if (!c) {
    Log::Error("pool \"", pool.gameObject()->name(), "\": its template has no unit");
    pool.Despawn(go);
    return nullptr;
  }
  JoinLevel(*c, level, color, &pool);
  if (cardConfig) c->SetCardConfig(*cardConfig, cardLevel);
  return c;
}

void JoinLevel(Character& unit, Level& level, TeamColor color, ObjectPool* pool) {
  unit.SetEnabled(true);
  unit.Pool = pool;
  unit.Init(color, &level);
  level.SpawnHistory.push_back(&unit);
  // Each unit is listed once, at its first spawn; a pooled unit spawned again
  // keeps its place, and the searches read its new position.
  auto& list = level.CharacterList;
  bool listed = unit.ListedIn == &level && unit.ListedAt < list.size() && list[unit.ListedAt] == &unit;
  if (listed) {
    RelistUnitPosition(level, unit);
    return;
  }
  if (unit.ListedIn == &level)  // the list was edited by hand
    if (auto at = std::find(list.begin(), list.end(), &unit); at != list.end()) {
      unit.ListedAt = static_cast<size_t>(at - list.begin());
      listed = true;
    }
  if (listed) {
    ForgetUnitPositions(level);
    return;
  }
  unit.ListedIn = &level;
  unit.ListedAt = list.size();
  list.push_back(&unit);
}

}  // namespace fh
