#include "server/Server.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/resources/JsonText.h"
#include "server/AdminPage.h"
#include "server/Database.h"

namespace fhs {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string NewUserId() {
  unsigned char bytes[12];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw DbError("no random bytes for a user id");
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

std::string ReadText(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Token buckets by key; one process's view (each process limits on its own).
class RateLimiter {
 public:
  explicit RateLimiter(RateLimit limit) : limit_(limit) {}
  bool Allow(const std::string& key) {
    if (limit_.perSecond <= 0 || key.empty()) return true;
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> lock(mutex_);
    if (buckets_.size() > 100000) buckets_.clear();
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{limit_.burst, now});
    Bucket& b = it->second;
    if (!fresh) b.tokens = std::min(limit_.burst, b.tokens + (now - b.at) * limit_.perSecond);
    b.at = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
  }

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  RateLimit limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// The remote configuration answer file, read again when it changes. A file
// that does not read keeps the last good one in force.
class RemoteConfigFile {
 public:
  explicit RemoteConfigFile(std::filesystem::path file) : file_(std::move(file)) {}
  // The two variants as JSON text; false when none was ever read.
  bool Get(std::string& a, std::string& b) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st{};
    if (::stat(file_.c_str(), &st) == 0) {
      long long stamp = (long long)st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec;
      if (stamp != stamp_ || st.st_size != size_) {
        stamp_ = stamp;
        size_ = st.st_size;
        Reload();
      }
    }
    a = a_, b = b_;
    return loaded_;
  }

 private:
  void Reload() {
    std::string error;
    std::string text = ReadText(file_, &error);
    json j = json::parse(text, nullptr, false);
    if (!error.empty() || j.is_discarded() || !j.is_object()) {
      std::fprintf(stderr, "remote config %s: %s\n", file_.c_str(), error.empty() ? "not a JSON object" : error.c_str());
      return;
    }
    json variants[2];
    const char* keys[2] = {"remoteConfigA", "remoteConfigB"};
    for (int i = 0; i < 2; ++i) {
      auto it = j.find(keys[i]);
      if (it == j.end() || !it->is_object()) {
        std::fprintf(stderr, "remote config %s: \"%s\" is missing or not an object\n", file_.c_str(), keys[i]);
        return;
      }
      variants[i] = *it;
      // "levelFiles": a folder of Level<n>.json, read into "levels" (n = 1..30).
      if (auto lf = variants[i].find("levelFiles"); lf != variants[i].end()) {
        if (!lf->is_string()) {
          std::fprintf(stderr, "remote config %s: \"%s.levelFiles\" must be a folder\n", file_.c_str(), keys[i]);
          return;
        }
        std::filesystem::path dir = lf->get<std::string>();
        if (dir.is_relative()) dir = file_.parent_path() / dir;
        json levels = json::array();
        for (int n = 1; n <= 30; ++n) {
          auto path = dir / ("Level" + std::to_string(n) + ".json");
          if (!std::filesystem::exists(path)) break;
          std::string why;
          json level = json::parse(ReadText(path, &why), nullptr, false);
          if (!why.empty() || level.is_discarded()) {
            std::fprintf(stderr, "remote config: level file %s does not read\n", path.c_str());
            return;
          }
          levels.push_back(std::move(level));
        }
        variants[i].erase("levelFiles");
        variants[i]["levels"] = std::move(levels);
      }
    }
    a_ = variants[0].dump();
    b_ = variants[1].dump();
    loaded_ = true;
    std::fprintf(stderr, "remote config %s loaded\n", file_.c_str());
  }

  std::filesystem::path file_;
  std::mutex mutex_;
  long long stamp_ = -1;
  long long size_ = -1;
  bool loaded_ = false;
  std::string a_, b_;
};

struct GeoRange {
  uint32_t net, mask;
  std::string code, name;
};

std::vector<GeoRange> LoadGeoTable(const std::filesystem::path& file) {
  std::vector<GeoRange> table;
  std::string error;
  json j = json::parse(ReadText(file, &error), nullptr, false);
  if (!error.empty() || !j.is_array()) {
    std::fprintf(stderr, "geo table %s: %s\n", file.c_str(), error.empty() ? "not a JSON array" : error.c_str());
    return table;
  }
  for (auto& row : j) {
    if (!row.is_object() || !row.value("cidr", json()).is_string()) continue;
    std::string cidr = row["cidr"].get<std::string>();
    auto slash = cidr.find('/');
    int bits = slash == std::string::npos ? 32 : std::atoi(cidr.c_str() + slash + 1);
    in_addr addr{};
    if (inet_pton(AF_INET, cidr.substr(0, slash).c_str(), &addr) != 1 || bits < 0 || bits > 32) continue;
    uint32_t mask = bits == 0 ? 0 : ~uint32_t(0) << (32 - bits);
    table.push_back({ntohl(addr.s_addr) & mask, mask, row.value("countryCode", ""), row.value("country", "")});
  }
  return table;
}

std::map<std::string, double> LoadRates(const std::filesystem::path& file) {
  std::map<std::string, double> rates;
  std::string error;
  json j = json::parse(ReadText(file, &error), nullptr, false);
  if (!error.empty() || !j.is_object()) {
    std::fprintf(stderr, "rates table %s: %s\n", file.c_str(), error.empty() ? "not a JSON object" : error.c_str());
    return rates;
  }
  for (auto& [code, rate] : j.items())
    if (rate.is_number() && rate.get<double>() > 0) rates[code] = rate.get<double>();
  rates["USD"] = 1.0;
  return rates;
}

// Request fields: name, kind, limit (characters for text, bounds for numbers).
enum class F { Text, Int, Bool, Money };
struct Field {
  const char* name;
  F kind;
  double lo, hi;
};

const Field kSalt{"salt", F::Text, 1, 16}, kGame{"gameId", F::Text, 1, 32}, kUser{"userId", F::Text, 0, 64},
    kVersion{"version", F::Int, 0, 1e9}, kAb{"abGroup", F::Int, -1, 9};

struct Kind {
  const char* path;
  const char* event;  // stored event kind, or nullptr
  bool withVersion;
  std::vector<Field> own;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"time-event", "time", true, {}},
      {"level-event", "level", true, {{"level", F::Int, 0, 1e6}, {"levelSuccess", F::Bool, 0, 0}}},
      {"register", "register", true, {{"nickname", F::Text, 0, 64}}},
      {"interstitial", "interstitial", true, {{"revenue", F::Money, 0, 1000}}},
      {"rewarded", "rewarded", true, {{"revenue", F::Money, 0, 1000}}},
      {"banner", "banner", true, {{"revenue", F::Money, 0, 1000}}},
      {"remote-config", nullptr, true, {}},
      {"purchase", "purchase", true, {{"purchaseId", F::Text, 1, 128}}},
      {"support", "support", true,
       {{"email", F::Text, 0, 254}, {"message", F::Text, 0, 4000}, {"firstOpenVersion", F::Int, 0, 1e9}}},
      {"set-nickname", "set-nickname", false, {{"nickname", F::Text, 1, 64}}},
      {"set-country", "set-country", false, {{"country", F::Text, 1, 16}}},
      {"get-leaderboard", nullptr, true, {{"level", F::Int, 0, 1e6}, {"country", F::Text, 0, 16}}},
  };
  return kinds;
}

