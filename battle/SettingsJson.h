#pragma once
// Reading small settings resources that are one JSON object.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"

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

// Settings of type T read from `resource` ("Battle/Camera" reads Battle/Camera.json); the
// defaults of T, with the reason logged, when it is missing or broken.
template <typename T>
T LoadSettingsResource(const std::string& resource, const char* fallback) {
  T s;
  std::string err;
  auto text = Resources::LoadText(resource, &err);
  if (!text || !s.LoadFromJson(*text, resource + ".json", &err)) Log::Error(err, "; using the built-in ", fallback);
  return s;
}

}  // namespace fh
