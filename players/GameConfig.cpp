/*
 * Holds the battle's balance numbers and fills them in two steps. The constructor installs the
 * built-in values, so the tables are usable at once; Start then runs Install, which sets them
 * again and lays fetched remote values over them. The rest are lookups, such as turning a level
 * difference or a unit type into health numbers.
 */
#include "players/GameConfig.h"

#include <algorithm>

#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "engine/core/Log.h"

namespace fh {

void GameConfig::InstallDefaults() {
  BuildingUpgradeCosts = {50, 100, 200, 400, 800};
  BuildingGoldIncomes = {10, 20, 40, 80, 160};
  BuildingHealth = {10, 15, 20, 25, 30};
  BuildingCooldownTimes = {2.5f, 2.4f, 2.3f, 2.2f, 2.1f};
  MaxBuildingLevel = 5;
  StickmanCost = 10;
  StickmanSpawnInterval = 0.25f;
  UpgradeCostMultiplier = 1.1f;
  LevelRewardMultiplier = 1.05f;
  HealthMultiplier = 1.15f;
}

void GameConfig::Start() {
  auto& s = BattleServices::Current();
  Install(s.Remote, s.Ads);
}

void GameConfig::Install(const RemoteConfigHolder* remote, IAdvertisingService* ads) {
  InstallDefaults();
  if (!remote || !remote->IsRemoteConfigFetched) return;
  const RemoteConfigDTO& r = remote->RemoteConfig;
  // n comes from the built-in MaxBuildingLevel, which the remote values do not change. The four
  // tables are swapped together or not at all, while the single values below are taken either way.
  size_t n = static_cast<size_t>(MaxBuildingLevel);
  if (r.buildingUpgradeCosts.size() == n && r.buildingGoldIncomes.size() == n && r.buildingHealth.size() == n &&
      r.buildingCooldownTimes.size() == n) {
    BuildingUpgradeCosts = r.buildingUpgradeCosts;
    BuildingGoldIncomes = r.buildingGoldIncomes;
    BuildingHealth = r.buildingHealth;
    BuildingCooldownTimes = r.buildingCooldownTimes;
  } else {
    Log::Error("GameConfig: remote building tables need ", n, " entries each (got ", r.buildingUpgradeCosts.size(),
               ", ", r.buildingGoldIncomes.size(), ", ", r.buildingHealth.size(), ", ",
               r.buildingCooldownTimes.size(), "); keeping the built-in tables");
  }
  StickmanCost = r.stickmanCost;
  UpgradeCostMultiplier = r.upgradeCostMultiplier;
  LevelRewardMultiplier = r.levelRewardMultiplier;
  HealthMultiplier = r.healthMultiplier;
  if (ads) ads->AdFrequency = r.adFrequency;
}

int GameConfig::BuildingLevels() const {
  // The shortest table sets the limit. A negative MaxBuildingLevel is raised to 0 before the cast,
  // which would otherwise turn it into a huge number.
  size_t n = std::min({BuildingUpgradeCosts.size(), BuildingGoldIncomes.size(), BuildingHealth.size(),
                       BuildingCooldownTimes.size(), static_cast<size_t>(std::max(MaxBuildingLevel, 0))});
  return static_cast<int>(n);
}

// At level 12 with the last upgrade at level 9 the difference is 3, giving 1 for the player and
// 1.5 for the opponents.
std::pair<float, float> GameConfig::GetHealths(const IPlayerProgress& progress) const {
  return GetDefaultDifficultyLevel(progress.GetLevel() - progress.GetLastUpgradeLevel());
}

std::pair<float, float> GameConfig::GetDefaultDifficultyLevel(int d) {
  if (d < 0) return {1.f, 1.f};
  switch (d) {
    case 0: return {3.f, 1.f};
    case 1: return {1.5f, 1.f};
    case 2: return {1.f, 1.f};
    case 3: return {1.f, 1.5f};
    default: return {1.f, 3.f};
  }
}

// Runs one step ahead of the default table: differences 0 to 3 give what 1 to 4 give there, and
// larger ones reach 3.5.
std::pair<float, float> GameConfig::GetTestDifficultyLevel(int d) {
  if (d < 0) return {1.f, 1.f};
  switch (d) {
    case 0: return {1.5f, 1.f};
    case 1: return {1.f, 1.f};
    case 2: return {1.f, 1.5f};
    case 3: return {1.f, 3.f};
    default: return {1.f, 3.5f};
  }
}

int GameConfig::GetCharacterHealth(int t) {
  switch (t) {
    case 0: return 10;
    case 1: return 6;
    case 2: return 30;
    case 3: return 10;
    default: return 0;
  }
}

}  // namespace fh
