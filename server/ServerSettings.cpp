/*
 * Builds a ServerSettings from JSON text laid over the compiled-in defaults. LoadFile reads the
 * file and hands its text to Parse, which starts from Defaults and runs one small reader per key.
 * The readers share one contract: an absent key leaves the output as it was and succeeds, while a
 * bad value writes a message and returns false. The first failure ends the parse and no settings
 * are returned, so a caller never sees a half-applied file. Keys that no reader asks for are
 * ignored.
 */
#include "server/ServerSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fhs {

namespace {
using json = nlohmann::json;

// FORTHOLD_SERVER_DATA_DIR has to be defined by the build as a string, or this does not compile.
std::filesystem::path DataDir() {
  // The tables that ship with the server, next to its sources or installed.
  return std::filesystem::path(FORTHOLD_SERVER_DATA_DIR);
}

// Returns false so that a reader can report and fail in one return statement. A null `error` drops
// the message.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// minLen counts bytes, not characters on screen. With the default of 0 an empty string is
// accepted.
bool ReadString(const json& j, const char* key, std::string& out, std::string* error, size_t minLen = 0) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_string() || it->get<std::string>().size() < minLen)
    return Fail(error, std::string("\"") + key + "\" must be text" + (minLen ? " of " + std::to_string(minLen) + " or more characters" : ""));
  out = it->get<std::string>();
  return true;
}

// Both bounds are inclusive. A number written with a fraction is refused even if it is whole: 8765
// passes, 8765.0 does not.
bool ReadInt(const json& j, const char* key, long long lo, long long hi, long long& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi)
    return Fail(error, std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
                           std::to_string(hi));
  out = it->get<long long>();
  return true;
}

bool ReadRate(const json& j, const char* key, RateLimit& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_object()) return Fail(error, std::string("\"") + key + "\" must be {\"perSecond\": n, \"burst\": n}");
  // Each half may be left out on its own: {"burst": 10} for perUser keeps perSecond at 20 and
  // changes only burst from 60 to 10.
  for (auto [name, field] : {std::pair{"perSecond", &out.perSecond}, std::pair{"burst", &out.burst}}) {
    auto v = it->find(name);
    if (v == it->end()) continue;
    if (!v->is_number() || v->get<double>() < 0)
      return Fail(error, std::string("\"") + key + "." + name + "\" must be a number, 0 or more");
    *field = v->get<double>();
  }
  return true;
}

bool ReadPath(const json& j, const char* key, const std::filesystem::path& dir, std::filesystem::path& out,
              std::string* error) {
  std::string s;
  if (!ReadString(j, key, s, error, 1)) return false;
  // `s` is empty here only when the key is absent, because minLen 1 refuses "". With dir
  // "/etc/fh", "geo.json" becomes "/etc/fh/geo.json", while "/srv/geo.json" stays as written.
  if (!s.empty()) out = std::filesystem::path(s).is_absolute() ? std::filesystem::path(s) : dir / s;
  return true;
}
}  // namespace

// Only the table paths are set here; the other defaults are the member initializers in the header.
ServerSettings ServerSettings::Defaults() {
  ServerSettings s;
  s.RemoteConfig = DataDir() / "remote-config.json";
  s.GeoTable = DataDir() / "geo.json";
  s.RatesTable = DataDir() / "rates.json";
  return s;
}

std::optional<ServerSettings> ServerSettings::Parse(const std::string& text, const std::filesystem::path& dir,
                                                    std::string* error) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is tested below.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Fail(error, "not a JSON object");
    return std::nullopt;
  }
  ServerSettings s = Defaults();
  // ReadInt writes long long, so the integer settings go through these copies. They start at the
  // defaults, so an absent key writes its default back.
  long long port = s.Port, threads = s.Threads, body = s.MaxBodyBytes, depth = s.MaxDepth, top = s.LeaderboardTop,
            around = s.LeaderboardAround;
  // The && chain stops at the first bad key, so `error` describes that one. The upper limit for
  // maxBodyBytes is 64 << 20, or 67108864 bytes.
  bool ok = ReadString(j, "bind", s.Bind, error, 1) && ReadInt(j, "port", 0, 65535, port, error) &&
            ReadString(j, "db", s.Db, error, 1) && ReadInt(j, "threads", 1, 256, threads, error) &&
            ReadString(j, "gameId", s.GameId, error, 1) && ReadString(j, "hashPrefix", s.HashPrefix, error, 1) &&
            ReadString(j, "adminToken", s.AdminToken, error) &&
            ReadInt(j, "maxBodyBytes", 1024, 64ll << 20, body, error) && ReadInt(j, "maxDepth", 4, 256, depth, error) &&
            ReadRate(j, "perAddress", s.PerAddress, error) && ReadRate(j, "perUser", s.PerUser, error) &&
            ReadPath(j, "remoteConfig", dir, s.RemoteConfig, error) && ReadPath(j, "geoTable", dir, s.GeoTable, error) &&
            ReadPath(j, "ratesTable", dir, s.RatesTable, error) && ReadInt(j, "leaderboardTop", 1, 100, top, error) &&
            ReadInt(j, "leaderboardAround", 0, 50, around, error);
  if (ok) {
    if (auto it = j.find("trustForwardedFor"); it != j.end()) {
      if (!it->is_boolean()) ok = Fail(error, "\"trustForwardedFor\" must be true or false");
      else s.TrustForwardedFor = it->get<bool>();
    }
  }
  // Checked apart from ReadString because an empty token is valid and turns the admin page off. A
  // token of 11 bytes fails, one of 12 passes.
  if (ok && !s.AdminToken.empty() && s.AdminToken.size() < 12)
    ok = Fail(error, "\"adminToken\" must have 12 or more characters");
  if (!ok) return std::nullopt;
  // These casts cannot lose anything, since ReadInt has already held each value to a range that
  // fits its target.
  s.Port = int(port), s.Threads = int(threads), s.MaxBodyBytes = size_t(body), s.MaxDepth = int(depth);
  s.LeaderboardTop = int(top), s.LeaderboardAround = int(around);
  return s;
}

std::optional<ServerSettings> ServerSettings::LoadFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(error, "cannot read settings file " + file.string());
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // Parse reports into a local string so that the file name can be put in front of its message,
  // even when the caller passed no `error`.
  std::string why;
  auto s = Parse(ss.str(), file.parent_path(), &why);
  if (!s) Fail(error, "settings file " + file.string() + ": " + why);
  return s;
}

}  // namespace fhs
