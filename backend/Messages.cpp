/*
 * Turns the back-end's JSON answers into plain structs. ReadAnswer checks nesting, parses, insists
 * on an object and then picks the FromJson overload for the struct, which reads each field through
 * the Get overload for its type. A Get that finds no usable value leaves the field alone, so
 * callers should pass a freshly constructed struct.
 */
#include "backend/Messages.h"

#include <cmath>
#include <limits>

#include "engine/resources/JsonText.h"

namespace fh {

namespace {
using json = nlohmann::json;

void Get(const json& j, const char* key, bool& out) {
  if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}
void Get(const json& j, const char* key, std::string& out) {
  if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
}
// Lengths are in bytes, not characters: 256 is kept, 257 drops the row.
bool Fits(const PlayerDTO& p) {
  for (const std::string* s : {&p._id, &p.nickname, &p.country})
    if (s->size() > kMaxAnswerText) return false;
  return true;
}
// Reads through 64 bits so the range can be tested before narrowing: 3000000000 leaves `out` as it
// was. A number written as 2.0 is not an integer here and is ignored.
void Get(const json& j, const char* key, int& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number_integer()) {
    auto v = it->get<int64_t>();
    if (v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int>(v);
  }
}
// Finite amounts within float range only.
void Get(const json& j, const char* key, float& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return;
  double v = it->get<double>();
  // The range is tested as a double because 1e39 is finite there but does not fit a float.
  if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max()) out = static_cast<float>(v);
}
void Get(const json& j, const char* key, std::vector<PlayerDTO>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  for (auto& row : *it) {
    // Counts the rows kept, not the rows seen, so skipped rows do not use up the limit. Rows are
    // appended in the order of the answer.
    if (out.size() == kMaxAnswerRows) break;
    if (!row.is_object()) continue;
    PlayerDTO p;
    FromJson(row, p);
    if (Fits(p)) out.push_back(std::move(p));
  }
}
}  // namespace

void FromJson(const json& j, BaseResponseDTO& out) {
  Get(j, "success", out.success);
  Get(j, "isUserRegistered", out.isUserRegistered);
  Get(j, "userId", out.userId);
}
void FromJson(const json& j, PlayerDTO& out) {
  Get(j, "_id", out._id);
  Get(j, "order", out.order);
  Get(j, "nickname", out.nickname);
  Get(j, "level", out.level);
  Get(j, "country", out.country);
}
void FromJson(const json& j, GetLeaderboardResponseDTO& out) {
  // The cast selects the base overload; without it this function would call itself forever.
  FromJson(j, static_cast<BaseResponseDTO&>(out));
  Get(j, "topLeaderboard", out.topLeaderboard);
  Get(j, "userLeaderboard", out.userLeaderboard);
}
// Reads the identity fields only; `body` is left for the caller to fill.
void FromJson(const json& j, RemoteConfigResponseDTO& out) { FromJson(j, static_cast<BaseResponseDTO&>(out)); }
void FromJson(const json& j, SetNicknameResponseDTO& out) {
  Get(j, "salt", out.salt);
  Get(j, "gameId", out.gameId);
  Get(j, "userId", out.userId);
  Get(j, "success", out.success);
}
void FromJson(const json& j, SetCountryResponseDTO& out) {
  Get(j, "salt", out.salt);
  Get(j, "gameId", out.gameId);
  Get(j, "userId", out.userId);
  Get(j, "success", out.success);
  Get(j, "country", out.country);
}
// `status` is copied without being judged, so the caller has to look at it.
void FromJson(const json& j, FindCountryResponseDTO& out) {
  Get(j, "status", out.status);
  Get(j, "countryCode", out.countryCode);
  Get(j, "country", out.country);
}
void FromJson(const json& j, ConvertCurrencyResponseDTO& out) {
  Get(j, "success", out.success);
  // Starts at -1 so that an absent result shows up as negative below. {"success": true} alone ends
  // as false with 0, while an explicit result of 0 remains a success.
  out.result = -1;
  Get(j, "result", out.result);
  // A missing, negative or unreadable amount is no conversion.
  if (out.result < 0) {
    out.result = 0;
    out.success = false;
  }
}

template <typename T>
bool ReadAnswer(const std::string& body, int maxDepth, T& out, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // Measured before parsing, so a text that nests too deep never reaches the parser. A depth equal
  // to maxDepth is accepted.
  if (JsonNestingDepth(body, maxDepth) > maxDepth)
    return fail("nested deeper than " + std::to_string(maxDepth) + " levels");
  std::string reason;
  auto j = ParseJsonSafe(body, &reason);
  if (!j) return fail(reason);
  if (!j->is_object()) return fail("not a JSON object");
  // `out` is first written here, after the last check that can fail. An empty object still returns
  // true and leaves the fields to their overload's defaults.
  FromJson(*j, out);
  return true;
}

// The template's body is visible only in this source file, so each answer type needs its
// instantiation here; a new type without one fails to link.
template bool ReadAnswer(const std::string&, int, BaseResponseDTO&, std::string*);
template bool ReadAnswer(const std::string&, int, GetLeaderboardResponseDTO&, std::string*);
template bool ReadAnswer(const std::string&, int, RemoteConfigResponseDTO&, std::string*);
template bool ReadAnswer(const std::string&, int, SetNicknameResponseDTO&, std::string*);
template bool ReadAnswer(const std::string&, int, SetCountryResponseDTO&, std::string*);
template bool ReadAnswer(const std::string&, int, FindCountryResponseDTO&, std::string*);
template bool ReadAnswer(const std::string&, int, ConvertCurrencyResponseDTO&, std::string*);

}  // namespace fh
