#pragma once
// The ad-mediation boundary: what AdvertisementController asks of an ad
// network and the callbacks it gets back (always on the main thread). The
// desktop network is HouseAdNetwork; tests put a double here.
#include <functional>
#include <string>

namespace fh {

// One paid impression (or a loaded ad), as the network reports it.
struct AdInfo {
  std::string NetworkName;
  std::string AdUnitIdentifier;
  std::string Placement;
  std::string AdFormat;  // "INTER", "REWARDED", "BANNER"
  double Revenue = 0;    // US dollars
  std::string CreativeId;
};

struct AdCallbacks {
  std::function<void()> SdkInitialized;
  std::function<void(const AdInfo&)> InterstitialLoaded, InterstitialDisplayed, InterstitialHidden;
  std::function<void(const AdInfo&)> RewardedLoaded, RewardedHidden, RewardedReceivedReward;
  std::function<void(const AdInfo&)> BannerLoaded, RevenuePaid;
  std::function<void(const std::string& unit, int errorCode)> InterstitialLoadFailed, InterstitialDisplayFailed;
  std::function<void(const std::string& unit, int errorCode)> RewardedLoadFailed, RewardedDisplayFailed;
  std::function<void(const std::string& unit, int errorCode)> BannerLoadFailed;
};

class IAdProvider {
 public:
  virtual ~IAdProvider() = default;
  virtual std::string Name() const = 0;
  // nullptr unsubscribes every callback.
  virtual void SetCallbacks(const AdCallbacks* callbacks) = 0;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetIsAgeRestrictedUser(bool restricted) = 0;
  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual void LoadRewarded(const std::string& unit) = 0;
  virtual void CreateBanner(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  virtual bool IsRewardedReady(const std::string& unit) const = 0;
  virtual void ShowInterstitial(const std::string& unit, const std::string& placement) = 0;
  virtual void ShowRewarded(const std::string& unit, const std::string& placement) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void HideBanner(const std::string& unit) = 0;
  // Whether a full-screen ad is on screen now.
  virtual bool IsShowingFullscreen() const = 0;
  // The network's own timers; called once per frame by the controller.
  virtual void Tick() {}
};

}  // namespace fh
