#pragma once
// The player's touches on the battlefield: holding a finger on own ground
// buys and spawns units of the selected card (one at once, then a stream
// after 0.5 s), tapping an own building buys its next level, and an armed
// support army is placed by the next touch on own ground.
#include <memory>
#include <optional>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class Building;
class CardConfig;
class GameController;
class GameMaterials;
class Grid;
class IPlayerPurse;
class Level;
class ObjectPool;
class PlayerController;
struct RaycastHit;

// The ray from the battle's camera through a screen point, and the first
// tile or building it hits (the taps' layer mask).
bool PointerRay(Vec2 screen, Vec3& origin, Vec3& direction);
bool CastFromScreen(Vec2 screen, RaycastHit& hit);
// The screen point (pixels, origin bottom-left) of a world point in front of
// the battle's camera, when it lies on the screen.
std::optional<Vec2> ScreenPointOf(Vec3 world);

class InputController : public Component {
 public:
  // A unit was bought: position, card id (always 0, nobody reads it), colour, press number.
  static inline Event<Vec3, int, TeamColor, int> CharacterBought;
  // The finger was lifted, or nothing was bought for 0.5 s.
  static inline Event<> StickmanMouseUp;
  static inline Event<> ArmySpawned;

  static constexpr int kLayerMask = (1 << 9) | (1 << 11);  // 2560: tiles and buildings
  static constexpr int kObstacleMask = 1 << 12;              // 4096
  static constexpr float kRayLength = 10000.0f;
  static constexpr int kPoolSize = 60;
  static constexpr float kSpamWaitTime = 0.5f;

  void Init(GameController* gameController) { _gameController = gameController; }
  // The battle's level, for a controller used without a level controller.
  void SetLevel(Level* level);

  void OnStateChanged(GameState state, int level);
  void OnPowerUpUsed(PowerUpType type);
  void OnPowerUpRewardedEnded(bool isRewardedWatched, PowerUpType type);
  void OnPowerUpArmyClicked();

  // Facing of a new unit toward its likely first target, in degrees about the vertical axis.
  float GetLookAtRotationZ(Vec3 position, TeamColor color) const;
  static bool HasObstacleOnTop(Vec3 position);

  bool IsPlaying() const { return _isPlaying; }
  bool IsArmyArmed() const { return _isPowerUpArmyEnabled; }
  int StickmanSpawnKey() const { return _stickmanSpawnKey; }
  int ManaCost() const { return _manaCost; }
  Level* CurrentLevel() const { return _currentLevel; }
  ObjectPool* CharacterPool() const { return _characterPool; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void InitPool();
  void HandleCharacterSpawn();
  void HandleArmySpawn();
  void HandleBuildingUpgrade();
  bool CastPointer(RaycastHit& hit) const;
  void SpawnStickman(const RaycastHit& hit, TeamColor color, int stickmanSpawnKey);
  void SpawnArmy(const RaycastHit& hit, TeamColor color);
  void SpawnCharacterAtPosition(TeamColor color, Vec3 position, int characterSpawnKey);
  void SpawnArmyAtPosition(TeamColor color, Vec3 position);
  void ArmArmy();
  PlayerController* Purse() const;

  GameController* _gameController = nullptr;
  bool _isPlaying = false;
  Level* _currentLevel = nullptr;
  // Purse(): the cast of the last purse asked for, kept while the level's purse stays.
  mutable const IPlayerPurse* _pursedFrom = nullptr;
  mutable PlayerController* _purse = nullptr;
  GameMaterials* _gameMaterials = nullptr;
  ObjectPool* _characterPool = nullptr;
  ObjectPool* _armyPool = nullptr;
  const CardConfig* _cardConfig = nullptr;
  int _manaCost = 10;
  int _cardLevel = 1;
  int _selectedCardId = 0;
  bool _canSpawnStickman = false;
  int _stickmanSpawnKey = 0;
  double _lastStickmanSpawnTime = -1;
  float _stickmanSpamWaitTime = kSpamWaitTime;
  bool _isSpamEnabled = false;
  double _characterSpawnTime = 0;
  bool _isPowerUpArmyEnabled = false;
  bool _isPowerUpArmyDelayEnded = true;
  bool _canSpawnArmy = false;
  Vec3 _lastSpawnPosition{-99, -99, -99};
  SubscriptionSet _subs;
};

}  // namespace fh
