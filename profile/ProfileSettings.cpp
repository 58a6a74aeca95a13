/*
 * Supplies the process-wide profile settings and applies their capture-mode section. Parse starts
 * from the compiled-in defaults, overlays the keys found in the JSON text and checks each value,
 * so a caller gets either a complete set or nothing. Current, Set and LoadCurrent share one static
 * object. The creative section is kept as text and turned into switches later, when
 * ApplyCreativeSettings runs.
 */
#include "profile/ProfileSettings.h"

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/core/SettingsFile.h"
#include "engine/resources/JsonText.h"
#include "battle/CreativeController.h"
#include "engine/crypto/Crypto.h"
#include "profile/UserController.h"

namespace fh {

namespace {

using nlohmann::json;

// Each pair of digits makes one byte: "c3" gives 12 * 16 + 3 = 195. An odd length or a foreign
// character clears ok and ends the loop, and the string returned may then hold a partial result,
// so callers must test ok before using it.
std::string FromHex(const std::string& hex, bool& ok) {
  ok = hex.size() % 2 == 0;
  std::string out;
  auto nib = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    ok = false;
    return 0;
  };
  for (size_t i = 0; ok && i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(nib(hex[i]) * 16 + nib(hex[i + 1])));
  return out;
}

// Reads `key` of `obj` into `out` when present; false with `error` on a wrong type.
template <typename T>
bool Read(const json& obj, const char* section, const char* key, T& out, std::string* error) {
  auto it = obj.find(key);
  // An absent key counts as success and leaves the default in place. A key that is present with
  // null has the wrong type and fails.
  if (it == obj.end()) return true;
  bool ok;
  if constexpr (std::is_same_v<T, bool>) ok = it->is_boolean();
  else if constexpr (std::is_same_v<T, int>) ok = it->is_number_integer();
  else if constexpr (std::is_same_v<T, float>) ok = it->is_number();
  else ok = it->is_string();
  if (!ok) {
    if (error) *error = std::string("\"") + section + key + "\" has the wrong type";
    return false;
  }
  out = it->get<T>();
  return true;
}

// Counts bytes, so a character that takes two bytes in UTF-8 counts as two.
bool CheckLength(const std::string& value, size_t length, const char* key, std::string* error) {
  if (value.size() == length) return true;
  if (error) *error = std::string("\"record.") + key + "\" must be " + std::to_string(length) + " characters long";
  return false;
}

ProfileSettings& CurrentMutable() {
  // Created on first use, so it is ready for code that runs during static initialisation. A
  // reference from Current() sees the new values after Set, because the object is overwritten and
  // not replaced.
  static ProfileSettings current = ProfileSettings::Defaults();
  return current;
}

}  // namespace

bool ApplyCreativeSettings(CreativeController& creative, std::string* error) {
  const std::string& section = ProfileSettings::Current().Creative;
  // No section means success with the switches untouched.
  return section.empty() || creative.LoadSettings(section, "\"creative\"", error);
}

void ApplyCreativeMenuGold(const CreativeController& creative, UserController& user) {
  if (creative.IsEnabled) user.SetGold(creative.MenuGold);
}

ProfileSettings ProfileSettings::Defaults() {
  ProfileSettings s;
  s.DigestPrefix = "fH7#q2L";
  s.RecordSalt = "r3c0Rd!9x";
  s.LegacyPassword = "Kp4w!Zt8Qe";
  // The explicit length makes this a string of exactly 13 raw bytes, without a search for a
  // terminating zero.
  s.LegacySalt = std::string("\x4a\x1f\x9c\x2e\x7b\x3d\x5a\x6f\x0e\x8c\x9b\x1d\x27", 13);
  return s;
}

std::optional<ProfileSettings> ProfileSettings::Parse(const std::string& text, std::string* error) {
  std::string why;
  auto doc = ParseJsonSafe(text, &why);
  if (!doc || !doc->is_object()) {
    if (error) *error = doc ? "not a JSON object" : "not a JSON object: " + why;
    return std::nullopt;
  }
  const json& j = *doc;
  ProfileSettings s = Defaults();
  if (auto it = j.find("record"); it != j.end()) {
    if (!it->is_object()) {
      if (error) *error = "\"record\" must be an object";
      return std::nullopt;
    }
    // Starting from the default salt in hexadecimal lets an absent key pass through the same
    // decoding and length check as a given one.
    std::string saltHex = crypto::ToHex(s.LegacySalt);
    // The chain stops at the first failure, so error names the first key found wrong.
    if (!Read(*it, "record.", "digestPrefix", s.DigestPrefix, error) ||
        !Read(*it, "record.", "recordSalt", s.RecordSalt, error) ||
        !Read(*it, "record.", "legacyPassword", s.LegacyPassword, error) ||
        !Read(*it, "record.", "legacySaltHex", saltHex, error))
      return std::nullopt;
    bool ok;
    s.LegacySalt = FromHex(saltHex, ok);
    if (!ok || s.LegacySalt.size() != 13) {
      if (error) *error = "\"record.legacySaltHex\" must be 26 hexadecimal digits (13 bytes)";
      return std::nullopt;
    }
    if (!CheckLength(s.DigestPrefix, 7, "digestPrefix", error) || !CheckLength(s.RecordSalt, 9, "recordSalt", error) ||
        !CheckLength(s.LegacyPassword, 10, "legacyPassword", error))
      return std::nullopt;
  }
  if (!Read(j, "", "isAndroid", s.IsAndroid, error)) return std::nullopt;
  if (auto it = j.find("creative"); it != j.end()) {
    s.Creative = it->dump();
    // The section is tried on a throwaway controller, so a bad one makes the whole load fail here
    // and not later when the switches are applied.
    CreativeController check;
    if (!check.LoadSettings(s.Creative, "\"creative\"", &why)) {
      if (error) *error = why;
      return std::nullopt;
    }
  }
  return s;
}

std::filesystem::path ProfileSettings::DefaultFile() { return Paths::ConfigDir() / "profile.json"; }

std::optional<ProfileSettings> ProfileSettings::LoadFile(const std::filesystem::path& file, std::string* error) {
  return LoadSettingsFile<ProfileSettings>(file, error);
}

const ProfileSettings& ProfileSettings::Current() { return CurrentMutable(); }
void ProfileSettings::Set(ProfileSettings settings) { CurrentMutable() = std::move(settings); }

bool ProfileSettings::LoadCurrent(std::string* error) { return LoadSettingsInto(DefaultFile(), CurrentMutable(), error); }

}  // namespace fh
