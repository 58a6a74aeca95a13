// The chests of the menu, the piggy bank (its piggy after a won level and its
// popup), and the no-gold popup, inside the whole game and tapped by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "profile/Progression.h"
#include "services/PurchaseController.h"
#include "services/ServiceSettings.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/ChestRewardPopup.h"
#include "ui/menus/ChestUI.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/NoGoldPopup.h"
#include "ui/menus/PiggyBank.h"
#include "ui/shell/SceneFlow.h"

using namespace fh;

namespace {

using GiftType = ChestController::GiftType;

// Drives the menu's chests, the piggy bank and the no-gold popup through the launched game. A case
// writes the user record, taps widgets by scene path, moves time on with Run or Frame, then
// compares the record with the labels, buttons and popups on screen. Gold is checked in two
// places, since the record changes at once while the menu's gold label can lag behind it. Settings
// and the star-collecting values are static and outlive a case, so the fixture puts the settings
// back when it ends.
class ChestPiggyTest : public test::ShellFixture {
 protected:
  ChestPiggyTest() {
    ServiceSettings::Load();
    ServiceSettings::MergeSection("store", {{"initSeconds", 0.0}});
  }
  ~ChestPiggyTest() override {
    // Runs before the base fixture is destroyed, so the engine still exists here. The defaults go
    // back because a case may leave IsAndroid on, and a static setting would reach the next test.
    engine.scene().Clear();
    ProfileSettings::Set(ProfileSettings::Defaults());
    ServiceSettings::Load();
  }
  void SetUp() override { Launched(); }

