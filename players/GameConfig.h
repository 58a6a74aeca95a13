#pragma once
// Balance tables of a battle: building upgrade costs, incomes, health and
// income intervals by building level, the plain units' health and the
// difficulty tables. Defaults are installed by code; a remote configuration
// in force at the first frame replaces them.
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace fh {

class RemoteConfigHolder;
class IAdvertisingService;
class IPlayerProgress;

class GameConfig : public Component {
 public:
  GameConfig() { InstallDefaults(); }

  std::vector<int> BuildingUpgradeCosts;
  std::vector<int> BuildingGoldIncomes;
  std::vector<int> BuildingHealth;
  std::vector<float> BuildingCooldownTimes;
  int MaxBuildingLevel = 5;
  int StickmanCost = 10;
  float StickmanSpawnInterval = 0.25f;
  float UpgradeCostMultiplier = 1.1f;
  float LevelRewardMultiplier = 1.05f;
  float HealthMultiplier = 1.15f;

  void InstallDefaults();
  // The first-frame step: defaults, then the remote values when a remote
  // configuration is in force. Tables are replaced only when all four remote
  // arrays hold MaxBuildingLevel entries (a shorter table would leave
  // building levels without values).
  void Install(const RemoteConfigHolder* remote, IAdvertisingService* ads);

  // Number of building levels every table covers.
  int BuildingLevels() const;

  int GetCharacterId() { return ++_characterUniqueId; }
  // (player's non-card unit health, opponents' non-card unit health).
  std::pair<float, float> GetHealths(const IPlayerProgress& progress) const;
  static std::pair<float, float> GetDefaultDifficultyLevel(int difference);
  static std::pair<float, float> GetTestDifficultyLevel(int difference);
  // Swordman 10, Archer 6, King 30, Catapult 10, anything else 0.
  static int GetCharacterHealth(int characterType);

 protected:
  void Start() override;

 private:
  int _characterUniqueId = 0;
};

}  // namespace fh
