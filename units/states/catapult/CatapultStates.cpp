#include "units/states/catapult/CatapultStates.h"

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "units/Character.h"

namespace fh {

CatapultIdleState::CatapultIdleState(Character* c, Level* l) : State(c, l) {
  character->AnimRebind();
  character->AnimSetTrigger("IdleTrigger");
}

void CatapultIdleState::Tick() {
  if (_waitCounter == 0) {
    _waitCounter = 1;
    return;
  }
  if (HasTarget(*level, character->Color))
    character->Enter<CatapultRunState>();
  else
    character->Enter<CatapultWinState>();
}

CatapultRunState::CatapultRunState(Character* c, Level* l) : State(c, l) { character->AnimSetTrigger("RunTrigger"); }

void CatapultRunState::Tick() {
  character->AnimSetBool("IsRunning", true);
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.above = kMinimumDistance;
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetStickman = target.IsUnit();
  _targetCharacter = target.character;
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

void CatapultRunState::OnStateExit() { character->AnimSetBool("IsRunning", false); }

CatapultAttackState::CatapultAttackState(Character* c, Level* l) : State(c, l) {
  character->NavSetSpeed(0);
  _hit = character->AttackAnimationHit.Subscribe([this] { OnAttackAnimationHit(); });
  _completed = character->AttackAnimationCompleted.Subscribe([this] { OnAttackAnimationCompleted(); });
  character->AnimSetTrigger("AttackTrigger");
  character->AnimSetBool("IsAttacking", true);
}

void CatapultAttackState::OnAttackAnimationCompleted() {
  Log::Info("OnAttackAnimationCompleted");
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.above = CatapultRunState::kMinimumDistance;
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
  if (unit.Found()) {
    character->TargetCharacter = unit.character;
    character->TargetBuilding = nullptr;
  } else {
    character->TargetBuilding = building.building;
    character->TargetCharacter = nullptr;
  }
  character->AnimSetBool("IsAttacking", true);
}

void CatapultAttackState::OnStateExit() {
  _hit.Reset();
  _completed.Reset();
}

CatapultWinState::CatapultWinState(Character* c, Level* l) : State(c, l) {
  character->AnimSetTrigger("WinTrigger");
  character->NavSetSpeed(0);
}

CatapultDieState::CatapultDieState(Character* c, Level* l) : State(c, l) {
  character->AnimSetTrigger("DieTrigger");
  character->Die(true, false, false);
}

}  // namespace fh
