/*
 * Reports play time, ads, levels and purchases to the back-end, registers the player and fetches
 * the remote configuration. Init comes first: it fixes the collaborators, registers a player who
 * has no registration yet and starts the periodic time event. The event senders do nothing until
 * the user is registered, which happens when a register answer delivers a user id. Later banner,
 * level and purchase answers can replace that id through UpdateIdentity. Registration and the
 * configuration fetch both report their end through OnComplete.
 */
#include "backend/QuillAnalyticsController.h"

#include "backend/BackendSettings.h"
#include "backend/NetworkController.h"
#include "battle/BattleLog.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "profile/RemoteConfigAnswer.h"
#include "profile/UserController.h"

namespace fh {

QuillAnalyticsController::QuillAnalyticsController() = default;
QuillAnalyticsController::~QuillAnalyticsController() {
  if (Instance == this) Instance = nullptr;
}
void QuillAnalyticsController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

NetworkController* QuillAnalyticsController::Network() const {
  return network_ ? network_ : NetworkController::Instance;
}
UserController* QuillAnalyticsController::User() const { return user_ ? user_ : UserController::Instance; }

// The gate for the event senders; past it, Network() and User() are known to be non-null. Events
// refused here are dropped, not queued.
bool QuillAnalyticsController::Registered() const {
  return Network() && User() && User()->IsUserRegistered();
}

void QuillAnalyticsController::Init() {
  if (!network_) network_ = NetworkController::Instance;
  if (!user_) user_ = UserController::Instance;
  // Read after network_ is fixed, so that settings given to the controller take precedence over
  // the current ones.
  const BackendSettings& settings = network_ ? network_->Settings() : BackendSettings::Current();
  if (settings.Register && user_ && !user_->IsUserRegistered()) SendRegister();
  // A period of zero or less turns the periodic event off.
  if (settings.TimeEventPeriod > 0 && gameObject()) StartPlayTime(settings.TimeEventPeriod);
}

void QuillAnalyticsController::StartPlayTime(double period) {
  // Stops the earlier loop first; two loops running together would report play time twice.
  if (playTime_) StopRoutine(playTime_);
  playTime_ = StartRoutine(PlayTime(period));
}

// Waits before it sends, so with a period of 60 the first event comes after about 60 seconds.
// TimeEvent is raised for local listeners even when SendTimeEvent drops the request for an
// unregistered user.
Routine QuillAnalyticsController::PlayTime(double period) {
  for (;;) {
    co_await WaitSeconds(period);
    SendTimeEvent();
    TimeEvent.Raise();
  }
}

void QuillAnalyticsController::Update() {
  // Triggers a time event by hand without resetting the wait in PlayTime.
  if (Input::GetKeyDown(static_cast<Key>('t'))) {
    TimeEvent.Raise();
    SendTimeEvent();
  }
}

void QuillAnalyticsController::UpdateIdentity(const BaseResponseDTO& answer, const char* what) {
  if (!answer.success) {
    Log::Info(what, " Fail");
    return;
  }
  Log::Info(what, " Success");
  // An answer without an id must not overwrite the stored one, so the id is taken only when it is
  // present and the answer says the user is registered.
  if (answer.isUserRegistered && !answer.userId.empty() && User()) {
    Log::Info("Setting user id: ", answer.userId);
    User()->SetUserId(answer.userId);
  }
}

void QuillAnalyticsController::SendTimeEvent() {
  if (!Registered()) return;
  Log::Info("Sending TimeEvent");
  Network()->TimeEventRequest([](BaseResponseDTO r) { Log::Info(r.success ? "TimeEvent Success" : "TimeEvent Fail"); });
}

void QuillAnalyticsController::SendInterstitialEvent(double revenue) {
  if (!Registered()) return;
  Log::Info("Sending InterstitialEvent");
  Network()->InterstitialEventRequest(revenue, [](BaseResponseDTO r) {
    Log::Info(r.success ? "InterstitialEvent Success" : "InterstitialEvent Fail");
  });
}

void QuillAnalyticsController::SendRewardedEvent(double revenue) {
  if (!Registered()) return;
  Log::Info("Sending RewardedEvent");
  Network()->RewardedEventRequest(revenue, [](BaseResponseDTO r) {
    Log::Info(r.success ? "RewardedEvent Success" : "RewardedEvent Fail");
  });
}

void QuillAnalyticsController::SendBannerEvent(double revenue) {
  if (!Registered()) return;
  Log::Info("Sending BannerEvent");
  Network()->BannerEventRequest(revenue, [this](BaseResponseDTO r) { UpdateIdentity(r, "BannerEvent"); });
}

void QuillAnalyticsController::SendLevelEvent(int level, bool success) {
  if (!Registered()) return;
  Log::Info("Sending Level Event: ", level, " win: ", success ? "True" : "False");
  Network()->LevelEventRequest(level, success, [this](BaseResponseDTO r) { UpdateIdentity(r, "LevelEvent"); });
}

void QuillAnalyticsController::SendPurchaseEvent(const std::string& id) {
  if (!Registered()) return;
  Log::Info("Sending Purchase Event: ", id);
  Network()->PurchaseEventRequest(id, [this](BaseResponseDTO r) { UpdateIdentity(r, "PurchaseEvent"); });
}

void QuillAnalyticsController::SendSupport(const std::string& email, const std::string& message,
                                           std::function<void(bool)> done) {
  // Support messages do not need a registered user. Without a network controller `done` runs at
  // once, inside this call.
  if (!Network()) {
    if (done) done(false);
    return;
  }
  Network()->SupportRequest(email, message, [done = std::move(done)](BaseResponseDTO r) {
    if (done) done(r.success);
  });
}

void QuillAnalyticsController::SendRegister() {
  // registering_ keeps a second request from starting while one is pending. It is cleared first
  // thing in the answer, so OnComplete may start another attempt.
  if (!Network() || !User() || registering_) return;
  registering_ = true;
  Log::Info("Sending Register");
  Network()->RegisterRequest([this](BaseResponseDTO r) {
    registering_ = false;
    if (!r.success) {
      if (OnComplete) OnComplete();
      Log::Info("Register Fail");
      return;
    }
    // Success without a usable id counts as a failed registration in the log, yet OnComplete still
    // runs below, as it does on every outcome.
    if (r.isUserRegistered && !r.userId.empty()) {
      Log::Info("Setting user id: ", r.userId);
      User()->SetUserId(r.userId);
    } else {
      Log::Info("Register Fail");
    }
    if (OnComplete) OnComplete();
    // Comes after SetUserId, since the check needs the new identity; the country is looked up only
    // if none is set.
    if (User()->IsUserRegistered() && !User()->IsUserSetCountry()) User()->FindCountryCode();
  });
}

void QuillAnalyticsController::FetchRemoteConfig() {
  if (!Network()) return;
  Log::Info("FetchRemoteConfig Started");
  Network()->RemoteConfigRequest([this](RemoteConfigResponseDTO r) {
    // Read when the answer arrives, so the variant follows the user's state at that moment and not
    // at the request.
    bool abTest = User() && User()->GetAbTestEnabled();
    std::string error;
    // Null stands for a failed fetch, and it is also used when the back-end answered but reported
    // no success.
    if (r.success) ApplyRemoteConfigAnswer(&r.body, abTest, Remote, &error);
    else ApplyRemoteConfigAnswer(nullptr, abTest, Remote, &error);
    if (BattleLog::Enabled()) {
      BattleLog::Line line = {{"fetched", Remote.IsRemoteConfigFetched}, {"variant", abTest ? "B" : "A"}};
      if (Remote.IsRemoteConfigFetched) {
        line["levels"] = Remote.RemoteConfig.levels.size();
        line["stickmanCost"] = Remote.RemoteConfig.stickmanCost;
        line["buildingUpgradeCosts"] = Remote.RemoteConfig.buildingUpgradeCosts;
      } else {
        line["error"] = error;
      }
      BattleLog::Emit("remote_config", line);
    }
    // Called after Remote has been updated, on success and failure alike. It has no argument, so a
    // listener checks Remote.IsRemoteConfigFetched for the result.
    if (OnComplete) OnComplete();
  });
}

}  // namespace fh
