// The lucky spin: inside the whole game after a won third level (free, then
// for a video), and its rules on a wheel of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/GameController.h"
#include "profile/UserController.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/PiggyBank.h"
#include "ui/menus/RouletteUI.h"

using namespace fh;

namespace {

class LuckySpinFlowTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
  // Looked up afresh after each won level, since the battle scene is loaded again and an earlier
  // pointer may belong to the scene before.
  RouletteUI* Wheel() { return engine.scene().FindObjectOfType<RouletteUI>(); }
  // From the menu into the battle of `level`, won.
  void WinLevel(int level) {
    User().SetLevel(level);
    Tap("MainMenuUI/PlayButton");
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // next line.
    ASSERT_TRUE(RunToScene("GameplayScene"));
    // The win is reported directly to the controller, so no battle has to be fought. The wait that
    // follows gives the wheel time to come up.
    GameController::Instance->OnLevelCompleted();
    Run(1.6);
  }
  void BackToMenu() {
    ASSERT_NE(FindPath("EndGamePage/ContinueButton"), nullptr);
    Tap("EndGamePage/ContinueButton");
    ASSERT_TRUE(RunToScene("MenuScene"));
  }
  int Count(const char* event) const {
    int n = 0;
    // The comparison is added as 0 or 1.
    for (auto& e : events) n += e["event"] == event;
    return n;
  }
};

TEST_F(LuckySpinFlowTest, TheFirstWheelIsFreeSpinsDownAndPaysTheSectorUnderThePointer) {
  ads.RewardedLoaded = true;
  User().SetGold(50);
  WinLevel(3);
  RouletteUI* wheel = Wheel();
  ASSERT_NE(wheel, nullptr);
  ASSERT_TRUE(wheel->IsShown());
  EXPECT_TRUE(wheel->IsFreeSpin());
  EXPECT_EQ(User().GetLastFreeSpinDate(), now);  // used by being offered
  EXPECT_EQ(FindPath("EndGamePage/ContinueButton"), nullptr);
  EXPECT_EQ(FindPath("RouletteUI/NoThanksButton"), nullptr);  // a free spin cannot be declined
  Run(0.6 + 0.8);
  ASSERT_NE(FindPath("RouletteUI/SpinButton"), nullptr);
  for (RouletteItemUI* item : wheel->_rouletteItemUIList) item->Reward.Amount = 100;

  Tap("RouletteUI/SpinButton");
  EXPECT_TRUE(wheel->IsSpinning());
  float start = wheel->WheelAngle();
  double turned = 0;
  int frames = 0;
  while (wheel->IsSpinning() && frames < 1000) {
    float before = wheel->WheelAngle();
    Frame();
    turned += std::fmod(wheel->WheelAngle() - before + 360.0f, 360.0f);
    ++frames;
  }
  EXPECT_FALSE(wheel->IsSpinning());
  EXPECT_LT(wheel->RotateSpeed(), RouletteUI::kStopSpeed);
  EXPECT_GT(wheel->RotateSpeed(), RouletteUI::kStopSpeed * 0.97f);  // stopped on the first frame below
  // About a turn at 60 frames a second (the slowdown is per frame).
  EXPECT_GT(turned, 300.0);
  EXPECT_LT(turned, 420.0);
  EXPECT_GT(frames, 60);
  EXPECT_NEAR(std::fmod(start + static_cast<float>(turned), 360.0f), wheel->WheelAngle(), 0.01f);

  Run(0.9);
  EXPECT_EQ(FindPath("ClaimPage/ClaimButton"), nullptr);  // the result waits a second
  Run(0.2);
  ASSERT_NE(FindPath("ClaimPage/ClaimButton"), nullptr);
  EXPECT_EQ(wheel->WinIndex, RouletteUI::SectorAt(wheel->WheelAngle()));
  EXPECT_EQ(FindPath("ClaimPage/AmountText")->GetComponent<Text>()->text, "+100");
  EXPECT_EQ(FindPath("GameplayCanvas"), nullptr);  // the battle screen is covered
  Run(0.3);
  ads.RewardedLoaded = false;  // no multiplier offer on the results page
  Tap("ClaimPage/ClaimButton");
  EXPECT_EQ(User().GetGold(), 150);
  EXPECT_NE(FindPath("ClaimPage"), nullptr);  // while the coins fly and count
  Run(4.0);
  EXPECT_EQ(FindPath("ClaimPage"), nullptr);
  EXPECT_NE(FindPath("GameplayCanvas"), nullptr);
  EXPECT_FALSE(wheel->IsShown());
  EXPECT_EQ(Count("roulette_reward"), 1);
  // Then the piggy bank's fill and the results page, which pays the level's own reward.
  Run(PiggyBankUI::TurnSeconds());
  EXPECT_EQ(User().GetGold(), 170);
  BackToMenu();
}

