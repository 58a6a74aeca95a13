#pragma once
// The archer shoots at enemy units nearer than 40 (squared) and runs at
// anything else; its arrows are its own (ArcherCharacter).
#include "units/State.h"
#include "units/Targeting.h"
#include "engine/core/Event.h"

namespace fh {

class ArcherIdleState : public State {
 public:
  ArcherIdleState(Character* c, Level* l);
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Idle; }

 private:
  int _waitCounter = 0;
};

class ArcherRunState : public State {
 public:
  static constexpr float kShootDistance = 40;
  ArcherRunState(Character* c, Level* l);
  void Tick() override;
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }

 private:
  Character* _targetCharacter = nullptr;
  bool _isClosestTargetStickman = false;
};

class ArcherAttackState : public State {
 public:
  static constexpr float kRetargetDistance = 40.3f;
  ArcherAttackState(Character* c, Level* l);
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Attack; }
  void OnAttackAnimationHit() {}
  void OnAttackAnimationCompleted();

 private:
  Subscription _hit, _completed;
};

class ArcherWinState : public State {
 public:
  ArcherWinState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Win; }
};

class ArcherDieState : public State {
 public:
  ArcherDieState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Die; }
};

}  // namespace fh
