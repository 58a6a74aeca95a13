/*
 * Runs the battle HUD in an opened level and checks its counters, power-up buttons, popups, gold
 * labels and rewarded-video bubble. Tests act by calling the HUD's button handlers or by raising
 * the input and game events themselves, then compare texts, stock and the pause and power-up
 * signals the fixture records. Popups and labels are animated, so engine time is advanced before
 * their outcome is read. The subscriptions, the ad service and the popup controller are shared
 * globally, and for that reason each fixture undoes its part at the end. A last test measures the
 * pause popup in several window shapes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/pool/ObjectPool.h"
#include "engine/ui/Ui.h"
#include "players/InputController.h"
#include "players/PowerUpController.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/battle/GameplayUI.h"
#include "ui/battle/GoldLabels.h"
#include "ui/battle/PausePopup.h"
#include "ui/battle/PowerUpRewardedUI.h"
#include "ui/battle/PurchasePopups.h"
#include "ui/shell/Ads.h"
#include "ui/shell/Popup.h"

using namespace fh;

namespace {

class HudTest : public test::ScreenFixture {
 protected:
  // Stock is set before the level opens, so the HUD's first labels already show it. The
  // subscriptions add up: opening a second level without clearing `subs` first would record each
  // signal twice.
  void Open(int level, int freeze = 0, int army = 0) {
    stock.FreezeCount = freeze;
    stock.ArmyCount = army;
    OpenLevel("screen/three_buildings.json", level);
    hud = engine.scene().FindObjectOfType<GameplayUI>();
    ASSERT_NE(hud, nullptr);
    pauses.clear();
    subs += HudEvents::GamePaused.Subscribe([this](bool p) { pauses.push_back(p); });
    subs += HudEvents::PowerUpUsed.Subscribe([this](PowerUpType t) { used.push_back(t); });
  }
  ~HudTest() override {
    subs.Clear();
    if (PopupController::Instance) PopupController::Instance->KillActivePopup();
  }
  // Looks at the object's own flag only, not at its parents, and takes a null pointer as not
  // shown.
  static bool Shown(GameObject* g) { return g && g->activeSelf(); }

  GameplayUI* hud = nullptr;
  std::vector<bool> pauses;
  std::vector<PowerUpType> used;
  SubscriptionSet subs;
};

TEST_F(HudTest, StockCountsReadPlusAtZeroAndCapAtOneHundred) {
  // The cap starts above one hundred: 100 is still written out and 101 is the first to read
  // "100+".
  const std::pair<int, const char*> cases[] = {{0, "+"}, {1, "1"}, {99, "99"}, {100, "100"}, {101, "100+"}, {500, "100+"}};
  for (auto& [stock, text] : cases) EXPECT_EQ(GameplayUI::CountLabel(stock), text) << stock;
}

TEST_F(HudTest, PowerUpButtonsUnlockAtLevelsFiveAndTen) {
  struct Case {
    int level;
    bool freeze, army;
  };
  for (Case c : {Case{4, false, false}, Case{5, true, false}, Case{9, true, false}, Case{10, true, true}}) {
    // The level goes into the progress source as well as into Open, so both agree on what is
    // unlocked.
    progress.Level = c.level;
    Open(c.level, 3, 0);
    EXPECT_EQ(Shown(hud->Freeze.UnlockedGroup), c.freeze) << c.level;
    EXPECT_EQ(Shown(hud->Freeze.LockedGroup), !c.freeze) << c.level;
    EXPECT_EQ(Shown(hud->Army.UnlockedGroup), c.army) << c.level;
    EXPECT_EQ(Shown(hud->Army.LockedGroup), !c.army) << c.level;
    EXPECT_FALSE(Shown(hud->Army.AdCounterGroup));
    EXPECT_EQ(hud->Freeze.CountText->text, "3");
    EXPECT_EQ(hud->Army.CountText->text, "+");
    EXPECT_EQ(hud->LevelText->text, "LEVEL " + std::to_string(c.level));
    // Clears the scene and then the listeners, so the next case opens a fresh HUD and records into
    // a single set of subscriptions.
    engine.scene().Clear();
    subs.Clear();
  }
}

TEST_F(HudTest, PowerUpsHiddenForRecordsWithoutThem) {
  // Level 12 is past both unlock levels and both stocks are 3, so this switch is the only reason
  // for the buttons to be hidden.
  stock.PowerUpEnabled = false;
  Open(12, 3, 3);
  EXPECT_FALSE(Shown(hud->Freeze.Container));
  EXPECT_FALSE(Shown(hud->Army.Container));
}

TEST_F(HudTest, ArmyIsSpentOnceUntilItIsPlaced) {
  Open(10, 0, 2);
  hud->ArmyButtonClicked();
  EXPECT_EQ(stock.ArmyCount, 1);
  EXPECT_EQ(used, (std::vector<PowerUpType>{PowerUpType::Army}));
  EXPECT_TRUE(Shown(hud->ArmyInfoPanel));
  hud->ArmyButtonClicked();  // the first army is not placed yet
  EXPECT_EQ(stock.ArmyCount, 1);
  EXPECT_EQ(used.size(), 1u);
  // Stands for the player placing the army. It closes the info panel and ends the waiting state,
  // after which the next click may spend the second unit.
  InputController::ArmySpawned.Raise();
  EXPECT_FALSE(Shown(hud->ArmyInfoPanel));
  EXPECT_FALSE(hud->IsArmySpawning());
  hud->ArmyButtonClicked();
  EXPECT_EQ(stock.ArmyCount, 0);
  EXPECT_EQ(hud->Army.CountText->text, "+");
}

TEST_F(HudTest, EmptyStockPausesAndOpensThePurchasePopupUntilItCloses) {
  Open(10, 0, 0);
  hud->ArmyButtonClicked();
  EXPECT_EQ(pauses, (std::vector<bool>{true}));
  engine.Advance(0.5);
  auto* popup = dynamic_cast<BuyGoldArmyPopup*>(PopupController::Instance->ActivePopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(used.empty());
  // Closing the popup is what sends the resume signal, so the record grows from {true} to {true,
  // false}.
  popup->OnCloseButtonClicked();
  engine.Advance(0.5);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_FALSE(PopupController::Instance->IsPopupActive());
  // Freeze the same way.
  hud->FreezeButtonClicked();
  engine.Advance(0.5);
  EXPECT_NE(dynamic_cast<BuyGoldFreezePopup*>(PopupController::Instance->ActivePopup()), nullptr);
  EXPECT_EQ(pauses.back(), true);
}

TEST_F(HudTest, FreezeWithStockIsUsedAtOnce) {
  Open(5, 1, 0);
  hud->FreezeButtonClicked();
  EXPECT_EQ(stock.FreezeCount, 0);
  EXPECT_EQ(used, (std::vector<PowerUpType>{PowerUpType::Freeze}));
  // A power-up taken from stock opens no popup, so the battle is never paused for it.
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(hud->Freeze.CountText->text, "+");
}

TEST_F(HudTest, PauseWorksOnlyWhilePlayingAndContinueResumes) {
  Open(1);
  ASSERT_EQ(GameController::Instance->CurrentState(), GameState::Playing);
  hud->OnPauseButtonClicked();
  EXPECT_EQ(pauses, (std::vector<bool>{true}));
  engine.Advance(0.5);
  auto* pause = dynamic_cast<PausePopup*>(PopupController::Instance->ActivePopup());
  ASSERT_NE(pause, nullptr);
  pause->OnContinueButtonClicked();
  // The resume signal is sent by the click itself, before the popup has finished closing.
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  engine.Advance(0.5);
  EXPECT_FALSE(PopupController::Instance->IsPopupActive());
  // Once the battle is won the button must do nothing, so the count of signals stays at 2.
  GameController::Instance->ChangeState(GameState::Win, 1);
  hud->OnPauseButtonClicked();
  EXPECT_EQ(pauses.size(), 2u);
}

TEST_F(HudTest, OnePressShowsOneRunningCostLabel) {
  Open(1);
  GoldCostUI* label = hud->CostLabel;
  // Five purchases share the press number 7 and add up in one label: 5 * 10 = 50. The scale is 1
  // after a single purchase and 1.04 after five.
  for (int i = 0; i < 5; ++i) InputController::CharacterBought.Raise({0, 0, -2}, 0, TeamColor::Blue, 7);
  EXPECT_EQ(label->GoldText->text, "-50");
  EXPECT_NEAR(label->transform()->LocalScale().x, 1.04f, 1e-5);
  EXPECT_FLOAT_EQ(label->Group->alpha, 1.0f);
  float y = label->Rect->anchoredPosition.y;
  // Releasing ends the running label, but it still rises 124.8 units and fades out over the time
  // that follows.
  InputController::StickmanMouseUp.Raise();
  EXPECT_FALSE(label->IsActive());
  engine.Advance(1.6);
  EXPECT_NEAR(label->Rect->anchoredPosition.y - y, 124.8f, 0.01f);
  EXPECT_FLOAT_EQ(label->Group->alpha, 0.0f);
  // A new press starts again from one unit.
  InputController::CharacterBought.Raise({0, 0, -2}, 0, TeamColor::Blue, 8);
  EXPECT_EQ(label->GoldText->text, "-10");
  EXPECT_FLOAT_EQ(label->transform()->LocalScale().x, 1.0f);
}

TEST_F(HudTest, PooledCostLabelsRiseFadeAndReturnAndBotsShowNone) {
  Open(1);
  EXPECT_TRUE(hud->UseReusableCostLabel) << "one running label per press is the default";
  // Switches to one pooled label per purchase; the two Blue purchases below use the same press
  // number and still take two labels.
  hud->UseReusableCostLabel = false;
  ObjectPool* pool = hud->CostLabelPool;
  InputController::CharacterBought.Raise({0, 0, -2}, 0, TeamColor::Red, 1);
  EXPECT_EQ(pool->SpawnedCount(), 0);
  InputController::CharacterBought.Raise({0, 0, -2}, 0, TeamColor::Blue, 1);
  InputController::CharacterBought.Raise({0, 0, -2}, 0, TeamColor::Blue, 1);
  EXPECT_EQ(pool->SpawnedCount(), 2);
  engine.Advance(1.0);
  // Both labels are back within a second, so the pool does not grow with each purchase.
  EXPECT_EQ(pool->SpawnedCount(), 0);
}

TEST_F(HudTest, CostLabelSitsOverThePurchaseOnTheHud) {
  Open(1);
  GameController* g = GameController::Instance;
  Vec3 world{1, 0, -2};
  Vec2 sp = g->GetCameraController()->WorldToScreenPoint(world + Vec3{0, 3, 0});
  Vec2 size = hud->HudRect->Size();
  // The point 3 units above the purchase, turned from pixels into HUD units measured from the
  // centre. On a HUD 1000 wide, a point at a quarter of the screen lies at 250 - 500 = -250.
  Vec2 expect{sp.x / Screen::Width() * size.x - size.x / 2, sp.y / Screen::Height() * size.y - size.y / 2};
  hud->UseReusableCostLabel = true;
  InputController::CharacterBought.Raise(world, 0, TeamColor::Blue, 3);
  EXPECT_NEAR(hud->CostLabel->Rect->anchoredPosition.x, expect.x, 1e-3);
  EXPECT_NEAR(hud->CostLabel->Rect->anchoredPosition.y, expect.y, 1e-3);
}

TEST_F(HudTest, IncomeLabelsPlayOverPlayerBuildingsOnly) {
  Open(1);
  Level* level = GameController::Instance->GetLevelController()->CurrentLevel;
  ASSERT_EQ(level->BuildingList[0]->Color, TeamColor::Blue);
  // Long enough for one income payment and short enough that the label is still more than half
  // opaque.
  engine.Advance(2.6);  // one income tick of every level-0 building
  GoldIncomeUI* blue = hud->IncomeLabels[0];
  EXPECT_EQ(blue->GoldText->text, "+10");
  EXPECT_GT(blue->Group->alpha, 0.5f);
  EXPECT_FLOAT_EQ(hud->IncomeLabels[1]->Group->alpha, 0.0f);  // Red's
  // The labels are a fixed set with one slot per possible building; this level has three, so the
  // fourth slot stays off.
  EXPECT_FALSE(hud->IncomeLabels[3]->gameObject()->activeSelf());  // no fourth building
  EXPECT_EQ(hud->GoldText->text, std::to_string(level->PlayerController()->GetGold()));
  engine.Advance(1.6);
  EXPECT_FLOAT_EQ(blue->Group->alpha, 0.0f);
}

TEST_F(HudTest, WinAndFailHideTheHud) {
  Open(1);
  EXPECT_TRUE(hud->HudCanvas->enabled());
  GameController::Instance->ChangeState(GameState::Win, 1);
  EXPECT_FALSE(hud->HudCanvas->enabled());
  EXPECT_TRUE(hud->WinParticles->activeSelf());
}

class BubbleTest : public HudTest {
 protected:
  // A bubble with the offer chosen as the battle chooses it.
  PowerUpRewardedUI* Bubble() {
    // Every call chooses again from the current stock and makes a new bubble under the HUD.
    return MakePowerUpRewardedUI(hud->HudRect->transform(), PowerUpController::ChooseOfferType(&stock));
  }
  // The ad service is in place before the test body opens a level. TearDown removes it before
  // `ads` is destroyed, which happens ahead of the base destructor's popup clean-up.
  void SetUp() override { IAdService::Set(&ads); }
  void TearDown() override { IAdService::Set(nullptr); }
  LocalAds ads;
};

TEST_F(BubbleTest, OffersThePowerUpWithTheSmallerStock) {
  Open(12, 3, 1);
  // Repeated because equal stocks are decided by chance: with 3 against 1 the smaller stock must
  // win on all ten tries.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Bubble()->Offered(), PowerUpType::Army);
  stock.FreezeCount = 0;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Bubble()->Offered(), PowerUpType::Freeze);
  stock.FreezeCount = stock.ArmyCount = 2;
  int army = 0;
  for (int i = 0; i < 200; ++i) army += Bubble()->Offered() == PowerUpType::Army;
  // With equal stocks about 100 of 200 are expected. The band of 60 to 140 is more than five
  // standard deviations (about 7 each) wide on either side, so chance hardly ever fails it.
  EXPECT_GT(army, 60);
  EXPECT_LT(army, 140);
}

TEST_F(BubbleTest, AppearsWhenTheOfferIsShown) {
  Open(12);
  PowerUpController::PowerUpOfferDecided.Raise(false, PowerUpType::Freeze);
  EXPECT_EQ(hud->RewardedBubble, nullptr);
  // Both stocks are zero here, so a fresh choice could fall either way; the bubble must take the
  // type from the event.
  PowerUpController::PowerUpOfferDecided.Raise(true, PowerUpType::Army);
  ASSERT_NE(hud->RewardedBubble, nullptr);
  EXPECT_EQ(hud->RewardedBubble->Offered(), PowerUpType::Army) << "the bubble shows the decided offer";
  EXPECT_TRUE(hud->RewardedBubble->ArmyIcon->activeSelf());
  EXPECT_FALSE(hud->RewardedBubble->FreezeIcon->activeSelf());
  EXPECT_TRUE(hud->RewardedBubble->gameObject()->transform().IsChildOf(hud->HudRect->transform()));
}

TEST_F(BubbleTest, EndsOnceAndOnlyForItsOwnVideo) {
  Open(12, 0, 0);
  std::vector<std::pair<bool, PowerUpType>> ended;
  int started = 0;
  subs += HudEvents::PowerUpRewardedStarted.Subscribe([&] { ++started; });
  subs += HudEvents::PowerUpRewardedEnded.Subscribe([&](bool w, PowerUpType t) { ended.push_back({w, t}); });
  PowerUpRewardedUI* b = Bubble();
  // A video of another screen closes: nothing.
  ads.FinishRewarded(true);
  EXPECT_TRUE(ended.empty());
  // A tap with no video hides the bubble and does not pause.
  b->OnRewardedButtonClicked();
  EXPECT_FLOAT_EQ(b->Group->alpha, 0.0f);
  EXPECT_EQ(started, 0);
  ads.RewardedLoaded = true;
  b->OnRewardedButtonClicked();
  EXPECT_EQ(started, 1);
  ASSERT_EQ(ads.RewardedShown.size(), 1u);
  // Both stocks are zero, so the offered type is random and the expected video has to be derived
  // from the bubble.
  EXPECT_EQ(ads.RewardedShown[0], b->Offered() == PowerUpType::Army ? RewardedType::Army : RewardedType::Freeze);
  EXPECT_FALSE(b->BubbleButton->interactable);
  ads.FinishRewarded(true);
  // A second close of the same video must not end the offer again, so `ended` keeps one entry.
  ads.FinishRewarded(true);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].first);
  // Failing to display ends the offer unwatched.
  PowerUpRewardedUI* c = Bubble();
  ads.RewardedLoaded = true;
  c->OnRewardedButtonClicked();
  // The first bubble still exists but has finished its video, so only the second one may answer
  // and the total is 2, not 3.
  ads.OnRewardedAdFailedToDisplay.Raise();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_FALSE(ended[1].first);
}

}  // namespace

namespace {

// The pause popup, the tallest of the battle's, stays whole in portrait and landscape windows.
TEST_F(HudTest, PausePopupFitsPortraitAndLandscapeWindows) {
  Open(5, 1, 0);
  struct Size {
    int w, h;
  } sizes[] = {{1080, 1920}, {1080, 2400}, {1920, 1080}, {960, 540}, {800, 600}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Screen::SetSize(w, h);
    hud->OnPauseButtonClicked();
    engine.Advance(0.5);
    Popup* pause = PopupController::Instance->ActivePopup();
    ASSERT_NE(pause, nullptr);
    std::vector<RectTransform*> rects;
    pause->gameObject()->GetComponentsInChildren<RectTransform>(rects, false);
    for (RectTransform* r : rects) {
      Rect s = r->ScreenRect();
      // Half a pixel is allowed on each side for rounding in the layout.
      EXPECT_TRUE(s.x >= -0.5f && s.y >= -0.5f && s.x + s.w <= w + 0.5f && s.y + s.h <= h + 0.5f)
          << r->gameObject()->name() << " at " << s.x << "," << s.y << " " << s.w << "x" << s.h;
    }
    PopupController::Instance->KillActivePopup();
    // Killing the popup bypasses its continue button, so the resume signal is raised by hand
    // before the next size pauses again.
    HudEvents::GamePaused.Raise(false);
    engine.Step();
  }
}

}  // namespace
