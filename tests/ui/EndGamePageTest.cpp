// The end of a level through a real gameplay scene: the wait, the rating
// prompt, the results page and what it stores, the multiplier, the
// interstitial on leaving and the way back to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "battle/BattleLog.h"
#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "players/Autoplayer.h"
#include "profile/ConfigController.h"
#include "profile/UserController.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/render/XDisplay.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/battle/EndGamePage.h"
#include "ui/menus/RouletteUI.h"
#include "ui/menus/StarChestUI.h"
#include "ui/shell/Ads.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/shell/Popup.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/RewardedSliderUI.h"
#include "ui/shell/SceneFlow.h"

using namespace fh;

namespace {

// The frozen clock in seconds. The config controller is given the same instant times 1000, and a
// loss that starts the life clock must store exactly this value.
constexpr int64_t kNow = 1'750'000'000;

// Stands for the rating popup: opening it marks the rating as asked for this launch.
class TestRateUsPopup : public Popup {};

class EndGameTest : public test::ScreenFixture {
 protected:
  EndGameTest() {
    user = test::StartRecord(engine, store, dir, [] { return kNow; });
    user->gameObject()->MarkPersistent();
    config = user->gameObject()->AddComponent<ConfigController>();
    config->UseStore(&store);
    config->SetClock([] { return kNow * 1000; });
    config->SetUser(user);
    // The service is a global pointer to a member of this fixture, so the destructor has to take
    // it back before the member dies.
    IAdService::Set(&ads);
    // Keeps the two reward events and drops the rest of the battle log, so indexes into `events`
    // count rewards only: the level's own first, then the multiplier's.
    log = BattleLog::Attach([this](const BattleLog::Line& l) {
      std::string e = l["event"];
      if (e == "level_reward" || e == "multiplier_reward") events.push_back(l);
    });
    // Replaces the real menu by one named object, which is all AtMenu looks for.
    engine.scene().Register(SceneFlow::kMenuScene, [](Scene& s) { s.CreateObject("MenuMarker"); });
  }
  // The log listener captures this fixture and goes first. The scene is cleared while the ad
  // service is still set, because the page takes its ad listeners off as it goes; only then is the
  // pointer reset.
  ~EndGameTest() override {
    log.Reset();
    if (PopupController::Instance) PopupController::Instance->KillActivePopup();
    engine.scene().Clear();
    IAdService::Set(nullptr);
    Log::SetEnabled(true);
  }

  void Start(int level) {
    user->SetLevel(level);
    user->SetUserInGame(true);
    OpenLevel("screen/three_buildings.json", level);
    page = FreshPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(GameController::Instance->_endgamePage, page);
  }
  // The scene's page. The piggy's fill has its own tests (tests/menus/ChestPiggyTest.cpp);
  // here its turn passes at once.
  EndGamePage* FreshPage() {
    auto* p = engine.scene().FindObjectOfType<EndGamePage>();
    if (p) {
      EXPECT_NE(p->PiggyBankUI, nullptr);
      p->PiggyBankUI = nullptr;
    }
    return p;
  }
  Level* CurrentLevel() { return GameController::Instance->GetLevelController()->CurrentLevel; }
  void Win(int stars = 0) {
    for (int i = 0; i < stars; ++i) CurrentLevel()->OnIncreaseStarCharacterDie();
    GameController::Instance->OnLevelCompleted();
  }
  // Through the pointer, as a player taps it.
  void Tap(Button* b) {
    ASSERT_TRUE(b->IsClickable()) << b->gameObject()->name();
    Rect r = b->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    Vec2 p{r.CenterX(), r.CenterY()};
    Input::PointerPress(p);
    engine.Step();
    Input::PointerRelease(p);
    engine.Step();
  }
  static bool Shown(Button* b) { return b->gameObject()->ActiveInHierarchy(); }
  static bool Shown(GameObject* g) { return g->ActiveInHierarchy(); }
  bool AtMenu() { return engine.scene().Find("MenuMarker") != nullptr; }
  void Leave(Button* b) {
    Tap(b);
    engine.Step();
    EXPECT_TRUE(AtMenu());
  }

