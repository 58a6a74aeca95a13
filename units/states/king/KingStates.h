#pragma once
// The king walks through everything: any enemy unit it touches takes 10000.
// It pauses through SwordmanPauseState and is never frozen out of its state.
#include "units/State.h"
#include "units/Targeting.h"

namespace fh {

class KingIdleState : public State {
 public:
  KingIdleState(Character* c, Level* l);
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Idle; }

 private:
  int _waitCounter = 0;
};

class KingRunState : public State {
 public:
  KingRunState(Character* c, Level* l);
  void Tick() override;
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }

 private:
  Character* _targetCharacter = nullptr;
  bool _isClosestTargetStickman = false;
};

class KingWinState : public State {
 public:
  KingWinState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Win; }
};

class KingDieState : public State {
 public:
  KingDieState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Die; }
};

}  // namespace fh
