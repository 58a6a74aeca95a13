#pragma once
// What every spawner does with a pooled unit, in order: take it from the pool
// at the spawn pose under the level, enable its Character, set its Pool,
// Init it, give a card unit its card, and list it in the level.
#include "battle/Types.h"
#include "engine/core/Math.h"

namespace fh {

class CardConfig;
class Character;
class Level;
class ObjectPool;

// The steps after the pool: enable, set Pool, Init, list in the level.
void JoinLevel(Character& unit, Level& level, TeamColor color, ObjectPool* pool);
// Null when the pool made nothing or its template carries no Character.
Character* SpawnUnit(ObjectPool& pool, Level& level, TeamColor color, Vec3 position, Quat rotation,
                     const CardConfig* cardConfig = nullptr, int cardLevel = 1);

}  // namespace fh
