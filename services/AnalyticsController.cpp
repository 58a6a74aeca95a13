/*
 * Turns battle results, ad callbacks, purchases and card changes into named analytics events and
 * writes them to the sinks. Handlers subscribed in Awake and Start update the counters and revenue
 * sums held by UserController, compare them with fixed threshold lists and report a milestone when
 * one is hit. Writes to the firebase sink pass through one gate, which stays shut until the
 * tracking signal has started StartFirebase and its delayed check has succeeded; calls that pass
 * always = true go round it. FacebookController initialises itself on first use, and
 * GameAnalyticsController works apart from both with its own subscriptions.
 */
#include "services/AnalyticsController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/GameController.h"
#include "engine/core/Log.h"
#include "profile/ConfigController.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AdvertisementController.h"
#include "services/PurchaseController.h"
#include "services/ServiceSettings.h"
#include "services/TrackingController.h"

namespace fh {
namespace {

// Looked up afresh on each call and may be null, so handlers test it before they touch user data.
UserController* Usr() { return UserController::Instance; }
// Tests for an exact match, not for "at least": a counter that jumped over a listed value would
// not report that milestone.
bool InList(const std::vector<int>& list, int n) { return std::find(list.begin(), list.end(), n) != list.end(); }

}  // namespace

// ---- FacebookController

void FacebookController::Init() {
  if (initialized_) return;
  // Must be set before ActivateApp, which calls Init whenever the flag is still false; the other
  // order would recurse without end.
  initialized_ = true;
  Log::Info("Succeed to Initialize the Facebook SDK");
  ActivateApp();
}

void FacebookController::ActivateApp() {
  // Init calls back into this method once the flag is set, so an early call still writes the
  // activation event exactly once.
  if (!initialized_) return Init();
  AnalyticsSink::Get("facebook").Write("fb_mobile_activate_app");
}

void FacebookController::CustomEvent(const std::string& name, const AnalyticsSink::Params& parameters) {
  // Initialising first puts the activation event into the sink ahead of the custom event.
  if (!initialized_) Init();
  AnalyticsSink::Get("facebook").Write(name, parameters);
}

// ---- AnalyticsController

const std::vector<int>& AnalyticsController::LevelD0() {
  static const std::vector<int> v{10, 15, 20, 25, 30, 35, 40, 45, 50};
  return v;
}
const std::vector<int>& AnalyticsController::LevelD7() {
  static const std::vector<int> v{40, 50, 75, 100, 150, 200, 300};
  return v;
}
const std::vector<int>& AnalyticsController::InterstitialD0() {
  static const std::vector<int> v{5, 10, 15, 20};
  return v;
}
const std::vector<int>& AnalyticsController::InterstitialD7() {
  static const std::vector<int> v{20, 30, 40, 60, 80};
  return v;
}
const std::vector<int>& AnalyticsController::RewardedD0() {
  static const std::vector<int> v{5, 10, 15};
  return v;
}
const std::vector<int>& AnalyticsController::RewardedD7() {
  static const std::vector<int> v{20, 30, 40, 50, 60, 70};
  return v;
}
const std::vector<int>& AnalyticsController::PlayTimeD0() {
  static const std::vector<int> v{30, 40, 50, 60};
  return v;
}
const std::vector<int>& AnalyticsController::PlayTimeD7() {
  static const std::vector<int> v{90, 120, 240, 360};
  return v;
}
// Any day other than "D0" gets the D7 list, and any type other than "AD" or "IAP" gets the totals.
// Keep the lists in ascending order, because RevenueMilestones sends a continuous range of
// indexes, and keep thresholds to two decimals, because FormatThreshold rounds to that when it
// builds the event name.
const std::vector<double>& AnalyticsController::RevenueList(const std::string& day, const std::string& type) {
  static const std::vector<double> ad0{0.2, 0.3, 0.5, 0.75, 1, 1.25, 1.5, 2, 2.5, 3};
  static const std::vector<double> ad7{0.4, 0.6, 1, 1.5, 2, 2.5, 3, 4, 5, 6};
  static const std::vector<double> iap0{2, 3, 4, 5, 10}, iap7{4, 6, 8, 10, 20};
  static const std::vector<double> tot0{0.5, 1, 2, 3, 4, 5, 10}, tot7{1, 2, 4, 6, 8};
  bool d0 = day == "D0";
  if (type == "AD") return d0 ? ad0 : ad7;
  if (type == "IAP") return d0 ? iap0 : iap7;
  return d0 ? tot0 : tot7;
}

std::string AnalyticsController::FormatThreshold(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", t);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The two fixed decimals protect the zeros of whole numbers: 10 prints as "10.00", the loop
  // stops at the point and leaves "10.", and this step makes it "10".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void AnalyticsController::Awake() {
  Instance = this;
  // TrackingEnabled is a static event, so this needs no AdvertisementController instance and can
  // be done before Start.
  _subs += AdvertisementController::TrackingEnabled.Subscribe([this](bool on) { OnTrackingEnabled(on); });
}

void AnalyticsController::Start() {
  // These three events belong to the ad controller object, so they need its Instance. If it is
  // null at this moment they stay unsubscribed, as Start does not try again.
  if (auto* ads = AdvertisementController::Instance) {
    _subs += ads->OnAdRevenuePaidEvent.Subscribe([this](const AdInfo& i) { OnAdRevenuePaid(i); });
    _subs += ads->OnInterstitialAdOpened.Subscribe([this] { OnInterstitialAdOpened(); });
    _subs += ads->OnRewardedAdRewarded.Subscribe([this] { OnRewardedAdRewarded(); });
  }
  _subs += PurchaseController::IAPRevenueGenerated.Subscribe([this](double r) { OnIAPRevenueGenerated(r); });
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int level) { OnStateChanged(s, level); });
}

