/*
 * Plays the main menu of a launched game and checks what a player would see: page turns, arena
 * progress, lives, gold, and the way from the Play button to the battle. Gestures go in as pointer
 * events or as taps on named objects, then simulated time is run forward so that tweens, popups
 * and scene changes can finish. The ads and the clock are moved by hand. Booster choices sit in
 * static flags that outlive a test, so the tests that leave one set put it back.
 */
#include <gtest/gtest.h>

#include "profile/Progression.h"
#include "profile/User.h"
#include "profile/UserStorage.h"
#include "tests/shell/ShellFixture.h"
#include "ui/battle/PurchasePopups.h"
#include "ui/menus/LifePopup.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/PlayPopup.h"

using namespace fh;

namespace {

class MenuTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
  MainMenuUI& Menu() { return *MainMenuUI::Instance; }
  // The pages lie side by side, one screen width of 1080 apart: 1080 shows the store, 0 the main
  // page and -1080 the cards.
  float DragX() { return Menu().DragArea->anchoredPosition.x; }
  // A horizontal gesture from `from` by `dx` screen widths over `seconds`.
  void Swipe(Vec2 from, float dx, double seconds, float dy = 0) {
    // Sixty frames stand for a second, so 0.1 gives 6 moves; the minimum of 1 keeps a very short
    // gesture from dividing by zero below.
    int frames = std::max(1, static_cast<int>(seconds * 60));
    Input::PointerPress(from);
    Frame();
    for (int i = 1; i <= frames; ++i) {
      // On the last step t is exactly 1, so the release lands where the final move ended. Both dx
      // and dy count in widths of 1080: a dy of 0.5 is 540 pixels.
      float t = static_cast<float>(i) / static_cast<float>(frames);
      Input::PointerMove({from.x + dx * 1080 * t, from.y + dy * 1080 * t});
      Frame();
    }
    Input::PointerRelease({from.x + dx * 1080, from.y + dy * 1080});
    Frame();
    Run(0.6);  // the page tween
  }
  // Restarts the menu scene (its widgets read the record on creation).
  void ReopenMenu() {
    cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
    Run(0.1);
    ASSERT_TRUE(RunToScene("MenuScene"));
  }
  // A record from before the power-up test: boosters and the play popup are on.
  void EnablePowerUps(int level) {
    fh::User r = User().CurrentUser();
    r.FirstOpenVersion = 70;
    r.Level = level;
    // The record goes into the store first and is then loaded again, so the running game takes the
    // new level and version the way it takes saved data.
    UserStorage::Write(User().Store(), r);
    User().GetUserFromLocalData();
    ASSERT_TRUE(User().GetPowerUpEnabled());
  }
  template <typename P>
  P* Active() { return dynamic_cast<P*>(Popups().ActivePopup()); }
  Text* TextAt(const std::string& path) {
    GameObject* g = FindPath(path);
    return g ? g->GetComponent<Text>() : nullptr;
  }
};

// The page carries over from swipe to swipe: store, store, main, cards, cards. Flicks of 162
// pixels in 6 frames turn a page, while 432 pixels over 60 frames do not and 648 do, so speed and
// distance both count.
TEST_F(MenuTest, PagesTurnByFlickOrLongDragAndSnapBackOtherwise) {
  const Vec2 middle{540, 960};
  Swipe(middle, 0.15f, 0.1);  // a quick flick to the right: the store on the left
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::StorePage);
  EXPECT_NEAR(DragX(), 1080, 0.5f);
  Swipe(middle, -0.4f, 1.0);  // slow and short: back where it was
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::StorePage);
  EXPECT_NEAR(DragX(), 1080, 0.5f);
  Swipe(middle, -0.6f, 1.0);  // slow and long: one page right
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::MainPage);
  EXPECT_NEAR(DragX(), 0, 0.5f);
  Swipe(middle, -0.15f, 0.1);
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::CardPage);
  EXPECT_NEAR(DragX(), -1080, 0.5f);
  Swipe(middle, -0.3f, 0.1);  // no page beyond the last
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::CardPage);
  // The bar's highlight follows: under the right-hand icon.
  EXPECT_NEAR(Menu().SelectImageAB->anchoredPosition.x, 1080 * 0.5f - 180, 0.5f);
}

TEST_F(MenuTest, ASlowFortyPercentDragSnapsBackToTheMainPage) {
  bool began = false, ended = false;
  auto b = Menu().OnPageDragBegin.Subscribe([&] { began = true; });
  auto e = Menu().OnPageDragEnd.Subscribe([&] { ended = true; });
  // The finger goes 432 pixels, from x 300 to 732. Both drag events are expected even though the
  // page does not change.
  Swipe({300, 960}, 0.4f, 1.0);
  EXPECT_TRUE(began);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(Menu().IsPageDragingNow());
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::MainPage);
  EXPECT_NEAR(DragX(), 0, 0.5f);
}

