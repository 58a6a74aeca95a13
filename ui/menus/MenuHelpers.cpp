/*
 * Turns a JSON text resource into an object in two steps, load then parse, logging the reason and
 * the caller's fallback note and returning nullopt when either step fails.
 */
#include "ui/menus/MenuHelpers.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"

namespace fh {

std::optional<nlohmann::json> LoadLookJson(const char* resource, const char* fallback) {
  std::string err;
  auto text = Resources::LoadText(resource, &err);
  if (!text) {
    Log::Error(err, "; ", fallback);
    return std::nullopt;
  }
  auto j = ParseJsonSafe(*text, &err);
  // An array or a bare number parses well but has no keys to look up, so it counts as a failure
  // too.
  if (!j || !j->is_object()) {
    Log::Error(resource, ".json: ", j ? "not an object" : err, "; ", fallback);
    return std::nullopt;
  }
  return j;
}

}  // namespace fh
