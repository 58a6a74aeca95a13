/*
 * Runs the game's ads on top of an IAdProvider: it loads them, shows them on request and turns the
 * network's callbacks into game events, log lines and analytics. Awake builds the callback table,
 * Init reads the settings and picks a provider, and a delayed routine subscribes the table and
 * starts the network. From then on the callbacks drive the cycle: a closed interstitial or
 * rewarded ad requests the next one, and a failed load is tried again later. With no provider,
 * loading and showing do nothing.
 */
#include "services/AdvertisementController.h"

#include "battle/BattleLog.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "profile/UserController.h"
#include "services/AnalyticsController.h"
#include "services/BackendLink.h"
#include "services/HouseAdNetwork.h"
#include "services/ServiceSettings.h"

namespace fh {

void AdvertisementController::Awake() {
  Instance = this;
  // Screens use this service unless one was set on purpose (a test's double).
  if (IAdService::IsStandIn()) IAdService::Set(this);
  BuildCallbacks();
}

// Unsubscribes first, because the callbacks capture `this` and must not be called once it is gone.
// The two globals are cleared only if they still point here, so a service set by someone else
// stays.
void AdvertisementController::OnDestroy() {
  SubscribeSdk(false);
  if (Instance == this) Instance = nullptr;
  if (&IAdService::Current() == this) IAdService::Set(nullptr);
}

void AdvertisementController::Init() {
  _initCalled = true;
  // -1 means that no interstitial has been shown yet, so the first one does not have to wait out
  // AdFrequency.
  _lastAdShownTime = -1;
  AdFrequency = 30;
  _sdkKey = ServiceSettings::Get<std::string>("ads", "sdkKey", "");
  _MAXInterstitialAdUnit = ServiceSettings::Get<std::string>("ads", "interstitialUnit", "");
  _MAXRewardedVideoAdUnit = ServiceSettings::Get<std::string>("ads", "rewardedUnit", "");
  _MAXBannerAdUnit = ServiceSettings::Get<std::string>("ads", "bannerUnit", "");
  // A provider that is already set, such as a test's double, is kept and stays owned by whoever
  // made it. Only the HouseAdNetwork made here belongs to owned_. The kind "none" leaves provider_
  // null without a warning.
  if (!provider_) {
    std::string kind = ServiceSettings::Get<std::string>("ads", "provider", "house");
    if (kind == "house") {
      owned_ = std::make_unique<HouseAdNetwork>();
      provider_ = owned_.get();
    } else if (kind != "none") {
      Log::Warning("ads.provider \"", kind, "\" is not known (\"house\" or \"none\"); no ads this run");
    }
  }
  if (provider_) StartRoutine(InitializeSdk());
  Log::Info("AdvertisementController Start Complete");
}

// The flag makes the event go out once, even if Start runs again.
void AdvertisementController::Start() {
  if (_trackingRaised) return;
  _trackingRaised = true;
  TrackingEnabled.Raise(true);
}

void AdvertisementController::Update() {
  if (provider_) provider_->Tick();
  // Ad removal bought while a banner is up takes it down at once.
  if (_bannerShown && NoAds()) HideBanner();
}

Routine AdvertisementController::InitializeSdk() {
  co_await WaitSeconds(kStartDelaySeconds);
  // The network may already be running when this routine gets here. Initialize is not called in
  // that case, so this branch requests the interstitial and rewarded ads itself, skipping a format
  // that is ready.
  if (provider_->IsInitialized()) {
    Log::Info("MAX Sdk Already Initialized!");
    SubscribeSdk(false);
    SubscribeSdk(true);
    if (!provider_->IsInterstitialReady(_MAXInterstitialAdUnit)) LoadInterstitial();
    if (!provider_->IsRewardedReady(_MAXRewardedVideoAdUnit)) LoadRewardedVideo();
    co_return;
  }
  // Subscribed before Initialize so that SdkInitialized is not missed, even if the network reports
  // it from inside that call.
  SubscribeSdk(true);
  provider_->SetSdkKey(_sdkKey);
  provider_->Initialize();
}

// Consent and age flags are set before the first load, so they are in place when ads are
// requested.
void AdvertisementController::OnSdkInitialized() {
  Log::Info("MAX Sdk Initialized");
  provider_->SetHasUserConsent(true);
  provider_->SetIsAgeRestrictedUser(false);
  LoadRewardedVideo();
  LoadInterstitial();
  LoadBanner();
}

void AdvertisementController::SubscribeSdk(bool on) {
  if (provider_) provider_->SetCallbacks(on ? &callbacks_ : nullptr);
}

bool AdvertisementController::NoAds() const {
  return UserController::Instance && UserController::Instance->IsNoAdsPurchased();
}

// Runs `raise` one frame later, so that listeners do not run inside the network's callback. The
// function is passed as a parameter, not captured: parameters are kept in the coroutine's frame,
// while captures would die with the temporary lambda at the end of this statement. Inside the
// class the plain name finds this method, hence fh::NextFrame.
void AdvertisementController::NextFrame(std::function<void()> raise) {
  StartRoutine([](std::function<void()> f) -> Routine {
    co_await fh::NextFrame();
    f();
  }(std::move(raise)));
}

// Waits the same time after each failure and sets no limit on attempts; a load that keeps failing
// comes back here through its failure callback.
void AdvertisementController::Retry(void (AdvertisementController::*load)()) {
  Delay(kRetrySeconds, [this, load] { (this->*load)(); });
}

void AdvertisementController::GaAdEvent(const char* action, const char* type, const AdInfo& info) {
  // The network name is cut to its first 32 bytes; a shorter name passes unchanged.
  if (GameAnalyticsController::Instance)
    GameAnalyticsController::Instance->AdEvent(action, type, info.NetworkName.substr(0, 32), info.AdUnitIdentifier);
}

// Only sends a line of text to the crash log; it does not stop the game.
void AdvertisementController::Crash(const std::string& text) {
  if (AnalyticsController::Instance) AnalyticsController::Instance->SendCrashlyticsLog(text);
}

// Fields without a value are left out of the line, so a failed load made by ForUnit has only
// format, unit and error. Placement and revenue are written for "ad_shown" alone, even when they
// are empty or 0.
void AdvertisementController::Emit(const char* event, const char* format, const AdInfo& info, int error) {
  if (!BattleLog::Enabled()) return;
  BattleLog::Line f = {{"format", format}};
  if (!info.AdUnitIdentifier.empty()) f["unit"] = info.AdUnitIdentifier;
  if (!info.NetworkName.empty()) f["network"] = info.NetworkName;
  if (!info.CreativeId.empty()) f["creative"] = info.CreativeId;
  if (std::string(event) == "ad_shown") {
    f["placement"] = info.Placement;
    f["revenue"] = info.Revenue;
  }
  if (error) f["error"] = error;
  BattleLog::Emit(event, f);
}

namespace {
AdInfo ForUnit(const std::string& unit) {
  AdInfo info;
  info.AdUnitIdentifier = unit;
  return info;
}
}  // namespace

// Fills the table once; SubscribeSdk then hands its address to the provider. Some events are
// raised inside the callback and others a frame later through NextFrame, so listeners cannot
// assume the same timing for all of them.
void AdvertisementController::BuildCallbacks() {
  AdCallbacks& c = callbacks_;
  c.SdkInitialized = [this] { OnSdkInitialized(); };
  c.InterstitialLoaded = [this](const AdInfo& info) {
    Log::Info("OnInterstitialReady");
    Emit("ad_loaded", "interstitial", info);
    GaAdEvent("Loaded", "Interstitial", info);
    Crash("OnInterstitialReady");
    NextFrame([this] { OnInterstitialAdLoaded.Raise(); });
  };
  c.InterstitialLoadFailed = [this](const std::string& unit, int code) {
    Log::Info("MAXOnInterstitialFailedEvent -> AdUnitId: ", unit, " - ErrorCode: ", code);
    Emit("ad_failed", "interstitial", ForUnit(unit), code);
    Crash("OnInterstitialFail");
    // A failed load waits before the next try, whereas a failed display requests a new ad at once.
    Retry(&AdvertisementController::LoadInterstitial);
  };
  c.InterstitialDisplayed = [this](const AdInfo& info) {
    Log::Info("MAXOnInterstitialDisplayedEvent -> ", info.AdUnitIdentifier);
    GaAdEvent("Show", "Interstitial", info);
    Crash("OnInterstitialShow");
    OnInterstitialAdOpened.Raise();
  };
  c.InterstitialHidden = [this](const AdInfo& info) {
    Log::Info("MAXOnInterstitialDismissedEvent -> ", info.AdUnitIdentifier);
    Emit("ad_closed", "interstitial", info);
    Crash("OnInterstitialDismiss");
    OnInterstitialClosed.Raise();
    LoadInterstitial();
    // Overwrites the time set by ShowInterstitial, so the gap to the next interstitial runs from
    // the moment this one closed.
    _lastAdShownTime = Time::GameTime();
  };
  c.InterstitialDisplayFailed = [this](const std::string& unit, int code) {
    Log::Info("MAXOnInterstitialFailedToDisplayEvent -> AdUnitId: ", unit, " - ErrorCode: ", code);
    AdInfo info = ForUnit(unit);
    Emit("ad_failed", "interstitial", info, code);
    GaAdEvent("FailedShow", "Interstitial", info);
    OnInterstitialFailedToShow.Raise();
    LoadInterstitial();
  };
  c.RewardedLoaded = [this](const AdInfo& info) {
    Log::Info("MAXOnRewardedVideoLoadedEvent -> ", info.AdUnitIdentifier);
    Emit("ad_loaded", "rewarded", info);
    GaAdEvent("Loaded", "RewardedVideo", info);
    NextFrame([this] { OnRewardedAdLoaded.Raise(); });
  };
  c.RewardedLoadFailed = [this](const std::string& unit, int code) {
    Log::Info("MAXOnRewardedVideoFailedEvent -> AdUnitId: ", unit, " - Error: ", code);
    Emit("ad_failed", "rewarded", ForUnit(unit), code);
    Retry(&AdvertisementController::LoadRewardedVideo);
  };
  c.RewardedDisplayFailed = [this](const std::string& unit, int code) {
    Log::Info("MAXOnRewardedAdFailedToDisplayEvent -> AdUnitId: ", unit, " - Error: ", code);
    AdInfo info = ForUnit(unit);
    Emit("ad_failed", "rewarded", info, code);
    GaAdEvent("FailedShow", "RewardedVideo", info);
    NextFrame([this] { OnRewardedAdFailedToDisplay.Raise(); });
    LoadRewardedVideo();
  };
  c.RewardedHidden = [this](const AdInfo& info) {
    Log::Info("MAXOnRewardedVideoClosedEvent -> ", info.AdUnitIdentifier);
    Emit("ad_closed", "rewarded", info);
    // "Show" is reported on closing for rewarded ads, as AdCallbacks has no displayed event for
    // them.
    GaAdEvent("Show", "RewardedVideo", info);
    OnRewardedAdClosed.Raise();
    LoadRewardedVideo();
  };
  c.RewardedReceivedReward = [this](const AdInfo& info) {
    Log::Info("MAXOnRewardedVideoReceivedRewardEvent -> AdUnitId: ", info.AdUnitIdentifier);
    // The callback does not say what the reward is for, so the type comes from _rewardedType,
    // which the last ShowRewardedVideo stored.
    if (BattleLog::Enabled()) BattleLog::Emit("ad_rewarded", {{"type", RewardedTypeName(_rewardedType)}});
    OnRewardedAdRewarded.Raise();
  };
  c.BannerLoaded = [this](const AdInfo& info) {
    Log::Info("MAXOnBannerAdLoadedEvent -> ", info.AdUnitIdentifier);
    Emit("ad_loaded", "banner", info);
    GaAdEvent("Show", "Banner", info);
    // A banner can report loading more than once; listeners hear only of the first, while the log
    // and analytics get each one.
    if (!_isBannerLoaded) {
      _isBannerLoaded = true;
      NextFrame([this] { OnBannerAdLoaded.Raise(); });
    }
  };
  c.BannerLoadFailed = [this](const std::string& unit, int code) {
    Log::Info("MAXOnBannerAdLoadFailedEvent -> AdUnitId: ", unit, " - ErrorCode: ", code);
    Emit("ad_failed", "banner", ForUnit(unit), code);
    Retry(&AdvertisementController::LoadBanner);
  };
  c.RevenuePaid = [this](const AdInfo& info) {
    // "ad_shown" is logged here and not when the ad appears, because this callback brings the
    // revenue. An ad with AdFormat "INTER" and Revenue 0.02 is logged as "interstitial" and goes
    // to SendInterstitialEvent(0.02).
    Emit("ad_shown", info.AdFormat == "INTER" ? "interstitial" : info.AdFormat == "REWARDED" ? "rewarded" : "banner",
         info);
    IRevenueReporter* r = BackendLink::Current().Reporter;
    if (info.AdFormat == "BANNER") r->SendBannerEvent(info.Revenue);
    else if (info.AdFormat == "INTER") r->SendInterstitialEvent(info.Revenue);
    else r->SendRewardedEvent(info.Revenue);
    // `info` is captured by value because the reference may no longer be valid a frame later.
    NextFrame([this, info] { OnAdRevenuePaidEvent.Raise(info); });
  };
}

bool AdvertisementController::IsInterstitialLoaded() const {
  if (!provider_ || NoAds()) return false;
  // The gap must be strictly longer than AdFrequency: with 30 and a last time of 100, the answer
  // is still false at 130 and can be true just after. This test is made here and not in
  // ShowInterstitial, so callers that want the gap must ask here first.
  if (_lastAdShownTime != -1 && Time::GameTime() - _lastAdShownTime <= AdFrequency) return false;
  return provider_->IsInterstitialReady(_MAXInterstitialAdUnit);
}

// NoAds is left out on purpose of the test: a player who bought ad removal can still be offered
// rewarded ads.
bool AdvertisementController::IsRewardedVideoLoaded() const {
  return provider_ && provider_->IsRewardedReady(_MAXRewardedVideoAdUnit);
}

void AdvertisementController::ShowInterstitial() {
  if (!provider_ || NoAds() || !provider_->IsInterstitialReady(_MAXInterstitialAdUnit)) return;
  Log::Info("Show MAX Interstitial");
  Crash("Show MAX Interstitial");
  if (!provider_->IsInterstitialReady(_MAXInterstitialAdUnit)) return;
  if (AnalyticsController::Instance) AnalyticsController::Instance->SendAdvertisementEvent("show-interstitial");
  provider_->ShowInterstitial(_MAXInterstitialAdUnit, "interstitial");
  _lastAdShownTime = Time::GameTime();
}

void AdvertisementController::ShowRewardedVideo(RewardedType type) {
  if (!IsRewardedVideoLoaded()) return;
  Log::Info("Show MAX RewardedVideo");
  // Stored before the ad starts, since the reward callback reads it.
  _rewardedType = type;
  if (AnalyticsController::Instance)
    AnalyticsController::Instance->SendStringEvent(std::string("rewarded_") + RewardedTypeName(type));
  provider_->ShowRewarded(_MAXRewardedVideoAdUnit, RewardedTypeName(type));
}

void AdvertisementController::ShowBanner() {
  // A request made before the banner has loaded is dropped, not remembered; the caller has to ask
  // again, for example on OnBannerAdLoaded.
  if (!provider_ || !_isBannerLoaded || NoAds()) return;
  _bannerShown = true;
  provider_->ShowBanner(_MAXBannerAdUnit);
}

void AdvertisementController::HideBanner() {
  // _isBannerLoaded is not reset when the banner is hidden, so it can be shown again without
  // another load.
  if (!provider_ || !_isBannerLoaded) return;
  _bannerShown = false;
  provider_->HideBanner(_MAXBannerAdUnit);
}

void AdvertisementController::LoadInterstitial() {
  if (!provider_) return;
  Log::Info("Load Interstitial Video");
  if (BattleLog::Enabled()) BattleLog::Emit("ad_requested", {{"format", "interstitial"}});
  provider_->LoadInterstitial(_MAXInterstitialAdUnit);
}

void AdvertisementController::LoadRewardedVideo() {
  if (!provider_) return;
  Log::Info("Load Rewarded Video");
  if (BattleLog::Enabled()) BattleLog::Emit("ad_requested", {{"format", "rewarded"}});
  provider_->LoadRewarded(_MAXRewardedVideoAdUnit);
}

// Creates the banner but does not show it; that waits for ShowBanner. It runs once the network is
// initialized and again after each failed load.
void AdvertisementController::LoadBanner() {
  if (!provider_) return;
  if (BattleLog::Enabled()) BattleLog::Emit("ad_requested", {{"format", "banner"}});
  provider_->CreateBanner(_MAXBannerAdUnit);
}

}  // namespace fh
