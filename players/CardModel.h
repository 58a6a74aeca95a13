#pragma once
// A card the player owns: its number and its 1-based upgrade level.
#include <nlohmann/json_fwd.hpp>

namespace fh {

struct CardModel {
  int Id = 0;
  int UpgradeLevel = 1;

  CardModel() = default;
  CardModel(int id, int upgradeLevel) : Id(id), UpgradeLevel(upgradeLevel) {}
  bool operator==(const CardModel&) const = default;
};

// Stored as {"Id": n, "UpgradeLevel": l}; missing keys keep the defaults.
void to_json(nlohmann::json& j, const CardModel& c);
void from_json(const nlohmann::json& j, CardModel& c);

}  // namespace fh
