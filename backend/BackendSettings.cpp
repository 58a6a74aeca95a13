/*
 * Holds the process-wide back-end settings and turns a JSON text into a checked set of them.
 * Parsing starts from the defaults and replaces the keys it finds; one bad value rejects the whole
 * text, so a half-applied set is never returned. Readers and writers share a single object,
 * created with the defaults on first use.
 */
#include "backend/BackendSettings.h"
#include "engine/resources/JsonText.h"

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/core/SettingsFile.h"

namespace fh {

namespace {
BackendSettings& CurrentMutable() {
  static BackendSettings s = BackendSettings::Defaults();
  return s;
}

bool IsHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

// Register and TimeEventPeriod are not set here and keep their member initializers, true and 30.
BackendSettings BackendSettings::Defaults() {
  BackendSettings s;
  s.ServerUrl = "http://127.0.0.1:8765/quillanalytics/";
  s.GeoUrl = "http://127.0.0.1:8765/json";
  s.ConvertUrl = "http://127.0.0.1:8765/convert";
  s.MaxBodyBytes = 8u << 20;
  s.MaxDepth = 64;
  s.FlagDir = "/usr/share/flags/countries/16x11";
  return s;
}

std::optional<BackendSettings> BackendSettings::Parse(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<BackendSettings> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string why;
  auto j = ParseJsonOrDiscarded(text, &why);
  // Text that is not valid JSON and a valid top-level array or number both end here.
  if (!j.is_object()) return fail(NotAnObject(why));
  BackendSettings s = Defaults();
  for (auto [key, field] : {std::pair{"serverUrl", &s.ServerUrl}, std::pair{"geoUrl", &s.GeoUrl},
                            std::pair{"convertUrl", &s.ConvertUrl}}) {
    // An absent key keeps its default, but a key set to null is present without being a string and
    // fails.
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_string() || !IsHttpUrl(it->get<std::string>()))
      return fail(std::string("\"") + key + "\" must be an http:// or https:// address");
    *field = it->get<std::string>();
  }
  // Runs after the overrides, so a configured address ending in "/api" becomes "/api/". The empty
  // test guards back().
  if (!s.ServerUrl.empty() && s.ServerUrl.back() != '/') s.ServerUrl += '/';
  if (auto it = j.find("maxBodyBytes"); it != j.end()) {
    // The unsigned test turns away negative numbers and fractions, even 2048.0, before the range
    // is compared. Both bounds are allowed.
    if (!it->is_number_unsigned() || it->get<uint64_t>() < 1024 || it->get<uint64_t>() > (256u << 20))
      return fail("\"maxBodyBytes\" must be a whole number from 1024 to 268435456");
    s.MaxBodyBytes = it->get<size_t>();
  }
  if (auto it = j.find("maxDepth"); it != j.end()) {
    if (!it->is_number_unsigned() || it->get<uint64_t>() < 4 || it->get<uint64_t>() > 512)
      return fail("\"maxDepth\" must be a whole number from 4 to 512");
    s.MaxDepth = it->get<int>();
  }
  if (auto it = j.find("flagDir"); it != j.end()) {
    if (!it->is_string()) return fail("\"flagDir\" must be a folder name");
    s.FlagDir = it->get<std::string>();
  }
  if (auto it = j.find("register"); it != j.end()) {
    if (!it->is_boolean()) return fail("\"register\" must be true or false");
    s.Register = it->get<bool>();
  }
  if (auto it = j.find("timeEventPeriod"); it != j.end()) {
    if (!it->is_number() || it->get<double>() < 0) return fail("\"timeEventPeriod\" must be seconds, 0 or more");
    s.TimeEventPeriod = it->get<double>();
  }
  return s;
}

std::filesystem::path BackendSettings::DefaultFile() { return Paths::ConfigDir() / "backend.json"; }

std::optional<BackendSettings> BackendSettings::LoadFile(const std::filesystem::path& file, std::string* error) {
  return LoadSettingsFile<BackendSettings>(file, error);
}

const BackendSettings& BackendSettings::Current() { return CurrentMutable(); }
// Assigns into the shared object, so references obtained earlier from Current() see the new
// values.
void BackendSettings::Set(BackendSettings settings) { CurrentMutable() = std::move(settings); }

bool BackendSettings::LoadCurrent(std::string* error) { return LoadSettingsInto(DefaultFile(), CurrentMutable(), error); }

}  // namespace fh
