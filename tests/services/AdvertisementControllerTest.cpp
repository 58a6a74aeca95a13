// The advertising rules through the real controller, the ad network doubled
// at its boundary; then the desktop network's own behaviour.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "services/AdvertisementController.h"
#include "services/AnalyticsController.h"
#include "services/HouseAdNetwork.h"
#include "services/TrackingController.h"
#include "tests/services/ServicesFixture.h"

namespace fh::test {
namespace {

// The ad network double: records the calls, holds readiness, and fires the
// callbacks a real network would when told.
class FakeAdNetwork : public IAdProvider {
 public:
  // Null until the controller installs its callbacks. Tests raise network events through this
  // pointer, so it is usable only after UseProvider and Init have run in the fixture.
  const AdCallbacks* cb = nullptr;
  bool initialized = false, consent = false;
  std::string sdkKey;
  std::vector<std::string> calls;
  // Tests set these flags by hand. Recording a load does not make an ad ready, so a test decides
  // exactly when the controller sees one.
  bool interReady = false, rewardedReady = false;

  std::string Name() const override { return "Fake"; }
  void SetCallbacks(const AdCallbacks* c) override { cb = c; }
  void SetSdkKey(const std::string& k) override { sdkKey = k; }
  void Initialize() override { calls.push_back("Initialize"); }
  bool IsInitialized() const override { return initialized; }
  void SetHasUserConsent(bool c) override { consent = c; }
  void SetIsAgeRestrictedUser(bool) override {}
  // Loads are only recorded. Their outcome arrives when a test raises the matching loaded or
  // failed callback.
  void LoadInterstitial(const std::string&) override { calls.push_back("LoadInterstitial"); }
  void LoadRewarded(const std::string&) override { calls.push_back("LoadRewarded"); }
  void CreateBanner(const std::string&) override { calls.push_back("CreateBanner"); }
  bool IsInterstitialReady(const std::string&) const override { return interReady; }
  bool IsRewardedReady(const std::string&) const override { return rewardedReady; }
  // Showing uses up the ad, as in a real network, but raises no displayed or hidden callback; the
  // test has to do that.
  void ShowInterstitial(const std::string&, const std::string&) override {
    calls.push_back("ShowInterstitial");
    interReady = false;
  }
  // The placement becomes part of the recorded name, so a test can tell which reward was asked
  // for, as in "ShowRewarded:Life".
  void ShowRewarded(const std::string&, const std::string& placement) override {
    calls.push_back("ShowRewarded:" + placement);
    rewardedReady = false;
  }
  void ShowBanner(const std::string&) override { calls.push_back("ShowBanner"); }
  void HideBanner(const std::string&) override { calls.push_back("HideBanner"); }
  bool IsShowingFullscreen() const override { return false; }

  // Counts exact matches, so "ShowRewarded" alone does not match an entry that carries a
  // placement.
  int Calls(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
  // The flag is set before the callback, so a controller that asks IsInitialized from inside it
  // already gets true.
  void Initialized() {
    initialized = true;
    cb->SdkInitialized();
  }
  AdInfo Info(const char* format, double revenue = 0) { return {"Google AdMob", "unit", "", format, revenue, ""}; }
};

class AdsTest : public ServicesTest {
 protected:
  // Brings the controller to the state most tests need. The provider has to be in place before
  // Init. The 2.1 s pass the controller's two second start delay, then the double reports itself
  // initialised, and one more frame lets the controller act on that.
  AdsTest() {
    StartUser();
    GameObject* go = engine.scene().CreateObject("controllers");
    analytics = go->AddComponent<AnalyticsController>();
    tracking = go->AddComponent<TrackingController>();
    ads = go->AddComponent<AdvertisementController>();
    ads->UseProvider(&net);
    ads->Init();
    engine.Advance(2.1);
    net.Initialized();
    engine.Step();
  }
  // The controller in the scene holds a pointer to net, so the scene is emptied before the members
  // are destroyed.
  ~AdsTest() override { engine.scene().Clear(); }
  // Plays one whole interstitial, raising by hand the callbacks the double does not raise itself.
  // Readiness is restored at the end, so a later IsInterstitialLoaded that answers false can be
  // blamed on the cool-down and not on a missing ad.
  void ShowAndDismissInterstitial() {
    net.interReady = true;
    ASSERT_TRUE(ads->IsInterstitialLoaded());
    ads->ShowInterstitial();
    net.cb->InterstitialDisplayed(net.Info("INTER"));
    net.cb->InterstitialHidden(net.Info("INTER"));
    net.interReady = true;
  }

