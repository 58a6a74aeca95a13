#pragma once
// The archer shoots at enemy units nearer than 40 (squared) and runs at
// anything else; its arrows are its own (ArcherCharacter).
#include "units/states/PlainStates.h"

namespace fh {

class ArcherRunState : public PlainRunState {
 public:
  static constexpr float kShootDistance = 40;
  using PlainRunState::PlainRunState;
  void Tick() override;
};

class ArcherAttackState : public RangedAttackState {
 public:
  static constexpr float kRetargetDistance = 40.3f;
  using RangedAttackState::RangedAttackState;
  void OnAttackAnimationCompleted() override;
};

using ArcherWinState = PlainWinState<CharacterType::Archer>;
using ArcherDieState = PlainDieState<CharacterType::Archer>;
using ArcherIdleState = PlainIdleState<ArcherRunState, ArcherWinState>;

}  // namespace fh
