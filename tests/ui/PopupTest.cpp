/*
 * Opens, replaces, puts aside, closes and kills popups while the engine's clock is advanced by
 * hand, and checks scale, alpha, backdrop and callbacks at chosen moments. The first fixture
 * registers bare popups as templates, so its tests see the controller's own rules. The second
 * derives from it, swaps in real pause, play and purchase popups and installs in-memory progress,
 * stock and ads through static service slots. A replacement runs a closing phase and then an
 * opening one, so the same query gives different popups before and after an Advance.
 */
#include <gtest/gtest.h>

#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "players/PowerUpStock.h"
#include "profile/ConfigController.h"
#include "profile/SettingsController.h"
#include "tests/profile/ProfileFixture.h"
#include "ui/battle/PausePopup.h"
#include "ui/battle/PurchasePopups.h"
#include "ui/menus/PlayPopup.h"
#include "ui/menus/StarChestUI.h"
#include "ui/shell/Ads.h"
#include "ui/shell/Popup.h"
#include "ui/shell/PopupWidgets.h"

using namespace fh;

namespace {

// A plain popup for the framework's own rules.
class PlainPopup : public Popup {};

class PopupTest : public ::testing::Test {
 protected:
  PopupTest() {
    // Opened before the first UiFactory call and held to the end of the constructor, since those
    // calls are given no scene.
    Scene::BuildScope scope(engine.scene());
    GameObject* canvas = UiFactory::CanvasRoot("PopupCanvas", 100);
    popups = canvas->AddComponent<PopupController>();
    popups->PopupCanvas = canvas;
    popups->DarkImage = UiFactory::Node("Dark", canvas, {0.5f, 0.5f}, {0, 0}, {10, 10});
    // Starts hidden, so a true Dark() later can only come from the controller.
    popups->DarkImage->SetActive(false);
    popups->SendCrashlyticsLog = [this](const std::string& l) { breadcrumbs.push_back(l); };
    auto plain = [](Transform* parent) { return MakePopupRoot(parent, "Plain")->AddComponent<PlainPopup>(); };
    // These kinds share one factory, so the tests tell popups apart by pointer and count the
    // living ones by type. A kind left out, such as Nickname, has no template and ShowPopup
    // returns false for it.
    for (PopupKind k : {PopupKind::Settings, PopupKind::RateUs, PopupKind::Card, PopupKind::Play,
                        PopupKind::BuyManaBooster})
      popups->Templates[k] = plain;
  }
  // Gives the new popup only when nothing was open: with one open, ActivePopup() is still the old
  // one until its closing ends.
  Popup* Open(PopupKind k) {
    EXPECT_TRUE(popups->ShowPopup(k, nullptr));
    return popups->ActivePopup();
  }
  bool Dark() const { return popups->DarkImage->activeSelf(); }
  static float Alpha(Popup* p) { return p->gameObject()->GetComponent<CanvasGroup>()->alpha; }
  static float ScaleOf(Popup* p) { return p->transform()->LocalScale().x; }