  template <typename P>
  P* Active() { return dynamic_cast<P*>(Popups().ActivePopup()); }
  std::string TextAt(const std::string& path) {
    GameObject* g = FindPath(path);
    // ASSERT cannot be used in a function that returns a value, so a missing object is recorded as
    // a failure and the caller gets an empty string. An object without a Text gives the same
    // string with no failure recorded.
    EXPECT_NE(g, nullptr) << path;
    auto* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->text : "";
  }
  bool Clickable(const std::string& path) {
    GameObject* g = FindPath(path);
    // A path that finds nothing counts as not clickable, so an expected false also holds when the
    // button is absent. An object that is found must carry a Button.
    return g && g->GetComponent<Button>()->IsClickable();
  }
  template <typename W>
  W* Widget() { return engine.scene().FindObjectOfType<W>(); }
  // The count stays written while the full chest hides its bar.
  std::string LevelCount() { return Widget<LevelChestUI>()->CountText->text; }
  std::string StarCount() { return Widget<StarChestUI>()->CountText->text; }
  MenuUI* Menu() { return engine.scene().FindObjectOfType<MenuUI>(); }
  size_t Count(const char* event) const {
    return std::count_if(events.begin(), events.end(), [event](const auto& e) { return e["event"] == event; });
  }
  // Back to a fresh menu scene, as after a battle.
  void ReloadMenu() {
    SceneFlow::Open(SceneFlow::kMenuScene, SceneTransition::Black);
    // The scene asked for has the same name as the one already open, so the name alone would not
    // tell the old menu from the new; a frame passes before the wait begins.
    Frame();
    ASSERT_TRUE(RunToScene("MenuScene"));
  }
  void OpenPiggyPopup() {
    Tap("MainMenuUI/PiggyBankButton");
    Run(0.4);
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_NE(Active<PiggyBankPopup>(), nullptr);
  }
};

TEST_F(ChestPiggyTest, LevelChestCountsToTheNextFifthLevelAndOpensOnlyWhenFull) {
  struct Case {
    int level, progress;
    const char* count;
    bool full;
  };
  // Progress decides the target, not the level alone: level 12 with 3 of 5 done still needs 2,
  // giving 12/15. A full chest shows the last multiple of five on both sides, so level 23 with
  // progress 5 reads 20/20, not 23/25.
  for (const Case& c : {Case{12, 3, "12/15", false}, Case{15, 5, "15/15", true}, Case{10, 0, "10/15", false},
                        Case{1, 1, "1/5", false}, Case{23, 5, "20/20", true}}) {
    User().SetLevel(c.level);
    // The level goes in first, so it is already stored when this call makes the widget redraw.
    User().SetLevelChest(c.progress);  // the widget follows the record's event
    EXPECT_EQ(LevelCount(), c.count) << c.level;
    // The bar is 222 wide when full; 3 of 5 gives 133.2.
    EXPECT_FLOAT_EQ(Widget<LevelChestUI>()->FillBar->sizeDelta.x, c.progress / 5.0f * 222) << c.level;
    EXPECT_EQ(Clickable("LevelChestUI/ChestButton"), c.full) << c.level;
    EXPECT_EQ(FindPath("LevelChestUI/OpenText") != nullptr, c.full) << c.level;
    EXPECT_EQ(FindPath("LevelChestUI/FillBarParent") != nullptr, !c.full) << c.level;
  }
  // A chest that is not full cannot be opened.
  User().SetLevelChest(4);
  Tap("LevelChestUI/ChestButton");
  Run(0.4);
  EXPECT_FALSE(Popups().IsPopupActive());
}

TEST_F(ChestPiggyTest, DeveloperKeysFillTheChestsInDeveloperBuildsOnly) {
  auto press = [this](Key k) {
    Input::KeyPress(k);
    Frame();
    Input::KeyRelease(k);
    Frame();
  };
  User().SetLevelChest(3);
  User().SetStarChest(998);
  press(Key::L);
  press(Key::S);
  EXPECT_EQ(User().GetLevelChest(), 3);
  EXPECT_EQ(User().GetStarChest(), 998);
  cm->CreativeController->EnableDev = true;
  // Three rounds are one more than needed: at one a press, 3 would pass 5 to reach 6 and 998 would
  // reach 1001, so the last round tests the cap.
  for (int i = 0; i < 3; ++i) {
    press(Key::L);
    press(Key::S);
  }
  EXPECT_EQ(User().GetLevelChest(), 5) << "not beyond full";
  EXPECT_EQ(User().GetStarChest(), 1000);
  EXPECT_TRUE(Widget<LevelChestUI>()->IsFull());
  EXPECT_TRUE(Widget<StarChestUI>()->IsFull());
}

TEST_F(ChestPiggyTest, AFullLevelChestOpensPaysOnClaimResetsAndTheStarChestToo) {
  User().SetGold(100);
  User().SetLevel(13);
  User().SetLevelChest(5);
  // The gift is not fixed by the test, so the stock is noted beforehand and the later checks add
  // whatever the popup says it holds.
  int freezes = User().GetPowerUpFreezeCount();
  Tap("LevelChestUI/ChestButton");
  Run(0.4);
  auto* popup = Active<ChestRewardPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetChestType(), ChestController::ChestType::LevelChest);
  EXPECT_EQ(TextAt("ChestRewardPopup/TitleText"), "LEVEL CHEST");
  int gold = popup->Gift().Amount(GiftType::Gold);
  ASSERT_GE(gold, 50);
  ASSERT_LE(gold, 99);
  ASSERT_EQ(popup->Items().size(), popup->Gift().Gifts.size());
  EXPECT_EQ(popup->Items()[0]->Label->text, std::to_string(gold)) << "gold comes first";
  EXPECT_EQ(popup->RewardsGroup->alpha, 0.0f) << "the gifts show only once claimed";
  EXPECT_EQ(User().GetGold(), 100) << "nothing paid before the claim";
  EXPECT_EQ(User().GetLevelChest(), 5);