TEST_F(LuckySpinFlowTest, WithinADayTheWheelWantsAVideoAndAnUnwatchedOneSkipsTheSpin) {
  User().SetLastFreeSpinDate(static_cast<int>(now - 3600));
  User().IsRateUsRequestedCurrentSession = true;  // no rating prompt before the wheel
  struct Case {
    const char* how;
    int level;
  };
  for (Case c : {Case{"watched", 3}, Case{"closed early", 6}, Case{"declined", 9}}) {
    SCOPED_TRACE(c.how);
    ads.RewardedLoaded = true;
    ads.RewardedShown.clear();
    int gold = User().GetGold();
    WinLevel(c.level);
    RouletteUI* wheel = Wheel();
    ASSERT_TRUE(wheel->IsShown());
    EXPECT_FALSE(wheel->IsFreeSpin());
    Run(1.4);
    EXPECT_EQ(FindPath("RouletteUI/SpinButton"), nullptr);
    ASSERT_NE(FindPath("RouletteUI/RewardedSpinButton"), nullptr);
    EXPECT_EQ(FindPath("RouletteUI/NoThanksButton"), nullptr);  // not before 4 s
    Run(2.8);
    ASSERT_NE(FindPath("RouletteUI/NoThanksButton"), nullptr);
    std::string how = c.how;
    if (how == "declined") {
      ads.RewardedLoaded = false;  // no multiplier offer on the results page
      Tap("RouletteUI/NoThanksButton");
    } else {
      Tap("RouletteUI/RewardedSpinButton");
      EXPECT_EQ(FindPath("RouletteUI/NoThanksButton"), nullptr);
      ASSERT_EQ(ads.RewardedShown, std::vector<RewardedType>{RewardedType::LuckySpin});
      ads.FinishRewarded(how == "watched");
    }
    if (how == "watched") {
      EXPECT_TRUE(wheel->IsSpinning());
      Run(6.0);
      ASSERT_NE(FindPath("ClaimPage/ClaimButton"), nullptr);
      int prize = wheel->_rouletteItemUIList[wheel->WinIndex]->Reward.Amount;
      Tap("ClaimPage/ClaimButton");
      EXPECT_EQ(User().GetGold(), gold + prize);
      Run(4.0);
      gold += prize;
    } else {
      EXPECT_FALSE(wheel->IsSpinning());
    }
    EXPECT_EQ(User().GetLastFreeSpinDate(), now - 3600);
    Run(1.0 + PiggyBankUI::TurnSeconds());  // the piggy bank fills before the results
    EXPECT_FALSE(wheel->IsShown());
    ASSERT_NE(FindPath("EndGamePage/ContinueButton"), nullptr);
    EXPECT_EQ(User().GetGold(), gold + 20);
    BackToMenu();
  }
}

// A wheel of its own over a record in memory.
class LuckySpinTest : public test::RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Resources::SetRoot(FORTHOLD_ASSET_DIR);
    IAdService::Set(&ads);
    // The asset root and the ad service are set before the wheel is made, and one step is run
    // before a test uses it.
    wheel = MakeRouletteUI(engine.scene());
    engine.Step();
  }
  void TearDown() override {
    // The scene, and the wheel with it, goes first while the ad service is still set. The service
    // is cleared before the fixture's own ads object is destroyed.
    engine.scene().Clear();
    IAdService::Set(nullptr);
    Resources::SetRoot({});
    RecordTest::TearDown();
  }
  LocalAds ads;
  RouletteUI* wheel = nullptr;
};

TEST_F(LuckySpinTest, OnlyEveryThirdLevelFromThreeWithAVideoReadyShowsTheWheel) {
  struct Case {
    int level;
    bool ready;
    bool shown;
  };
  for (Case c : {Case{1, true, false}, Case{2, true, false}, Case{4, true, false}, Case{5, true, false},
                 Case{3, false, false}, Case{3, true, true}, Case{6, true, true}, Case{9, true, true}}) {
    SCOPED_TRACE(c.level);
    ads.RewardedLoaded = c.ready;
    int calls = 0;
    // Starts as true so that the false expected below can come from the callback alone.
    bool watched = true;
    // When the wheel is not shown, the callback runs before OpenPage returns, with false.
    // Otherwise it waits for the page's outcome, which is why zero calls are expected right after
    // opening.
    wheel->OpenPage(c.level, [&](bool w) {
      ++calls;
      watched = w;
    });
    EXPECT_EQ(wheel->IsShown(), c.shown);
    EXPECT_EQ(calls, c.shown ? 0 : 1);
    if (!c.shown) {
      EXPECT_FALSE(watched);
    }
    if (c.shown) {
      engine.Advance(4.5);
      // Calling the handler directly also closes the first wheel, whose free spin has no decline
      // button to tap.
      wheel->NoThanksButtonClicked();
      EXPECT_EQ(calls, 1);
      EXPECT_FALSE(watched);
      engine.Advance(0.3);
      EXPECT_FALSE(wheel->IsShown());
    }
  }
  // Offering the first wheel took the day's free spin, though it was not spun.
  EXPECT_EQ(user->GetLastFreeSpinDate(), now);
}