// Empty when the field is right; otherwise what is wrong with it.
std::string Check(const json& body, const Field& f) {
  auto it = body.find(f.name);
  if (it == body.end()) return "missing";
  switch (f.kind) {
    case F::Text:
      if (!it->is_string()) return "must be text";
      if (it->get_ref<const std::string&>().size() < f.lo || it->get_ref<const std::string&>().size() > f.hi)
        return "must have " + std::to_string(int(f.lo)) + " to " + std::to_string(int(f.hi)) + " bytes";
      return {};
    case F::Int:
      if (!it->is_number_integer() || it->get<double>() < f.lo || it->get<double>() > f.hi)
        return "must be a whole number from " + std::to_string((long long)f.lo) + " to " +
               std::to_string((long long)f.hi);
      return {};
    case F::Bool:
      return it->is_boolean() ? std::string() : "must be true or false";
    case F::Money:
      if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < f.lo ||
          it->get<double>() > f.hi)
        return "must be a number from 0 to " + std::to_string(int(f.hi));
      return {};
  }
  return {};
}

std::string Str(const Value& v) { return v ? *v : std::string(); }
long long Int(const Value& v) { return v ? std::atoll(v->c_str()) : 0; }

}  // namespace

struct Server::Impl {
  ServerSettings settings;
  Database& db;
  httplib::Server http;
  RateLimiter byAddress, byUser;
  RemoteConfigFile remote;
  std::vector<GeoRange> geo;
  std::map<std::string, double> rates;

