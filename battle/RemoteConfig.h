#pragma once
// The remote configuration: one variant as the back-end delivers it, and the
// holder its consumers read. Fetching it belongs to the back-end client; here
// it can be filled from JSON text.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "leveldata/LevelDTO.h"

namespace fh {

struct RemoteConfigDTO {
  std::vector<LevelDTO> levels;
  bool hasLevels = false;  // a variant without "levels" is stored but not in force
  std::vector<int> buildingUpgradeCosts;
  std::vector<int> buildingGoldIncomes;
  std::vector<int> buildingHealth;
  std::vector<float> buildingCooldownTimes;
  int stickmanCost = 0;
  float upgradeCostMultiplier = 0;
  float levelRewardMultiplier = 0;
  float healthMultiplier = 0;
  int adFrequency = 0;
};

// Entries a balance table may hold.
inline constexpr size_t kMaxBalanceTable = 64;

// Reads one variant; on a fault returns nothing with `error` naming the key.
// Balance values out of their range (docs/profile.md) are refused.
std::optional<RemoteConfigDTO> ParseRemoteConfigDTO(const std::string& text, const std::string& source,
                                                    std::string* error);
// The same from a parsed variant.
std::optional<RemoteConfigDTO> RemoteConfigDTOFromJson(const nlohmann::json& variant, const std::string& source,
                                                       std::string* error);

class RemoteConfigHolder {
 public:
  bool IsRemoteConfigFetched = false;
  RemoteConfigDTO RemoteConfig;

  // Stores a variant; it is in force only when it carries levels.
  void Set(RemoteConfigDTO config) {
    RemoteConfig = std::move(config);
    IsRemoteConfigFetched = RemoteConfig.hasLevels;
  }
  void Clear() {
    RemoteConfig = {};
    IsRemoteConfigFetched = false;
  }
};

}  // namespace fh
