#pragma once
// The swordman's states: it decides on its second tick, runs at the nearest
// target and trades blows once with every enemy unit it touches.
#include "units/states/PlainStates.h"

namespace fh {

class SwordmanRunState : public State {
 public:
  SwordmanRunState(Character* c, Level* l) : State(c, l) {}
  void Tick() override;
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }
  // The contact rule against the nearest target.
  void HandleAbFight(const TargetChoice& target);

 private:
  Character* _targetCharacter = nullptr;
  bool _isClosestTargetStickman = false;
  Vec3 _position;
};

using SwordmanWinState = PlainWinState<CharacterType::Swordman>;

// Entered with the animation at full speed (the swordman has no idle trigger).
class SwordmanIdleState : public WaitingIdleState<SwordmanRunState, SwordmanWinState> {
 public:
  SwordmanIdleState(Character* c, Level* l);
};

class SwordmanDieState : public State {
 public:
  SwordmanDieState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Die; }
};

// Stopped: no animation, no movement.
class SwordmanFreezeState : public State {
 public:
  SwordmanFreezeState(Character* c, Level* l);
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Freeze; }
};

class SwordmanPauseState : public State {
 public:
  SwordmanPauseState(Character* c, Level* l);
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Pause; }
};

// One exchange of blows between two units in contact: each takes the other's
// health once per pair; a frozen unit touched by an unfrozen one takes 9999.
void TradeBlows(Character& self, Character& other);

}  // namespace fh
