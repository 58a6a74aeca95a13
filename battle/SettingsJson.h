#pragma once
// Reading small settings resources that are one JSON object.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources/JsonText.h"

namespace fh {

// Reports faults as "source: message" into `error` and returns false.
struct SettingsFault {
  const std::string& source;
  std::string* error;
  bool operator()(const std::string& message) const {
    if (error) *error = source + ": " + message;
    return false;
  }
};

// The text as a JSON object, or nothing with "source: not a JSON object".
inline std::optional<nlohmann::json> ParseSettingsObject(const std::string& text, const SettingsFault& fail) {
  std::string why;
  auto j = ParseJsonSafe(text, &why);
  if (!j || !j->is_object()) {
    fail(j ? "not a JSON object" : "not a JSON object: " + why);
    return std::nullopt;
  }
  return j;
}

}  // namespace fh