  Impl(ServerSettings s, Database& d)
      : settings(std::move(s)), db(d), byAddress(settings.PerAddress), byUser(settings.PerUser),
        remote(settings.RemoteConfig), geo(LoadGeoTable(settings.GeoTable)), rates(LoadRates(settings.RatesTable)) {
    Routes();
  }

  static void Reply(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
  }
  static void Error(httplib::Response& res, int status, const std::string& message, const std::string& field = {}) {
    ojson e;
    e["success"] = false;
    e["error"] = message;
    if (!field.empty()) e["field"] = field;
    Reply(res, status, e.dump());
  }

  std::string Address(const httplib::Request& req) const {
    if (settings.TrustForwardedFor && req.has_header("X-Forwarded-For")) {
      std::string f = req.get_header_value("X-Forwarded-For");
      return f.substr(0, f.find(','));
    }
    return req.remote_addr;
  }

  // Makes sure the user row exists and is current; the row's id.
  void Touch(const std::string& userId, const json& body, long long now) {
    db.Exec(
        "INSERT INTO users (id, game_id, ab_group, version, created_at, last_seen) VALUES ($1, $2, CAST($3 AS "
        "INTEGER), CAST($4 AS INTEGER), CAST($5 AS BIGINT), CAST($5 AS BIGINT)) ON CONFLICT (id) DO UPDATE SET "
        "last_seen = excluded.last_seen, ab_group = excluded.ab_group, version = excluded.version",
        {userId, settings.GameId, std::to_string(body.value("abGroup", -1)), std::to_string(body.value("version", 0)),
         std::to_string(now)});
  }

  void Store(const char* kind, const std::string& userId, const json& body, long long now) {
    Value level, success, revenue, purchase, payload;
    if (body.contains("level") && std::string(kind) == "level") level = std::to_string(body["level"].get<long long>());
    if (body.contains("levelSuccess")) success = body["levelSuccess"].get<bool>() ? "1" : "0";
    if (body.contains("revenue")) revenue = json(body["revenue"].get<double>()).dump();
    if (body.contains("purchaseId")) purchase = body["purchaseId"].get<std::string>();
    if (std::string(kind) == "support") {
      ojson p;
      p["email"] = body["email"];
      p["message"] = body["message"];
      p["firstOpenVersion"] = body["firstOpenVersion"];
      payload = p.dump();
    } else if (std::string(kind) == "set-nickname") {
      payload = body["nickname"].get<std::string>();
    } else if (std::string(kind) == "set-country") {
      payload = body["country"].get<std::string>();
    } else if (std::string(kind) == "register") {
      payload = body["nickname"].get<std::string>();
    }
    Value version = body.contains("version") ? Value(std::to_string(body["version"].get<long long>())) : std::nullopt;
    Value ab = body.contains("abGroup") ? Value(std::to_string(body["abGroup"].get<long long>())) : std::nullopt;
    db.Exec(
        "INSERT INTO events (user_id, game_id, kind, version, ab_group, level, success, revenue, purchase_id, payload, "
        "received_at) VALUES ($1, $2, $3, CAST($4 AS INTEGER), CAST($5 AS INTEGER), CAST($6 AS INTEGER), CAST($7 AS "
        "INTEGER), CAST($8 AS DOUBLE PRECISION), $9, $10, CAST($11 AS BIGINT))",
        {userId, settings.GameId, std::string(kind), version, ab, level, success, revenue, purchase, payload,
         std::to_string(now)});
  }