void AnalyticsController::OnDestroy() {
  _subs.Clear();
  // The check keeps a component that is destroyed late from clearing the pointer of one that has
  // since taken its place.
  if (Instance == this) Instance = nullptr;
}

// The gate for the firebase sink. While Firebase is not available, an event without always is
// dropped, not queued for later.
void AnalyticsController::Firebase(const std::string& name, const AnalyticsSink::Params& p, bool always) {
  if (!always && !_firebaseAvailable) return;
  AnalyticsSink::Get("firebase").Write(name, p);
}

void AnalyticsController::OnTrackingEnabled(bool) {
  // The signal's value is ignored; only its first arrival counts. Without this guard a repeated
  // signal would start StartFirebase again and, through it, a second PlayTime loop sending every
  // event twice.
  if (_started) return;
  _started = true;
  // An earlier CustomEvent may already have initialised Facebook. Init writes the activation
  // itself, so either branch writes one.
  if (_facebook.IsInitialized()) _facebook.ActivateApp();
  else _facebook.Init();
  StartRoutine(StartFirebase());
}

Routine AnalyticsController::StartFirebase() {
  co_await WaitSeconds(1.5);
  bool available = ServiceSettings::Get("analytics", "firebaseAvailable", true);
  SendRetentionEvent();
  co_await fh::NextFrame();
  // Opens the gate in Firebase, so it has to come before the user property below and before
  // PlayTime starts. When the setting says unavailable, the routine ends early: no property, no
  // remote config defaults and no play-time events.
  _firebaseAvailable = available;
  std::string status = available ? "Available" : "UnavailableOther";
  if (!available) {
    Log::Error("Could not resolve all Firebase dependencies: ", status);
    co_return;
  }
  if (Usr() && Usr()->IsFirstSession())
    Firebase("set_user_property", {{"FirstOpenVersion", Usr()->GetFirstOpenVersion()}});
  if (ConfigController::Instance) ConfigController::Instance->SetRemoteConfigDefaults();
  Log::Info("Resolve all Firebase dependencies: ", status);
  StartRoutine(PlayTime());
}

Routine AnalyticsController::PlayTime() {
  for (;;) {
    co_await WaitSeconds(30);
    Log::Info("Sending 30 second event");
    Firebase("playTime30secs");
  }
}

void AnalyticsController::SendRetentionEvent() {
  if (!Usr() || Usr()->GetRegisterTime() == 0) return;
  // Counts full periods of 86400 seconds since registration, not calendar days: 216000 seconds is
  // 2.5 days, which gives 2 and the Facebook event "RET2". The first period gives 0 and sends
  // nothing, as does a clock set before the registration time.
  int64_t days = (static_cast<int64_t>(Usr()->Now()) - Usr()->GetRegisterTime()) / 86400;
  if (days <= 0) return;
  _facebook.CustomEvent("RET" + std::to_string(days), {{"day", days}});
  Firebase("retention", {{"day", days}});
}