  Engine engine;
  // Not owned here: the component lives on the canvas object in the engine's scene.
  PopupController* popups = nullptr;
  std::vector<std::string> breadcrumbs;
};

TEST_F(PopupTest, OpeningOneReplacesTheOtherWithTheBackdropKept) {
  Popup* first = Open(PopupKind::Card);
  // Read before any frame has run: the popup starts at scale 0 and reaches 1 within the 0.3
  // seconds that follow.
  EXPECT_EQ(ScaleOf(first), 0.0f);
  engine.Advance(0.3);
  EXPECT_FLOAT_EQ(ScaleOf(first), 1.0f);
  EXPECT_FLOAT_EQ(Alpha(first), 1.0f);
  EXPECT_TRUE(Dark());
  popups->ShowPopup(PopupKind::Settings, nullptr);
  EXPECT_EQ(popups->ActivePopup(), first);  // still shrinking
  engine.Advance(0.1);
  EXPECT_LT(ScaleOf(first), 1.0f);
  EXPECT_TRUE(Dark());
  engine.Advance(0.12);
  // 0.1 + 0.12 = 0.22 seconds after the request the shrinking is over and the new popup has taken
  // the place.
  Popup* second = popups->ActivePopup();
  ASSERT_NE(second, first);
  EXPECT_TRUE(Dark());
  engine.Advance(0.3);
  EXPECT_FLOAT_EQ(ScaleOf(second), 1.0f);
  // A count of one shows that the first popup was destroyed, not merely hidden.
  EXPECT_EQ(engine.scene().FindObjectsOfType<PlainPopup>().size(), 1u);
  // The test never closes anything itself, so this line was logged from inside ShowPopup.
  EXPECT_EQ(breadcrumbs.front(), "CloseActivePopup");
}

TEST_F(PopupTest, ABoosterPutsThePopupAsideAndItComesBack) {
  Popup* play = Open(PopupKind::Play);
  engine.Advance(0.3);
  // Unlike the settings popup in the test above, a booster does not destroy the popup it covers:
  // the controller moves that one to HiddenPopup() and keeps it alive.
  popups->ShowPopup(PopupKind::BuyManaBooster, nullptr);
  engine.Advance(0.25);
  Popup* booster = popups->ActivePopup();
  ASSERT_NE(booster, play);
  EXPECT_EQ(popups->HiddenPopup(), play);
  EXPECT_FALSE(play->gameObject()->Destroyed());
  popups->CloseActivePopup(true, nullptr);
  engine.Advance(0.25);
  // Once the booster has closed, the waiting popup is active again and the hidden slot is empty,
  // but it needs another 0.3 seconds to regain full scale and alpha.
  EXPECT_EQ(popups->ActivePopup(), play);
  EXPECT_EQ(popups->HiddenPopup(), nullptr);
  engine.Advance(0.3);
  EXPECT_FLOAT_EQ(ScaleOf(play), 1.0f);
  EXPECT_FLOAT_EQ(Alpha(play), 1.0f);
}

TEST_F(PopupTest, APopupOpenedOverABoosterKeepsThePutAsideOneWaiting) {
  Popup* play = Open(PopupKind::Play);
  engine.Advance(0.3);
  popups->ShowPopup(PopupKind::BuyManaBooster, nullptr);
  engine.Advance(0.25);
  ASSERT_EQ(popups->HiddenPopup(), play);
  // Opening another popup closes the booster; the put-aside one must not come back over it.
  Popup* settings = nullptr;
  popups->ShowPopup(PopupKind::Settings, nullptr);
  engine.Advance(0.25);
  settings = popups->ActivePopup();
  ASSERT_NE(settings, play);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(popups->HiddenPopup(), play);
  // Checked right after the swap and again 0.3 seconds later, so a return animation started by the
  // booster's closing would show up as a rising alpha.
  EXPECT_FLOAT_EQ(Alpha(play), 0.0f);
  engine.Advance(0.3);
  EXPECT_FLOAT_EQ(Alpha(play), 0.0f);
  // Closed with its backdrop, the waiting popup returns with the backdrop on.
  popups->CloseActivePopup(true, nullptr);
  engine.Advance(0.25);
  EXPECT_EQ(popups->ActivePopup(), play);
  EXPECT_EQ(popups->HiddenPopup(), nullptr);
  EXPECT_TRUE(Dark());
  engine.Advance(0.3);
  EXPECT_FLOAT_EQ(Alpha(play), 1.0f);
  EXPECT_EQ(engine.scene().FindObjectsOfType<PlainPopup>().size(), 1u);
}

TEST_F(PopupTest, ClosingNothingCallsBackAtOnceAndRateUsHasNoBackdrop) {
  int calls = 0;
  popups->CloseActivePopup(true, [&] { ++calls; });
  // No Advance comes before this check: with nothing to close, the callback must run inside the
  // call itself.
  EXPECT_EQ(calls, 1);
  Popup* rate = Open(PopupKind::RateUs);
  EXPECT_FALSE(Dark());
  EXPECT_FLOAT_EQ(ScaleOf(rate), 1.0f);  // fade only
  EXPECT_FALSE(rate->ShownWithScale());
  EXPECT_FALSE(popups->ShowPopup(PopupKind::Nickname, nullptr));  // no template
}

TEST_F(PopupTest, KillRemovesAtOnce) {
  Open(PopupKind::Card);
  engine.Advance(0.1);
  // Killed 0.1 seconds into its opening. The controller's state is checked straight after the
  // call, the scene only after one step, which gives the destroyed object a frame to leave.
  popups->KillActivePopup();
  EXPECT_FALSE(popups->IsPopupActive());
  EXPECT_FALSE(Dark());
  engine.Step();
  EXPECT_TRUE(engine.scene().FindObjectsOfType<PlainPopup>().empty());
  EXPECT_EQ(breadcrumbs.back(), "KillActivePopup");
}

TEST_F(PopupTest, ASecondCloseWaitsForTheFirstAndDestroysOnce) {
  Popup* p = Open(PopupKind::Card);
  engine.Advance(0.3);
  std::vector<int> order;
  popups->CloseActivePopup(true, [&] { order.push_back(1); });
  engine.Advance(0.1);
  // Arrives 0.1 seconds into the first close. Both callbacks must wait for that one closing and
  // then run in the order they were given, 0.25 seconds after the first request. The second opens
  // a popup from inside the callback, which the ending close must not destroy.
  popups->CloseActivePopup(false, [&] {
    order.push_back(2);
    popups->ShowPopup(PopupKind::Settings, nullptr);  // as restart opens the play popup
  });
  EXPECT_TRUE(order.empty());
  engine.Advance(0.15);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(engine.scene().FindObjectsOfType<PlainPopup>().size(), 1u);  // the new one only
  EXPECT_TRUE(popups->IsPopupActive());
  EXPECT_NE(popups->ActivePopup(), p);
  // The backdrop is up for the settings popup opened in the callback.
  EXPECT_TRUE(Dark());
}

// ---- Pause and purchase popups

class BattlePopupTest : public PopupTest {
 protected:
  // Runs after the base constructor, so Play here replaces the plain template while the other
  // plain kinds stay. The record comes first because the config controller needs its user.
  void SetUp() override {
    user = test::StartRecord(engine, store, dir, [this] { return now; });
    config = engine.scene().CreateObject("config")->AddComponent<ConfigController>();
    config->UseStore(&store);
    config->SetUser(user);
    // The record's clock returns now unchanged, while this one needs a value a thousand times
    // larger: milliseconds against seconds.
    config->SetClock([this] { return now * 1000; });
    settings = engine.scene().CreateObject("settings")->AddComponent<SettingsController>();
    settings->UseStore(&store);
    settings->InitSettings();
    popups->Templates[PopupKind::Pause] = MakePausePopup;
    popups->Templates[PopupKind::Play] = MakePlayPopup;
    popups->Templates[PopupKind::BuyGoldFreeze] = MakeBuyGoldFreezePopup;
    popups->Templates[PopupKind::BuyLightningBooster] = MakeBuyLightningBoosterPopup;
    BattleServices s;
    s.Progress = &progress;
    s.Reporter = &local;
    BattleServices::Install(s);
    // The rewarded video source stays null; videos in these tests go through the ad service set
    // below.
    PowerUpServices::Install({&stock, nullptr});
    IAdService::Set(&ads);
  }
  // The static slots point at fields of this fixture, so they are emptied before those fields die;
  // otherwise a later test could reach dead objects.
  void TearDown() override {
    IAdService::Set(nullptr);
    BattleServices::Install({});
    PowerUpServices::Install({});
    Log::SetEnabled(true);
  }
  // Waits out the opening animation before casting. Gives null when no popup or one of another
  // type is active.
  template <typename P>
  P* Active() {
    engine.Advance(0.3);
    return dynamic_cast<P*>(popups->ActivePopup());
  }

