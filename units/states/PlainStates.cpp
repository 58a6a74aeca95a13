/*
 * Holds the shared steps of the plain running and ranged attack states: triggering animations,
 * finding the nearest target and listening to the attack animation.
 */
#include "units/states/PlainStates.h"

namespace fh {

PlainRunState::PlainRunState(Character* c, Level* l) : State(c, l) { character->AnimSetTrigger("RunTrigger"); }

void PlainRunState::OnStateExit() { character->AnimSetBool("IsRunning", false); }

TargetChoice PlainRunState::FindNearestTarget(float above) {
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.above = above;
  // The choice is also kept in the fields, so they are null and false when no unit was found.
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetStickman = target.IsUnit();
  _targetCharacter = target.character;
  return target;
}

RangedAttackState::RangedAttackState(Character* c, Level* l) : State(c, l) {
  character->NavSetSpeed(0);
  _hit = character->AttackAnimationHit.Subscribe([this] { OnAttackAnimationHit(); });
  _completed = character->AttackAnimationCompleted.Subscribe([this] { OnAttackAnimationCompleted(); });
  character->AnimSetTrigger("AttackTrigger");
  character->AnimSetBool("IsAttacking", true);
}

void RangedAttackState::OnStateExit() {
  // Drops both subscriptions, so a state that was left no longer answers the animation.
  _hit.Reset();
  _completed.Reset();
}

}  // namespace fh
