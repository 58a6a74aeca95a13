#pragma once
// The player's purse for one battle: filled by the income of Blue buildings
// and the mana booster, emptied by unit and upgrade purchases.
#include "battle/Sides.h"
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class GameConfig;
class IPlayerProgress;

class PlayerController : public Component, public IPlayerPurse {
 public:
  // The new balance after every change the purse makes.
  static inline Event<int> GoldUpdated;

  int Gold = 0;

  // Pays for one unit; false (nothing changed) when the purse holds less.
  bool BuyCharacter(int cost);
  // Pays for raising a building from `level` to `level` + 1.
  bool BuyBuilding(int level);

  int GetGold() const override { return Gold; }
  // Overwrites the balance without announcing it (capture-mode start gold).
  void SetGold(int gold) override { Gold = gold; }

  void OnGoldGenerated(TeamColor color, int gold);
  void OnManaBoosterUsed();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Routine CollectManaBooster();
  void Changed() { GoldUpdated.Raise(Gold); }

  const GameConfig* _gameConfig = nullptr;
  const IPlayerProgress* _userController = nullptr;
  SubscriptionSet _subs;
};

}  // namespace fh
