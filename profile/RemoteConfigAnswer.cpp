/*
 * Checks the answer step by step, from the body to the success flag to the object for the player's
 * variant, and hands the holder a configuration only when every step passes. Each failure empties
 * the holder, so values from an earlier answer do not stay in force.
 */
#include "profile/RemoteConfigAnswer.h"

#include <nlohmann/json.hpp>

#include "battle/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"

namespace fh {

bool ApplyRemoteConfigAnswer(const std::string* answer, bool abTestEnabled, RemoteConfigHolder& holder,
                             std::string* error) {
  auto fail = [&](const std::string& why) {
    Log::Info("FetchRemoteConfig Fail");
    holder.Clear();
    if (error) *error = why;
    return false;
  };
  if (!answer) return fail("remote config: no answer");
  std::string why;
  auto doc = ParseJsonSafe(*answer, &why);
  if (!doc) return fail("remote config: the answer is not a JSON object: " + why);
  const nlohmann::json& j = *doc;
  if (!j.is_object()) return fail("remote config: the answer is not a JSON object");
  auto ok = j.find("success");
  // The flag must be a JSON boolean: 1 or "true" is refused. Testing the type first also keeps
  // get<bool> from throwing.
  if (ok == j.end() || !ok->is_boolean() || !ok->get<bool>()) return fail("remote config: the answer is not a success");
  const char* key = abTestEnabled ? "remoteConfigB" : "remoteConfigA";
  auto variant = j.find(key);
  if (variant == j.end() || !variant->is_object())
    return fail(std::string("remote config: \"") + key + "\" is missing or not an object");
  auto dto = RemoteConfigDTOFromJson(*variant, std::string("remote config ") + key, &why);
  // A variant that is present but malformed is logged as an error with its reason, while the
  // failures above log only an information line.
  if (!dto) {
    holder.Clear();
    Log::Error(why);
    if (error) *error = why;
    return false;
  }
  holder.Set(std::move(*dto));
  // Parsing alone is not success: the result is the holder's own flag after Set.
  if (holder.IsRemoteConfigFetched) Log::Info("Remote Config Fetched Successfully");
  return holder.IsRemoteConfigFetched;
}

}  // namespace fh