  Tap("ChestRewardPopup/ClaimButton");
  EXPECT_EQ(User().GetGold(), 100 + gold) << "paid at once";
  EXPECT_EQ(User().GetPowerUpFreezeCount(), freezes + popup->Gift().Amount(GiftType::Freeze));
  EXPECT_EQ(User().GetLevelChest(), 3) << "13 mod 5";
  EXPECT_EQ(LevelCount(), "13/15");
  EXPECT_FALSE(Clickable("LevelChestUI/ChestButton"));
  Run(0.7);
  EXPECT_EQ(FindPath("ChestRewardPopup/ClaimButton"), nullptr) << "the claim button shrinks away";
  EXPECT_FLOAT_EQ(popup->RewardsGroup->alpha, 1.0f);
  // The button is gone by now, so the handler is called directly to reach the guard a tap could
  // not.
  popup->OnClaimButtonClicked();  // a second claim pays nothing more
  EXPECT_EQ(User().GetGold(), 100 + gold);
  // With the 0.7 s above this makes 3.5 s, past the closing delay. The popup pointer must not be
  // used from here on.
  Run(2.8);
  EXPECT_FALSE(Popups().IsPopupActive()) << "closed 3 s after the claim";

  User().SetStarChest(1000);
  EXPECT_EQ(StarCount(), "1000/1000");
  EXPECT_NE(FindPath("StarChestUI/OpenText"), nullptr);
  Tap("StarChestUI/ChestButton");
  Run(0.4);
  ASSERT_NE(Active<ChestRewardPopup>(), nullptr);
  EXPECT_EQ(TextAt("ChestRewardPopup/TitleText"), "STAR CHEST");
  Tap("ChestRewardPopup/ClaimButton");
  EXPECT_EQ(User().GetStarChest(), 0);
  EXPECT_EQ(StarCount(), "0/1000");
  Run(3.5);
  EXPECT_FALSE(Popups().IsPopupActive());
}

TEST_F(ChestPiggyTest, GiftLabelsShowGoldPlainAndStocksWithAPlus) {
  ChestController::ChestGift gift;
  gift.Add(GiftType::Gold, 73);
  gift.Add(GiftType::Freeze, 1);
  gift.Add(GiftType::Mana, 2);
  ASSERT_TRUE(ShowChestRewardPopup(ChestController::ChestType::StarChest, gift, nullptr));
  Run(0.4);
  auto* popup = Active<ChestRewardPopup>();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->Items().size(), 3u);
  struct Want {
    const char* label;
    GameObject* ChestRewardItemUI::*picture;
  };
  const Want want[] = {{"73", &ChestRewardItemUI::GoldPicture},
                       {"+1", &ChestRewardItemUI::FreezePicture},
                       {"+2", &ChestRewardItemUI::ManaPicture}};
  for (size_t i = 0; i < 3; ++i) {
    ChestRewardItemUI* item = popup->Items()[i];
    EXPECT_EQ(item->Label->text, want[i].label);
    // An item carries all five pictures and shows one; comparing member pointers checks that the
    // other four are off as well.
    for (auto pic : {&ChestRewardItemUI::GoldPicture, &ChestRewardItemUI::FreezePicture,
                     &ChestRewardItemUI::ArmyPicture, &ChestRewardItemUI::LightningPicture,
                     &ChestRewardItemUI::ManaPicture})
      EXPECT_EQ((item->*pic)->activeSelf(), pic == want[i].picture) << i;
  }
  EXPECT_TRUE(popup->StarChestPicture->activeSelf());
  EXPECT_FALSE(popup->LevelChestPicture->activeSelf());
}

TEST_F(ChestPiggyTest, StarsOfTheLevelWonFlyIntoTheStarChestOnce) {
  User().SetStarChest(1000);
  StarChestUI::StarBefore = 990;
  // 990 plus 25 is 1015, which the chest caps at 1000, the value already in the record. Both
  // statics must be set before the reload, since the new menu picks them up as it loads.
  StarChestUI::CollectedStar = 25;
  ReloadMenu();
  auto* star = engine.scene().FindObjectOfType<StarChestUI>();
  ASSERT_NE(star, nullptr);
  EXPECT_TRUE(star->IsCollecting());
  EXPECT_FALSE(star->IsFull()) << "it starts from the count before the level";
  Run(3.2);
  EXPECT_FALSE(star->IsCollecting());
  EXPECT_TRUE(star->IsFull());
  EXPECT_EQ(StarCount(), "1000/1000");
  // The statics are not set again, so a second flight would mean that the first one had left them
  // standing.
  ReloadMenu();
  EXPECT_FALSE(engine.scene().FindObjectOfType<StarChestUI>()->IsCollecting()) << "only once";
}