TEST_F(LuckySpinTest, TheSectorUnderThePointerAndThePrizeOdds) {
  struct Angle {
    float degrees;
    int sector;
  };
  // Sectors are 45 degrees wide and centred on multiples of 45, so the borders lie at 22.5, 67.5
  // and so on, and a border belongs to the next sector. 337.5 is back in sector 0, and 820 is two
  // full turns and 100 degrees, which falls in sector 2.
  for (Angle a : {Angle{350, 0}, Angle{22.4f, 0}, Angle{22.5f, 1}, Angle{0, 0}, Angle{67.4f, 1}, Angle{67.5f, 2},
                  Angle{337.4f, 7}, Angle{337.5f, 0}, Angle{-10, 0}, Angle{720 + 100, 2}}) {
    SCOPED_TRACE(a.degrees);
    EXPECT_EQ(RouletteUI::SectorAt(a.degrees), a.sector);
  }
  // Prizes of 10 to 80 tell the sectors apart. At 95 degrees the pointer is over sector 2, between
  // 67.5 and 112.5, which pays 30.
  for (int i = 0; i < 8; ++i) wheel->_rouletteItemUIList[i]->Reward.Amount = 10 * (i + 1);
  wheel->SetWheelAngle(95);
  RouletteReward r = wheel->GetSpinRewardItem();
  EXPECT_EQ(wheel->WinIndex, 2);
  EXPECT_EQ(r.Amount, 30);
  EXPECT_EQ(r.Type, RouletteReward::RewardType::Gold);
  // The sector drawn under the pointer (at the top) is the one that pays.
  auto* sector = wheel->_rouletteItemUIList[2]->gameObject()->GetComponent<RectTransform>();
  // The centre of sector 2 is at 90 degrees, 5 away from the wheel's 95, so it is drawn slightly
  // off the vertical. The tolerance allows for that.
  EXPECT_NEAR(sector->anchoredPosition.x, 0, 30);
  EXPECT_GT(sector->anchoredPosition.y, 0);

  struct Odds {
    float r;
    int gold;
  };
  // Below 0.5 pays 10, below 0.7 pays 20, below 0.9 pays 30, and the rest up to 1 pays 100. For
  // evenly spread numbers that is 50, 20, 20 and 10 percent.
  for (Odds o : {Odds{0, 10}, Odds{0.49f, 10}, Odds{0.5f, 20}, Odds{0.69f, 20}, Odds{0.7f, 30}, Odds{0.89f, 30},
                 Odds{0.9f, 100}, Odds{1.0f, 100}})
    EXPECT_EQ(RouletteItemUI::GoldFor(o.r), o.gold) << o.r;
}

TEST_F(LuckySpinTest, AVideoThatFailsToShowClosesTheWheelWithoutASpin) {
  // A recent free spin makes the wheel ask for a video, which is the path under test.
  user->SetLastFreeSpinDate(static_cast<int>(now - 100));
  ads.RewardedLoaded = true;
  int calls = 0;
  wheel->OpenPage(3, [&](bool w) {
    ++calls;
    EXPECT_FALSE(w);
  });
  engine.Advance(1.5);
  wheel->RewardedSpinButtonClicked();
  // Raises the service's failure event by hand in place of a real ad. The callback has to come at
  // once, with false, and just once.
  ads.OnRewardedAdFailedToDisplay.Raise();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(wheel->IsSpinning());
  ads.FinishRewarded(true);  // a late notice changes nothing
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(wheel->IsSpinning());
}

TEST_F(LuckySpinTest, ThePopupTwinShowsItsButtonsAtOnce) {
  RoulettePopup* popup = MakeRoulettePopup(engine.scene());
  engine.Step();
  ads.RewardedLoaded = true;
  // No callback is given, so the popup has to cope with an empty one when it closes.
  popup->OpenPage(3, nullptr);  // the first: free
  EXPECT_TRUE(popup->_spinFreeButton->gameObject()->activeSelf());
  EXPECT_FALSE(popup->_rewardedSpinButton->gameObject()->activeSelf());
  // Closes the popup so that it can be opened a second time. The offer above has already used the
  // day's free spin.
  popup->NoThanksButtonClicked();
  engine.Advance(0.5);
  popup->OpenPage(6, nullptr);  // within the day: the video and the decline together
  EXPECT_FALSE(popup->_spinFreeButton->gameObject()->activeSelf());
  EXPECT_TRUE(popup->_rewardedSpinButton->gameObject()->activeSelf());
  EXPECT_TRUE(popup->_noThanksButton->gameObject()->activeSelf());
  // A scale of 1 right after opening means that the button does not grow into view: it has its
  // full size from the start.
  EXPECT_EQ(popup->_noThanksButton->gameObject()->transform().LocalScale().x, 1.0f);
}

}  // namespace
