/*
 * Copies the fields of a parsed JSON object into the answer structs, one FromJson per struct.
 * FromJson names the keys, and the type of the target field picks the Get overload that finds the
 * key, checks its JSON type and writes the value. A scalar Get leaves its target untouched when
 * the check fails, so callers pass a newly constructed struct if they want defaults rather than
 * old values for missing keys.
 */
#include "backend/Messages.h"

namespace fh {

namespace {
using json = nlohmann::json;

void Get(const json& j, const char* key, bool& out) {
  if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}
void Get(const json& j, const char* key, std::string& out) {
  if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
}
// Only JSON integers count, so 2.0 is skipped. The value is read as 64 bits first so that the
// range can be tested before narrowing: 3000000000 does not fit and leaves `out` as it was.
void Get(const json& j, const char* key, int& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number_integer()) {
    auto v = it->get<int64_t>();
    if (v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int>(v);
  }
}
// Accepts integers as well as fractions, so 3 is read as 3.0f.
void Get(const json& j, const char* key, float& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number()) out = it->get<float>();
}
// Appends to `out` in array order without clearing it. Rows that are not objects are dropped,
// while an object lacking some keys still makes a row with defaults in those fields.
void Get(const json& j, const char* key, std::vector<PlayerDTO>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  for (auto& row : *it) {
    if (!row.is_object()) continue;
    PlayerDTO p;
    FromJson(row, p);
    out.push_back(std::move(p));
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
  // The cast selects the base overload; without it this call would resolve to this same function
  // and recurse without end.
  FromJson(j, static_cast<BaseResponseDTO&>(out));
  Get(j, "topLeaderboard", out.topLeaderboard);
  Get(j, "userLeaderboard", out.userLeaderboard);
}
// Leaves `body` alone, since the raw text is not available here; RemoteConfigRequest fills it in.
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
void FromJson(const json& j, FindCountryResponseDTO& out) {
  Get(j, "status", out.status);
  Get(j, "countryCode", out.countryCode);
  Get(j, "country", out.country);
}
void FromJson(const json& j, ConvertCurrencyResponseDTO& out) {
  Get(j, "success", out.success);
  Get(j, "result", out.result);
}

}  // namespace fh