  TempDir dir;
  PrefsStore store;
  UserController* user = nullptr;
  ConfigController* config = nullptr;
  SettingsController* settings = nullptr;
  int64_t now = 1'750'000'000;
  InMemoryPlayerProgress progress;
  InMemoryPowerUpStock stock;
  LocalServices local;
  LocalAds ads;
};

TEST_F(BattlePopupTest, PauseKnobsFollowTheSwitches) {
  popups->ShowPausePopup(nullptr);
  auto* p = Active<PausePopup>();
  ASSERT_NE(p, nullptr);
  // The on positions differ, 43.1 for sound and 41.1 for vibration, but both knobs rest at -43.1
  // when off, so the vibration knob is not simply mirrored.
  EXPECT_FLOAT_EQ(p->SoundKnob->anchoredPosition.x, 43.1f);
  EXPECT_FLOAT_EQ(p->VibrationKnob->anchoredPosition.x, 41.1f);
  p->OnAudioClicked();
  p->OnVibrateButtonClicked();
  EXPECT_TRUE(settings->IsAudioMuted());
  EXPECT_TRUE(settings->IsVibrateMuted());
  EXPECT_FLOAT_EQ(p->SoundKnob->anchoredPosition.x, -43.1f);
  EXPECT_FLOAT_EQ(p->VibrationKnob->anchoredPosition.x, -43.1f);
  p->OnVibrateButtonClicked();
  EXPECT_FLOAT_EQ(p->VibrationKnob->anchoredPosition.x, 41.1f);
}

TEST_F(BattlePopupTest, HomeLeavesAtOnceOrAfterTheInterstitial) {
  std::vector<PauseState> got;
  int home = 0;
  auto sub = PausePopup::HomeClicked.Subscribe([&] { ++home; });
  // Static, so it is set to a nonzero value first to make the reset to 0 visible.
  StarChestUI::CollectedStar = 12;
  progress.Level = 2;
  popups->ShowPausePopup([&](PauseState s) { got.push_back(s); });
  Active<PausePopup>()->OnHomeButtonClicked();
  EXPECT_EQ(home, 1);
  EXPECT_EQ(StarChestUI::CollectedStar, 0);
  EXPECT_EQ(got, (std::vector<PauseState>{PauseState::Home}));
  EXPECT_TRUE(engine.QuitRequested());  // no menu scene in this build: the session ends
  engine.Advance(0.3);
  EXPECT_FALSE(popups->IsPopupActive());

  // Level 3 with an interstitial loaded: the menu waits for its close.
  progress.Level = 3;
  ads.InterstitialLoaded = true;
  // With this scene registered, leaving queues a load, where the first half of the test ended in a
  // quit request.
  engine.scene().Register("MenuScene", [](Scene&) {});
  popups->ShowPausePopup(nullptr);
  auto* p = Active<PausePopup>();
  p->OnHomeButtonClicked();
  EXPECT_EQ(ads.InterstitialsShown, 1);
  EXPECT_TRUE(p->IsInterstitialShown());
  EXPECT_FALSE(engine.scene().HasPendingLoad());
  ads.OnInterstitialClosed.Raise();
  EXPECT_TRUE(engine.scene().HasPendingLoad());
}

TEST_F(BattlePopupTest, RestartReportsTheLossAndShowsNoInterstitialAtLevelTwo) {
  progress.Level = 2;
  ads.InterstitialLoaded = true;
  // With power-ups off, restart reloads the scene directly; the next test leaves them as they are
  // and gets the play popup instead.
  stock.PowerUpEnabled = false;
  engine.scene().Register("GameplayScene", [](Scene&) {});
  std::vector<PauseState> got;
  popups->ShowPausePopup([&](PauseState s) { got.push_back(s); });
  Active<PausePopup>()->OnRestartButtonClicked();
  EXPECT_EQ(local.Count("reporting: SendLevelEvent(2, false)"), 1u);
  EXPECT_EQ(got, (std::vector<PauseState>{PauseState::Restart}));
  // An interstitial is loaded, so it is the level that holds it back.
  EXPECT_EQ(ads.InterstitialsShown, 0);
  EXPECT_TRUE(engine.scene().HasPendingLoad());
}

TEST_F(BattlePopupTest, RestartWithPowerUpsGoesThroughThePlayPopupWithoutItsClose) {
  progress.Level = 4;
  ads.InterstitialLoaded = true;
  popups->ShowPausePopup(nullptr);
  Active<PausePopup>()->OnRestartButtonClicked();
  // Long enough for the pause popup to close and the play popup to replace it.
  engine.Advance(0.25);
  EXPECT_TRUE(popups->IsPopupActive());
  auto* play = dynamic_cast<PlayPopup*>(popups->ActivePopup());
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(play->CloseButton->gameObject()->activeSelf());
  // The interstitial is not shown by the pause popup on this path but left to the play popup.
  EXPECT_TRUE(play->ShowsInterstitial());
}

TEST_F(BattlePopupTest, GoldPurchaseNeedsThePriceOrOpensTheStore) {
  // One gold short of the price: the store opens, nothing is taken or given, and the popup's
  // callback does not run.
  user->SetGold(99);
  int closed = 0;
  popups->ShowBuyGoldFreezePopup([&] { ++closed; });
  auto* p = Active<BuyGoldFreezePopup>();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->IsRewardedOffered());
  EXPECT_EQ(p->GoldText->text, "100");
  EXPECT_EQ(p->CountText->text, "x3");
  p->OnBuyButtonClicked();
  EXPECT_NE(p->OpenedStore(), nullptr);
  EXPECT_EQ(user->GetGold(), 99);
  EXPECT_EQ(stock.FreezeCount, 0);
  EXPECT_EQ(closed, 0);
  // Exactly the price is enough: 100 - 100 leaves 0 gold, the stock goes from 0 to 3, and only now
  // does the callback run.
  user->SetGold(100);
  p->OnBuyButtonClicked();
  EXPECT_EQ(user->GetGold(), 0);
  EXPECT_EQ(stock.FreezeCount, 3);
  EXPECT_EQ(closed, 1);
  engine.Advance(0.3);
  EXPECT_FALSE(popups->IsPopupActive());
}

