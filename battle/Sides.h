#pragma once
// What the level needs of the player's purse and of the bots. The players
// code provides both through the level's templates (LevelTemplates).
#include "battle/Types.h"

namespace fh {

class IPlayerPurse {
 public:
  virtual ~IPlayerPurse() = default;
  virtual int GetGold() const = 0;
  // Overwrites the balance without announcing it (capture-mode start gold).
  virtual void SetGold(int gold) = 0;
};

struct BotRates {
  float AttackRate = 0.8f;
  float UpgradeRate = 0.1f;
  float WaitRate = 0.1f;
  float CheatRate = 1.0f;
};

}  // namespace fh
