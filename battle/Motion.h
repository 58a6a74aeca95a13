#pragma once
// Small timed moves used by the battlefield (tile hops, the ice overlay).
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace fh {

inline float EaseOutQuad(float t) { return t * (2.0f - t); }

// Moves the world (or local) y of `t` to `target` over `seconds` of game
// time with an out-quadratic ease; the last frame lands exactly on target.
Routine MoveY(Transform* t, float target, float seconds, bool local = false);

}  // namespace fh

namespace fh {
// Moves the world position of `t` to `target` over `seconds` (out-quadratic).
Routine MoveTo(Transform* t, Vec3 target, float seconds);
}  // namespace fh
