/*
 * Chases the nearest target, searching again each tick, and strikes units on contact without
 * stopping.
 */
#include "units/states/king/KingStates.h"

#include "battle/Level.h"
#include "units/Character.h"

namespace fh {

void KingRunState::Tick() {
  character->AnimSetBool("IsRunning", true);
  TargetChoice target = FindNearestTarget();
  if (!target.Found()) {
    character->Enter<KingWinState>();
    return;
  }
  // Read before the blow, so the destination does not depend on what Hit does.
  Vec3 destination = target.Position();
  if (target.IsUnit() && target.sqrDistance < 2) target.character->Hit(10000);
  character->NavSetSpeed(character->Speed);
  character->NavSetDestination(destination);
}

}  // namespace fh
