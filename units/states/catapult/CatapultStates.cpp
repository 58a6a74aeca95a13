/*
 * Drives a ranged unit between approaching and throwing. The run state searches again each tick,
 * drives until the nearest target is under the throw distance, then stores it on the character and
 * enters the attack state. When a throw ends, the attack state either picks a new target or
 * returns to running.
 */
#include "units/states/catapult/CatapultStates.h"

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "units/Character.h"

namespace fh {

void CatapultRunState::Tick() {
  character->AnimSetBool("IsRunning", true);
  TargetChoice target = FindNearestTarget(kMinimumDistance);
  _targetBuilding = target.building;
  if (!target.Found()) {
    character->Enter<CatapultWinState>();
    return;
  }
  if (target.sqrDistance >= kThrowDistance) {
    character->NavSetSpeed(character->Speed);
    character->NavSetDestination(target.Position());
    return;
  }
  character->TargetCharacter = target.character;
  character->TargetBuilding = target.building;
  character->Enter<CatapultAttackState>();
}

void CatapultAttackState::OnAttackAnimationCompleted() {
  Log::Info("OnAttackAnimationCompleted");
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.above = CatapultRunState::kMinimumDistance;
  // The limit is slightly wider than the run state's 30, so a target at 30.2 is still attacked
  // rather than chased.
  q.below = kRetargetDistance;
  q.buildings = false;
  TargetChoice unit = FindNearest(*level, q);
  q.buildings = true;
  q.units = false;
  TargetChoice building = FindNearest(*level, q);
  if (!unit.Found() && !building.Found()) {
    character->AnimSetBool("IsAttacking", false);
    character->Enter<CatapultRunState>();
    return;
  }
  // A unit in range wins even over a nearer building.
  if (unit.Found()) {
    character->TargetCharacter = unit.character;
    character->TargetBuilding = nullptr;
  } else {
    character->TargetBuilding = building.building;
    character->TargetCharacter = nullptr;
  }
  character->AnimSetBool("IsAttacking", true);
}

}  // namespace fh
