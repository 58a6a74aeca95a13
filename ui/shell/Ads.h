#pragma once
// What the screens need of the advertising service: readiness, showing a
// rewarded video for a reason or an interstitial, and the callbacks. The
// game's service is services/AdvertisementController; LocalAds is the
// stand-in until it starts (and the screens' tests' double): a video is
// "ready" when it says so and finishes when told to.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"

namespace fh {

enum class RewardedType : int {
  UpgradeButton = 0, FreeMenuGold = 1, Army = 2, Freeze = 3, LuckySpin = 4, MultiplyGold = 5, PiggyBank = 6,
  Life = 7, ShopPage = 8, CardUpgrade = 9, BuyArmyButton = 10, BuyFreezeButton = 11, LightningBooster = 12,
  ManaBooster = 13
};

// "MultiplyGold" for RewardedType::MultiplyGold.
const char* RewardedTypeName(RewardedType type);

class IAdService {
 public:
  virtual ~IAdService() = default;
  virtual bool IsRewardedVideoLoaded() const = 0;
  virtual void ShowRewardedVideo(RewardedType type) = 0;
  virtual bool IsInterstitialLoaded() const = 0;
  virtual void ShowInterstitial() = 0;

  // Shows a rewarded video for this caller alone: `onClosed(paidOut)` runs
  // once, when the video closes or fails to show. False (and no call) when
  // no video is ready.
  bool ShowRewardedVideo(RewardedType type, std::function<void(bool paidOut)> onClosed);

  Event<> OnRewardedAdLoaded;
  Event<> OnRewardedAdRewarded;
  Event<> OnRewardedAdClosed;
  Event<> OnRewardedAdFailedToDisplay;
  Event<> OnInterstitialClosed;
  Event<> OnInterstitialFailedToShow;
  Event<> OnInterstitialAdLoaded;
  Event<> OnInterstitialAdOpened;
  // The advertising controller's names for the two above.
  Event<>& OnInterstitialAdClosed = OnInterstitialClosed;
  Event<>& OnInterstitialAdFailedToDisplay = OnInterstitialFailedToShow;

  // The service the screens use (a process-wide LocalAds until one is set).
  static IAdService& Current();
  static void Set(IAdService* service);
  // Whether Current() is still the process-wide stand-in (nothing was set).
  static bool IsStandIn();
};

class LocalAds : public IAdService {
 public:
  bool RewardedLoaded = false;
  bool InterstitialLoaded = false;
  std::vector<RewardedType> RewardedShown;
  int InterstitialsShown = 0;

  bool IsRewardedVideoLoaded() const override { return RewardedLoaded; }
  void ShowRewardedVideo(RewardedType type) override {
    if (!RewardedLoaded) return;
    RewardedShown.push_back(type);
    RewardedLoaded = false;
  }
  using IAdService::ShowRewardedVideo;
  bool IsInterstitialLoaded() const override { return InterstitialLoaded; }
  void ShowInterstitial() override {
    if (!InterstitialLoaded) return;
    ++InterstitialsShown;
    InterstitialLoaded = false;
  }
  // Ends the rewarded video on screen: paid out or not, then closed.
  void FinishRewarded(bool watched) {
    if (watched) OnRewardedAdRewarded.Raise();
    OnRewardedAdClosed.Raise();
  }
  void LoadRewarded() {
    RewardedLoaded = true;
    OnRewardedAdLoaded.Raise();
  }
};

}  // namespace fh