TEST(PiggyBankRulesTest, HitLabelsAndClipTimings) {
  struct Case {
    int stored, hit;
    const char* label;
  };
  // Seven hits add 50 in unequal steps: the first adds 10, the first four 35. Reaching 600 turns
  // the number into FULL, so 549 ends at 599 while 550 ends at FULL.
  for (const Case& c : {Case{580, 1, "590"}, Case{580, 2, "FULL"}, Case{580, 7, "FULL"}, Case{0, 7, "50"},
                        Case{100, 4, "135"}, Case{550, 7, "FULL"}, Case{549, 7, "599"}})
    EXPECT_EQ(PiggyBankUI::HitLabel(c.stored, c.hit), c.label) << c.stored << " " << c.hit;
  std::string why;
  EXPECT_TRUE(PiggyBankLook::Valid(PiggyBankLook{}.Fill, &why)) << why;
  EXPECT_FALSE(PiggyBankLook::Valid(PiggyClip{{0.1f, 0.3f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f}, 1.0f}, &why));
  EXPECT_EQ(why, "hit 3 comes before the one ahead of it");
  // The times are in order here, but the last one, 0.7, lies past the closing 0.5, so order alone
  // does not make a clip valid.
  EXPECT_FALSE(PiggyBankLook::Valid(PiggyClip{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, 0.5f}, &why));
}

TEST_F(ChestPiggyTest, AWonLevelWith580InTheBankHitsUpToFullAndStores600) {
  User().SetPiggyBankGold(580);
  Tap("MainMenuUI/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene"));
  auto* piggy = engine.scene().FindObjectOfType<PiggyBankUI>();
  ASSERT_NE(piggy, nullptr);
  GameController::Instance->OnLevelCompleted();
  std::vector<std::string> shown;
  bool sawPage = false;
  // Stops when the results page offers its button, or after 360 frames, which is 6 s at 60 frames
  // a second, so a stuck animation fails the test instead of hanging it.
  for (int i = 0; i < 6 * 60 && !FindPath("EndGamePage/ContinueButton"); ++i) {
    Frame();
    if (GameObject* label = FindPath("PiggyBankUI/GoldText")) {
      sawPage = true;
      std::string t = label->GetComponent<Text>()->text;
      // Keeps a label only when it changes, so the list holds the order of the texts whatever the
      // frame count. Hits after FULL add nothing to it.
      if (shown.empty() || shown.back() != t) shown.push_back(t);
      EXPECT_EQ(User().GetPiggyBankGold(), 580) << "filled when its clip ends";
    }
  }
  ASSERT_TRUE(sawPage);
  EXPECT_EQ(shown, (std::vector<std::string>{"580", "590", "FULL"}));
  // 580 plus 50 would be 630; the bank holds 600 at most.
  EXPECT_EQ(User().GetPiggyBankGold(), 600);
  EXPECT_FALSE(piggy->IsPlaying());
  ASSERT_NE(FindPath("EndGamePage/ContinueButton"), nullptr) << "then the results page";
}

TEST_F(ChestPiggyTest, TheEndScreenPiggyWaitsForNoLossAndNotOnAndroid) {
  struct Case {
    bool win, android, full;
    int before, after;
    bool shows;
  };
  for (const Case& c : {Case{false, false, false, 100, 100, false}, Case{true, true, false, 100, 100, false},
                        Case{true, false, true, 600, 600, true}}) {
    // Starting from the defaults each time keeps the Android flag of one case out of the next.
    ProfileSettings s = ProfileSettings::Defaults();
    s.IsAndroid = c.android;
    ProfileSettings::Set(s);
    User().SetPiggyBankGold(c.before);
    auto* piggy = MakePiggyBankUI(engine.scene());
    bool done = false;
    piggy->ShowPiggyBank(c.win, [&] { done = true; });
    // No frame has run yet: where the piggy is not shown, the callback has to fire inside
    // ShowPiggyBank itself.
    EXPECT_EQ(done, !c.shows);
    EXPECT_EQ(piggy->IsPlaying(), c.shows);
    if (c.shows) {
      EXPECT_TRUE(piggy->IsFull());
      EXPECT_STREQ(piggy->Clip(), PiggyBankUI::kFullClip);
      Run(0.5);
      EXPECT_EQ(TextAt("PiggyBankUI/GoldText"), "FULL");
      Run(2.0);
      EXPECT_TRUE(done);
    }
    EXPECT_EQ(User().GetPiggyBankGold(), c.after);
    // The old piggy must be gone before the next round makes one under the same path; the extra
    // frame lets the removal finish.
    engine.scene().Destroy(piggy->gameObject());
    Frame();
  }
}