  TempDir dir;
  PrefsStore store;
  UserController* user = nullptr;
  ConfigController* config = nullptr;
  LocalAds ads;
  EndGamePage* page = nullptr;
  Subscription log;
  std::vector<BattleLog::Line> events;
};

TEST_F(EndGameTest, WinAtLevelTwoPaysOnceCountsTheCoinsAndGoesBackToTheMenu) {
  user->SetGold(100);
  user->SetDifficultyLevel(4);
  ads.InterstitialLoaded = true;
  while (user->GetSessionCount() < 1) user->IncreaseSessionCount();
  Start(2);
  int firstSession = 0;
  page->SendFirstSessionLevelEvents = [&](int) { ++firstSession; };
  Win(3);
  EXPECT_FALSE(user->IsUserInGame());  // cleared when the sequence starts
  engine.Advance(1.4);
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ(user->GetGold(), 100);
  engine.Advance(0.2);
  ASSERT_TRUE(page->IsShown());
  EXPECT_TRUE(engine.scene().Find("EndGamePage")->ActiveInHierarchy());

  // Paid once at set-up, through the progression rules.
  EXPECT_TRUE(user->IsLastLevelWin());
  EXPECT_FALSE(user->IsLastPlayedLevelFailed);
  EXPECT_EQ(user->GetGold(), 120);
  EXPECT_EQ(user->GetLevel(), 3);
  EXPECT_EQ(user->GetDifficultyLevel(), 4);
  EXPECT_EQ(user->GetStarChest(), 3);
  EXPECT_EQ(user->GetPiggyBankGold(), 50);  // without the piggy's screen it fills at once off Android
  EXPECT_EQ(StarChestUI::StarBefore, 0);
  EXPECT_EQ(StarChestUI::CollectedStar, 3);
  EXPECT_EQ(page->ResultText->text, "LEVEL COMPLETED");
  EXPECT_EQ(page->RewardGoldText->text, "+20");
  EXPECT_TRUE(Shown(page->RewardGoldParent));
  EXPECT_TRUE(Shown(page->GoldParent));
  EXPECT_TRUE(Shown(page->WinBackground));
  EXPECT_FALSE(Shown(page->LossBackground));
  EXPECT_FALSE(Shown(page->LifeText->gameObject()));
  EXPECT_TRUE(Shown(page->ContinueButton));
  EXPECT_FALSE(Shown(page->RewardedButton));
  EXPECT_FALSE(Shown(page->NoThanksButton));
  EXPECT_EQ(page->GoldText->text, "100");
  EXPECT_EQ(firstSession, 0);  // from level 3 only

  // The coins fly after 1 s and the counter reaches the new gold 2 s later.
  engine.Advance(1.1);
  EXPECT_TRUE(page->CollectCoin->IsFlying());
  engine.Advance(3.0);
  EXPECT_EQ(page->GoldText->text, "120");
  EXPECT_FALSE(page->CollectCoin->IsFlying());

  // A repeated announcement does not pay again.
  GameController::Instance->OnSpaceClicked();
  engine.Advance(2.0);
  EXPECT_EQ(user->GetGold(), 120);
  EXPECT_EQ(user->GetLevel(), 3);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["level"], 2);
  EXPECT_EQ(events[0]["won"], true);
  EXPECT_EQ(events[0]["gold"], 20);
  EXPECT_EQ(events[0]["stars"], 3);

  // Level 2: no interstitial even though one is ready.
  Leave(page->ContinueButton);
  EXPECT_EQ(ads.InterstitialsShown, 0);
}

// No shortcut: the autoplayer takes every building, the level's own end check
// announces the win, and the page pays the stars the battle counted.
TEST_F(EndGameTest, AnAutoplayedBattleEndsOnTheResultsPage) {
  Start(1);
  // The -1 also catches a battle that never announced a win: the check for more than zero stars
  // would then fail.
  int stars = -1;  // as counted when the battle was won (units fighting on add more)
  // The count is copied inside the state change itself, because reading it after the loop could
  // include stars earned since the win.
  Subscription won = GameController::StateChanged.Subscribe([&](GameState s, int) {
    if (s == GameState::Win) stars = CurrentLevel()->StarCount();
  });
  engine.System<Autoplayer>();
  // At most 180 * 60 = 10800 steps, which is 180 s at 60 steps a second; the loop ends early once
  // the page shows.
  for (int i = 0; i < 180 * 60 && !page->IsShown(); ++i) engine.Step();
  ASSERT_TRUE(page->IsShown()) << "the battle did not end in 180 s";
  ASSERT_EQ(GameController::Instance->CurrentState(), GameState::Win);
  EXPECT_GT(stars, 0);
  EXPECT_EQ(user->GetLevel(), 2);
  EXPECT_EQ(user->GetGold(), 20);
  EXPECT_EQ(user->GetStarChest(), stars);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["stars"], stars);
  page->ContinueButton->Click();  // the autoplayer owns the pointer
  engine.Step();
  EXPECT_TRUE(AtMenu());
}

