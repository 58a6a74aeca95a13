/*
 * Turns each game request into an HTTP call and each outcome into a typed answer. Back-end kinds
 * pass through BackendAs, or Backend directly when they need the raw text. Backend builds a
 * salted, hashed JSON body and hands it to Send, while the country and conversion lookups go
 * straight to Send. Send fills in limits, updates the shared connection state and gives the
 * handler either a body or null. Parse then fills a DTO, and a default DTO replaces it on failure,
 * so a caller's callback runs either way.
 */
#include "backend/NetworkController.h"

#include <cctype>
#include <cstdio>

#include "backend/HttpClient.h"
#include "battle/BattleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"
#include "profile/ConfigController.h"
#include "profile/HashStringHelper.h"
#include "profile/UserController.h"

namespace fh {

using ojson = nlohmann::ordered_json;

NetworkController::NetworkController() = default;
NetworkController::~NetworkController() {
  // Another controller may have taken over Instance in its Awake, so only a pointer to this object
  // is cleared.
  if (Instance == this) Instance = nullptr;
}

void NetworkController::Awake() { Instance = this; }
void NetworkController::OnDestroy() {
  client_.reset();
  if (Instance == this) Instance = nullptr;
}

void NetworkController::Init() {
  // Pins the current user for later requests. Until then User() looks up UserController::Instance
  // on each call, and a user given through SetUser is kept.
  if (!user_) user_ = UserController::Instance;
}

void NetworkController::SetTimeouts(double connectSeconds, double totalSeconds) {
  // Once set, these win over ConfigController in Send, even when the value is 0, because Send
  // tests whether the optional is filled and not its size.
  connectTimeout_ = connectSeconds;
  timeout_ = totalSeconds;
}

const BackendSettings& NetworkController::Settings() const {
  return settings_ ? *settings_ : BackendSettings::Current();
}

size_t NetworkController::InFlight() const { return client_ ? client_->InFlight() : 0; }

HttpClient& NetworkController::Client() {
  // The client is built on first use and keeps the queue chosen at that moment, so a later
  // UseQueue has no effect on it. InFlight checks client_ itself to avoid creating one just to
  // count.
  if (!client_) client_ = std::make_unique<HttpClient>(queue_ ? *queue_ : Engine::Current().mainThread());
  return *client_;
}

UserController* NetworkController::User() const { return user_ ? user_ : UserController::Instance; }

void NetworkController::Reached(bool reached) {
  // connected_ starts as false, so without reachabilityKnown_ a failing first request would look
  // like no change and raise nothing. After the first outcome only real changes are announced.
  if (reachabilityKnown_ && reached == connected_) return;
  reachabilityKnown_ = true;
  connected_ = reached;
  if (BattleLog::Enabled()) BattleLog::Emit("internet_reachability", {{"reachable", reached}});
  ConnectivityChanged.Raise(reached);
}

// Works without a user: userId is then empty and abGroup is -1. The ordered JSON type matters,
// since the text dumped from it is what gets hashed.
ojson NetworkController::RequestBody(const std::string& salt, bool withVersion, const ojson& own) const {
  ojson body;
  UserController* user = User();
  body["salt"] = salt;
  body["gameId"] = GameId;
  body["userId"] = user ? user->GetUserId() : std::string();
  if (withVersion) {
    body["version"] = ConfigController::VERSION;
    body["abGroup"] = user ? user->GetAbGroup() : -1;
  }
  // A key in `own` that repeats a common one replaces its value but keeps its earlier position.
  for (auto& [key, value] : own.items()) body[key] = value;
  return body;
}

// Common exit for all requests. Each time-out is picked in three steps: the value from
// SetTimeouts, then a positive ConfigController value, then the built-in number. A configured
// ConnectionTimeout of 0 therefore gives 10 seconds.
void NetworkController::Send(const char* kind, HttpRequest request, Answer answer) {
  const ConfigController* config = ConfigController::Instance;
  request.connectTimeout =
      connectTimeout_ ? *connectTimeout_ : (config && config->ConnectionTimeout > 0 ? config->ConnectionTimeout : 10);
  request.timeout = timeout_ ? *timeout_ : (config && config->Timeout > 0 ? config->Timeout : 5);
  request.maxBodyBytes = Settings().MaxBodyBytes;
  std::string name = kind;
  Client().Send(std::move(request), [this, name, answer = std::move(answer)](HttpResult r) {
    // Connectivity follows the transport, not the status: an HTTP 500 still counts as reached.
    // Listeners of ConnectivityChanged run before this request's own handler.
    Reached(r.transportOk);
    if (BattleLog::Enabled()) BattleLog::Emit("http_request", {{"kind", name}, {"status", r.status}});
    if (!r.Ok()) {
      if (!r.error.empty()) Log::Info(name, " request failed: ", r.error);
      else Log::Info(name, " request failed: HTTP ", r.status);
    }
    // The pointer refers to the body inside this callback's result, so a handler must copy
    // whatever it wants to keep. Null stands for every kind of failure.
    answer(r.Ok() ? &r.body : nullptr, r.status);
  });
}

// The same salt goes into the body and into the hash, so the two must come from one GetSalt call.
// Strings in `own` have to be valid UTF-8, because dump() throws on anything else.
void NetworkController::Backend(const char* kind, const char* path, bool withVersion, ojson own, Answer answer) {
  std::string salt = HashStringHelper::GetSalt();
  std::string json = RequestBody(salt, withVersion, own).dump();
  HttpRequest request;
  request.method = "POST";
  // The path is appended as it is, so any separating slash has to be part of ServerUrl.
  request.url = Settings().ServerUrl + path;
  request.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                     {"hash", HashStringHelper::GetSha256Hash(json, salt)}};
  // The body is moved only after the hash has been taken from it. Sending this very string, not a
  // second dump, keeps the hash matched to the bytes sent.
  request.body = std::move(json);
  Send(kind, std::move(request), std::move(answer));
}

