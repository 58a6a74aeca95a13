#pragma once
// Base of every unit state. A state object is made for each transition and
// does its set-up in its constructor, before OnStateEnter.
#include "battle/Types.h"

namespace fh {

class Character;
class Level;

class State {
 public:
  State(Character* character, Level* level) : character(character), level(level) {}
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual void Tick() {}
  virtual CharacterState GetCharacterStateId() const = 0;
  virtual void OnStateEnter() {}
  virtual void OnStateExit() {}

 protected:
  Character* character;
  Level* level;
};

}  // namespace fh
