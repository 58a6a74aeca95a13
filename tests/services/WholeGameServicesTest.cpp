// The services inside the whole game: menu, battles, end screens, with the
// real advertising controller on the house network and the local store.
#include <gtest/gtest.h>

#include "battle/GameController.h"
#include "services/AdvertisementController.h"
#include "services/AnalyticsFunnel.h"
#include "services/AnalyticsSink.h"
#include "services/NotificationController.h"
#include "services/PurchaseController.h"
#include "services/ServiceSettings.h"
#include "services/VibrationController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/battle/EndGamePage.h"

namespace fh::test {
namespace {

class WholeGameServicesTest : public ShellFixture {
 protected:
  WholeGameServicesTest() {
    ServiceSettings::Load();
    ServiceSettings::MergeSection("ads", {{"fillRate", 1.0}, {"latencySeconds", 0.5}, {"autoClose", true}});
    ServiceSettings::MergeSection("store", {{"initSeconds", 0.0}});
    ServiceSettings::MergeSection("vibration", {{"device", "none"}});
    ServiceSettings::MergeSection("notifications", {{"desktop", false}});
    AnalyticsSink::Reset();
    IAdService::Set(nullptr);  // the game's own controller, not the fixture's double
  }
  ~WholeGameServicesTest() override {
    engine.scene().Clear();
    AnalyticsSink::Reset();
    ServiceSettings::Load();
  }
  enum class End { Lose, NoThanks, Claim };
  // A battle ended at once; on the results page a win with a video ready
  // offers the multiplier: declined, or claimed and watched to its end.
  void Battle(End end) {
    Tap("MainMenuUI/PlayButton");
    ASSERT_TRUE(RunToScene("GameplayScene"));
    int level = User().GetLevel();
    bool rate = !User().IsRateUsRequestedCurrentSession && level >= 4;
    bool spin = IsLuckySpinDue(level, IAdService::Current().IsRewardedVideoLoaded());
    if (end != End::Lose) GameController::Instance->OnLevelCompleted();
    else GameController::Instance->OnLevelFailed();
    // The screens before the results: the rating prompt (later) and the lucky spin (declined).
    if (end != End::Lose && rate) {
      ASSERT_TRUE(WaitFor("RateUsPopup/LaterButton"));
      Tap("RateUsPopup/LaterButton");
    }
    if (spin) {  // the day's first wheel is free and spun; a later one is declined
      for (int i = 0; i < 8 * 60 && !FindPath("RouletteUI/SpinButton") && !FindPath("RouletteUI/NoThanksButton"); ++i)
        Frame();
      Run(0.8);
      if (FindPath("RouletteUI/SpinButton")) {
        Tap("RouletteUI/SpinButton");
        ASSERT_TRUE(WaitFor("ClaimPage/ClaimButton", 12));
        Tap("ClaimPage/ClaimButton");
        Run(4.0);  // the coins fly
      } else {
        ASSERT_TRUE(WaitFor("RouletteUI/NoThanksButton"));
        Tap("RouletteUI/NoThanksButton");
      }
    }
    if (end == End::Lose) {
      ASSERT_TRUE(WaitFor("EndGamePage/ContinueButton"));
      Tap("EndGamePage/ContinueButton");
    } else if (end == End::NoThanks) {
      ASSERT_TRUE(WaitFor("EndGamePage/NoThanksButton"));
      Tap("EndGamePage/NoThanksButton");
    } else {
      ASSERT_TRUE(WaitFor("EndGamePage/ClaimButton"));
      Tap("EndGamePage/ClaimButton");
      ASSERT_TRUE(WaitFor("RewardedAdUI"));
      ASSERT_TRUE(WaitFor("EndGamePage/ContinueButton", 20)) << "the video closes itself after its countdown";
      Run(3.0);  // the coins fly
      Tap("EndGamePage/ContinueButton");
    }
    ASSERT_TRUE(RunToScene("MenuScene"));
    Run(7.0);  // an interstitial's countdown, and the next load
  }
  bool WaitFor(const std::string& path, double maxSeconds = 8) {
    for (int i = 0; i < maxSeconds * 60; ++i) {
      if (FindPath(path)) {
        Run(0.5);  // its fade-in
        return true;
      }
      Frame();
    }
    return false;
  }
  size_t Count(const char* event) const {
    size_t n = 0;
    for (auto& e : events) n += e["event"] == event;
    return n;
  }
  size_t Shown(const char* format) const {
    size_t n = 0;
    for (auto& e : events) n += e["event"] == "ad_shown" && e["format"] == format;
    return n;
  }
};

TEST_F(WholeGameServicesTest, InterstitialsFromLevelThreeUntilAdRemovalIsBought) {
  Launched();
  Run(4.0);
  auto* ads = AdvertisementController::Instance;
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(&IAdService::Current(), ads);
  EXPECT_TRUE(ads->IsInterstitialLoaded());
  EXPECT_TRUE(ads->IsRewardedVideoLoaded());
  ASSERT_NE(NotificationController::Instance, nullptr);
  EXPECT_EQ(NotificationController::Instance->Scheduled().size(), 3u);

  Battle(End::NoThanks);
  Battle(End::NoThanks);
  EXPECT_EQ(Shown("interstitial"), 0u) << "levels 1 and 2 show none";
  EXPECT_EQ(Shown("banner"), 2u) << "a banner in each battle";
  Battle(End::NoThanks);
  EXPECT_EQ(Shown("interstitial"), 1u) << "after winning level 3";
  Battle(End::Lose);
  EXPECT_EQ(Shown("interstitial"), 1u) << "none after a loss";
  Run(31.0);  // past the cool-down
  int gold = User().GetGold();
  Battle(End::Claim);
  EXPECT_EQ(Shown("rewarded"), 1u);
  EXPECT_EQ(Count("ad_rewarded"), 1u);
  EXPECT_GT(User().GetGold(), gold + 20) << "the multiplied reward was paid";
  EXPECT_EQ(Shown("interstitial"), 1u) << "none after a rewarded video in the same sequence";

  auto* purchases = PurchaseController::Instance;
  ASSERT_TRUE(purchases && purchases->IsInitialized);
  purchases->OnPurchaseClicked(PurchaseController::NOADS_ID);
  Frame();
  Tap("PurchaseSheetUI/BuyButton");
  Run(0.5);
  EXPECT_TRUE(User().IsNoAdsPurchased());
  size_t banners = Shown("banner");
  Run(31.0);  // past the cool-down
  Battle(End::NoThanks);
  EXPECT_EQ(Shown("interstitial"), 1u) << "none once ad removal is owned";
  EXPECT_EQ(Shown("banner"), banners);

  // The coins' vibrations, and the battle scene asked for notification permission once.
  ASSERT_NE(VibrationController::Instance, nullptr);
  EXPECT_GT(VibrationController::Instance->Played(), 0);
  EXPECT_EQ(NotificationController::Instance->Permission(), "Denied") << "no desktop notifications in this run";
  EXPECT_EQ(Count("notification_permission"), 1u);

  // Every battle's start and end went to analytics; the funnel reads them back.
  Funnel f = ReadFunnel(AnalyticsSink::Dir());
  EXPECT_EQ(f.Total.Starts, 6);
  EXPECT_EQ(f.Total.Wins, 5);
  EXPECT_EQ(f.Total.Fails, 1);
  EXPECT_EQ(f.Levels[3].AdImpressions, 2) << "level 3's banner and the interstitial after it";
  EXPECT_GT(f.Total.Revenue, 0.0);
}

}  // namespace
}  // namespace fh::test
