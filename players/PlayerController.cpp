/*
 * Keeps the player's gold for a battle. Income from Blue buildings and the mana booster raises it,
 * purchases lower it, and both announce the new balance. A purchase that returns false has changed
 * nothing.
 */
#include "players/PlayerController.h"

#include "battle/Building.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "players/GameConfig.h"
#include "players/PowerUpController.h"

namespace fh {

void PlayerController::Awake() {
  auto& services = BattleServices::Current();
  _gameConfig = services.Config;
  _userController = services.Progress;
  _subs += Building::GoldGenerated.Subscribe([this](TeamColor c, int g) { OnGoldGenerated(c, g); });
  _subs += PowerUpController::ManaBoosterUsed.Subscribe([this] { OnManaBoosterUsed(); });
  // A player at level 1 starts with 200 gold.
  if (_userController && _userController->GetLevel() == 1) {
    Gold = 200;
    Changed();
  }
}

void PlayerController::OnDestroy() { _subs.Clear(); }

void PlayerController::OnGoldGenerated(TeamColor color, int gold) {
  if (color != TeamColor::Blue) return;
  Gold += gold;
  Changed();
}

bool PlayerController::BuyCharacter(int cost) {
  if (Gold < cost) return false;
  Gold -= cost;
  Changed();
  return true;
}

bool PlayerController::BuyBuilding(int level) {
  // Prices are indexed by the building's current level, so a level beyond the list cannot be
  // bought.
  if (!_gameConfig || level < 0 || level >= static_cast<int>(_gameConfig->BuildingUpgradeCosts.size())) return false;
  int cost = _gameConfig->BuildingUpgradeCosts[static_cast<size_t>(level)];
  if (Gold < cost) return false;
  Gold -= cost;
  Changed();
  return true;
}

void PlayerController::OnManaBoosterUsed() { StartRoutine(CollectManaBooster()); }

Routine PlayerController::CollectManaBooster() {
  // After 1.3 s, ten steps of 10 gold add 100 over about a second, each announced.
  co_await WaitSeconds(1.3);
  for (int i = 0; i < 10; ++i) {
    Gold += 10;
    Changed();
    co_await WaitSeconds(0.1);
  }
}

}  // namespace fh