// The same flick of 324 pixels in 6 frames is used throughout. It turns the page at the end, once
// the popup is closed and dragging is allowed, which shows that the earlier refusals did not come
// from a gesture too weak to count.
TEST_F(MenuTest, NoPageTurnsFromTheBottomBarWhileAPopupIsOpenOrWhenSwitchedOff) {
  Swipe({300, 100}, 0.3f, 0.1);  // starts on the bottom bar
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::MainPage);
  EXPECT_NEAR(DragX(), 0, 0.5f);
  User().SetLife(3);
  Popups().ShowLifePopup(nullptr);
  Run(0.3);
  ASSERT_TRUE(Popups().IsPopupActive());
  Swipe({300, 960}, 0.3f, 0.1);
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::MainPage);
  EXPECT_NEAR(DragX(), 0, 0.5f);
  Active<LifePopup>()->OnCloseButtonClicked();
  Run(0.3);
  Menu().IsDragDisabled = true;
  Swipe({300, 960}, 0.3f, 0.1);
  EXPECT_NEAR(DragX(), 0, 0.5f);
  Menu().IsDragDisabled = false;
  Swipe({300, 960}, 0.3f, 0.1);
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::StorePage);
}

TEST_F(MenuTest, OnTheCardPageAMostlyVerticalGestureNeverTurnsThePage) {
  Tap("MainMenuUI/CardTabButton");
  Run(0.6);
  ASSERT_EQ(Menu().SelectedPage(), MenuPageAB::CardPage);
  Swipe({540, 600}, 0.2f, 0.15f, 0.5f);  // up the list first, sideways later
  EXPECT_EQ(Menu().SelectedPage(), MenuPageAB::CardPage);
  EXPECT_NEAR(DragX(), -1080, 0.5f);
}

TEST_F(MenuTest, BottomBarButtonsOpenTheirPages) {
  Tap("MainMenuUI/StoreTabButton");
  Run(0.6);
  EXPECT_NEAR(DragX(), 1080, 0.5f);
  // The highlight sits 180 pixels in from the bar's edge: half of 1080 less 180 is 360, negative
  // on the left.
  EXPECT_NEAR(Menu().SelectImageAB->anchoredPosition.x, -(540 - 180), 0.5f);
  Tap("MainMenuUI/MainTabButton");
  Run(0.6);
  EXPECT_NEAR(DragX(), 0, 0.5f);
  EXPECT_NEAR(Menu().SelectImageAB->anchoredPosition.x, 0, 0.5f);
}

TEST_F(MenuTest, ArenaShowsTheLevelsBandAndProgress) {
  // Levels go in bands of ten, and five arenas repeat every fifty levels. For 173 the band is 17,
  // and 17 modulo 5 is 2, the same as for 23, hence Volcanic Hills again. A multiple of ten opens
  // the next band, so 10 reads 10/20.
  struct Case {
    int level;
    const char* fill;
    const char* arena;
  } cases[] = {{23, "23/30", "Volcanic Hills"}, {1, "1/10", "Wild Forest"}, {10, "10/20", "Cold Winter"},
               {39, "39/40", "Nomad"},          {49, "49/50", "Seaside"},   {50, "50/60", "Wild Forest"},
               {173, "173/180", "Volcanic Hills"}};
  for (auto& c : cases) {
    EXPECT_EQ(ArenaUI::FillTextFor(c.level), c.fill);
    EXPECT_STREQ(ArenaUI::ArenaName(c.level), c.arena);
  }
  User().SetLevel(23);
  ReopenMenu();
  EXPECT_EQ(TextAt("MainMenuUI/FillText")->text, "23/30");
  EXPECT_EQ(TextAt("MainMenuUI/ArenaText")->text, "Volcanic Hills");
  auto* bar = FindPath("MainMenuUI/FillBar")->GetComponent<RectTransform>();
  // Level 23 is 3 steps into its band of ten, so the bar has 0.3 of its full width, about 129.3.
  EXPECT_NEAR(bar->sizeDelta.x, 0.3f * 431.01f, 1e-3);
  EXPECT_FLOAT_EQ(bar->sizeDelta.y, 29.095f);
}

TEST_F(MenuTest, LivesRefillByWholeHalfHoursUpToFive) {
  User().SetLife(3);
  // 95 minutes hold three whole half hours and 5 minutes over. Three lives plus three would be
  // six, and the cap makes it five.
  User().SetLostTime(static_cast<int>(now - 95 * 60));
  Run(0.1);
  EXPECT_EQ(User().GetLife(), 5);
  EXPECT_TRUE(FindPath("MainMenuUI/FullText"));
  EXPECT_FALSE(FindPath("MainMenuUI/TimeText"));
}

