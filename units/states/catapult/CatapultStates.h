#pragma once
// The catapult bombards units and buildings between a minimum range of 10
// and a reach of 30 (squared); its throws are its own (CatapultCharacter).
#include "units/states/PlainStates.h"

namespace fh {

class CatapultRunState : public PlainRunState {
 public:
  static constexpr float kMinimumDistance = 10;
  static constexpr float kThrowDistance = 30;
  using PlainRunState::PlainRunState;
  void Tick() override;

 private:
  Building* _targetBuilding = nullptr;
};

class CatapultAttackState : public RangedAttackState {
 public:
  static constexpr float kRetargetDistance = 30.3f;
  using RangedAttackState::RangedAttackState;
  void OnAttackAnimationCompleted() override;
};

using CatapultWinState = PlainWinState<CharacterType::Catapult>;
using CatapultDieState = PlainDieState<CharacterType::Catapult>;
using CatapultIdleState = PlainIdleState<CatapultRunState, CatapultWinState>;

}  // namespace fh
