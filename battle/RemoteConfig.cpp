#include "battle/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include "leveldata/LevelJson.h"

namespace fh {
namespace {

using nlohmann::json;

template <typename T>
bool ReadList(const json& j, const char* key, std::vector<T>& out, const std::string& source, std::string* error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_array()) {
    if (error) *error = source + ": key \"" + key + "\" = " + it->dump() + ": expected an array";
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& e = (*it)[i];
    bool ok = std::is_integral_v<T> ? e.is_number_integer() : e.is_number();
    if (!ok) {
      if (error) *error = source + ": key \"" + key + "\"[" + std::to_string(i) + "] = " + e.dump() + ": expected a number";
      return false;
    }
    out.push_back(e.get<T>());
  }
  return true;
}

template <typename T>
bool ReadNumber(const json& j, const char* key, T& out, const std::string& source, std::string* error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  bool ok = std::is_integral_v<T> ? it->is_number_integer() : it->is_number();
  if (!ok) {
    if (error) *error = source + ": key \"" + key + "\" = " + it->dump() + ": expected a number";
    return false;
  }
  out = it->get<T>();
  return true;
}

}  // namespace

std::optional<RemoteConfigDTO> ParseRemoteConfigDTO(const std::string& text, const std::string& source,
                                                    std::string* error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = source + ": not a JSON object";
    return std::nullopt;
  }
  RemoteConfigDTO c;
  auto lv = j.find("levels");
  if (lv != j.end() && !lv->is_null()) {
    if (!lv->is_array()) {
      if (error) *error = source + ": key \"levels\" = " + lv->dump().substr(0, 40) + ": expected an array";
      return std::nullopt;
    }
    c.hasLevels = true;
    for (size_t i = 0; i < lv->size(); ++i) {
      auto l = LevelDTOFromJson((*lv)[i], source, "\"levels\"[" + std::to_string(i) + "]", error);
      if (!l) return std::nullopt;
      c.levels.push_back(std::move(*l));
    }
  }
  if (!ReadList(j, "buildingUpgradeCosts", c.buildingUpgradeCosts, source, error) ||
      !ReadList(j, "buildingGoldIncomes", c.buildingGoldIncomes, source, error) ||
      !ReadList(j, "buildingHealth", c.buildingHealth, source, error) ||
      !ReadList(j, "buildingCooldownTimes", c.buildingCooldownTimes, source, error) ||
      !ReadNumber(j, "stickmanCost", c.stickmanCost, source, error) ||
      !ReadNumber(j, "upgradeCostMultiplier", c.upgradeCostMultiplier, source, error) ||
      !ReadNumber(j, "levelRewardMultiplier", c.levelRewardMultiplier, source, error) ||
      !ReadNumber(j, "healthMultiplier", c.healthMultiplier, source, error) ||
      !ReadNumber(j, "adFrequency", c.adFrequency, source, error))
    return std::nullopt;
  return c;
}

}  // namespace fh
