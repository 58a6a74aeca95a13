/*
 * Converts a CardModel to and from JSON.
 */
#include "players/CardModel.h"

#include <nlohmann/json.hpp>

namespace fh {

void to_json(nlohmann::json& j, const CardModel& c) {
  j = nlohmann::json{{"Id", c.Id}, {"UpgradeLevel", c.UpgradeLevel}};
}

void from_json(const nlohmann::json& j, CardModel& c) {
  // Resetting first keeps values already in c from surviving a missing or non-integer key.
  c = CardModel{};
  if (auto it = j.find("Id"); it != j.end() && it->is_number_integer()) c.Id = it->get<int>();
  if (auto it = j.find("UpgradeLevel"); it != j.end() && it->is_number_integer()) c.UpgradeLevel = it->get<int>();
}

}  // namespace fh