template <typename T>
bool NetworkController::Parse(const std::string* body, T& out) const {
  // Send has already logged the failure behind a null body, so only an unreadable answer gets a
  // warning here.
  if (!body) return false;
  std::string why;
  if (ReadAnswer(*body, Settings().MaxDepth, out, &why)) return true;
  Log::Warning("answer ignored: ", why);
  return false;
}

template <typename T>
void NetworkController::BackendAs(const char* kind, const char* path, bool withVersion, ojson own, Done<T> done,
                                  std::function<void()> after) {
  Backend(kind, path, withVersion, std::move(own),
          [this, done = std::move(done), after = std::move(after)](const std::string* body, long) {
            T out;
            // The reset keeps fields that a failed read may have filled from reaching the caller.
            if (!Parse(body, out)) out = T();
            // `after` runs before `done` and on failure too, so the closing breadcrumb precedes
            // whatever the caller's callback logs.
            if (after) after();
            if (done) done(std::move(out));
          });
}

void NetworkController::TimeEventRequest(Done<TimeEventResponseDTO> onComplete) {
  BackendAs<TimeEventResponseDTO>("time-event", "time-event", true, ojson::object(), std::move(onComplete));
}

void NetworkController::LevelEventRequest(int level, bool success, Done<LevelEventResponseDTO> onComplete) {
  ojson own;
  own["level"] = level;
  own["levelSuccess"] = success;
  BackendAs<LevelEventResponseDTO>("level-event", "level-event", true, std::move(own), std::move(onComplete));
}

void NetworkController::RegisterRequest(Done<RegisterResponseDTO> onComplete) {
  UserController* user = User();
  ojson own;
  own["nickname"] = user ? user->GetNickname() : std::string();
  BackendAs<RegisterResponseDTO>("register", "register", true, std::move(own), std::move(onComplete));
}

void NetworkController::InterstitialEventRequest(double revenue, Done<InterstitialEventResponseDTO> onComplete) {
  ojson own;
  own["revenue"] = revenue;
  BackendAs<InterstitialEventResponseDTO>("interstitial", "interstitial", true, std::move(own), std::move(onComplete));
}

void NetworkController::RewardedEventRequest(double revenue, Done<RewardedEventResponseDTO> onComplete) {
  ojson own;
  own["revenue"] = revenue;
  BackendAs<RewardedEventResponseDTO>("rewarded", "rewarded", true, std::move(own), std::move(onComplete));
}

void NetworkController::BannerEventRequest(double revenue, Done<BannerEventResponseDTO> onComplete) {
  ojson own;
  own["revenue"] = revenue;
  BackendAs<BannerEventResponseDTO>("banner", "banner", true, std::move(own), std::move(onComplete));
}

void NetworkController::RemoteConfigRequest(Done<RemoteConfigResponseDTO> onComplete) {
  // Bypasses BackendAs because the DTO also has to carry the raw answer text, which BackendAs does
  // not pass on. Dereferencing body is fine after Parse succeeds, as Parse rejects null.
  Backend("remote-config", "remote-config", true, ojson::object(),
          [this, done = std::move(onComplete)](const std::string* body, long) {
            RemoteConfigResponseDTO out;
            if (Parse(body, out)) out.body = *body;
            else out = RemoteConfigResponseDTO();
            if (done) done(std::move(out));
          });
}