  void Handle(const Kind& kind, const httplib::Request& req, httplib::Response& res) {
    const std::string& text = req.body;
    if (fh::JsonNestingDepth(text, settings.MaxDepth) > settings.MaxDepth)
      return Error(res, 400, "body nested deeper than " + std::to_string(settings.MaxDepth) + " levels");
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Error(res, 400, "body is not a JSON object");
    // The digest first: nothing of an unauthenticated request is looked at further.
    if (auto why = Check(body, kSalt); !why.empty()) return Error(res, 400, "\"salt\" " + why, "salt");
    std::string hash = req.get_header_value("hash");
    std::string expected = Sha256Hex(settings.HashPrefix + body["salt"].get<std::string>() + text);
    if (!SameSecret(hash, expected)) return Error(res, 401, "the \"hash\" header does not match the body");
    std::vector<Field> fields = {kGame, kUser};
    if (kind.withVersion) fields.push_back(kVersion), fields.push_back(kAb);
    fields.insert(fields.end(), kind.own.begin(), kind.own.end());
    for (const Field& f : fields)
      if (auto why = Check(body, f); !why.empty()) return Error(res, 400, "\"" + std::string(f.name) + "\" " + why, f.name);
    if (body["gameId"] != settings.GameId) return Error(res, 400, "\"gameId\" is not this game", "gameId");
    std::string userId = body["userId"].get<std::string>();
    for (char c : userId)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
        return Error(res, 400, "\"userId\" may hold letters, digits, '-' and '_' only", "userId");
    std::string path = kind.path;
    if (userId.empty() && path != "register" && path != "remote-config")
      return Error(res, 400, "\"userId\" missing: register first", "userId");
    if (!userId.empty() && !byUser.Allow(userId)) return Error(res, 429, "too many requests for this user");

    long long now = NowMs();
    if (path == "register" && userId.empty()) userId = NewUserId();
    if (!userId.empty()) Touch(userId, body, now);
    if (kind.event) Store(kind.event, userId, body, now);

    ojson out;
    if (path == "set-nickname" || path == "set-country") {
      out["salt"] = body["salt"];
      out["gameId"] = body["gameId"];
      out["userId"] = userId;
      out["success"] = true;
      if (path == "set-nickname") {
        db.Exec("UPDATE users SET nickname = $1 WHERE id = $2", {body["nickname"].get<std::string>(), userId});
      } else {
        db.Exec("UPDATE users SET country = $1 WHERE id = $2", {body["country"].get<std::string>(), userId});
        out["country"] = body["country"];
      }
      return Reply(res, 200, out.dump());
    }
    out["success"] = true;
    out["isUserRegistered"] = !userId.empty();
    out["userId"] = userId;
    if (path == "register") {
      const std::string& nick = body["nickname"].get_ref<const std::string&>();
      if (!nick.empty())
        db.Exec("UPDATE users SET nickname = $1 WHERE id = $2 AND nickname = ''", {nick, userId});
    } else if (path == "level-event") {
      db.Exec("UPDATE users SET level = CAST($1 AS INTEGER) WHERE id = $2 AND level < CAST($1 AS INTEGER)",
              {std::to_string(body["level"].get<long long>()), userId});
    } else if (path == "get-leaderboard") {
      return Leaderboard(body, userId, out, res);
    } else if (path == "remote-config") {
      std::string a, b;
      if (!remote.Get(a, b)) return Error(res, 503, "no remote configuration");
      std::string head = out.dump();
      head.pop_back();
      return Reply(res, 200, head + ",\"remoteConfigA\":" + a + ",\"remoteConfigB\":" + b + "}");
    }
    Reply(res, 200, out.dump());
  }

