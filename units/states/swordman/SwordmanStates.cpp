/*
 * Sends a unit at the nearest target and settles contact through TradeBlows. The run state picks
 * its target afresh each tick, so the same contact can come up many times; the ids kept in
 * DamageTakenCharacters stop a blow from landing twice. Freeze and pause zero the animation and
 * movement speeds on entry, and the run state sets them again as it ticks.
 */
#include "units/states/swordman/SwordmanStates.h"

#include <algorithm>

#include "battle/Level.h"
#include "units/Character.h"

namespace fh {

namespace {
bool Holds(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
}  // namespace

SwordmanIdleState::SwordmanIdleState(Character* c, Level* l) : WaitingIdleState(c, l) {
  character->AnimRebind();
  character->AnimSetSpeed(1);
}

void SwordmanRunState::Tick() {
  character->AnimSetSpeed(1);
  _position = character->Position();
  TargetQuery q;
  q.color = character->Color;
  q.from = _position;
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetStickman = target.IsUnit();
  _targetCharacter = target.character;
  if (!target.Found()) {
    character->Enter<SwordmanWinState>();
    return;
  }
  HandleAbFight(target);
}

void SwordmanRunState::HandleAbFight(const TargetChoice& target) {
  // The distance is squared, so contact begins at about 1.41 units.
  if (target.sqrDistance >= 2) {
    character->AnimSetBool("IsRunning", true);
    character->AnimSetTrigger("RunTrigger");
    character->NavSetSpeed(character->Speed);
    character->NavSetDestination(target.Position());
    return;
  }
  if (!target.IsUnit()) return;  // the building's contact rule applies
  character->TargetCharacter = target.character;
  TradeBlows(*character, *target.character);
}

void TradeBlows(Character& self, Character& other) {
  // Both healths are read before either blow lands, so the order of the hits does not matter: with
  // 30 against 50, other takes 30 and self still takes the full 50.
  float a = self.Health;
  float b = other.Health;
  bool selfFrozen = self.IsFreezed(), otherFrozen = other.IsFreezed();
  if (!selfFrozen && !otherFrozen) {
    if (!Holds(other.DamageTakenCharacters(), self.Id)) {
      other.DamageTakenCharactersMutable().push_back(self.Id);
      other.Hit(a);
    }
    if (!Holds(self.DamageTakenCharacters(), other.Id)) {
      self.DamageTakenCharactersMutable().push_back(other.Id);
      // Each direction has its own record, so one blow can be skipped while the other lands.
      self.Hit(b);
    }
  } else if (selfFrozen != otherFrozen) {
    Character& frozen = selfFrozen ? self : other;
    Character& hitter = selfFrozen ? other : self;
    if (!Holds(frozen.DamageTakenCharacters(), hitter.Id)) {
      frozen.DamageTakenCharactersMutable().push_back(hitter.Id);
      frozen.Hit(9999);
    }
  }
}

void SwordmanRunState::OnStateExit() { character->AnimSetBool("IsRunning", false); }

SwordmanDieState::SwordmanDieState(Character* c, Level* l) : State(c, l) {
  character->AnimSetSpeed(1);
  character->AnimSetTrigger("DieTrigger");
  character->Die(true, false, false);
}

SwordmanFreezeState::SwordmanFreezeState(Character* c, Level* l) : State(c, l) {
  character->AnimSetSpeed(0);
  character->NavSetSpeed(0);
}

void SwordmanFreezeState::Tick() { character->AnimSetSpeed(0); }

SwordmanPauseState::SwordmanPauseState(Character* c, Level* l) : State(c, l) {
  character->AnimSetSpeed(0);
  character->NavSetSpeed(0);
}

void SwordmanPauseState::OnStateExit() { character->AnimSetSpeed(1); }

}  // namespace fh
