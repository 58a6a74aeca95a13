// The analytics and attribution rules through the real controllers; their
// sinks are files in a temporary data directory.
#include <gtest/gtest.h>

#include "battle/GameController.h"
#include "engine/core/GameObject.h"
#include "services/AdProvider.h"
#include "services/AdvertisementController.h"
#include "services/AnalyticsController.h"
#include "services/AnalyticsFunnel.h"
#include "services/PurchaseController.h"
#include "services/TrackingController.h"
#include "tests/services/ServicesFixture.h"

namespace fh::test {
namespace {

// Drives the analytics and tracking controllers by raising the game's static events or calling
// their handlers directly, then reads back what reached the sinks. Revenue, counters and
// registration time live in the user profile, so tests set a starting value there and check which
// thresholds the next event crosses. The constructor brings both controllers past their start and
// empties the captured events, so every test counts from nothing. The later tests read the sink
// files themselves, for rotation and for the per-level funnel.
class AnalyticsTest : public ServicesTest {
 protected:
  AnalyticsTest() {
    StartUser();
    GameObject* go = engine.scene().CreateObject("controllers");
    analytics = go->AddComponent<AnalyticsController>();
    ga = go->AddComponent<GameAnalyticsController>();
    tracking = go->AddComponent<TrackingController>();
    // The controllers get a frame to start before tracking is enabled, and the wait after it lets
    // the attribution start finish. Whatever they sent on the way is then dropped.
    engine.Step();
    AdvertisementController::TrackingEnabled.Raise(true);
    engine.Advance(1.6);
    events.clear();
  }
  AdInfo Impression(double r) { return {"House Ads", "unit", "", "INTER", r, ""}; }
  // Reads one sink only. A milestone goes to two sinks, as the counts of 2 elsewhere show, and
  // reading both would list each name twice. The comparison with 0 accepts a match at the start of
  // the name only.
  std::vector<std::string> Milestones(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& n : Sent("firebase"))
      if (n.rfind(prefix, 0) == 0) out.push_back(n);
    return out;
  }