  void Leaderboard(const json& body, const std::string& userId, ojson& out, httplib::Response& res) {
    std::string level = std::to_string(body["level"].get<long long>());
    std::string country = body["country"].get<std::string>();
    db.Exec("UPDATE users SET level = CAST($1 AS INTEGER) WHERE id = $2", {level, userId});
    std::string where = country.empty() ? "game_id = $1" : "game_id = $1 AND country = $4";
    std::vector<Value> base = {settings.GameId};
    auto rows = [&](long long offset, long long limit) {
      std::vector<Value> p = base;
      p.push_back(std::to_string(limit));
      p.push_back(std::to_string(offset));
      if (!country.empty()) p.push_back(country);
      return db.Exec("SELECT id, nickname, level, country FROM users WHERE " + where +
                         " ORDER BY level DESC, created_at, id LIMIT CAST($2 AS INTEGER) OFFSET CAST($3 AS INTEGER)",
                     p);
    };
    auto list = [&](long long offset, long long limit) {
      ojson a = ojson::array();
      long long order = offset;
      for (auto& r : rows(offset, limit)) {
        ojson p;
        p["_id"] = Str(r[0]);
        p["order"] = ++order;
        p["nickname"] = Str(r[1]);
        p["level"] = Int(r[2]);
        p["country"] = Str(r[3]);
        a.push_back(std::move(p));
      }
      return a;
    };
    out["topLeaderboard"] = list(0, settings.LeaderboardTop);
    auto me = db.Exec("SELECT level, created_at, country FROM users WHERE id = $1", {userId});
    ojson around = ojson::array();
    // The player's neighbourhood, in a country table only when they are in it.
    if (!me.empty() && (country.empty() || Str(me[0][2]) == country)) {
      std::vector<Value> p = {settings.GameId, Str(me[0][0]), Str(me[0][1]), userId};
      std::string rankWhere = country.empty() ? "game_id = $1" : "game_id = $1 AND country = $5";
      if (!country.empty()) p.push_back(country);
      long long above = ScalarInt(db.Exec(
          "SELECT COUNT(*) FROM users WHERE " + rankWhere +
              " AND (level > CAST($2 AS INTEGER) OR (level = CAST($2 AS INTEGER) AND (created_at < CAST($3 AS BIGINT) "
              "OR (created_at = CAST($3 AS BIGINT) AND id < $4))))",
          p));
      long long from = std::max(0ll, above - settings.LeaderboardAround);
      around = list(from, above - from + 1 + settings.LeaderboardAround);
    }
    out["userLeaderboard"] = std::move(around);
    Reply(res, 200, out.dump());
  }