void AnalyticsController::SendStringEvent(const std::string& name) {
  // Passes always = true, so these events reach the sink even while Firebase is unavailable.
  Firebase(name, AnalyticsSink::Params::object(), true);
  _facebook.CustomEvent(name);
}

void AnalyticsController::SendAdvertisementEvent(const std::string& state) {
  _facebook.CustomEvent("advertisement", {{"state", state}});
}

void AnalyticsController::SendFirstSessionLevelEvents(int level) {
  std::string name = "FIRST_SESS_LVL" + std::to_string(level);
  Firebase(name, {{"level", level}});
  _facebook.CustomEvent(name, {{"level", level}});
}

void AnalyticsController::SendCrashlyticsLog(const std::string& text) {
  if (!_firebaseAvailable) return;
  AnalyticsSink::Get("crashlytics").Write("log", {{"text", text}});
}

void AnalyticsController::NicknameEnteredEvent() { AnalyticsSink::Get("engine_analytics").Write("nickname_entered"); }

// Acts on wins only. The per-level events stop after level 100 and need no user, while the
// milestones need one and are checked at any level. Levels 40 and 50 are in both lists, so one win
// can report D0 and D7 if both windows are open.
void AnalyticsController::OnStateChanged(GameState state, int level) {
  if (state != GameState::Win) return;
  if (level <= 100) {
    if (TrackingController::Instance) TrackingController::Instance->SendLevelEvent(level);
    Firebase("LEVEL" + std::to_string(level));
    _facebook.CustomEvent("LVL" + std::to_string(level) + "ACHIEVED", {{"level", level}});
  }
  if (!Usr()) return;
  if (Usr()->IsWithinDay0() && InList(LevelD0(), level)) {
    LevelEvent.Raise("D0", level);
    LevelMilestone("D0", level);
  }
  if (Usr()->IsWithinDay7() && InList(LevelD7(), level)) {
    LevelEvent.Raise("D7", level);
    LevelMilestone("D7", level);
  }
}

void AnalyticsController::LevelMilestone(const std::string& day, int level) {
  // Limits the sinks, not LevelEvent: the caller has already raised that, so a D7 win at level 75
  // reaches its subscribers but writes no milestone here.
  if (level > 50) return;
  std::string name = day + "LVL" + std::to_string(level);
  Log::Info("Sending Level Event: ", name);
  Firebase(name, {{"level", level}});
  _facebook.CustomEvent(name, {{"level", level}});
}

void AnalyticsController::AdMilestone(const std::string& day, const std::string& type, int n) {
  // The same limit as for levels: the 60th interstitial within day 7 raises InterstitalEvent but
  // writes no "D7INT60".
  if (n > 50) return;
  std::string name = day + type + std::to_string(n);
  Log::Info("Sending Level Event: ", name);
  Firebase(name, {{"count", n}});
  _facebook.CustomEvent(name, {{"count", n}});
}

// Shared by both ad kinds; the flag picks the stored counter, the event, the lists and the name
// part. The ad being reported is included in n. With a stored count of 19, an interstitial gives n
// = 20 and "InterstitialCount20", then "D0INT20" and "D7INT20" for whichever windows are open.
void AnalyticsController::CountAd(bool interstitial) {
  if (!Usr()) return;
  int n = (interstitial ? Usr()->GetInterstitialCount() : Usr()->GetRewardedCount()) + 1;
  if (interstitial) Usr()->SetInterstitialCount(n);
  else Usr()->SetRewardedCount(n);
  std::string counter = (interstitial ? "InterstitialCount" : "RewardedCount") + std::to_string(n);
  if (n <= 30) {
    Firebase(counter, {{"count", n}});
    _facebook.CustomEvent(counter, {{"count", n}});
  }
  auto& raised = interstitial ? InterstitalEvent : RewardedEvent;
  const char* type = interstitial ? "INT" : "RV";
  if (Usr()->IsWithinDay0() && InList(interstitial ? InterstitialD0() : RewardedD0(), n)) {
    raised.Raise("D0", n);
    AdMilestone("D0", type, n);
  }
  if (Usr()->IsWithinDay7() && InList(interstitial ? InterstitialD7() : RewardedD7(), n)) {
    raised.Raise("D7", n);
    AdMilestone("D7", type, n);
  }
}

void AnalyticsController::OnInterstitialAdOpened() { CountAd(true); }
void AnalyticsController::OnRewardedAdRewarded() { CountAd(false); }

