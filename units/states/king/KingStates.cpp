#include "units/states/king/KingStates.h"

#include "battle/Level.h"
#include "units/Character.h"

namespace fh {

KingIdleState::KingIdleState(Character* c, Level* l) : State(c, l) {
  character->AnimRebind();
  character->AnimSetTrigger("IdleTrigger");
}

void KingIdleState::Tick() {
  if (_waitCounter == 0) {
    _waitCounter = 1;
    return;
  }
  if (HasTarget(*level, character->Color))
    character->Enter<KingRunState>();
  else
    character->Enter<KingWinState>();
}

KingRunState::KingRunState(Character* c, Level* l) : State(c, l) { character->AnimSetTrigger("RunTrigger"); }

void KingRunState::Tick() {
  character->AnimSetBool("IsRunning", true);
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetStickman = target.IsUnit();
  _targetCharacter = target.character;
  if (!target.Found()) {
    character->Enter<KingWinState>();
    return;
  }
  Vec3 destination = target.Position();
  if (target.IsUnit() && target.sqrDistance < 2) target.character->Hit(10000);
  character->NavSetSpeed(character->Speed);
  character->NavSetDestination(destination);
}

void KingRunState::OnStateExit() { character->AnimSetBool("IsRunning", false); }

KingWinState::KingWinState(Character* c, Level* l) : State(c, l) {
  character->AnimSetTrigger("WinTrigger");
  character->NavSetSpeed(0);
}

KingDieState::KingDieState(Character* c, Level* l) : State(c, l) {
  character->AnimSetTrigger("DieTrigger");
  character->Die(true, false, false);
}

}  // namespace fh
