#pragma once
// The king walks through everything: any enemy unit it touches takes 10000.
// It pauses through SwordmanPauseState and is never frozen out of its state.
#include "units/states/PlainStates.h"

namespace fh {

class KingRunState : public PlainRunState {
 public:
  using PlainRunState::PlainRunState;
  void Tick() override;
};

using KingWinState = PlainWinState<CharacterType::King>;
using KingDieState = PlainDieState<CharacterType::King>;
using KingIdleState = PlainIdleState<KingRunState, KingWinState>;

}  // namespace fh