TEST_F(MenuTest, TheLifeTimerCountsDownInMinutesAndSeconds) {
  EXPECT_EQ(LifeUI::GetPrettyTimeText(7 * 60 + 5), "07:05");
  EXPECT_EQ(LifeUI::GetPrettyTimeText(29 * 60 + 59), "29:59");
  EXPECT_EQ(LifeUI::GetPrettyTimeText(10 * 60), "10:00");
  EXPECT_EQ(LifeUI::GetPrettyTimeText(0), "00:00");
  User().SetLife(4);
  // Of the 30 minutes for a life 25:55 have gone, which leaves 04:05. Moving the clock by just
  // that much must already give the fifth life.
  User().SetLostTime(static_cast<int>(now - (25 * 60 + 55)));
  Run(0.1);
  EXPECT_EQ(TextAt("MainMenuUI/TimeText")->text, "04:05");
  EXPECT_EQ(TextAt("MainMenuUI/LifeText")->text, "4/5");
  EXPECT_FALSE(FindPath("MainMenuUI/FullText"));
  now += 4 * 60 + 5;
  Run(0.1);
  EXPECT_EQ(User().GetLife(), 5);
}

TEST_F(MenuTest, WithoutLivesPlayOpensTheLifePopupUntilTheRefillTime) {
  User().SetLife(0);
  User().SetLostTime(static_cast<int>(now - 10 * 60));
  Run(0.1);
  Tap("MainMenuUI/PlayButton");
  Run(0.4);
  EXPECT_NE(Active<LifePopup>(), nullptr);
  Run(1.0);
  EXPECT_EQ(engine.scene().Name(), "MenuScene");
  EXPECT_FALSE(User().IsUserInGame());
  Tap("LifePopup/CloseButton");
  Run(0.3);
  EXPECT_FALSE(Popups().IsPopupActive());
  // Twenty minutes on, the half hour is up: lives are back and play starts the battle.
  now += 20 * 60;
  Run(0.1);
  EXPECT_GT(User().GetLife(), 0);
  Tap("MainMenuUI/PlayButton");
  EXPECT_TRUE(RunToScene("GameplayScene"));
  EXPECT_EQ(Names("popup_opened", "popup"), (std::vector<std::string>{"LifePopup"}));
  EXPECT_EQ(Names("popup_closed", "popup"), (std::vector<std::string>{"LifePopup"}));
}

TEST_F(MenuTest, TheLifePopupGivesALifeForAWatchedVideoAndSaysWhenThereIsNone) {
  User().SetLife(2);
  // One minute is far short of a half hour, so the third life below has to come from the video and
  // not from a refill.
  User().SetLostTime(static_cast<int>(now - 60));
  Run(0.1);
  Tap("MainMenuUI/AddLifeButton");
  Run(0.3);
  auto* popup = Active<LifePopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->RewardedButton->interactable);
  EXPECT_EQ(popup->StatusText->text, "No video right now");
  ads.LoadRewarded();
  EXPECT_TRUE(popup->RewardedButton->interactable);
  Tap("LifePopup/WatchButton");
  ASSERT_EQ(ads.RewardedShown, (std::vector<RewardedType>{RewardedType::Life}));
  ads.FinishRewarded(true);
  EXPECT_EQ(User().GetLife(), 3);
  Run(0.3);
  EXPECT_FALSE(Popups().IsPopupActive());
}

TEST_F(MenuTest, WithoutPowerUpsPlayGoesStraightToTheBattle) {
  ASSERT_FALSE(User().GetPowerUpEnabled());
  Tap("MainMenuUI/PlayButton");
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_TRUE(RunToScene("GameplayScene"));
}