// Stand-ins for the lucky-spin and piggy-bank screens: they hold their callbacks.
struct HeldSpin : ILuckySpinPage {
  std::vector<int> levels;
  std::function<void(bool)> done;
  // The callback is stored and not called, so the page's sequence stays halted here until the test
  // invokes `done`.
  void OpenPage(int level, std::function<void(bool)> cb) override {
    levels.push_back(level);
    done = std::move(cb);
  }
};
struct HeldPiggy : IPiggyBankPage {
  std::vector<bool> wins;
  std::function<void()> done;
  void ShowPiggyBank(bool isWin, std::function<void()> cb) override {
    wins.push_back(isWin);
    done = std::move(cb);
  }
};

// Each screen must answer before the next one opens: wheel, piggy bank, results. The ready
// interstitial must still stay away, because the wheel reported a watched video.
TEST_F(EndGameTest, LuckySpinThenPiggyBankThenTheResultsAndASpinVideoKeepsTheInterstitialAway) {
  ads.InterstitialLoaded = true;
  Start(3);
  HeldSpin spin;
  HeldPiggy piggy;
  // The page gets plain pointers to these locals. They must be set before Win starts the sequence,
  // and the page is left before they go out of scope.
  page->RouletteUI = &spin;
  page->PiggyBankUI = &piggy;
  Win();
  engine.Advance(1.6);
  ASSERT_EQ(spin.levels, std::vector<int>{3});
  EXPECT_TRUE(user->IsLastLevelWin());
  EXPECT_TRUE(piggy.wins.empty());
  // Two more seconds without an answer change nothing: the page waits for the wheel's callback,
  // not for a time.
  engine.Advance(2.0);
  EXPECT_FALSE(page->IsShown());
  spin.done(true);  // a rewarded video was watched on the wheel
  engine.Step();
  ASSERT_EQ(piggy.wins, std::vector<bool>{true});
  EXPECT_FALSE(page->IsShown());
  piggy.done();
  engine.Step();
  ASSERT_TRUE(page->IsShown());
  EXPECT_EQ(user->GetPiggyBankGold(), 0);  // the piggy-bank screen fills it, not the page
  EXPECT_TRUE(page->IsAtLeastOneRewardedWatched());
  // Leave taps through the pointer and asserts that the button is clickable, so the fade has to
  // finish first.
  engine.Advance(0.3);  // faded in
  Leave(page->ContinueButton);
  EXPECT_EQ(ads.InterstitialsShown, 0);
  // A late callback from a screen that outlived the page reaches nothing.
  spin.done(false);
  piggy.done();
}

// Pins the turn rules without a scene. Levels 3 and 6 bring the wheel while 2 and 4 do not, and a
// false second argument cancels it even on level 3.
TEST(EndGameRulesTest, LuckySpinAndPiggyBankTurns) {
  EXPECT_FALSE(IsLuckySpinDue(2, true));
  EXPECT_TRUE(IsLuckySpinDue(3, true));
  EXPECT_FALSE(IsLuckySpinDue(3, false));
  EXPECT_FALSE(IsLuckySpinDue(4, true));
  EXPECT_TRUE(IsLuckySpinDue(6, true));
  EXPECT_TRUE(IsPiggyBankFillDue(true, false));
  EXPECT_FALSE(IsPiggyBankFillDue(true, true));
  EXPECT_FALSE(IsPiggyBankFillDue(false, false));
}

// Starting chests, the stars of the battle, and what both chests must hold after the win.
struct ChestCase {
  int starChest, stars, levelChest;
  int wantStarChest, wantLevelChest;
};

class EndGameChestTest : public EndGameTest, public ::testing::WithParamInterface<ChestCase> {};