void NetworkController::PurchaseEventRequest(const std::string& purchaseId, Done<PurchaseEventResponseDTO> onComplete) {
  ojson own;
  own["purchaseId"] = purchaseId;
  BackendAs<PurchaseEventResponseDTO>("purchase", "purchase", true, std::move(own), std::move(onComplete));
}

void NetworkController::SupportRequest(const std::string& email, const std::string& message,
                                       Done<SupportResponseDTO> onComplete) {
  UserController* user = User();
  ojson own;
  own["email"] = email;
  own["message"] = message;
  // Without a user the first-open version is sent as 0.
  own["firstOpenVersion"] = user ? user->GetFirstOpenVersion() : 0;
  BackendAs<SupportResponseDTO>("support", "support", true, std::move(own), std::move(onComplete));
}

void NetworkController::SetNicknameRequest(const std::string& nickname, Done<SetNicknameResponseDTO> onComplete) {
  Log::Info("breadcrumb: SetNicknameRequest");
  ojson own;
  own["nickname"] = nickname;
  // The false argument leaves version and abGroup out of the body; SetCountryRequest does the
  // same.
  BackendAs<SetNicknameResponseDTO>("set-nickname", "set-nickname", false, std::move(own), std::move(onComplete),
                                    [] { Log::Info("breadcrumb: SetNicknameResponse"); });
}

void NetworkController::SetCountryRequest(const std::string& countryCode, Done<SetCountryResponseDTO> onComplete) {
  Log::Info("breadcrumb: SetCountryRequest");
  ojson own;
  own["country"] = countryCode;
  BackendAs<SetCountryResponseDTO>("set-country", "set-country", false, std::move(own), std::move(onComplete),
                                   [] { Log::Info("breadcrumb: SetCountryResponse"); });
}

void NetworkController::GetLeaderboardRequest(const std::string& country, int level,
                                              Done<GetLeaderboardResponseDTO> onComplete) {
  Log::Info("breadcrumb: GetLeaderboard");
  ojson own;
  own["level"] = level;
  own["country"] = country;
  BackendAs<GetLeaderboardResponseDTO>("get-leaderboard", "get-leaderboard", true, std::move(own),
                                       std::move(onComplete), [] { Log::Info("breadcrumb: GetLeaderboardResponse"); });
}

void NetworkController::FindCountryCode(Done<FindCountryResponseDTO> onComplete) {
  Log::Info("Sending FindCountryCode Request");
  // A remembered country is delivered inside this call, before it returns, so the caller must be
  // ready for its callback at once. Calls made before the first good answer each send their own
  // request.
  if (findCountryResponseDTO_) {
    if (onComplete) onComplete(*findCountryResponseDTO_);
    return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = Settings().GeoUrl;
  // Uses Send directly, so this request carries no salt, user id or hash. Only a parsed answer is
  // remembered; after a failure the next call asks again.
  Send("find-country", std::move(request), [this, done = std::move(onComplete)](const std::string* body, long) {
    FindCountryResponseDTO out;
    if (Parse(body, out)) findCountryResponseDTO_ = out;
    else out = FindCountryResponseDTO();
    if (done) done(std::move(out));
  });
}

namespace {
// Percent-encodes every byte outside letters, digits and - _ . ~ for use in a query. It works byte
// by byte, so a two-byte UTF-8 character such as C3 A9 becomes %C3%A9.
std::string Escape(const std::string& text) {
  std::string out;
  char buf[4];
  // Bytes are read as unsigned because std::isalnum is undefined for negative values, and so that
  // %02X prints exactly two digits. With the percent sign and the terminator that fills the four
  // bytes of buf.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}
}  // namespace

void NetworkController::ConvertCurrencyRequest(const std::string& currency, double amount,
                                               Done<ConvertCurrencyResponseDTO> onComplete) {
  Log::Info("breadcrumb: ConvertCurrencyRequest");
  HttpRequest request;
  request.method = "GET";
  // Shortest text that reads back as the same double.
  std::string amountText = nlohmann::json(amount).dump();
  // The amount needs escaping too: a large value such as 1e+20 contains a plus sign, which queries
  // commonly read as a space, and goes out as 1e%2B20.
  request.url = Settings().ConvertUrl + "?from=" + Escape(currency) + "&to=USD&amount=" + Escape(amountText);
  Log::Info("ConvertCurrencyRequest URI: ", request.url);
  Send("convert", std::move(request), [this, done = std::move(onComplete)](const std::string* body, long) {
    Log::Info("breadcrumb: ConvertCurrencyResponse");
    ConvertCurrencyResponseDTO out;
    if (!Parse(body, out)) out = ConvertCurrencyResponseDTO();
    if (done) done(std::move(out));
  });
}

}  // namespace fh