  void Routes() {
    http.set_payload_max_length(settings.MaxBodyBytes);
    http.new_task_queue = [n = settings.Threads] { return new httplib::ThreadPool(n); };
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // A game sends a request every few seconds at most: each connection
    // carries one request, so no worker thread waits on an idle client.
    http.set_keep_alive_max_count(1);
    http.set_keep_alive_timeout(2);
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      // One line per request: no query string, headers or bodies.
      std::fprintf(stderr, "%s %s %d %zu %s\n", req.method.c_str(), req.path.c_str(), res.status, res.body.size(),
                   req.remote_addr.c_str());
    });
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!byAddress.Allow(Address(req))) {
        Error(res, 429, "too many requests from this address");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "internal error";
      try {
        std::rethrow_exception(ep);
      } catch (const DbError& e) {
        std::fprintf(stderr, "storage: %s\n", e.what());
        what = "storage unavailable";
      } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
      }
      Error(res, 503, what);
    });
    for (const Kind& kind : Kinds()) {
      http.Post(std::string("/quillanalytics/") + kind.path,
                [this, &kind](const httplib::Request& req, httplib::Response& res) { Handle(kind, req, res); });
    }
    auto geoHandler = [this](const httplib::Request& req, httplib::Response& res) { Geo(req, res); };
    http.Get("/json", geoHandler);
    http.Post("/json", geoHandler);
    http.Get("/convert", [this](const httplib::Request& req, httplib::Response& res) { Convert(req, res); });
    http.Get("/admin", [this](const httplib::Request& req, httplib::Response& res) { Admin(req, res); });
    http.Get("/health", [](const httplib::Request&, httplib::Response& res) { Reply(res, 200, "{\"ok\":true}"); });
  }

  void Geo(const httplib::Request& req, httplib::Response& res) {
    in_addr addr{};
    std::string ip = Address(req);
    ojson out;
    if (inet_pton(AF_INET, ip.c_str(), &addr) == 1) {
      uint32_t a = ntohl(addr.s_addr);
      for (auto& r : geo)
        if ((a & r.mask) == r.net) {
          out["status"] = "success";
          out["countryCode"] = r.code;
          out["country"] = r.name;
          return Reply(res, 200, out.dump());
        }
    }
    out["status"] = "fail";
    out["message"] = "no country for this address";
    Reply(res, 200, out.dump());
  }

  void Convert(const httplib::Request& req, httplib::Response& res) {
    std::string from = req.get_param_value("from"), to = req.get_param_value("to");
    std::string amountText = req.get_param_value("amount");
    auto rate = [&](const std::string& c) { auto it = rates.find(c); return it == rates.end() ? 0.0 : it->second; };
    if (rate(from) <= 0) return Error(res, 400, "unknown currency", "from");
    if (rate(to) <= 0) return Error(res, 400, "unknown currency", "to");
    char* end = nullptr;
    double amount = std::strtod(amountText.c_str(), &end);
    if (amountText.empty() || *end || !std::isfinite(amount) || amount < 0 || amount > 1e9)
      return Error(res, 400, "must be a number from 0 to 1000000000", "amount");
    ojson out;
    out["success"] = true;
    out["result"] = amount * rate(from) / rate(to);
    Reply(res, 200, out.dump());
  }

  void Admin(const httplib::Request& req, httplib::Response& res) {
    if (settings.AdminToken.empty()) return Error(res, 404, "the admin page is off");
    std::string token = req.get_param_value("token");
    std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0) token = auth.substr(7);
    if (!SameSecret(token, settings.AdminToken)) return Error(res, 401, "admin token required");
    res.status = 200;
    res.set_content(RenderAdminPage(db, settings.GameId, NowMs()), "text/html; charset=utf-8");
  }
};

Server::Server(ServerSettings settings, Database& db) : impl_(std::make_unique<Impl>(std::move(settings), db)) {}
Server::~Server() { Stop(); }

namespace {
// The HTTP library listens with a backlog of 5, so that a burst of new
// connections waits for TCP's one-second retransmission. Listening again on
// the bound socket raises the backlog.
void RaiseBacklog(int port) {
  for (int fd = 3; fd < 4096; ++fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    sockaddr_storage addr{};
    socklen_t alen = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
    int p = addr.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
            : addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                         : -1;
    if (p == port) ::listen(fd, 1024);
  }
}
}  // namespace

int Server::Bind(int port) {
  int bound = port == 0 ? impl_->http.bind_to_any_port(impl_->settings.Bind)
                        : (impl_->http.bind_to_port(impl_->settings.Bind, port) ? port : -1);
  if (bound > 0) RaiseBacklog(bound);
  return bound;
}
bool Server::Serve() { return impl_->http.listen_after_bind(); }
void Server::Stop() {
  if (impl_) impl_->http.stop();
}
bool Server::Running() const { return impl_->http.is_running(); }

}  // namespace fhs
