#pragma once
// Reports play time, level results, advertisement revenue, purchases and
// support messages to the back-end, keeps the player's back-end identity
// current from the answers, registers a player without one, and fetches the
// remote configuration.
#include <functional>
#include <string>

#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class NetworkController;
class UserController;
struct BaseResponseDTO;

class QuillAnalyticsController : public Component, public ILevelEventReporter {
 public:
  static inline QuillAnalyticsController* Instance = nullptr;
  static inline Event<> TimeEvent;

  // The chosen variant and whether it is in force; the battle reads these.
  RemoteConfigHolder Remote;
  bool IsRemoteConfigFetched() const { return Remote.IsRemoteConfigFetched; }
  const RemoteConfigDTO& RemoteConfig() const { return Remote.RemoteConfig; }
  // Run after a remote-configuration or registration answer.
  std::function<void()> OnComplete;

  QuillAnalyticsController();
  ~QuillAnalyticsController() override;

  // Wiring; defaults are the Instance of each.
  void SetNetwork(NetworkController* network) { network_ = network; }
  void SetUser(UserController* user) { user_ = user; }

  // Takes the services; registers a player without a back-end identity and
  // starts the play-time routine, as the backend settings say.
  void Init();

  void SendTimeEvent();
  void SendInterstitialEvent(double revenue);
  void SendRewardedEvent(double revenue);
  void SendBannerEvent(double revenue);
  void SendLevelEvent(int level, bool success) override;
  void SendPurchaseEvent(const std::string& id);
  void SendSupport(const std::string& email, const std::string& message, std::function<void(bool)> done);
  void SendRegister();
  void FetchRemoteConfig();
  bool IsEventsEnabled() const { return false; }

  // The play-time routine: every `period` seconds a time event.
  void StartPlayTime(double period);

 protected:
  void Awake() override { Instance = this; }
  void Update() override;
  void OnDestroy() override;

 private:
  NetworkController* Network() const;
  UserController* User() const;
  bool Registered() const;
  void UpdateIdentity(const BaseResponseDTO& answer, const char* what);
  Routine PlayTime(double period);

  NetworkController* network_ = nullptr;
  UserController* user_ = nullptr;
  bool registering_ = false;
  RoutineScheduler::Id playTime_ = 0;
};

}  // namespace fh