// Both chests are written to the record before the level opens, and the win then adds the battle's
// stars to one and a single step to the other.
TEST_P(EndGameChestTest, ChestsFillAndStopAtTheirCaps) {
  const ChestCase& c = GetParam();
  user->SetStarChest(c.starChest);
  user->SetLevelChest(c.levelChest);
  while (user->GetSessionCount() < 1) user->IncreaseSessionCount();
  Start(3);
  std::vector<int> firstSession;
  page->SendFirstSessionLevelEvents = [&](int level) { firstSession.push_back(level); };
  Win(c.stars);
  engine.Advance(1.6);
  ASSERT_TRUE(page->IsShown());
  EXPECT_EQ(user->GetStarChest(), c.wantStarChest);
  EXPECT_EQ(user->GetLevelChest(), c.wantLevelChest);
  // The values handed to the star chest screen are not capped: from 995 with 10 stars it gets 995
  // and 10, although the record stops at 1000.
  EXPECT_EQ(StarChestUI::StarBefore, c.starChest);
  EXPECT_EQ(StarChestUI::CollectedStar, c.stars);
  EXPECT_EQ(firstSession, std::vector<int>{3});  // first session, level 3
}

// Star chest: 995 + 10 = 1005 is cut to 1000, a full 1000 stays, and 990 + 5 = 995 fits. Level
// chest: 4 goes to 5, 5 stays at 5, and 0 goes to 1.
INSTANTIATE_TEST_SUITE_P(Caps, EndGameChestTest,
                         ::testing::Values(ChestCase{995, 10, 4, 1000, 5}, ChestCase{1000, 10, 5, 1000, 5},
                                           ChestCase{990, 5, 0, 995, 1}));

// The record before the loss and what must be left after it; `clockStarts` tells whether the loss
// has to write the time it happened.
struct FailCase {
  int lives, difficulty;
  int wantLives, wantDifficulty;
  bool clockStarts;
};

class EndGameFailTest : public EndGameTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(EndGameFailTest, ALossCostsALifeLowersTheDifficultyAndPaysTen) {
  const FailCase& c = GetParam();
  user->SetGold(50);
  user->SetLife(c.lives);
  user->SetLostTime(-1);
  user->SetDifficultyLevel(c.difficulty);
  ads.InterstitialLoaded = true;
  ads.RewardedLoaded = true;  // a loss offers no multiplier
  Start(5);
  GameController::Instance->OnLevelFailed();
  engine.Advance(1.6);
  ASSERT_TRUE(page->IsShown());
  EXPECT_FALSE(user->IsLastLevelWin());
  EXPECT_TRUE(user->IsLastPlayedLevelFailed);
  EXPECT_EQ(user->GetLife(), c.wantLives);
  EXPECT_EQ(user->GetLostTime(), c.clockStarts ? kNow : -1);
  EXPECT_EQ(user->GetDifficultyLevel(), c.wantDifficulty);
  EXPECT_EQ(user->GetGold(), 60);
  EXPECT_EQ(user->GetLevel(), 5);
  EXPECT_EQ(user->GetPiggyBankGold(), 0);
  EXPECT_EQ(StarChestUI::CollectedStar, 0);
  EXPECT_EQ(page->ResultText->text, "LEVEL FAILED");
  EXPECT_EQ(page->RewardGoldText->text, "+10");
  EXPECT_EQ(page->LifeText->text, "\u2665 " + std::to_string(c.wantLives) + "/5");
  EXPECT_TRUE(Shown(page->LifeText->gameObject()));
  EXPECT_TRUE(Shown(page->RewardGoldParent));
  EXPECT_TRUE(Shown(page->GoldParent)) << "the counter shows after a loss too";
  EXPECT_EQ(page->GoldText->text, "60") << "with the reward: no coins fly after a loss";
  EXPECT_FALSE(Shown(page->WinBackground));
  EXPECT_TRUE(Shown(page->LossBackground));
  EXPECT_FALSE(Shown(page->RewardedButton));
  EXPECT_TRUE(Shown(page->ContinueButton));
  engine.Advance(4.0);
  EXPECT_FALSE(page->CollectCoin->IsFlying());  // no coins after a loss
  EXPECT_FALSE(Shown(page->NoThanksButton));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["won"], false);
  EXPECT_EQ(events[0]["gold"], 10);
  // Failed levels never show an interstitial.
  Leave(page->ContinueButton);
  EXPECT_EQ(ads.InterstitialsShown, 0);
}