TEST_F(ChestPiggyTest, PiggyPopupWarnsBelow300AndAPurchaseAt300EmptiesTheBankOnce) {
  Run(1.0);  // the store's catalogue
  ASSERT_TRUE(PurchaseController::Instance && PurchaseController::Instance->IsInitialized);
  User().SetGold(50);
  User().SetPiggyBankGold(299);
  OpenPiggyPopup();
  EXPECT_EQ(TextAt("PiggyBankPopup/GoldText"), "299");
  EXPECT_FALSE(TextAt("PiggyBankPopup/PriceText").empty()) << "the store's price";
  EXPECT_EQ(FindPath("PiggyBankPopup/AdPart"), nullptr) << "no video part off Android";
  auto* popup = Active<PiggyBankPopup>();
  Tap("PiggyBankPopup/PurchaseButton");
  EXPECT_TRUE(popup->IsWarningShowing());
  Frame();
  EXPECT_EQ(FindPath("PurchaseSheetUI"), nullptr) << "no purchase below 300";
  Run(1.2);
  EXPECT_FALSE(popup->IsWarningShowing());
  EXPECT_FLOAT_EQ(popup->WarningRect->anchoredPosition.y, PiggyBankPopup::kWarningFromY);
  EXPECT_EQ(User().GetPiggyBankGold(), 299);

  // The same popup stays open while the bank changes; 300 is the lowest amount that can be bought
  // out, one above the refused 299.
  User().SetPiggyBankGold(300);
  Tap("PiggyBankPopup/PurchaseButton");
  EXPECT_FALSE(Clickable("PiggyBankPopup/PurchaseButton")) << "one purchase at a time";
  EXPECT_TRUE(Menu()->IsGoldFreezed());
  EXPECT_NE(FindPath("MainMenuUI/LoadingRotate"), nullptr) << "the spinner turns while buying";
  ASSERT_NE(FindPath("PurchaseSheetUI/BuyButton"), nullptr);
  Tap("PurchaseSheetUI/BuyButton");
  Run(0.5);
  EXPECT_EQ(User().GetGold(), 350);
  EXPECT_EQ(User().GetPiggyBankGold(), 0);
  EXPECT_EQ(Count("purchase_delivered"), 1u);
  EXPECT_FALSE(Popups().IsPopupActive()) << "a purchase closes the popup";
  EXPECT_EQ(FindPath("MainMenuUI/LoadingRotate"), nullptr);
  EXPECT_EQ(TextAt("MainPage/GoldText"), "50") << "the gold waits for the coins";
  Run(3.5);
  EXPECT_FALSE(Menu()->IsGoldFreezed());
  EXPECT_EQ(TextAt("MainPage/GoldText"), "350");
  EXPECT_EQ(Count("purchase_delivered"), 1u) << "delivered once";
}

