#pragma once
// A building: owner, upgrade level and health. Pays its owner gold on a
// cool-down, is beaten down by enemy units and changes owner below zero.
#include <string>

#include "battle/GameMaterials.h"
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class GameConfig;
class CreativeController;
class IAudioService;
class IPlayerPurse;

class Building : public Component {
 public:
  // A building of `color` paid `gold`.
  static inline Event<TeamColor, int> GoldGenerated;
  // A building changed owner: the building and its previous owner.
  static inline Event<Building*, TeamColor> BuildingCaptured;
  // The player took this building for the first time in the battle.
  static inline Event<> IncreaseStar;
  // Raised after every capture by the player.
  static inline Event<> BuildingLost;
  // A building rose one level.
  static inline Event<Building*> BuildingUpgraded;

  static constexpr float kFloorHeight = 0.2925f;  // world units per health point
  static constexpr float kFreezeSeconds = 8.0f;

  TeamColor Color = TeamColor::Gray;
  int Level = 0;
  int Health = 0;
  int Index = -1;  // position in the level's BuildingList (set by the level)

  // What the building shows; the renderer reads these.
  struct Look {
    MeshData BodyMesh;
    MaterialData HitEffectMaterial;
    MaterialData UpgradeEffectMaterial;
    std::string HealthText;
    bool UpgradeLabelVisible = false;
    std::string UpgradeLabelText;
    Rgba UpgradeLabelColor;
    std::string IncomeText;  // "+10"
    int IncomeLabelPlays = 0;
    bool IceVisible = false;
    bool LightningPreEffect = false;
    bool LightningEffect = false;
    int HitEffectPlays = 0;
    int UpgradeEffectPlays = 0;
  } View;

  // The moving body (height follows health) and the ice overlay.
  Transform* BodyTransform = nullptr;
  Transform* IceTransform = nullptr;

  void AdjustHeight();
  void SetPlayerController(IPlayerPurse* purse);
  void Init();
  void Stop();
  void UpgradeBuilding();
  void BuildingHit(TeamColor color, int damage);
  void FreezeBuilding();
  void UnFreezeBuilding();
  Routine HitLightningBooster();
  void EnablueBuildingInfo(bool on);
  void TriggerUpdateInfo();
  void UpdateColor(bool unused = false);
  void HandleHeight();

  // A unit touched the building's trigger: enemies hit it (a King for 4,
  // anything else for 1) and are spent; true when the unit must die.
  bool OnUnitContact(TeamColor unitColor, bool isKing);

  bool IsPlaying() const { return _isPlaying; }
  bool IsFreezed() const { return _isFreezed; }
  bool IsPaused() const { return _isPaused; }
  bool IsCapturedBefore() const { return _isBuildingCapturedBefore; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override { _subs.Clear(); }
  // Unit contact through the building's trigger.
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine IncomeRoutine();
  void HandleUpgradeInfo();
  void OnLevelPaused(bool paused);

  GameConfig* _gameConfig = nullptr;
  CreativeController* _creativeController = nullptr;
  IAudioService* _audioController = nullptr;
  IPlayerPurse* _playerController = nullptr;
  bool _isPlaying = false;
  double _triggerUpgradeInfoTime = -1;
  bool _shouldUpdateUpgradeInfo = false;
  bool _isFreezed = false;
  double _freezeTime = -1;
  bool _isBuildingCapturedBefore = false;
  bool _isPaused = false;
  double _pauseTime = 0;
  SubscriptionSet _subs;
};

}  // namespace fh