// Five lives drop to 4 and start the clock; 3 drop to 2 and leave it alone; 0 stays 0 and does not
// go negative. Difficulty goes from 2 to 0, from 4 to 1, and stays at 0.
INSTANTIATE_TEST_SUITE_P(Lives, EndGameFailTest,
                         ::testing::Values(FailCase{5, 2, 4, 0, true}, FailCase{3, 4, 2, 1, false},
                                           FailCase{0, 0, 0, 0, false}));

TEST_F(EndGameTest, RatingComesFirstFromLevelFourAndOncePerLaunch) {
  PopupController::Instance = nullptr;  // made again with the battle's screen services
  Start(4);
  PopupController* popups = PopupController::Instance;
  ASSERT_NE(popups, nullptr);
  popups->Templates[PopupKind::RateUs] = [this](Transform* parent) {
    user->IsRateUsRequestedCurrentSession = true;
    return MakePopupRoot(parent, "RateUsPopup")->AddComponent<TestRateUsPopup>();
  };
  Win(2);
  engine.Step();
  engine.Step();
  ASSERT_NE(dynamic_cast<TestRateUsPopup*>(popups->ActivePopup()), nullptr);
  engine.Advance(3.0);
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ(user->GetLevel(), 4);
  // Stars earned while it was open count: they are read when it closes.
  CurrentLevel()->OnIncreaseStarCharacterDie();
  popups->CloseActivePopup(true, nullptr);
  engine.Advance(0.5);
  EXPECT_FALSE(page->IsShown());
  engine.Advance(1.3);
  ASSERT_TRUE(page->IsShown());
  EXPECT_EQ(StarChestUI::CollectedStar, 3);
  EXPECT_EQ(user->GetLevel(), 5);

  // The next battle of this launch goes straight to the results.
  engine.scene().LoadSceneNow(kGameplaySceneName);
  engine.Step(0.0);
  page = FreshPage();
  ASSERT_NE(page, nullptr);
  Win();
  engine.Step();
  engine.Step();
  EXPECT_EQ(popups->ActivePopup(), nullptr);
  engine.Advance(1.5);
  EXPECT_TRUE(page->IsShown());
}

// With no template registered there is no popup whose closing could resume the sequence, so at
// level 4 the win must reach the results in the normal time.
TEST_F(EndGameTest, WithoutARatingPopupTheWinGoesOnAtOnce) {
  Start(4);
  ASSERT_FALSE(PopupController::Instance->HasTemplate(PopupKind::RateUs));
  Win();
  engine.Advance(1.6);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(user->GetLevel(), 5);
}

TEST_F(EndGameTest, MultiplierPaysTheExtraOnlyWhenTheVideoRewards) {
  user->SetGold(100);
  ads.RewardedLoaded = true;
  ads.InterstitialLoaded = true;
  Start(5);
  // Set before the win, so the cursor never leaves the middle and the multiplier is known when the
  // claim is tapped.
  page->Slider->_cursorSpeed = 0;  // the cursor rests at the middle: x5
  Win();
  // One frame after the page is due. The payment is already made while the reward line and the
  // buttons have yet to appear, which the next checks follow in turn.
  engine.Advance(1.5 + 1.0 / 60);
  ASSERT_TRUE(page->IsShown());
  EXPECT_EQ(user->GetGold(), 120);  // the single reward is paid at once
  EXPECT_FALSE(Shown(page->ContinueButton));
  EXPECT_FALSE(Shown(page->RewardGoldParent));
  EXPECT_FALSE(Shown(page->RewardedButton));
  engine.Advance(0.35);
  EXPECT_TRUE(Shown(page->RewardGoldParent));
  engine.Advance(0.7);
  EXPECT_TRUE(Shown(page->RewardedButton));
  EXPECT_TRUE(Shown(page->Slider->gameObject()));
  engine.Advance(1.5);  // grown
  // The offer names the whole amount, 20 * 5 = 100, and not the 80 that the claim adds to the 20
  // already paid.
  EXPECT_EQ(page->Slider->ClaimText->text, "CLAIM +100");
  EXPECT_FALSE(Shown(page->NoThanksButton));

  Tap(page->RewardedButton);
  ASSERT_EQ(ads.RewardedShown, std::vector<RewardedType>{RewardedType::MultiplyGold});
  EXPECT_EQ(page->RewardedMultiplier(), 5);
  EXPECT_FALSE(Shown(page->Slider->gameObject()));
  // Delivers the outcome of the video. Until this call the record holds 120; the reward adds 100 -
  // 20 = 80 and brings it to 200.
  ads.FinishRewarded(true);
  EXPECT_EQ(user->GetGold(), 200);  // 20 at once and 80 now
  EXPECT_EQ(user->GetTotalRewardedInDay(), 1);
  EXPECT_EQ(page->RewardGoldText->text, "+100");
  EXPECT_TRUE(Shown(page->ContinueButton));
  EXPECT_FALSE(Shown(page->RewardedButton));
  engine.Advance(3.5);
  EXPECT_EQ(page->GoldText->text, "200");
  EXPECT_FALSE(Shown(page->NoThanksButton));  // its timer went with the claim
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["event"], "multiplier_reward");
  EXPECT_EQ(events[1]["multiplier"], 5);
  EXPECT_EQ(events[1]["gold"], 80);

  // A watched rewarded video keeps the interstitial away.
  Leave(page->ContinueButton);
  EXPECT_EQ(ads.InterstitialsShown, 0);
}