void AnalyticsController::OnTimeEvent() {
  if (!Usr()) return;
  int c = Usr()->GetTimeEventCount() + 1;
  Usr()->SetTimeEventCount(c);
  Usr()->SaveCurrentUser(true);
  Log::Info("New Time event count: ", c);
  // The lists are compared with half the number of time events: a count of 60 gives m = 30, which
  // on day 0 sends "D0PT30".
  int m = static_cast<int>(std::nearbyint(c * 0.5));
  auto send = [&](const std::string& day) {
    TimeEvent.Raise(day, m);
    std::string name = day + "PT" + std::to_string(m);
    Log::Info("Sending Time Event: ", name);
    Firebase(name, {{"time", m}});
    _facebook.CustomEvent(name, {{"time", m}});
  };
  if (Usr()->IsWithinDay0() && InList(PlayTimeD0(), m)) send("D0");
  if (Usr()->IsWithinDay7() && InList(PlayTimeD7(), m)) send("D7");
}

void AnalyticsController::OnAdRevenuePaid(const AdInfo& info) {
  double r = info.Revenue;
  std::string source = info.NetworkName == "Google AdMob" ? "admob" : info.NetworkName;
  // Sent for every paid callback, even with zero revenue, whereas f_revenue below needs a positive
  // amount. ReadFunnel counts impressions and sums revenue by these two event names, so a rename
  // must be made there too.
  Firebase("ad_impression",
           {{"ad_platform", "AppLovin"}, {"ad_source", source}, {"ad_unit_name", info.AdUnitIdentifier},
            {"ad_format", info.AdFormat}, {"value", r}, {"currency", "USD"}},
           true);
  if (r > 0) Firebase("f_revenue", {{"currency", "USD"}, {"value", r}}, true);
  if (!Usr()) return;
  // Ad revenue not yet covered by counted 0.01 units. The stored sum does not include r yet, so
  // this must run before SetAdRevenue or r would count twice. With 0.013 stored, 1 unit counted
  // and r = 0.02, u is 0.023: k = 2, the count becomes 3 and 0.003 stays for the next ad.
  double u = Usr()->GetAdRevenue() + r - Usr()->GetAdRevenueEventCount() * 0.01;
  if (u > 0) {
    int k = static_cast<int>(u / 0.01);
    for (int i = 0; i < k; ++i) Firebase("v_revenue", {{"currency", "USD"}, {"value", k * 0.01}}, true);
    if (k > 0) Usr()->SetAdRevenueEventCount(Usr()->GetAdRevenueEventCount() + k);
  }
  // The old sums are kept because the milestone checks need the values from both before and after
  // this payment.
  double oldAd = Usr()->GetAdRevenue(), oldTot = Usr()->GetTotalRevenue();
  Usr()->SetTotalRevenue(oldTot + r);
  Usr()->SetAdRevenue(oldAd + r);
  Usr()->SaveCurrentUser(true);
  AllRevenueMilestones("AD", oldAd, oldAd + r);
  AllRevenueMilestones("TOT", oldTot, oldTot + r);
}

void AnalyticsController::OnIAPRevenueGenerated(double r) {
  Firebase("f_revenue", {{"currency", "USD"}, {"value", r}}, true);
  if (!Usr()) return;
  // Purchases feed their own sum and the total that ad revenue also feeds, so "TOT" milestones can
  // be reached by a mix of both.
  double oldIap = Usr()->GetIAPRevenue(), oldTot = Usr()->GetTotalRevenue();
  Usr()->SetIAPRevenue(oldIap + r);
  Usr()->SetTotalRevenue(oldTot + r);
  Usr()->SaveCurrentUser(false);
  Log::Info("Previous Revenue: ", oldTot);
  Log::Info("New Revenue: ", oldTot + r);
  AllRevenueMilestones("IAP", oldIap, oldIap + r);
  AllRevenueMilestones("TOT", oldTot, oldTot + r);
}

void AnalyticsController::AllRevenueMilestones(const std::string& type, double oldV, double newV) {
  if (Usr() && Usr()->IsWithinDay0()) RevenueMilestones("D0", type, oldV, newV);
  if (Usr() && Usr()->IsWithinDay7()) RevenueMilestones("D7", type, oldV, newV);
}

