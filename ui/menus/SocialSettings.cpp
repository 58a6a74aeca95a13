/*
 * Reads the social screens' limits from JSON and checks each value against a range before it is
 * used. Load fetches the text and hands it to LoadFromJson, which runs the two readers key by key.
 * The first bad value rejects the whole text, so settings are never half applied.
 */
#include "ui/menus/SocialSettings.h"

#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"

namespace fh {

namespace {

// An absent key counts as success and leaves `out` as it was, which lets a settings text name just
// the values it changes.
bool ReadInt(const nlohmann::json& j, const char* key, int min, int max, int& out, std::string* error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  // The type test comes first, and the range is compared as long long: 4294967312 is refused here,
  // while a 32-bit int could have turned it into 16.
  if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max) {
    if (error) *error = std::string("\"") + key + "\" must be a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", got " + JsonShown(v);
    return false;
  }
  out = v.get<int>();
  return true;
}

bool ReadSeconds(const nlohmann::json& j, const char* key, double min, double max, double& out, std::string* error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) {
    if (error) *error = std::string("\"") + key + "\" must be seconds from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", got " + JsonShown(v);
    return false;
  }
  out = v.get<double>();
  return true;
}

}  // namespace

bool SocialSettings::LoadFromJson(const std::string& text, std::string* error) {
  std::string why;
  auto j = ParseJsonSafe(text, &why);
  if (!j) {
    if (error) *error = why;
    return false;
  }
  if (!j->is_object()) {
    if (error) *error = "must be a JSON object";
    return false;
  }
  // Values are read into a copy, so a failure at a late key does not leave the earlier ones
  // changed.
  SocialSettings s = *this;
  if (!ReadInt(*j, "NicknameCharacterLimit", 3, 64, s.NicknameCharacterLimit, error) ||
      !ReadInt(*j, "EmailCharacterLimit", 1, 254, s.EmailCharacterLimit, error) ||
      !ReadInt(*j, "MessageCharacterLimit", 1, 4000, s.MessageCharacterLimit, error) ||
      !ReadInt(*j, "MessageVisibleCharacters", 0, 4000, s.MessageVisibleCharacters, error) ||
      !ReadSeconds(*j, "SupportCloseSeconds", 0, 60, s.SupportCloseSeconds, error) ||
      !ReadSeconds(*j, "LeaderboardFirstRetrySeconds", 0.1, 60, s.LeaderboardFirstRetrySeconds, error))
    return false;
  *this = s;
  return true;
}

SocialSettings SocialSettings::Load() {
  SocialSettings s;
  std::string err;
  auto text = Resources::LoadText("ui/Social", &err);
  if (!text) {
    Log::Error(err, "; the social screens use their built-in limits");
    return s;
  }
  if (!s.LoadFromJson(*text, &err)) {
    Log::Error("ui/Social.json: ", err, "; the social screens use their built-in limits");
    return SocialSettings{};
  }
  return s;
}

}  // namespace fh