  AnalyticsController* analytics = nullptr;
  GameAnalyticsController* ga = nullptr;
  TrackingController* tracking = nullptr;
};

// Revenue goes from 0.18 to 0.55 in one impression and passes 0.2, 0.3 and 0.5; all three must be
// sent, lowest first. The second impression moves it to 0.60 and must not repeat them.
TEST_F(AnalyticsTest, AdRevenueMilestonesAreSentInOrderOncePerThreshold) {
  user->SetAdRevenue(0.18);
  // Eighteen cent events match the 0.18 already earned, so the profile starts out consistent.
  user->SetAdRevenueEventCount(18);
  analytics->OnAdRevenuePaid(Impression(0.37));
  EXPECT_EQ(Milestones("D0AD"), (std::vector<std::string>{"D0AD0_2", "D0AD0_3", "D0AD0_5"}));
  events.clear();
  analytics->OnAdRevenuePaid(Impression(0.05));
  EXPECT_TRUE(Milestones("D0AD").empty()) << "0.55 to 0.6 crosses nothing on day 0";
}

// 0.004 + 0.017 = 0.021, which holds two whole cents. With no cent events sent so far, both are
// sent at once, and the remainder stays in the revenue for later impressions.
TEST_F(AnalyticsTest, ValueEventsCatchUpInCents) {
  user->SetAdRevenue(0.004);
  user->SetAdRevenueEventCount(0);
  analytics->OnAdRevenuePaid(Impression(0.017));
  auto v = Events("analytics", "v_revenue");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_DOUBLE_EQ(v[0]["value"].get<double>(), 0.02);
  EXPECT_EQ(user->GetAdRevenueEventCount(), 2);
}

TEST_F(AnalyticsTest, InterstitialAndRewardedCountsAndTheirMilestones) {
  std::vector<std::pair<std::string, int>> raised;
  Subscription s = AnalyticsController::InterstitalEvent.Subscribe(
      [&](const std::string& d, int n) { raised.emplace_back(d, n); });
  // One more than 30, to show that counting goes on after the events have stopped.
  for (int i = 0; i < 31; ++i) analytics->OnInterstitialAdOpened();
  EXPECT_EQ(user->GetInterstitialCount(), 31);
  EXPECT_EQ(Count("analytics", "InterstitialCount30"), 2u);
  EXPECT_EQ(Count("analytics", "InterstitialCount31"), 0u) << "the 31st still counts but sends nothing";
  EXPECT_EQ(Milestones("D0INT"), (std::vector<std::string>{"D0INT5", "D0INT10", "D0INT15", "D0INT20"}));
  EXPECT_EQ(Milestones("D7INT"), (std::vector<std::string>{"D7INT20", "D7INT30"}));
  // Four day 0 milestones and two day 7 milestones, each raised once.
  EXPECT_EQ(raised.size(), 6u);
  // The attribution map has no keys for these counters.
  EXPECT_TRUE(tracking->GetEventToken("fs_D0int5").empty());
  EXPECT_EQ(Count("attribution", "event"), 0u);

  for (int i = 0; i < 5; ++i) analytics->OnRewardedAdRewarded();
  EXPECT_EQ(Milestones("D0RV"), std::vector<std::string>{"D0RV5"});
}

// The levels sit around the limits: 10 has everything, 60 is the last with an attribution token,
// 61 and 75 still send level events without one, and 101 sends neither. The progression event is
// not limited and is expected for every level.
TEST_F(AnalyticsTest, LevelWinsSendLevelEventsWithinTheirLimits) {
  struct Case {
    int level;
    bool levelEvent;    // LEVELn and attribution
    bool attribution;   // a token exists (1..60)
    const char* milestone;
  };
  const Case cases[] = {
      {10, true, true, "D0LVL10"}, {60, true, true, nullptr}, {61, true, false, nullptr},
      {75, true, false, nullptr},  {101, false, false, nullptr},
  };
  for (const Case& c : cases) {
    events.clear();
    GameController::StateChanged.Raise(GameState::Win, c.level);
    std::string n = std::to_string(c.level);
    EXPECT_EQ(Count("analytics", "LEVEL" + n), c.levelEvent ? 1u : 0u) << c.level;
    EXPECT_EQ(Count("analytics", "LVL" + n + "ACHIEVED"), c.levelEvent ? 1u : 0u) << c.level;
    EXPECT_EQ(Count("attribution", "event"), c.attribution ? 1u : 0u) << c.level;
    // A null milestone means the row makes no claim about one.
    if (c.milestone) {
      EXPECT_EQ(Count("analytics", c.milestone), 2u) << c.level;
    }
    EXPECT_EQ(Count("analytics", "D7LVL" + n), 0u) << "milestones above 50 are not sent";
    auto prog = Events("analytics", "progression");
    ASSERT_EQ(prog.size(), 1u);
    EXPECT_EQ(prog[0]["status"], "Complete");
    EXPECT_EQ(prog[0]["progression"], "Level" + n);
  }
}

// Four ticks from a count of 58 send the same milestone three times. The repetition is expected
// behaviour, so a change that sends it once would alter the reported data.
TEST_F(AnalyticsTest, PlayTimeTicksGiveTheSameMilestoneThreeTimes) {
  user->SetTimeEventCount(58);
  for (int i = 0; i < 4; ++i) analytics->OnTimeEvent();
  EXPECT_EQ(Milestones("D0PT"), (std::vector<std::string>{"D0PT30", "D0PT30", "D0PT30"}));
}

// Part days are cut off: 3 days and 5 hours count as 3, so RET3 is sent, while 20 hours count as 0
// and send nothing. The test moves the fixture's clock relative to the registration time.
TEST_F(AnalyticsTest, RetentionDependsOnWholeDaysSinceRegistration) {
  for (auto [ago, sent] : {std::pair{3 * 86400 + 5 * 3600, true}, std::pair{20 * 3600, false}}) {
    events.clear();
    now = user->GetRegisterTime() + ago;
    analytics->SendRetentionEvent();
    EXPECT_EQ(Count("analytics", "RET3"), sent ? 1u : 0u);
  }
}

// A purchase of 2.5 counts towards both the purchase revenue and the total, each with its own
// thresholds. The total passes 0.5, 1 and 2 in one step. The business event comes from a separate
// signal and states its amount in cents, so 4.99 becomes 499.
TEST_F(AnalyticsTest, PurchaseRevenueAddsToIapAndTotal) {
  PurchaseController::IAPRevenueGenerated.Raise(2.5);
  EXPECT_DOUBLE_EQ(user->GetIAPRevenue(), 2.5);
  EXPECT_DOUBLE_EQ(user->GetTotalRevenue(), 2.5);
  EXPECT_EQ(Milestones("D0IAP"), std::vector<std::string>{"D0IAP2"});
  EXPECT_EQ(Milestones("D0TOT"), (std::vector<std::string>{"D0TOT0_5", "D0TOT1", "D0TOT2"}));
  PurchaseController::PurchaseCompleted.Raise(4.99, "EUR", "forthold.gold3");
  auto biz = Events("analytics", "business");
  ASSERT_EQ(biz.size(), 1u);
  EXPECT_EQ(biz[0]["amount"], 499);
}

TEST_F(AnalyticsTest, EverySinkIsAJsonLineFileAndRotatesAtItsBound) {
  analytics->SendStringEvent("hello");
  auto lines = SinkLines("firebase");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["name"], "hello");
  EXPECT_EQ(lines.back()["level"], user->GetLevel());

