#include "units/states/archer/ArcherStates.h"

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "units/Character.h"

namespace fh {

ArcherIdleState::ArcherIdleState(Character* c, Level* l) : State(c, l) {
  character->AnimRebind();
  character->AnimSetTrigger("IdleTrigger");
}

void ArcherIdleState::Tick() {
  if (_waitCounter == 0) {
    _waitCounter = 1;
    return;
  }
  if (HasTarget(*level, character->Color))
    character->Enter<ArcherRunState>();
  else
    character->Enter<ArcherWinState>();
}

ArcherRunState::ArcherRunState(Character* c, Level* l) : State(c, l) { character->AnimSetTrigger("RunTrigger"); }

void ArcherRunState::Tick() {
  character->AnimSetBool("IsRunning", true);
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetStickman = target.IsUnit();
  _targetCharacter = target.character;
  if (!target.Found()) {
    character->Enter<ArcherWinState>();
    return;
  }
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

void ArcherRunState::OnStateExit() { character->AnimSetBool("IsRunning", false); }

ArcherAttackState::ArcherAttackState(Character* c, Level* l) : State(c, l) {
  character->NavSetSpeed(0);
  _hit = character->AttackAnimationHit.Subscribe([this] { OnAttackAnimationHit(); });
  _completed = character->AttackAnimationCompleted.Subscribe([this] { OnAttackAnimationCompleted(); });
  character->AnimSetTrigger("AttackTrigger");
  character->AnimSetBool("IsAttacking", true);
}

void ArcherAttackState::OnAttackAnimationCompleted() {
  Log::Info("OnAttackAnimationCompleted");
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.buildings = false;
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

void ArcherAttackState::OnStateExit() {
  _hit.Reset();
  _completed.Reset();
}

ArcherWinState::ArcherWinState(Character* c, Level* l) : State(c, l) {
  character->AnimSetTrigger("WinTrigger");
  character->NavSetSpeed(0);
}

ArcherDieState::ArcherDieState(Character* c, Level* l) : State(c, l) {
  character->AnimSetTrigger("DieTrigger");
  character->Die(true, false, false);
}

}  // namespace fh