// Sends every threshold passed in the step from oldV to newV. Index i is the first threshold above
// the old sum and j the last one reached by the new. For D0 "AD" going from 0.25 to 0.6, i is 1
// and j is 2, giving "D0AD0_3" and "D0AD0_5". If none was passed, j is below i and the loop does
// nothing.
void AnalyticsController::RevenueMilestones(const std::string& day, const std::string& type, double oldV,
                                            double newV) {
  const auto& list = RevenueList(day, type);
  // Sums of prices drift in the last bits; compare with a small tolerance.
  constexpr double eps = 1e-9;
  // Both searches use the same eps, so a threshold taken as reached at one payment is taken as
  // already passed at the next and is not sent again.
  int i = -1, j = -1;
  for (int k = 0; k < static_cast<int>(list.size()); ++k)
    if (list[k] > oldV + eps) {
      i = k;
      break;
    }
  // The old sum had already passed the whole list.
  if (i < 0) return;
  for (int k = 0; k < static_cast<int>(list.size()); ++k)
    if (list[k] <= newV + eps) j = k;
  for (int k = i; k <= j; ++k) {
    std::string text = FormatThreshold(list[k]);
    std::string name = day + type + text;
    // Only the event name loses its decimal sign; the revenue parameter keeps the formatted text.
    std::replace(name.begin(), name.end(), '.', '_');
    std::replace(name.begin(), name.end(), ',', '_');
    Log::Info("Sending Revenue Event: ", name);
    Firebase(name, {{"revenue", text}});
    _facebook.CustomEvent(name, {{"revenue", text}});
  }
}

// ---- GameAnalyticsController

void GameAnalyticsController::Awake() {
  Instance = this;
  _subs += AdvertisementController::TrackingEnabled.Subscribe([this](bool) {
    // Keeps a repeated tracking signal from writing "initialize" again. The other methods of this
    // class write without looking at the flag.
    if (_initialized) return;
    _initialized = true;
    AnalyticsSink::Get("gameanalytics").Write("initialize");
  });
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int level) { OnStateChanged(s, level); });
  _subs += Progression::CardUnlocked.Subscribe([this](int id) { OnCardUnlocked(id); });
  _subs += Progression::CardUpgraded.Subscribe([this](int id) { OnCardUpgraded(id); });
  _subs += PurchaseController::PurchaseCompleted.Subscribe(
      [this](double price, const std::string& currency, const std::string& id) {
        OnPurchaseCompleted(price, currency, id);
      });
}

void GameAnalyticsController::OnDestroy() {
  _subs.Clear();
  if (Instance == this) Instance = nullptr;
}

void GameAnalyticsController::OnStateChanged(GameState state, int level) {
  // Set before the "Start" event is written and left alone on a win or a fail, so it holds the
  // last level loaded until another one loads.
  if (state == GameState::Loading) AnalyticsSink::CurrentBattle = level;
  const char* status = state == GameState::Loading ? "Start"
                       : state == GameState::Win   ? "Complete"
                       : state == GameState::Fail  ? "Fail"
                                                   : nullptr;
  if (!status) return;
  const char* said = state == GameState::Loading ? " Started" : state == GameState::Win ? " Win" : " Failed";
  Log::Info("Level ", level, said);
  // ReadFunnel parses these status words and the "Level" prefix; changing either here would empty
  // its start, win and fail counts.
  AnalyticsSink::Get("gameanalytics")
      .Write("progression", {{"status", status}, {"progression", "Level" + std::to_string(level)}});
}

void GameAnalyticsController::OnPurchaseCompleted(double price, const std::string&, const std::string& productId) {
  // Converts to whole cents by rounding, since truncating would lose one: 19.99 * 100 comes out
  // just under 1999 in floating point.
  int amount = static_cast<int>(std::nearbyint(price * 100));
  AnalyticsSink::Get("gameanalytics")
      .Write("business", {{"currency", "USD"}, {"amount", amount}, {"itemType", "item"}, {"itemId", productId},
                          {"cartType", "cart"}});
}

void GameAnalyticsController::OnCardUnlocked(int id) {
  AnalyticsSink::Get("gameanalytics").Write("design", {{"event", "CardUnlocked" + std::to_string(id)}});
}

void GameAnalyticsController::OnCardUpgraded(int id) {
  AnalyticsSink::Get("gameanalytics").Write("design", {{"event", "CardUpgraded" + std::to_string(id)}});
}

void GameAnalyticsController::AdEvent(const std::string& action, const std::string& adType, const std::string& network,
                                      const std::string& placement) {
  AnalyticsSink::Get("gameanalytics")
      .Write("ad", {{"action", action}, {"adType", adType}, {"adSdkName", network}, {"adPlacement", placement}});
}

}  // namespace fh
