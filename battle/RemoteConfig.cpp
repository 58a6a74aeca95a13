/*
 * Turns the text of a remote configuration into a RemoteConfigDTO, or refuses it as a whole. The
 * text is parsed first, then the levels are read, then the balance lists and single numbers, each
 * against its own range. The readers return false at the first bad value and write the source, key
 * and value into the error if the caller passed one. Absent or null keys are accepted and leave
 * the field as the DTO initialises it.
 */
#include "battle/RemoteConfig.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/resources/JsonText.h"
#include "leveldata/LevelJson.h"

namespace fh {
namespace {

using nlohmann::json;

// The accepted range of one balance value; anything outside is refused, so
// an answer cannot make incomes overflow or buildings die at once.
struct Range {
  double lo, hi;
};

// The stream's default format keeps six significant digits, so a bound of 1e7 appears in messages
// as 1e+07.
std::string Text(double d) {
  std::ostringstream os;
  os << d;
  return os.str();
}

template <typename T>
bool ReadValue(const json& e, const std::string& where, Range range, T& out, const std::string& source,
               std::string* error) {
  // A whole-number target refuses 3.0, which the JSON library stores as a float, while a
  // fractional target accepts 3 as well.
  bool ok = std::is_integral_v<T> ? e.is_number_integer() : e.is_number();
  if (!ok) {
    if (error)
      *error = source + ": key " + where + " = " + JsonShown(e) + ": expected a " +
               (std::is_integral_v<T> ? "whole number" : "number");
    return false;
  }
  double d = e.get<double>();
  // Written as a negated inside test so that NaN, which fails every comparison, is refused too.
  // The cast below runs only on a value within range.
  if (!(d >= range.lo && d <= range.hi)) {
    if (error)
      *error = source + ": key " + where + " = " + JsonShown(e) + ": outside " + Text(range.lo) + ".." + Text(range.hi);
    return false;
  }
  out = static_cast<T>(d);
  return true;
}

// Appends to out, so the list should start empty. A null list is skipped, but a null element is an
// error. After a failure out may hold the elements read so far; the caller drops the whole DTO
// then.
template <typename T>
bool ReadList(const json& j, const char* key, Range range, std::vector<T>& out, const std::string& source,
              std::string* error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  std::string where = std::string("\"") + key + "\"";
  if (!it->is_array() || it->size() > kMaxBalanceTable) {
    if (error)
      *error = source + ": key " + where + " = " + JsonShown(*it) + ": expected an array of at most " +
               std::to_string(kMaxBalanceTable) + " numbers";
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    T v{};
    if (!ReadValue((*it)[i], where + "[" + std::to_string(i) + "]", range, v, source, error)) return false;
    out.push_back(v);
  }
  return true;
}

template <typename T>
bool ReadNumber(const json& j, const char* key, Range range, T& out, const std::string& source, std::string* error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  return ReadValue(*it, std::string("\"") + key + "\"", range, out, source, error);
}

}  // namespace

// The parser's reason is added only when parsing failed; valid JSON of another kind, such as an
// array, gets the plain message.
std::optional<RemoteConfigDTO> ParseRemoteConfigDTO(const std::string& text, const std::string& source,
                                                    std::string* error) {
  std::string why;
  auto doc = ParseJsonSafe(text, &why);
  if (!doc || !doc->is_object()) {
    if (error) *error = source + ": not a JSON object" + (doc ? "" : ": " + why);
    return std::nullopt;
  }
  return RemoteConfigDTOFromJson(*doc, source, error);
}

std::optional<RemoteConfigDTO> RemoteConfigDTOFromJson(const json& j, const std::string& source, std::string* error) {
  if (!j.is_object()) {
    if (error) *error = source + ": not a JSON object";
    return std::nullopt;
  }
  RemoteConfigDTO c;
  auto lv = j.find("levels");
  if (lv != j.end() && !lv->is_null()) {
    if (!lv->is_array()) {
      if (error) *error = source + ": key \"levels\" = " + JsonShown(*lv) + ": expected an array";
      return std::nullopt;
    }
    // Set for an empty array too, which tells it apart from a missing key.
    c.hasLevels = true;
    for (size_t i = 0; i < lv->size(); ++i) {
      auto l = LevelDTOFromJson((*lv)[i], source, "\"levels\"[" + std::to_string(i) + "]", error);
      // One bad level refuses the whole configuration, including the levels already read.
      if (!l) return std::nullopt;
      c.levels.push_back(std::move(*l));
    }
  }
  // Health starts at 1 and cooldown at 0.01, so neither can be zero; costs, incomes and factors
  // can.
  constexpr Range kCost{0, 1e7}, kIncome{0, 1e6}, kHealth{1, 1e6}, kCooldown{0.01, 3600}, kCount{0, 1e6},
      kFactor{0, 100};
  // The chain stops at the first failure, so the error describes the first refused key in this
  // order.
  if (!ReadList(j, "buildingUpgradeCosts", kCost, c.buildingUpgradeCosts, source, error) ||
      !ReadList(j, "buildingGoldIncomes", kIncome, c.buildingGoldIncomes, source, error) ||
      !ReadList(j, "buildingHealth", kHealth, c.buildingHealth, source, error) ||
      !ReadList(j, "buildingCooldownTimes", kCooldown, c.buildingCooldownTimes, source, error) ||
      !ReadNumber(j, "stickmanCost", kCount, c.stickmanCost, source, error) ||
      !ReadNumber(j, "upgradeCostMultiplier", kFactor, c.upgradeCostMultiplier, source, error) ||
      !ReadNumber(j, "levelRewardMultiplier", kFactor, c.levelRewardMultiplier, source, error) ||
      !ReadNumber(j, "healthMultiplier", kFactor, c.healthMultiplier, source, error) ||
      !ReadNumber(j, "adFrequency", kCount, c.adFrequency, source, error))
    return std::nullopt;
  return c;
}

}  // namespace fh