  FakeAdNetwork net;
  AnalyticsController* analytics = nullptr;
  TrackingController* tracking = nullptr;
  AdvertisementController* ads = nullptr;
};

// Comparing the whole call list checks the order of the loads and also that nothing was requested
// twice during the start.
TEST_F(AdsTest, StartsTheNetworkAfterTwoSecondsAndLoadsEveryFormat) {
  EXPECT_EQ(&IAdService::Current(), ads);
  EXPECT_EQ(net.calls.front(), "Initialize");
  EXPECT_FALSE(net.sdkKey.empty());
  EXPECT_TRUE(net.consent);
  EXPECT_EQ(net.calls, (std::vector<std::string>{"Initialize", "LoadRewarded", "LoadInterstitial", "CreateBanner"}));
}

TEST_F(AdsTest, InterstitialCoolDownFollowsAdFrequency) {
  ShowAndDismissInterstitial();
  // The two advances add up: at 10 s the interstitial is still held back, and at 10 + 21 = 31 s it
  // is released. The double is ready throughout, so the wait comes from the controller alone.
  engine.Advance(10);
  EXPECT_FALSE(ads->IsInterstitialLoaded()) << "10 s after the last one";
  engine.Advance(21);
  EXPECT_TRUE(ads->IsInterstitialLoaded()) << "31 s after the last one was dismissed";

  // AdFrequency is read when availability is asked for, so changing it after the start takes
  // effect on the next dismissal.
  ads->AdFrequency = 0;
  ShowAndDismissInterstitial();
  engine.Step();
  EXPECT_TRUE(ads->IsInterstitialLoaded()) << "no cool-down with frequency 0";
  // The dismissal asked for the next one each time.
  EXPECT_EQ(net.Calls("LoadInterstitial"), 3);
}

// Walks the retry rule for the banner four times, then once for the interstitial. Each round looks
// just before and just after the three second mark: at 2.9 s the call count is unchanged, at 3.1 s
// it is one higher.
TEST_F(AdsTest, FailedLoadsRetryEveryThreeSecondsWithoutLimit) {
  int before = net.Calls("CreateBanner");
  for (int i = 0; i < 4; ++i) {
    net.cb->BannerLoadFailed("unit", 204);
    engine.Advance(2.9);
    EXPECT_EQ(net.Calls("CreateBanner"), before + i);
    engine.Advance(0.2);
    EXPECT_EQ(net.Calls("CreateBanner"), before + i + 1);
  }
  // The retries above were all unanswered, so no banner exists yet and the request must not reach
  // the network.
  ads->ShowBanner();
  EXPECT_EQ(net.Calls("ShowBanner"), 0) << "no banner before one has loaded";
  int bannerLoaded = 0;
  Subscription s = ads->OnBannerAdLoaded.Subscribe([&] { ++bannerLoaded; });
  net.cb->BannerLoaded(net.Info("BANNER"));
  EXPECT_EQ(bannerLoaded, 0) << "raised one frame later";
  engine.Step();
  // A banner network may report a load again on each refresh; the second report here must not
  // raise the event a second time.
  net.cb->BannerLoaded(net.Info("BANNER"));
  engine.Step();
  EXPECT_EQ(bannerLoaded, 1) << "only the first load is announced";
  ads->ShowBanner();
  EXPECT_EQ(net.Calls("ShowBanner"), 1);

  int inter = net.Calls("LoadInterstitial");
  net.cb->InterstitialLoadFailed("unit", 204);
  engine.Advance(3.05);
  EXPECT_EQ(net.Calls("LoadInterstitial"), inter + 1);
  // Four banner failures and one interstitial failure give the five events.
  EXPECT_GE(Count("ad_failed"), 5u);
}

// Covers both forms of the call, with and without a callback. With nothing ready, the refusal is
// told by the return value alone: no event is raised, the callback is not run, and no analytics
// event is written. Once an ad is ready, the same call goes through to the network.
TEST_F(AdsTest, RewardedVideoWithNothingReadyDoesNothing) {
  int raised = 0;
  SubscriptionSet subs;
  subs += ads->OnRewardedAdClosed.Subscribe([&] { ++raised; });
  subs += ads->OnRewardedAdFailedToDisplay.Subscribe([&] { ++raised; });
  ads->ShowRewardedVideo(RewardedType::MultiplyGold);
  EXPECT_FALSE(ads->ShowRewardedVideo(RewardedType::Life, [&](bool) { ++raised; }));
  // One frame is run so that an event queued for the next frame would be noticed too.
  engine.Step();
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(net.Calls("ShowRewarded:MultiplyGold"), 0);
  EXPECT_EQ(Count("analytics", "rewarded_MultiplyGold"), 0u);

  net.rewardedReady = true;
  ads->ShowRewardedVideo(RewardedType::MultiplyGold);
  EXPECT_EQ(net.Calls("ShowRewarded:MultiplyGold"), 1);
  EXPECT_EQ(Count("analytics", "rewarded_MultiplyGold"), 2u) << "firebase and facebook";
}

// Three endings of a video are played: watched to the end, closed early, and failed to display.
// The asker must hear exactly once in each case, with true only for the first.
TEST_F(AdsTest, RewardIsPaidOnlyToTheScreenThatAskedAndOnlyWhenWatched) {
  struct Case {
    bool rewarded;
    bool displayFails;
  };
  for (Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
    net.rewardedReady = true;
    std::vector<bool> asked, other;
    ASSERT_TRUE(ads->ShowRewardedVideo(RewardedType::Life, [&](bool paid) { asked.push_back(paid); }));
    // Counted after the show, so the difference below belongs to the display failure alone.
    int loads = net.Calls("LoadRewarded");
    if (c.displayFails) {
      net.cb->RewardedDisplayFailed("unit", -1);
      EXPECT_EQ(net.Calls("LoadRewarded"), loads + 1) << "a new load starts at once";
      EXPECT_TRUE(asked.empty()) << "the failure is raised on the next frame";
      engine.Step();
    } else {
      // The reward callback has to come before the hidden one, because hiding settles the request
      // with whatever has been earned by then. Unlike the failure path, this one answers within
      // the callback, so no frame is stepped.
      if (c.rewarded) net.cb->RewardedReceivedReward(net.Info("REWARDED"));
      net.cb->RewardedHidden(net.Info("REWARDED"));
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.rewarded);
    // A later video closes without calling the earlier asker again.
    net.cb->RewardedReceivedReward(net.Info("REWARDED"));
    net.cb->RewardedHidden(net.Info("REWARDED"));
    engine.Step();
    EXPECT_EQ(asked.size(), 1u);
  }
}

// Ad removal is bought while a banner is on screen. The banner must be hidden without anyone
// asking, and later requests for an interstitial or a banner must stop in the controller. Rewarded
// videos are the player's own choice and keep working.
TEST_F(AdsTest, NoAdsStopsInterstitialsAndBannerButNotRewarded) {
  net.cb->BannerLoaded(net.Info("BANNER"));
  engine.Step();
  ads->ShowBanner();
  EXPECT_EQ(net.Calls("ShowBanner"), 1);
  user->SetNoAdsPurchased(true);
  engine.Step();
  EXPECT_EQ(net.Calls("HideBanner"), 1) << "the banner goes once ad removal is owned";
  // The double offers an interstitial, so the refusal below can come only from the purchase.
  net.interReady = true;
  EXPECT_FALSE(ads->IsInterstitialLoaded());
  ads->ShowInterstitial();
  ads->ShowBanner();
  EXPECT_EQ(net.Calls("ShowInterstitial"), 0);
  // Still the one call from before the purchase.
  EXPECT_EQ(net.Calls("ShowBanner"), 1);
  net.rewardedReady = true;
  EXPECT_TRUE(ads->IsRewardedVideoLoaded());
  ads->ShowRewardedVideo(RewardedType::PiggyBank);
  EXPECT_EQ(net.Calls("ShowRewarded:PiggyBank"), 1);
}

// Follows one impression worth 0.012 to all its receivers: the controller's event, the analytics
// sink, the attribution sink and the totals kept in the profile. Nothing may arrive inside the
// network's callback itself.
TEST_F(AdsTest, PaidImpressionReachesAnalyticsAndAttributionOneFrameLater) {
  std::vector<double> seen;
  Subscription s = ads->OnAdRevenuePaidEvent.Subscribe([&](const AdInfo& i) { seen.push_back(i.Revenue); });
  net.cb->RevenuePaid(net.Info("INTER", 0.012));
  EXPECT_TRUE(seen.empty());
  engine.Step();
  ASSERT_EQ(seen.size(), 1u);
  auto imp = Events("analytics", "ad_impression");
  ASSERT_EQ(imp.size(), 1u);
  // The double reports "Google AdMob"; analytics gets the normalised source name.
  EXPECT_EQ(imp[0]["ad_source"], "admob");
  EXPECT_EQ(imp[0]["ad_format"], "INTER");
  EXPECT_DOUBLE_EQ(imp[0]["value"].get<double>(), 0.012);
  auto adj = Events("attribution", "ad_revenue");
  ASSERT_EQ(adj.size(), 1u);
  EXPECT_EQ(adj[0]["source"], "applovin_max_sdk");
  EXPECT_DOUBLE_EQ(user->GetAdRevenue(), 0.012);
  // 0.012 contains one whole cent, so the count of cent events rises to one.
  EXPECT_EQ(user->GetAdRevenueEventCount(), 1);
}

// ---- the desktop network

class HouseAdsTest : public AdsTest {};

// Short times keep the tests quick, and the fill argument chooses between loads that succeed (1.0)
// and loads that fail (0.0). The eCPM values are prices per thousand impressions, so an
// interstitial at 10 pays 10 / 1000 = 0.01 each time.
HouseAdNetwork::Config FastConfig(double fill) {
  HouseAdNetwork::Config c;
  c.InitSeconds = 0.1;
  c.LatencySeconds = 1.0;
  c.FillRate = fill;
  c.CountdownInterstitial = 3;
  c.CountdownRewarded = 5;
  c.EcpmInterstitial = 10;
  c.EcpmRewarded = 20;
  c.EcpmBanner = 1;
  return c;
}

// Puts the real desktop network behind the real controller. Start is called by each test rather
// than by the constructor, because the fill rate differs between them.
struct HouseFixture : ServicesTest {
  void Start(double fill) {
    StartUser();
    auto* go = engine.scene().CreateObject("controllers");
    network = std::make_unique<HouseAdNetwork>(FastConfig(fill));
    std::string err;
    ASSERT_TRUE(network->LoadCreatives(&err)) << err;
    ads = go->AddComponent<AdvertisementController>();
    ads->UseProvider(network.get());
    ads->Init();
    // The terms are the controller's start delay, the network's initialisation, one load latency
    // and a small margin: 3.2 s, after which the first loads have succeeded or failed.
    engine.Advance(2.0 + 0.1 + 1.0 + 0.1);
  }
  // The controller keeps a raw pointer to the network, so its object goes first.
  ~HouseFixture() override {
    engine.scene().Clear();
    network.reset();
  }
  // Looks through the direct children of an overlay's root object. The button is found even while
  // it is inactive, which lets a test check that it is hidden. Returns null when the overlay is
  // not open or has no such child.
  Button* Close(const char* root) {
    GameObject* r = engine.scene().Find(root);
    if (!r) return nullptr;
    for (Transform* t : r->transform().Children())
      if (t->gameObject()->name() == "CloseButton") return t->gameObject()->GetComponent<Button>();
    return nullptr;
  }
  std::unique_ptr<HouseAdNetwork> network;
  AdvertisementController* ads = nullptr;
};

class HouseNetworkTest : public HouseFixture {};

TEST_F(HouseNetworkTest, LoadsAfterItsLatencyAndPaysPerImpression) {
  Start(1.0);
  EXPECT_TRUE(ads->IsRewardedVideoLoaded());
  EXPECT_TRUE(ads->IsInterstitialLoaded());
  EXPECT_TRUE(ads->IsBannerLoaded());
  ads->ShowInterstitial();
  ASSERT_NE(engine.scene().Find("InterstitialAdUI"), nullptr);
  Button* close = Close("InterstitialAdUI");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->gameObject()->ActiveInHierarchy()) << "no close button during the countdown";
  // Just past the 3 s interstitial countdown.
  engine.Advance(3.1);
  EXPECT_TRUE(close->gameObject()->ActiveInHierarchy());
  close->Click();
  // The overlay is looked for again only after a frame, when the closed object has left the scene.
  engine.Step();
  EXPECT_EQ(engine.scene().Find("InterstitialAdUI"), nullptr);
  auto shown = Events("ad_shown");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["format"], "interstitial");
  EXPECT_EQ(shown[0]["network"], "House Ads");
  EXPECT_DOUBLE_EQ(shown[0]["revenue"].get<double>(), 0.01);
  EXPECT_EQ(Count("ad_closed"), 1u);
  EXPECT_FALSE(ads->IsInterstitialLoaded()) << "the cool-down runs from the dismissal";
}

// The first round closes the video 2.0 s into its 5 s countdown and must report false; the second
// waits 5.1 s and must report true. Both rounds call back exactly once, but a single reward event
// is written.
TEST_F(HouseNetworkTest, RewardedVideoPaysOnlyWhenItsCountdownRanOut) {
  Start(1.0);
  for (bool waitOut : {false, true}) {
    // Loading takes 1.0 s, so 1.2 s is enough to replace the video used up by the previous round.
    engine.Advance(1.2);  // the next video loads
    ASSERT_TRUE(ads->IsRewardedVideoLoaded());
    std::vector<bool> result;
    ads->ShowRewardedVideo(RewardedType::Freeze, [&](bool paid) { result.push_back(paid); });
    ASSERT_NE(engine.scene().Find("RewardedAdUI"), nullptr);
    engine.Advance(waitOut ? 5.1 : 2.0);
    Button* close = Close("RewardedAdUI");
    ASSERT_NE(close, nullptr);
    close->Click();
    engine.Step();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], waitOut);
  }
  EXPECT_EQ(Count("ad_rewarded"), 1u);
}

