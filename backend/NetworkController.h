#pragma once
// The game's only HTTP client: the back-end's event, identity, configuration,
// leaderboard and support requests, the country of the device's address and
// currency conversion. Every operation returns at once; its callback runs
// once, later, on the main thread, with the parsed answer on HTTP 200 and the
// kind's default answer on any failure (refused, time-out, another status, a
// garbled, too deep or too long body). Each request keeps its own callback.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/BackendSettings.h"
#include "backend/HttpClient.h"
#include "backend/Messages.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class MainThreadQueue;
class UserController;

using TimeEventResponseDTO = BaseResponseDTO;
using LevelEventResponseDTO = BaseResponseDTO;
using RegisterResponseDTO = BaseResponseDTO;
using InterstitialEventResponseDTO = BaseResponseDTO;
using RewardedEventResponseDTO = BaseResponseDTO;
using BannerEventResponseDTO = BaseResponseDTO;
using PurchaseEventResponseDTO = BaseResponseDTO;
using SupportResponseDTO = BaseResponseDTO;

class NetworkController : public Component {
 public:
  static constexpr const char* GameId = "game004";
  static inline NetworkController* Instance = nullptr;
  // Raised when the outcome of the latest request changes between "an HTTP
  // answer arrived" and "no answer" (the reachability notice).
  static inline Event<bool> ConnectivityChanged;

  template <typename T>
  using Done = std::function<void(T)>;

  NetworkController();
  ~NetworkController() override;

  // Wiring, before the first request. Defaults: the engine's main-thread
  // queue, BackendSettings::Current(), UserController::Instance, and the
  // time-outs of ConfigController (10 s to connect, 5 s in all).
  void UseQueue(MainThreadQueue* queue) { queue_ = queue; }
  void UseSettings(BackendSettings settings) { settings_ = std::move(settings); }
  void SetUser(UserController* user) { user_ = user; }
  void SetTimeouts(double connectSeconds, double totalSeconds);
  const BackendSettings& Settings() const;

  void Init();
  bool IsNetworkConnected() const { return connected_; }
  size_t InFlight() const;

  void TimeEventRequest(Done<TimeEventResponseDTO> onComplete);
  void LevelEventRequest(int level, bool success, Done<LevelEventResponseDTO> onComplete);
  void RegisterRequest(Done<RegisterResponseDTO> onComplete);
  void InterstitialEventRequest(double revenue, Done<InterstitialEventResponseDTO> onComplete);
  void RewardedEventRequest(double revenue, Done<RewardedEventResponseDTO> onComplete);
  void BannerEventRequest(double revenue, Done<BannerEventResponseDTO> onComplete);
  void RemoteConfigRequest(Done<RemoteConfigResponseDTO> onComplete);
  void PurchaseEventRequest(const std::string& purchaseId, Done<PurchaseEventResponseDTO> onComplete);
  void SupportRequest(const std::string& email, const std::string& message, Done<SupportResponseDTO> onComplete);
  void SetNicknameRequest(const std::string& nickname, Done<SetNicknameResponseDTO> onComplete);
  void SetCountryRequest(const std::string& countryCode, Done<SetCountryResponseDTO> onComplete);
  void GetLeaderboardRequest(const std::string& country, int level, Done<GetLeaderboardResponseDTO> onComplete);
  void FindCountryCode(Done<FindCountryResponseDTO> onComplete);
  void ConvertCurrencyRequest(const std::string& currency, double amount, Done<ConvertCurrencyResponseDTO> onComplete);

  // The back-end request body of a kind: salt, gameId, userId, then (for the
  // kinds that carry them) version and abGroup, then `own` in its order.
  nlohmann::ordered_json RequestBody(const std::string& salt, bool withVersion, const nlohmann::ordered_json& own) const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  using Answer = std::function<void(const std::string* body, long status)>;
  void Backend(const char* kind, const char* path, bool withVersion, nlohmann::ordered_json own, Answer answer);
  void Send(const char* kind, HttpRequest request, Answer answer);
  template <typename T>
  void BackendAs(const char* kind, const char* path, bool withVersion, nlohmann::ordered_json own, Done<T> done,
                 std::function<void()> after = {});
  template <typename T>
  bool Parse(const std::string* body, T& out) const;
  HttpClient& Client();
  UserController* User() const;
  void Reached(bool reached);

  MainThreadQueue* queue_ = nullptr;
  std::optional<BackendSettings> settings_;
  UserController* user_ = nullptr;
  std::optional<double> connectTimeout_, timeout_;
  std::unique_ptr<HttpClient> client_;
  std::optional<FindCountryResponseDTO> findCountryResponseDTO_;
  bool connected_ = false;
  bool reachabilityKnown_ = false;
};

}  // namespace fh
