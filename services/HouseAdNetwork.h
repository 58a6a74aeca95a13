#pragma once
// The desktop ad network: house creatives (resource "ads/creatives") that
// load after a set latency with a set fill rate, shown as full-screen
// overlays above the popups with a countdown and a close button, and a
// banner at the bottom. A rewarded video pays only once its countdown ran
// out. Each shown ad is a paid impression at the configured price per
// thousand. Settings: section "ads" (see docs/services.md).
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "services/AdProvider.h"

namespace fh {

class GameObject;
class Text;
class Button;

struct AdCreative {
  struct Shape {
    float x = 0, y = 0, w = 100, h = 100, radius = 0;
    Color color = Color::White();
  };
  std::string Id;
  std::string Headline;
  std::string Line;
  Color Top = Color::Hex(0x3b7de0);
  Color Bottom = Color::Hex(0x1d3f73);
  std::vector<Shape> Picture;  // in a 600x600 box, origin at its centre
};

// Parses the creatives resource; false with a message naming the fault.
bool ParseCreatives(const std::string& text, std::vector<AdCreative>& out, std::string* error);

class HouseAdNetwork : public IAdProvider {
 public:
  struct Config {
    std::string Network = "House Ads";
    double InitSeconds = 0.5;
    double LatencySeconds = 1.5;
    double FillRate = 1.0;
    double EcpmInterstitial = 8.0, EcpmRewarded = 12.0, EcpmBanner = 0.6;  // US dollars per thousand
    double CountdownInterstitial = 5, CountdownRewarded = 15;
    double BannerRefreshSeconds = 30;
    bool AutoClose = false;  // close a full-screen ad by itself once its countdown ran out
    unsigned Seed = 7;
    static Config FromSettings();
  };

  HouseAdNetwork();
  explicit HouseAdNetwork(Config config, std::vector<AdCreative> creatives = {});
  ~HouseAdNetwork() override;

  Config& Settings() { return config_; }
  // Loads the creatives resource; false (none) with a message.
  bool LoadCreatives(std::string* error = nullptr);
  const std::vector<AdCreative>& Creatives() const { return creatives_; }

  std::string Name() const override { return config_.Network; }
  void SetCallbacks(const AdCallbacks* callbacks) override { cb_ = callbacks; }
  void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
  void Initialize() override;
  bool IsInitialized() const override { return initialized_; }
  void SetHasUserConsent(bool c) override { consent_ = c; }
  void SetIsAgeRestrictedUser(bool r) override { ageRestricted_ = r; }
  void LoadInterstitial(const std::string& unit) override;
  void LoadRewarded(const std::string& unit) override;
  void CreateBanner(const std::string& unit) override;
  bool IsInterstitialReady(const std::string& unit) const override;
  bool IsRewardedReady(const std::string& unit) const override;
  void ShowInterstitial(const std::string& unit, const std::string& placement) override;
  void ShowRewarded(const std::string& unit, const std::string& placement) override;
  void ShowBanner(const std::string& unit) override;
  void HideBanner(const std::string& unit) override;
  bool IsShowingFullscreen() const override { return showing_.has_value(); }
  void Tick() override;

  // The close button of the ad on screen, as a tap does.
  void CloseFullscreen();
  double CountdownLeft() const;
  bool BannerVisible() const { return bannerVisible_; }
  // Called by the overlay when its objects are destroyed.
  void ForgetOverlay(GameObject* root);

  static constexpr int kNoFill = 204;
  static constexpr int kNotReady = -24;
  static constexpr int kSortingOrder = 500;

 private:
  enum class Format { Interstitial, Rewarded, Banner };
  struct Slot {
    std::string unit;
    bool loading = false;
    double dueAt = 0;
    std::optional<size_t> creative;
  };
  struct Showing {
    Format format;
    AdInfo info;
    size_t creative = 0;
    double endsAt = 0;
    bool rewarded = false;
    GameObject* root = nullptr;
    Text* countdown = nullptr;
    Button* close = nullptr;
  };

  Slot& SlotFor(Format f) { return f == Format::Interstitial ? inter_ : f == Format::Rewarded ? rewarded_ : banner_; }
  void StartLoad(Format f, const std::string& unit);
  void FinishLoad(Format f);
  AdInfo Impression(Format f, const std::string& unit, const std::string& placement, size_t creative) const;
  void ShowFullscreen(Format f, const std::string& unit, const std::string& placement);
  void BuildFullscreen(Showing& s);
  void UpdateCountdown();
  void BuildBanner();
  void DestroyBanner();
  GameObject* Canvas();

  Config config_;
  std::vector<AdCreative> creatives_;
  const AdCallbacks* cb_ = nullptr;
  std::string sdkKey_;
  bool initializing_ = false, initialized_ = false, consent_ = false, ageRestricted_ = false;
  double initAt_ = 0;
  std::mt19937 rng_;
  size_t nextCreative_ = 0;
  Slot inter_, rewarded_, banner_;
  std::optional<Showing> showing_;
  bool bannerVisible_ = false;
  double bannerRefreshAt_ = 0;
  GameObject* canvas_ = nullptr;
  GameObject* bannerRoot_ = nullptr;
};

}  // namespace fh