TEST_F(EndGameTest, ClaimAtTheEdgePaysDoubleAndAClosedVideoPaysNothingExtra) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched);
    user->SetGold(0);
    ads.RewardedLoaded = true;
    ads.InterstitialLoaded = true;
    events.clear();
    if (page) {
      engine.scene().LoadSceneNow(kGameplaySceneName);
      engine.Step(0.0);
      page = FreshPage();
    } else {
      Start(5);  // not a lucky-spin level: the wheel would come first
    }
    Win();
    engine.Advance(1.5 + 2.5);  // the claim button has grown
    ASSERT_TRUE(Shown(page->RewardedButton));
    // Freeze the cursor at x = 210 (the x2 zone) and claim.
    page->Slider->Stop();
    page->Slider->SliderTransform->SetAnchoredPosition({210, 0});
    Tap(page->RewardedButton);
    EXPECT_EQ(page->RewardedMultiplier(), 2);
    ads.FinishRewarded(watched);
    EXPECT_EQ(user->GetGold(), watched ? 40 : 20);
    EXPECT_EQ(page->RewardGoldText->text, watched ? "+40" : "+20");
    EXPECT_TRUE(Shown(page->ContinueButton));
    EXPECT_FALSE(Shown(page->RewardedButton));
    EXPECT_FALSE(Shown(page->NoThanksButton));
    engine.Advance(4.0);
    EXPECT_FALSE(Shown(page->NoThanksButton));
    EXPECT_EQ(events.size(), watched ? 2u : 1u);
  }
  // Closed early: nothing was watched, so the interstitial may show from level 3.
  Tap(page->ContinueButton);
  EXPECT_EQ(ads.InterstitialsShown, 1);
}

// What the leaving rule depends on (level, purchase, ad readiness) and how many interstitials may
// be seen.
struct InterstitialCase {
  int level;
  bool noAds, interstitialReady;
  int wantShown;
};

class EndGameInterstitialTest : public EndGameTest, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(EndGameInterstitialTest, ShownOnLeavingOnlyWhenTheRuleAllows) {
  const InterstitialCase& c = GetParam();
  user->SetNoAdsPurchased(c.noAds);
  ads.RewardedLoaded = true;
  ads.InterstitialLoaded = c.interstitialReady;
  Start(c.level);
  Win();
  // Runs only when the page has the real wheel and the level brings it, which among these cases is
  // level 3. Without declining it, the results page would never open.
  if (auto* wheel = dynamic_cast<RouletteUI*>(page->RouletteUI); wheel && IsLuckySpinDue(c.level, true)) {
    engine.Advance(1.6 + 4.2);  // the lucky spin comes first: declined
    ASSERT_TRUE(wheel->IsShown());
    wheel->NoThanksButtonClicked();
  }
  // The page opens after about 1.5 s and "no thanks" comes 4 s later. As long as the multiplier is
  // on offer, that button is the way out and "continue" stays hidden.
  engine.Advance(1.6 + 4.0);
  ASSERT_TRUE(Shown(page->NoThanksButton));
  EXPECT_FALSE(Shown(page->ContinueButton));
  Leave(page->NoThanksButton);
  EXPECT_EQ(ads.InterstitialsShown, c.wantShown);
  EXPECT_EQ(user->GetGold(), 20);  // the single reward only
}

