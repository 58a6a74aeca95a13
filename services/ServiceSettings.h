#pragma once
// Settings of the device services: the shipped defaults (resource
// "services/settings") with the user's file (ConfigDir()/services.json)
// merged over them, one object per service ("ads", "store", "analytics",
// "attribution", "notifications", "vibration", "network").
#include <string>

#include <nlohmann/json.hpp>

namespace fh {

class ServiceSettings {
 public:
  // Loads defaults and the user's file. A broken user file is reported in
  // `error` and ignored (the defaults stay); the file is left as it is.
  static bool Load(std::string* error = nullptr);
  // The section, or an empty object; loads on first use.
  static const nlohmann::json& Section(const std::string& name);
  // Replaces the whole set (tests, --settings style overrides).
  static void Set(nlohmann::json all);
  static void MergeSection(const std::string& name, const nlohmann::json& patch);

  template <typename T>
  static T Get(const std::string& section, const std::string& key, T def) {
    const nlohmann::json& s = Section(section);
    auto it = s.find(key);
    if (it == s.end() || it->is_null()) return def;
    try {
      return it->get<T>();
    } catch (const nlohmann::json::exception&) {
      return def;
    }
  }

 private:
  static nlohmann::json& All();
  static inline bool loaded_ = false;
};

}  // namespace fh