TEST_F(BattlePopupTest, BoosterOffersTheVideoWhileTheDailyAllowanceLasts) {
  std::vector<bool> results;
  popups->ShowBuyLightningBoosterPopup([&](bool b) { results.push_back(b); });
  auto* p = Active<BuyLightningBoosterPopup>();
  ASSERT_TRUE(p->IsRewardedOffered());
  EXPECT_EQ(p->CountText->text, "x1");
  EXPECT_FALSE(p->BuyButton->interactable);  // until a video loads
  ads.LoadRewarded();
  EXPECT_TRUE(p->BuyButton->interactable);
  p->OnBuyButtonClicked();
  ASSERT_EQ(ads.RewardedShown.size(), 1u);
  EXPECT_EQ(ads.RewardedShown[0], RewardedType::LightningBooster);
  // A finished video gives one booster, reports true and counts against the day's allowance.
  ads.FinishRewarded(true);
  EXPECT_EQ(stock.LightningBoosterCount, 1);
  EXPECT_EQ(results, (std::vector<bool>{true}));
  EXPECT_EQ(user->GetTotalRewardedInDay(), 1);
  engine.Advance(0.3);

  // The allowance used up: only the gold way, 3 for 290.
  for (int i = 0; i < ConfigController::kRewardedPerDay; ++i) config->ConsumeDailyRewarded();
  // The loop above makes kRewardedPerDay uses on top of the video just watched, so the allowance
  // is gone whatever its size.
  popups->ShowBuyLightningBoosterPopup([&](bool b) { results.push_back(b); });
  auto* q = Active<BuyLightningBoosterPopup>();
  EXPECT_FALSE(q->IsRewardedOffered());
  EXPECT_EQ(q->GoldText->text, "290");
  EXPECT_EQ(q->CountText->text, "x3");
  EXPECT_FALSE(q->AdContainer->activeSelf());
  // Closing without a purchase still calls back, with false, so callers get an answer either way.
  q->OnCloseButtonClicked();
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

}  // namespace