TEST_F(HouseNetworkTest, NoFillFailsTheLoadAndTheControllerRetries) {
  Start(0.0);
  EXPECT_FALSE(ads->IsRewardedVideoLoaded());
  auto failed = Events("ad_failed");
  // One failure for each of the three formats.
  ASSERT_GE(failed.size(), 3u);
  EXPECT_EQ(failed[0]["error"], HouseAdNetwork::kNoFill);
  size_t before = Count("ad_requested");
  // The first loads fail at about 3.1 s and Start ends at 3.2 s, so the retries fall due near 6.1
  // s. At 6.3 s they have been sent but, with 1 s of latency, have not failed yet, which is why
  // exactly three new requests are expected.
  engine.Advance(3.1);
  EXPECT_EQ(Count("ad_requested"), before + 3) << "each format asks again after 3 s";
}

TEST_F(HouseNetworkTest, BannerSitsAtTheBottomWhileShown) {
  Start(1.0);
  ads->ShowBanner();
  GameObject* banner = engine.scene().Find("BannerAdUI");
  ASSERT_NE(banner, nullptr);
  Rect r = banner->GetComponent<RectTransform>()->CanvasRect();
  // Canvas coordinates start at the bottom edge, so a y of zero means the banner touches it.
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  EXPECT_EQ(Count("ad_shown"), 1u);
  ads->HideBanner();
  engine.Step();
  EXPECT_EQ(engine.scene().Find("BannerAdUI"), nullptr);
}

// Each text breaks one rule of the creatives format. The parser has to refuse it and name the part
// at fault, so someone editing the file can find the mistake; the test looks for a fragment and
// leaves the rest of the wording free.
TEST(HouseCreatives, BrokenCreativesAreNamed) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"[]", "\"creatives\" array"},
      {R"({"creatives": []})", "no creatives"},
      {R"({"creatives": [{"line": "x"}]})", "creative 0: \"id\""},
      {R"({"creatives": [{"id": "a", "line": "x", "top": "blue"}]})", "\"top\""},
      {R"({"creatives": [{"id": "a", "line": "x", "picture": [{"rect": [1, 2]}]}]})", "rect"},
  };
  for (const Case& c : cases) {
    std::vector<AdCreative> out;
    std::string err;
    EXPECT_FALSE(ParseCreatives(c.text, out, &err)) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace fh::test
