#pragma once
// The states the king, the archer and the catapult have in one form, played
// through animator triggers; the swordman decides and celebrates the same way.
// Each kind names its own (ArcherIdleState, KingWinState, ...), and each of
// those is a type of its own, so a unit's state still tells its kind.
#include "engine/core/Event.h"
#include "units/Character.h"
#include "units/State.h"
#include "units/Targeting.h"

namespace fh {

// Waits out the first tick, then runs at whatever is left to attack or
// celebrates.
template <typename RunState, typename WinState>
class WaitingIdleState : public State {
 public:
  using State::State;

  void Tick() override {
    if (_waitCounter == 0) {
      _waitCounter = 1;
      return;
    }
    if (HasTarget(*level, character->Color))
      character->Enter<RunState>();
    else
      character->Enter<WinState>();
  }

  CharacterState GetCharacterStateId() const override { return CharacterState::Idle; }

 private:
  int _waitCounter = 0;
};

// The same, entered through IdleTrigger.
template <typename RunState, typename WinState>
class PlainIdleState : public WaitingIdleState<RunState, WinState> {
 public:
  PlainIdleState(Character* c, Level* l) : WaitingIdleState<RunState, WinState>(c, l) {
    c->AnimRebind();
    c->AnimSetTrigger("IdleTrigger");
  }
};

// Running with IsRunning set; the kind's Tick picks the target and what to do
// on reaching it.
class PlainRunState : public State {
 public:
  PlainRunState(Character* c, Level* l);
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }

 protected:
  // The nearest target of any kind farther than `above` (squared) from where
  // the unit stands, kept as the last tick's.
  TargetChoice FindNearestTarget(float above = -kNoBound);

  Character* _targetCharacter = nullptr;
  bool _isClosestTargetStickman = false;
};

// Standing and attacking with IsAttacking set, paced by the attack animation:
// the kind's character acts at the hit frame, the kind's state re-targets at
// the end.
class RangedAttackState : public State {
 public:
  RangedAttackState(Character* c, Level* l);
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Attack; }
  void OnAttackAnimationHit() {}
  virtual void OnAttackAnimationCompleted() = 0;

 private:
  Subscription _hit, _completed;
};

// Stops and celebrates. (Kind only makes each kind's a type of its own.)
template <CharacterType Kind>
class PlainWinState : public State {
 public:
  PlainWinState(Character* c, Level* l) : State(c, l) {
    character->AnimSetTrigger("WinTrigger");
    character->NavSetSpeed(0);
  }
  CharacterState GetCharacterStateId() const override { return CharacterState::Win; }
};

template <CharacterType Kind>
class PlainDieState : public State {
 public:
  PlainDieState(Character* c, Level* l) : State(c, l) {
    character->AnimSetTrigger("DieTrigger");
    character->Die(true, false, false);
  }
  CharacterState GetCharacterStateId() const override { return CharacterState::Die; }
};

}  // namespace fh
