#pragma once
// The game's advertisements: keeps one interstitial, one rewarded video and
// a banner loaded through the ad network (retrying failed loads every 3 s),
// holds the cool-down between interstitials, shows ads on request and turns
// the network's callbacks into events. Paid impressions go on to analytics,
// attribution and the back-end. The network is chosen by the setting
// ads.provider ("house": HouseAdNetwork, "none": no ads).
#include <memory>
#include <string>

#include "battle/Services.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "players/PowerUpStock.h"
#include "services/AdProvider.h"
#include "ui/shell/Ads.h"

namespace fh {

class AdvertisementController : public Component,
                                public IAdService,
                                public IAdvertisingService,
                                public IRewardedVideoSource {
 public:
  static inline AdvertisementController* Instance = nullptr;
  static inline Event<bool> TrackingEnabled;

  static constexpr double kRetrySeconds = 3.0;
  static constexpr double kStartDelaySeconds = 2.0;

  Event<const AdInfo&> OnAdRevenuePaidEvent;

  // Before Init: the network to use (not owned); default from the settings.
  void UseProvider(IAdProvider* provider) { provider_ = provider; }
  IAdProvider* Provider() const { return provider_; }

  void Init();
  bool Initialized() const { return _initCalled; }

  bool IsInterstitialLoaded() const override;
  bool IsRewardedVideoLoaded() const override;
  void ShowInterstitial() override;
  void ShowRewardedVideo(RewardedType type) override;
  using IAdService::ShowRewardedVideo;
  void ShowBanner() override;
  void HideBanner() override;
  void LoadInterstitial();
  void LoadRewardedVideo();
  void LoadBanner();

  bool IsBannerLoaded() const { return _isBannerLoaded; }
  bool IsBannerShown() const { return _bannerShown; }
  double LastAdShownTime() const { return _lastAdShownTime; }
  const std::string& InterstitialUnit() const { return _MAXInterstitialAdUnit; }
  const std::string& RewardedUnit() const { return _MAXRewardedVideoAdUnit; }
  const std::string& BannerUnit() const { return _MAXBannerAdUnit; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine InitializeSdk();
  void OnSdkInitialized();
  void SubscribeSdk(bool on);
  void BuildCallbacks();
  void NextFrame(std::function<void()> raise);
  void Retry(void (AdvertisementController::*load)());
  bool NoAds() const;
  void GaAdEvent(const char* action, const char* type, const AdInfo& info);
  void Crash(const std::string& text);
  static void Emit(const char* event, const char* format, const AdInfo& info, int error = 0);

  std::unique_ptr<IAdProvider> owned_;
  IAdProvider* provider_ = nullptr;
  AdCallbacks callbacks_;
  double _lastAdShownTime = -1;
  bool _isBannerLoaded = false;
  bool _bannerShown = false;
  bool _initCalled = false;
  bool _trackingRaised = false;
  std::string _sdkKey;
  std::string _MAXInterstitialAdUnit, _MAXRewardedVideoAdUnit, _MAXBannerAdUnit;
  RewardedType _rewardedType = RewardedType::UpgradeButton;
};

}  // namespace fh
