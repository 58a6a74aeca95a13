#pragma once
// One computer opponent: keeps its own gold, fields one card for the whole
// battle, and a few times a second decides by weighted chance between
// waiting, buying a unit and upgrading one of its buildings.
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "players/CardModel.h"

namespace fh {

class Building;
class GameMaterials;
class Grid;
class Level;
class ObjectPool;
class Transform;

class BotController : public Component {
 public:
  static constexpr int kPoolSize = 20;
  static constexpr double kFreezeSeconds = 8.0;

  TeamColor Color = TeamColor::Red;
  int Gold = 0;

  void SetBotRates(float attackRate, float upgradeRate, float waitRate, float cheatRate);
  void SetLevel(Level* level) { _level = level; }

  void OnStateChanged(GameState state, int level);
  void OnGoldGenerated(TeamColor color, int gold);
  void OnPowerUpFreezeClicked();
  void OnLevelPaused(bool isPaused);
  void OnPowerUpRewardedEnded(bool isRewardedWatched, PowerUpType type);
  void OnPowerUpUsed(PowerUpType type);

  // The card (id, level) this bot fields; picked at Loading.
  const CardModel& Card() const { return _cardModel; }
  bool IsFreezed() const { return _isFreezed; }
  bool ShouldAttack() const { return _shouldAttack; }
  bool ShouldUpgrade() const { return _shouldUpgrade; }
  float AttackRate() const { return _attackRate; }
  float UpgradeRate() const { return _upgradeRate; }
  float WaitRate() const { return _waitRate; }
  float CheatRate() const { return _cheatRate; }

  // What one decision did; raised after every decision that was not skipped.
  enum class Choice { Wait, Buy, Upgrade, Nothing };
  struct Decision {
    TeamColor Color;
    Choice What;        // Buy/Upgrade only when gold was spent
    int Building = -1;  // upgraded building's index in the level's list
    int Gold = 0;       // the bot's gold after the decision
  };
  static inline Event<const Decision&> Decided;

  CardModel PickCardWithDifficulty() const;
  int GetMaximumCardId() const;
  void DetermineChoice();
  bool HasUpgradableBuilding();
  static void Shuffle(std::vector<Building*>& list);
  Transform* GetRandomTarget() const;
  Grid* GetClosestTileToTarget(Vec3 target) const;
  static bool HasObstacleOnTop(Vec3 position);
  Vec3 GetRandomClosePosition(Vec3 position) const;
  float GetLookAtRotationZ(Vec3 position, TeamColor color) const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void InitPool();
  Routine HandleLogic();
  bool BuyCharacter();
  // Index of the upgraded building in the level's list, or -1.
  int UpgradeBuilding();
  void SpawnCharacter();
  void SpawnCharacterAtPosition(TeamColor color, Vec3 position);
  void Freeze();

  Level* _level = nullptr;
  GameMaterials* _gameMaterials = nullptr;
  float _attackRate = 0.8f, _upgradeRate = 0.1f, _waitRate = 0.1f, _cheatRate = 1.0f;
  bool _shouldAttack = false;
  bool _shouldUpgrade = false;
  bool _isPlaying = false;
  bool _isFreezed = false;
  double _freezeTime = -1;
  bool _isPaused = false;
  double _pauseTime = 0;
  CardModel _cardModel;
  ObjectPool* _characterPool = nullptr;
  SubscriptionSet _subs;
};

}  // namespace fh
