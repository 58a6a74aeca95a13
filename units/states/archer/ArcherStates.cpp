/*
 * Moves the archer between running and shooting. Running looks for units and buildings but shoots
 * only at units; each finished shot looks for a unit again and goes back to running if none is
 * near.
 */
#include "units/states/archer/ArcherStates.h"

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "units/Character.h"

namespace fh {

void ArcherRunState::Tick() {
  character->AnimSetBool("IsRunning", true);
  TargetChoice target = FindNearestTarget();
  if (!target.Found()) {
    character->Enter<ArcherWinState>();
    return;
  }
  // Distances are squared: 40 is about 6.3 world units. A building is only run at, however near.
  if (target.IsUnit() && target.sqrDistance < kShootDistance) {
    character->TargetCharacter = target.character;
    character->Enter<ArcherAttackState>();
    return;
  }
  if (target.sqrDistance > 2) {
    character->NavSetSpeed(character->Speed);
    character->NavSetDestination(target.Position());
  }
}

void ArcherAttackState::OnAttackAnimationCompleted() {
  Log::Info("OnAttackAnimationCompleted");
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.buildings = false;
  // Slightly wider than kShootDistance, so a target at 40.2 is still shot at, though running would
  // not start on it.
  q.below = kRetargetDistance;
  TargetChoice target = FindNearest(*level, q);
  if (target.IsUnit()) {
    character->TargetCharacter = target.character;
    character->AnimSetBool("IsAttacking", true);
    return;
  }
  character->AnimSetBool("IsAttacking", false);
  character->Enter<ArcherRunState>();
}

}  // namespace fh