TEST_F(ChestPiggyTest, ACancelledPiggyPurchaseRefreshesThePopupAndFreesTheGold) {
  Run(1.0);
  User().SetPiggyBankGold(400);
  OpenPiggyPopup();
  Tap("PiggyBankPopup/PurchaseButton");
  ASSERT_NE(FindPath("PurchaseSheetUI/CancelButton"), nullptr);
  Tap("PurchaseSheetUI/CancelButton");
  Run(0.3);
  ASSERT_NE(Active<PiggyBankPopup>(), nullptr) << "still open";
  EXPECT_TRUE(Clickable("PiggyBankPopup/PurchaseButton"));
  EXPECT_FALSE(Menu()->IsGoldFreezed());
  EXPECT_EQ(FindPath("MainMenuUI/LoadingRotate"), nullptr);
  EXPECT_EQ(User().GetPiggyBankGold(), 400);

  // Paid later: the popup closed with the purchase pending frees the gold too.
  Tap("PiggyBankPopup/PurchaseButton");
  // A pending payment is neither delivered nor cancelled, so the gold stays frozen until the popup
  // is closed. The bank keeps its 400, as nothing has been paid out.
  Tap("PurchaseSheetUI/PendingButton");
  Run(0.3);
  EXPECT_TRUE(Menu()->IsGoldFreezed());
  Tap("PiggyBankPopup/CloseButton");
  Run(0.4);
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_FALSE(Menu()->IsGoldFreezed());
  EXPECT_EQ(FindPath("MainMenuUI/LoadingRotate"), nullptr);
  EXPECT_EQ(User().GetPiggyBankGold(), 400);
}

TEST_F(ChestPiggyTest, OnAndroidTheBankEmptiesAfterAWatchedVideoOnly) {
  ProfileSettings s = ProfileSettings::Defaults();
  s.IsAndroid = true;
  ProfileSettings::Set(s);
  User().SetGold(10);
  User().SetPiggyBankGold(450);
  ads.RewardedLoaded = false;
  OpenPiggyPopup();
  EXPECT_NE(FindPath("PiggyBankPopup/AdPart"), nullptr);
  EXPECT_EQ(TextAt("PiggyBankPopup/PriceText"), "CLAIM");
  EXPECT_FALSE(Clickable("PiggyBankPopup/PurchaseButton")) << "no video loaded";
  ads.RewardedLoaded = true;
  ads.OnRewardedAdLoaded.Raise();
  ASSERT_TRUE(Clickable("PiggyBankPopup/PurchaseButton"));
  // Closed early: the bank stays.
  Tap("PiggyBankPopup/PurchaseButton");
  ASSERT_EQ(ads.RewardedShown.size(), 1u);
  EXPECT_EQ(ads.RewardedShown[0], RewardedType::PiggyBank);
  // Closed with no rewarded event before it, which is how a video left early looks to the popup.
  ads.OnRewardedAdClosed.Raise();
  EXPECT_EQ(User().GetPiggyBankGold(), 450);
  EXPECT_FALSE(Clickable("PiggyBankPopup/PurchaseButton")) << "until the next video has loaded";
  ads.LoadRewarded();
  EXPECT_TRUE(Clickable("PiggyBankPopup/PurchaseButton"));
  // Watched: the gold counts up in the menu.
  Tap("PiggyBankPopup/PurchaseButton");
  ads.OnRewardedAdRewarded.Raise();
  // The reward comes before the close, and the bank is paid out once: 10 plus 450 makes 460.
  ads.OnRewardedAdClosed.Raise();
  EXPECT_EQ(User().GetGold(), 460);
  EXPECT_EQ(User().GetPiggyBankGold(), 0);
  EXPECT_TRUE(Menu()->IsGoldFreezed());
  Run(3.5);
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_EQ(TextAt("MainPage/GoldText"), "460");
}

TEST_F(ChestPiggyTest, NoGoldStoreButtonSlidesTheMenuToTheStorePage) {
  int completed = 0;
  ASSERT_TRUE(ShowNoGoldPopup([&] { ++completed; }));
  Run(0.4);
  ASSERT_NE(Active<NoGoldPopup>(), nullptr);
  Tap("NoGoldPopup/CloseButton");
  Run(0.7);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::MainPage);

  ASSERT_TRUE(ShowNoGoldPopup([&] { ++completed; }));
  Run(0.4);
  Tap("NoGoldPopup/StoreButton");
  // No time has passed since the tap: the callback and the page choice happen at once, and the
  // slide follows.
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::StorePage);
  Run(0.7);
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_FLOAT_EQ(MainMenuUI::Instance->DragArea->anchoredPosition.x, 1080);
}

}  // namespace
