/*
 * Parses JSON text without letting parser exceptions out, and renders values as short strings for
 * messages. ParseJsonSafe does the checking, and ParseJsonOrDiscarded wraps it for callers that
 * want a plain value.
 */
#include "engine/resources/JsonText.h"

namespace fh {

using nlohmann::json;

std::optional<json> ParseJsonSafe(const std::string& text, std::string* why, std::string* detail) {
  size_t at = 0;
  // Depth 64 passes and 65 is refused: 65 opening brackets in a row stop the scan at index 64,
  // reported as byte 65.
  if (JsonNestingDepth(text, kMaxJsonDepth, &at) > kMaxJsonDepth) {
    if (why)
      *why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels (byte " + std::to_string(at + 1) + ")";
    return std::nullopt;
  }
  try {
    return json::parse(text);
  } catch (const json::out_of_range& e) {
    // 1e309 and the like: beyond the range of a double.
    if (why) *why = "a number is out of range (" + std::string(e.what()).substr(0, 80) + ")";
    if (detail) *detail = *why;
  } catch (const json::parse_error& e) {
    if (why) *why = "not JSON (byte " + std::to_string(e.byte) + ")";
    if (detail) *detail = std::string(e.what()).substr(0, 200);
  } catch (const json::exception& e) {
    if (why) *why = "not JSON (" + std::string(e.what()).substr(0, 80) + ")";
  }
  return std::nullopt;
}

json ParseJsonOrDiscarded(const std::string& text, std::string* why) {
  if (auto j = ParseJsonSafe(text, why)) return std::move(*j);
  // A discarded value answers false to both is_object and is_array.
  return json(json::value_t::discarded);
}

namespace {
// True for scalars and for containers of up to 8 entries that hold no non-empty container: [1, []]
// passes, [[1]] does not.
bool Small(const json& v) {
  if (!v.is_structured()) return true;
  if (v.size() > 8) return false;
  for (const json& e : v)
    if (e.is_structured() && !e.empty()) return false;
  return true;
}
}  // namespace

std::string JsonShown(const json& v, size_t max) {
  std::string s;
  if (Small(v)) {
    // Cutting first avoids dumping a huge string. The cut may split a UTF-8 character, which the
    // replace handler tolerates where the default would throw.
    if (v.is_string() && v.get_ref<const std::string&>().size() > max * 2)
      s = json(v.get_ref<const std::string&>().substr(0, max * 2)).dump(-1, ' ', false, json::error_handler_t::replace);
    else
      s = v.dump(-1, ' ', false, json::error_handler_t::replace);
  } else if (v.is_array()) {
    s = "an array of " + std::to_string(v.size()) + " elements";
  } else {
    s = "an object of " + std::to_string(v.size()) + " keys";
  }
  if (s.size() > max) s = s.substr(0, max > 3 ? max - 3 : 0) + "...";
  return s;
}

}  // namespace fh