  // The bound is static and shared by every sink, so the old value is put back before anything
  // else writes.
  auto oldMax = AnalyticsSink::MaxFileBytes;
  AnalyticsSink::MaxFileBytes = 400;
  for (int i = 0; i < 60; ++i) AnalyticsSink::Get("test").Write("e" + std::to_string(i), {{"i", i}});
  AnalyticsSink::MaxFileBytes = oldMax;
  auto files = AnalyticsSink::Files(AnalyticsSink::Dir(), "test");
  // The kept older files plus the one being written.
  EXPECT_EQ(files.size(), static_cast<size_t>(AnalyticsSink::KeepFiles) + 1);
  for (const auto& f : files) EXPECT_LE(std::filesystem::file_size(f), 400u);
  auto kept = SinkLines("test");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back()["name"], "e59") << "the newest lines are kept, in order";
}

TEST_F(AnalyticsTest, AttributionStartsOnce) {
  EXPECT_TRUE(tracking->IsAdjustInitialized());
  size_t starts = Count("attribution", "start");
  AdvertisementController::TrackingEnabled.Raise(true);
  EXPECT_EQ(Count("attribution", "start"), starts);
}

// Impressions and purchases carry no level of their own choosing: they count for the battle loaded
// last. Level 4 collects 0.012 + 0.008 = 0.02, the second part after its win. Level 5 is started
// twice, failed once, and gets the purchase of 1.5.
TEST_F(AnalyticsTest, FunnelCountsBattlesImpressionsAndRevenuePerLevel) {
  GameController::StateChanged.Raise(GameState::Loading, 4);
  analytics->OnAdRevenuePaid(Impression(0.012));
  GameController::StateChanged.Raise(GameState::Win, 4);
  analytics->OnAdRevenuePaid(Impression(0.008));  // on the end screen: still level 4's
  GameController::StateChanged.Raise(GameState::Loading, 5);
  GameController::StateChanged.Raise(GameState::Fail, 5);
  GameController::StateChanged.Raise(GameState::Loading, 5);
  PurchaseController::IAPRevenueGenerated.Raise(1.5);
  // A torn last line (the game was killed mid-write) is skipped, not fatal.
  std::ofstream(AnalyticsSink::Dir() / "firebase.jsonl", std::ios::app) << "{\"name\": \"ad_imp";

  Funnel f = ReadFunnel(AnalyticsSink::Dir());
  ASSERT_EQ(f.Levels.count(4), 1u);
  const FunnelRow& l4 = f.Levels[4];
  EXPECT_EQ(l4.Starts, 1);
  EXPECT_EQ(l4.Wins, 1);
  EXPECT_EQ(l4.AdImpressions, 2);
  EXPECT_NEAR(l4.Revenue, 0.02, 1e-12);
  const FunnelRow& l5 = f.Levels[5];
  EXPECT_EQ(l5.Starts, 2);
  EXPECT_EQ(l5.Fails, 1);
  EXPECT_NEAR(l5.Revenue, 1.5, 1e-12);
  EXPECT_EQ(f.Total.Starts, 3);
  // The torn line is counted, so lost data stays visible in the report.
  EXPECT_EQ(f.BadLines, 1);
  EXPECT_EQ(f.Json()["total"]["adImpressions"], 2);
  EXPECT_NE(f.Text().find("total"), std::string::npos);
}

// Thresholds are written without trailing zeros. The milestone names are built from such texts,
// with the dot as an underscore, so 0.5 appears in D0TOT0_5.
TEST(AnalyticsFormat, ThresholdTexts) {
  EXPECT_EQ(AnalyticsController::FormatThreshold(1), "1");
  EXPECT_EQ(AnalyticsController::FormatThreshold(0.75), "0.75");
  EXPECT_EQ(AnalyticsController::FormatThreshold(2.5), "2.5");
  EXPECT_EQ(AnalyticsController::FormatThreshold(10), "10");
}

}  // namespace
}  // namespace fh::test