TEST_F(MenuTest, BoostersUnlockAtFifteenAndTwenty) {
  struct Case {
    int level;
    bool lightningLocked, manaLocked;
  } cases[] = {{14, true, true}, {15, false, true}, {19, false, true}, {20, false, false}};
  for (auto& c : cases) {
    EnablePowerUps(c.level);
    Tap("MainMenuUI/PlayButton");
    Run(0.3);
    auto* play = Active<PlayPopup>();
    ASSERT_NE(play, nullptr) << c.level;
    EXPECT_EQ(play->TitleText->text, "Level " + std::to_string(c.level));
    EXPECT_EQ(play->Lightning.Locked->activeSelf(), c.lightningLocked) << c.level;
    EXPECT_EQ(play->Mana.Locked->activeSelf(), c.manaLocked) << c.level;
    EXPECT_EQ(play->Mana.CountText->text, "+");
    // Tapping the mana booster: nothing while locked, its purchase popup (over the play popup) once not.
    Tap("PlayPopup/ManaBoosterButton");
    Run(0.5);
    if (c.manaLocked) {
      EXPECT_EQ(Active<PlayPopup>(), play) << c.level;
    } else {
      EXPECT_NE(Active<BuyManaBoosterPopup>(), nullptr);
      // The play popup is hidden, not destroyed, while the purchase popup is up; closing that one
      // brings back the same object.
      EXPECT_EQ(Popups().HiddenPopup(), play);
      Active<BuyManaBoosterPopup>()->OnCloseButtonClicked();
      Run(0.5);
      EXPECT_EQ(Active<PlayPopup>(), play);
    }
    Tap("PlayPopup/CloseButton");
    Run(0.3);
    EXPECT_FALSE(Popups().IsPopupActive());
  }
}

TEST_F(MenuTest, ABoosterInStockTogglesAndTheBattleSeesTheChoice) {
  EnablePowerUps(20);
  User().SetLightningBoosterCount(2);
  Tap("MainMenuUI/PlayButton");
  Run(0.3);
  auto* play = Active<PlayPopup>();
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->Lightning.CountText->text, "2");
  EXPECT_FALSE(BoosterChoice::IsLightningBoosterUsed);
  // One tap changes three places together: the popup, the user and the static flag, which is still
  // set after the popup has gone. Three taps in all end with the booster on.
  Tap("PlayPopup/LightningBoosterButton");
  EXPECT_TRUE(play->IsLightningBoosterSelected());
  EXPECT_TRUE(User().IsLightningBoosterSelected());
  EXPECT_TRUE(BoosterChoice::IsLightningBoosterUsed);
  EXPECT_TRUE(play->Lightning.Selected->activeSelf());
  Tap("PlayPopup/LightningBoosterButton");
  EXPECT_FALSE(BoosterChoice::IsLightningBoosterUsed);
  Tap("PlayPopup/LightningBoosterButton");
  Tap("PlayPopup/PlayButton");
  EXPECT_TRUE(RunToScene("GameplayScene"));
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_TRUE(BoosterChoice::IsLightningBoosterUsed);
  EXPECT_EQ(Names("popup_closed", "popup"), (std::vector<std::string>{"PlayPopup"}));
  // The flag is static and would carry over into later tests in the same process; this test's own
  // first check expects it to be false.
  BoosterChoice::IsLightningBoosterUsed = false;
}

TEST_F(MenuTest, AfterABoosterPurchaseItIsSelected) {
  EnablePowerUps(20);
  Tap("MainMenuUI/PlayButton");
  Run(0.3);
  auto* play = Active<PlayPopup>();
  ASSERT_NE(play, nullptr);
  Tap("PlayPopup/ManaBoosterButton");
  Run(0.5);
  auto* buy = Active<BuyManaBoosterPopup>();
  ASSERT_NE(buy, nullptr);
  ads.LoadRewarded();
  buy->OnBuyButtonClicked();  // one for a video while the daily allowance lasts
  ads.FinishRewarded(true);
  Run(0.6);
  EXPECT_EQ(Active<PlayPopup>(), play);
  EXPECT_GT(User().GetManaBoosterCount(), 0);
  EXPECT_TRUE(User().IsManaBoosterSelected());
  EXPECT_TRUE(play->IsManaBoosterSelected());
  EXPECT_TRUE(BoosterChoice::IsManaBoosterUsed);
  BoosterChoice::IsManaBoosterUsed = false;
}

TEST_F(MenuTest, PlayWithTheInterstitialWaitsForItToClose) {
  EnablePowerUps(5);
  ads.InterstitialLoaded = true;
  // Shown this way the popup has no close button, and Play shows the interstitial first. The
  // battle waits for the ad's closed event, not for a time: a full second passes in the menu
  // before the event is raised.
  Popups().ShowPlayPopup(true, true, nullptr);
  Run(0.3);
  auto* play = Active<PlayPopup>();
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(play->CloseButton->gameObject()->activeSelf());
  Tap("PlayPopup/PlayButton");
  EXPECT_EQ(ads.InterstitialsShown, 1);
  Run(1.0);
  EXPECT_EQ(engine.scene().Name(), "MenuScene");
  ads.OnInterstitialClosed.Raise();
  EXPECT_TRUE(RunToScene("GameplayScene"));
}

TEST_F(MenuTest, GoldFollowsTheRecord) {
  // No frame is run and the menu is not reopened, so the text has to follow the change of gold at
  // once.
  User().SetGold(1234);
  EXPECT_EQ(TextAt("MainMenuUI/GoldText")->text, "1234");
}

}  // namespace
