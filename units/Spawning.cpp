/*
 * Takes a unit from a pool and enters it into a level, undoing the spawn when the object has no
 * Character.
 */
#include "units/Spawning.h"

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "engine/pool/ObjectPool.h"
#include "units/Character.h"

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
  // Listed after Init because target searches read side and position through this list. A reused
  // unit is appended again, with no duplicate check.
  level.CharacterList.push_back(&unit);
}

}  // namespace fh
