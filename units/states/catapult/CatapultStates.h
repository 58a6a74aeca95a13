#pragma once
// The catapult bombards units and buildings between a minimum range of 10
// and a reach of 30 (squared); its throws are its own (CatapultCharacter).
#include "units/State.h"
#include "units/Targeting.h"
#include "engine/core/Event.h"

namespace fh {

class CatapultIdleState : public State {
 public:
  CatapultIdleState(Character* c, Level* l);
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Idle; }

 private:
  int _waitCounter = 0;
};

class CatapultRunState : public State {
 public:
  static constexpr float kMinimumDistance = 10;
  static constexpr float kThrowDistance = 30;
  CatapultRunState(Character* c, Level* l);
  void Tick() override;
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }

 private:
  Character* _targetCharacter = nullptr;
  Building* _targetBuilding = nullptr;
  bool _isClosestTargetStickman = false;
};

class CatapultAttackState : public State {
 public:
  static constexpr float kRetargetDistance = 30.3f;
  CatapultAttackState(Character* c, Level* l);
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Attack; }
  void OnAttackAnimationHit() {}
  void OnAttackAnimationCompleted();

 private:
  Subscription _hit, _completed;
};

class CatapultWinState : public State {
 public:
  CatapultWinState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Win; }
};

class CatapultDieState : public State {
 public:
  CatapultDieState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Die; }
};

}  // namespace fh
