#pragma once
// The analytics services: AnalyticsController (app analytics events, crash
// breadcrumbs, the day-0 / day-7 milestones), FacebookController (app
// events), GameAnalyticsController (progression, design, business and ad
// events). Each service writes into its own sink (AnalyticsSink):
// "firebase", "crashlytics", "facebook", "gameanalytics", "engine_analytics".
#include <string>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "services/AnalyticsSink.h"

namespace fh {

struct AdInfo;

// Facebook app events (always sent; the first event initialises the SDK).
class FacebookController {
 public:
  bool IsInitialized() const { return initialized_; }
  void Init();
  void ActivateApp();
  void CustomEvent(const std::string& name, const AnalyticsSink::Params& parameters = AnalyticsSink::Params::object());

 private:
  bool initialized_ = false;
};

class AnalyticsController : public Component {
 public:
  static inline AnalyticsController* Instance = nullptr;

  static inline Event<const std::string&, int> InterstitalEvent;
  static inline Event<const std::string&, int> RewardedEvent;
  static inline Event<const std::string&, int> LevelEvent;
  static inline Event<const std::string&, int> TimeEvent;

  static const std::vector<int>& LevelD0();
  static const std::vector<int>& LevelD7();
  static const std::vector<int>& InterstitialD0();
  static const std::vector<int>& InterstitialD7();
  static const std::vector<int>& RewardedD0();
  static const std::vector<int>& RewardedD7();
  static const std::vector<int>& PlayTimeD0();
  static const std::vector<int>& PlayTimeD7();
  static const std::vector<double>& RevenueList(const std::string& day, const std::string& type);

  // Whether Firebase answered "Available" (setting analytics.firebaseAvailable, default true).
  bool IsFirebaseAvailable() const { return _firebaseAvailable; }
  FacebookController& Facebook() { return _facebook; }

  void SendStringEvent(const std::string& name);
  void SendAdvertisementEvent(const std::string& state);
  void SendFirstSessionLevelEvents(int level);
  void SendCrashlyticsLog(const std::string& text);
  void NicknameEnteredEvent();

  // Handlers (public so the back-end's time event and tests reach them).
  void OnTrackingEnabled(bool enabled);
  void OnAdRevenuePaid(const AdInfo& info);
  void OnInterstitialAdOpened();
  void OnRewardedAdRewarded();
  void OnIAPRevenueGenerated(double revenue);
  void OnTimeEvent();
  void OnStateChanged(GameState state, int level);
  void SendRetentionEvent();

  // "0.75" for 0.75, "1" for 1: at most two decimals, no trailing zeros.
  static std::string FormatThreshold(double t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Firebase(const std::string& name, const AnalyticsSink::Params& p = AnalyticsSink::Params::object(),
                bool always = false);
  void CountAd(bool interstitial);
  void AdMilestone(const std::string& day, const std::string& type, int n);
  void LevelMilestone(const std::string& day, int level);
  void RevenueMilestones(const std::string& day, const std::string& type, double oldV, double newV);
  void AllRevenueMilestones(const std::string& type, double oldV, double newV);
  Routine StartFirebase();
  Routine PlayTime();

  bool _firebaseAvailable = false;
  bool _started = false;
  FacebookController _facebook;
  SubscriptionSet _subs;
};

class GameAnalyticsController : public Component {
 public:
  static inline GameAnalyticsController* Instance = nullptr;
  bool IsInitialized() const { return _initialized; }

  // action: "Loaded", "Show", "FailedShow"; adType: "Interstitial", "RewardedVideo", "Banner".
  void AdEvent(const std::string& action, const std::string& adType, const std::string& network,
               const std::string& placement);
  void OnStateChanged(GameState state, int level);
  void OnPurchaseCompleted(double price, const std::string& currency, const std::string& productId);
  void OnCardUnlocked(int id);
  void OnCardUpgraded(int id);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool _initialized = false;
  SubscriptionSet _subs;
};

}  // namespace fh