// Level 3 shows the ad. Each of the others has a single reason not to: level 2 is too low, one
// player has bought the ads away, and one ad is not loaded.
INSTANTIATE_TEST_SUITE_P(Rule, EndGameInterstitialTest,
                         ::testing::Values(InterstitialCase{3, false, true, 1}, InterstitialCase{2, false, true, 0},
                                           InterstitialCase{7, true, true, 0}, InterstitialCase{7, false, false, 0}));

TEST_F(EndGameTest, AdvertisingCallbacksAfterThePageIsGoneReachNothing) {
  ads.RewardedLoaded = true;
  Start(5);
  Win();
  engine.Advance(1.5 + 2.5);
  Tap(page->RewardedButton);
  // The claim has put exactly one listener on the service; the zeros after leaving show that the
  // page took it off again.
  ASSERT_EQ(ads.OnRewardedAdClosed.ListenerCount(), 1u);
  // The video never displays; the player leaves through "no thanks", there 4 s after the page opened.
  engine.Advance(2.5);
  int gold = user->GetGold();
  Leave(page->NoThanksButton);
  EXPECT_EQ(ads.OnRewardedAdClosed.ListenerCount(), 0u);
  EXPECT_EQ(ads.OnRewardedAdRewarded.ListenerCount(), 0u);
  // The service still delivers its reward, but with no listener left the gold must stay as it was
  // before leaving.
  ads.FinishRewarded(true);
  EXPECT_EQ(user->GetGold(), gold);
}

TEST_F(EndGameTest, TapsOnTheWayOutChangeTheSceneOnce) {
  Start(2);
  int loads = 0;
  // Takes the place of the fixture's menu builder and counts how often the menu scene is built.
  engine.scene().Register(SceneFlow::kMenuScene, [&loads](Scene& s) {
    ++loads;
    s.CreateObject("MenuMarker");
  });
  Win();
  engine.Advance(1.6);
  // Both clicks fall into the same frame, before any step could change the scene, so the second
  // one meets a page that is already on its way out.
  page->OnNextButtonClicked();
  page->OnNextButtonClicked();
  engine.Step();
  engine.Step();
  EXPECT_EQ(loads, 1);
}

// Drawn in a real window: the results card of a win with the multiplier offered, and of a loss.
// FORTHOLD_SHOT_DIR keeps the pictures (endgame-win-offer.png, endgame-loss-card.png).
TEST_F(EndGameTest, DrawsTheResultsCardInAWindow) {
  // Locals are destroyed in reverse order: renderer, window, display, and this scope last, so it
  // spans the life of all the others.
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  if (!test::OpenTestWindow(window, 540, 960, &err)) GTEST_SKIP() << err;
  const char* keep = std::getenv("FORTHOLD_SHOT_DIR");
  // Made after the window, since GL calls need a current context. A missing display or window
  // skips the test, but a missing backend fails it.
  auto backend = MakeGlBackend(&err);
  ASSERT_TRUE(backend) << err;
  Renderer renderer(std::move(backend));
  // Reads the strings from the renderer's last frame, so the checks cover what was really
  // submitted for drawing and not only what the widgets hold.
  auto texts = [&] { return renderer.LastFrame().overlay.Texts(); };
  auto has = [&](const std::string& t) {
    auto all = texts();
    return std::find(all.begin(), all.end(), t) != all.end();
  };
  for (bool won : {true, false}) {
    SCOPED_TRACE(won);
    ads.RewardedLoaded = won;
    if (won) {
      Start(5);
      Win(14);
    } else {
      engine.scene().LoadSceneNow(kGameplaySceneName);
      engine.Step(0.0);
      GameController::Instance->OnLevelFailed();
    }
    // 2.8 s after the page opened: the offer has grown, and "no thanks", due at 4 s, is not there
    // yet.
    engine.Advance(1.5 + 2.8);
    renderer.Render();
    EXPECT_TRUE(has(won ? "LEVEL COMPLETED" : "LEVEL FAILED"));
    EXPECT_TRUE(has(won ? "+20" : "+10"));
    // The zone labels belong to the multiplier slider, so "x5" is drawn for the win with an offer
    // only, and "CONTINUE" for the loss only.
    EXPECT_EQ(has("x5"), won);
    EXPECT_EQ(has("CONTINUE"), !won);
    if (keep) {
      auto file = std::filesystem::path(keep) / (won ? "endgame-win-offer.png" : "endgame-loss-card.png");
      EXPECT_TRUE(renderer.SaveScreenshot(file, &err)) << err;
    }
  }
}

}  // namespace
