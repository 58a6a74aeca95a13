// The store: the menu's left page and the popup over the purchase popups,
// played through the whole game headless with the local store's purchase sheet.
#include <gtest/gtest.h>

#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "profile/User.h"
#include "profile/UserStorage.h"
#include "services/PurchaseController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/battle/PurchasePopups.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/StorePage.h"
#include "ui/menus/StorePopup.h"

using namespace fh;

namespace {

// Starts each test in the launched game with the products ready, and gives the tests short ways to
// open the store, read its texts, buy and drag. Tests move `now` by hand for countdowns and call
// Run() to let the page catch up.
class StorePageTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    Launched();
    ASSERT_TRUE(ProductsReady());
  }
  // Steps up to 120 frames until the controller exists and has its products. The check comes
  // before the frame, so a controller that is ready costs no time; false means it did not get
  // ready within those frames.
  bool ProductsReady() {
    for (int i = 0; i < 120; ++i) {
      if (PurchaseController::Instance && PurchaseController::Instance->IsInitialized) return true;
      Frame();
    }
    return false;
  }
  // Looks the page up afresh on each call, because ReopenMenu() builds another one; a reference
  // kept across that call would be stale. With no page, at(0) throws after the expectation has
  // been reported.
  StorePageUI& Page() {
    auto pages = engine.scene().FindObjectsOfType<StorePageUI>();
    EXPECT_EQ(pages.size(), 1u);
    return *pages.at(0);
  }
  // The run gives the page time to slide in. A failed ASSERT leaves this helper only, and the
  // calling test goes on.
  void OpenStore() {
    Tap("MainMenuUI/StoreTabButton");
    Run(0.6);
    ASSERT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::StorePage);
  }
  // Loads the menu again, so that a test sees what comes from the stored record. The short run
  // first lets the change begin, since the scene waited for has the same name as the one being
  // left.
  void ReopenMenu() {
    cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
    Run(0.1);
    ASSERT_TRUE(RunToScene("MenuScene"));
    Run(0.1);
  }
  // Gives null for a path that is not there, so callers that read ->text directly need the object
  // to exist.
  Text* TextAt(const std::string& path) {
    GameObject* g = FindPath(path);
    return g ? g->GetComponent<Text>() : nullptr;
  }
  // The price written on a product's button of `screen` ("StorePage" or "StorePopup").
  std::string PriceOf(const std::string& screen, const std::string& id) {
    GameObject* b = FindPath(screen + "/" + StoreShelf::ButtonName(id));
    GameObject* t = b ? FindBelow(b, "PriceText") : nullptr;
    // A missing button or label gives "(none)", so the comparison fails with a readable value.
    return t ? t->GetComponent<Text>()->text : "(none)";
  }
  Button* ButtonAt(const std::string& path) {
    GameObject* g = FindPath(path);
    return g ? g->GetComponent<Button>() : nullptr;
  }
  // Whether a tap at the button's centre would press it (on screen, not covered, not clipped away).
  bool Tappable(const std::string& path) {
    Button* b = ButtonAt(path);
    if (!b || !b->IsClickable()) return false;
    // Comparing with the button itself catches the case where something else lies on top: the ray
    // then finds another button or none.
    return EventSystem::ButtonFor(EventSystem::Raycast(CentreOf(path))) == b;
  }
  // The page's product buttons and gifts, locked or not.
  bool AnyStoreButtonUsable() {
    // Being scrolled out of view does not matter here, unlike in Tappable(). That makes a false
    // result mean locked or hidden, not merely clipped.
    for (Button* b : Page().Shelf.PurchaseButtons)
      if (b->gameObject()->ActiveInHierarchy() && b->IsClickable()) return true;
    return false;
  }
  // Goes no further than opening the purchase sheet. The test then picks the outcome by tapping
  // the sheet's buy, cancel or pending button.
  void Buy(const std::string& page, const std::string& id) {
    Tap(page + "/" + StoreShelf::ButtonName(id));
    Run(0.1);
    ASSERT_NE(FindPath("PurchaseSheetUI"), nullptr) << id;
  }
  // A drag from `from` by `d` screen pixels over `seconds`.
  void Drag(Vec2 from, Vec2 d, double seconds) {
    // Counted at 60 frames a second: 0.5 seconds gives 30 moves. At least one frame is kept, or
    // the division below would be by zero.
    int frames = std::max(1, static_cast<int>(seconds * 60));
    Input::PointerPress(from);
    Frame();
    // Starting at 1 makes the last move end at t = 1, the very point of the release, so letting go
    // adds no jump.
    for (int i = 1; i <= frames; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(frames);
      Input::PointerMove({from.x + d.x * t, from.y + d.y * t});
      Frame();
    }
    Input::PointerRelease({from.x + d.x, from.y + d.y});
    Frame();
  }
  size_t Count(const char* event) const {
    size_t n = 0;
    for (auto& e : events) n += e["event"] == event;
    return n;
  }
};

TEST_F(StorePageTest, TimeTextCountsWholeHoursAcrossDays) {
  // Hours are not wrapped at a day, and a time already past reads as zero. For 25 * 3600 + 61
  // seconds, 25 hours leave 61 seconds, which is one minute and one second: 25:01:01.
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{47 * 3600 + 59 * 60 + 8, "47:59:08"}, {48 * 3600, "48:00:00"}, {24 * 3600, "24:00:00"},
               {25 * 3600 + 61, "25:01:01"},          {4 * 3600 - 1, "03:59:59"}, {9 * 60 + 9, "00:09:09"},
               {100 * 3600 + 1, "100:00:01"},         {0, "00:00:00"},        {-30, "00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(StorePageUI::GetPrettyTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(StorePageTest, TheFreeGiftComesBackEveryFourHours) {
  OpenStore();
  int gold = User().GetGold();
  EXPECT_EQ(TextAt("StorePage/FreeGoldText")->text, "GET");
  ASSERT_TRUE(Tappable("StorePage/FreeGoldButton"));
  Tap("StorePage/FreeGoldButton");
  EXPECT_EQ(User().GetGold(), gold + 10);
  // What is kept is the time the next gift is due, not the time of the tap.
  EXPECT_EQ(User().GetFreeGoldTime(), now + 4 * 3600);
  EXPECT_EQ(TextAt("StorePage/FreeGoldText")->text, "04:00:00");
  EXPECT_FALSE(Tappable("StorePage/FreeGoldButton"));
  now += 1;
  Run(0.1);
  EXPECT_EQ(TextAt("StorePage/FreeGoldText")->text, "03:59:59");
  // The purse counts the coins up, then follows the gold again.
  EXPECT_TRUE(Page().IsGoldFrozen());
  // Long enough for the coins to finish counting; until then the purse text may lag behind the
  // real gold.
  Run(3.5);
  EXPECT_FALSE(Page().IsGoldFrozen());
  EXPECT_EQ(TextAt("StorePage/StoreGoldText")->text, std::to_string(gold + 10));

  // Four hours on (a clock jump), the gift is there again, and is paid once per tap.
  now += 4 * 3600;
  Run(0.1);
  EXPECT_EQ(TextAt("StorePage/FreeGoldText")->text, "GET");
  Tap("StorePage/FreeGoldButton");
  // The first tap has started a new countdown, so this one meets a locked button. The total is
  // therefore 10 + 10 over the starting gold, not 30.
  Tap("StorePage/FreeGoldButton");
  EXPECT_EQ(User().GetGold(), gold + 20);
  // Stored: a new menu shows the countdown.
  ReopenMenu();
  // The clock has not moved since the last gift, so a full four hours must be left, read back from
  // the record.
  EXPECT_EQ(TextAt("StorePage/FreeGoldText")->text, "04:00:00");
}

TEST_F(StorePageTest, TheSpecialOfferCountsDownFortyEightHoursAndStartsAgain) {
  OpenStore();
  EXPECT_EQ(User().GetLimitedTime(), now + 48 * 3600);
  EXPECT_EQ(TextAt("StorePage/LimitedTimeText")->text, "48:00:00");
  // 48 hours are 172800 seconds; 52 less is 172748, which reads 47:59:08.
  now += 52;
  Run(0.1);
  EXPECT_EQ(TextAt("StorePage/LimitedTimeText")->text, "47:59:08");
  // Adds exactly what was left, so the clock stands on the deadline itself. The offer still shows
  // zero there and does not restart yet.
  now += 47 * 3600 + 59 * 60 + 8;  // the last second
  Run(0.1);
  EXPECT_EQ(TextAt("StorePage/LimitedTimeText")->text, "00:00:00");
  now += 1;
  Run(0.1);
  // The new period counts from the present moment. Counted from the old deadline it would end one
  // second earlier.
  EXPECT_EQ(User().GetLimitedTime(), now + 48 * 3600);
  EXPECT_EQ(TextAt("StorePage/LimitedTimeText")->text, "48:00:00");
}

TEST_F(StorePageTest, APurchasePaysOnceLocksTheShelfMeanwhileAndEasesTheOpponents) {
  OpenStore();
  // Starts away from -5, so that the drop after the purchase can be seen.
  User().SetDifficultyLevel(3);
  EXPECT_EQ(PriceOf("StorePage", "forthold.gold1"), "0,99 €");
  EXPECT_EQ(PriceOf("StorePage", "forthold.specialbundle"), "3,99 €");
  int gold = User().GetGold();
  Buy("StorePage", PurchaseController::GOLD_ID1);
  // During the purchase: the spinner, every button locked, the purses held.
  EXPECT_TRUE(FindPath("StorePage/LoadingRotate"));
  EXPECT_FALSE(AnyStoreButtonUsable());
  EXPECT_TRUE(Page().IsGoldFrozen());
  Tap("PurchaseSheetUI/BuyButton");
  Run(0.3);
  // The gold is in the record shortly after the tap, while the purse on screen is checked only
  // after the longer run below, once its coins have been counted.
  EXPECT_EQ(User().GetGold(), gold + 150);
  EXPECT_EQ(User().GetDifficultyLevel(), -5);
  EXPECT_FALSE(FindPath("StorePage/LoadingRotate"));
  EXPECT_TRUE(Tappable("StorePage/Product_forthold.gold2"));
  Run(4.0);
  EXPECT_EQ(TextAt("StorePage/StoreGoldText")->text, std::to_string(gold + 150));
  EXPECT_EQ(TextAt("MainMenuUI/GoldText")->text, std::to_string(gold + 150));
  // Once: nothing more arrives, also after the menu is built again.
  ReopenMenu();
  Run(2.0);
  EXPECT_EQ(User().GetGold(), gold + 150);
  // Counting the events catches a second delivery that the gold alone might not explain, for
  // example one made when the menu is rebuilt.
  EXPECT_EQ(Count("purchase_delivered"), 1u);
}

TEST_F(StorePageTest, ACancelledOrPendingPurchaseUnlocksTheShelfAndPaysNothing) {
  OpenStore();
  User().SetDifficultyLevel(2);
  int gold = User().GetGold();
  // Both choices run in the same session, so the second round also proves that the first left the
  // shelf fit for another purchase.
  for (const char* choice : {"PurchaseSheetUI/CancelButton", "PurchaseSheetUI/PendingButton"}) {
    Buy("StorePage", PurchaseController::GOLD_ID2);
    EXPECT_FALSE(AnyStoreButtonUsable()) << choice;
    Tap(choice);
    Run(0.3);
    EXPECT_FALSE(FindPath("StorePage/LoadingRotate")) << choice;
    EXPECT_TRUE(Tappable("StorePage/Product_forthold.gold2")) << choice;
    // With nothing paid there is no coin count to wait for, so the purse must be released by now.
    EXPECT_FALSE(Page().IsGoldFrozen()) << choice;
    EXPECT_EQ(User().GetGold(), gold) << choice;
    EXPECT_EQ(User().GetDifficultyLevel(), 2) << choice;
  }
}

TEST_F(StorePageTest, OwningNoAdsRemovesTheOfferAndTheNoAdsSection) {
  OpenStore();
  EXPECT_TRUE(FindPath("StorePage/SpecialOfferParent"));
  ASSERT_TRUE(FindPath("StorePage/NoAdsParent"));
  // Taken before the purchase, to prove below that the list really gets shorter and does not just
  // leave a gap.
  float before = Page().Content->sizeDelta.y;
  // Bought here: gone at once, and the list closes up.
  Page().ScrollRect->SetVerticalNormalizedPosition(0);
  // Zero is the end of the list, where the no-ads button lies. Without scrolling there it is
  // clipped and the tap would miss it.
  Run(0.1);
  ASSERT_TRUE(Tappable("StorePage/Product_forthold.noads"));
  Buy("StorePage", PurchaseController::NOADS_ID);
  Tap("PurchaseSheetUI/BuyButton");
  Run(0.3);
  EXPECT_TRUE(User().IsNoAdsPurchased());
  EXPECT_FALSE(FindPath("StorePage/SpecialOfferParent"));
  EXPECT_FALSE(FindPath("StorePage/NoAdsParent"));
  EXPECT_FALSE(FindPath("StorePage/Product_forthold.noads"));
  EXPECT_LT(Page().Content->sizeDelta.y, before - 600);
  // Owned from the start.
  ReopenMenu();
  // The page is part of the menu even while another page is selected, so its objects can be looked
  // for without OpenStore().
  EXPECT_FALSE(FindPath("StorePage/SpecialOfferParent"));
  EXPECT_FALSE(FindPath("StorePage/NoAdsParent"));
  EXPECT_TRUE(FindPath("StorePage/Product_forthold.gold1"));
}

TEST_F(StorePageTest, PowerUpBundlesShowOnlyForRecordsWithPowerUps) {
  ASSERT_FALSE(User().GetPowerUpEnabled());
  OpenStore();
  EXPECT_FALSE(FindPath("StorePage/PowerUpBundles"));
  EXPECT_FALSE(FindPath("StorePage/Product_forthold.bundle1"));
  float without = Page().Content->sizeDelta.y;

  // Changes one field of the stored record and loads it back, which turns the power-ups on. The
  // page already built keeps its old shelf, so the menu has to be opened again after this.
  fh::User r = User().CurrentUser();
  r.FirstOpenVersion = 70;
  UserStorage::Write(User().Store(), r);
  User().GetUserFromLocalData();
  ASSERT_TRUE(User().GetPowerUpEnabled());
  ReopenMenu();
  for (const char* id : {"forthold.bundle1", "forthold.bundle3", "forthold.bundle5"})
    EXPECT_TRUE(FindPath(std::string("StorePage/Product_") + id)) << id;
  EXPECT_GT(Page().Content->sizeDelta.y, without + 1500);
  // A bundle bought from the page pays its gold and its power-ups.
  OpenStore();
  // Scrolls to where bundles should be in view. Which of them can be tapped depends on the layout,
  // so the loop below takes the first that can.
  Page().ScrollRect->SetVerticalNormalizedPosition(0.3f);
  Run(0.1);
  int gold = User().GetGold(), army = User().GetPowerUpArmyCount();
  std::string bundle;
  for (const char* id : {"forthold.bundle1", "forthold.bundle2", "forthold.bundle3"})
    if (bundle.empty() && Tappable(std::string("StorePage/Product_") + id)) bundle = id;
  ASSERT_FALSE(bundle.empty()) << "a bundle in view";
  Buy("StorePage", bundle);
  Tap("PurchaseSheetUI/BuyButton");
  Run(0.3);
  // Expected amounts come from the product's own contents, so the test holds whichever bundle was
  // picked.
  int each = PurchaseController::ContentsOf(bundle)->PowerUps;
  EXPECT_EQ(User().GetGold(), gold + PurchaseController::ContentsOf(bundle)->Gold);
  EXPECT_EQ(User().GetPowerUpArmyCount(), army + each);
  EXPECT_EQ(User().GetDifficultyLevel(), -5);
}

TEST_F(StorePageTest, AVerticalDragScrollsTheListWithoutTappingOrTurningThePage) {
  OpenStore();
  // The reference stays good to the end, because this test does not rebuild the menu.
  ScrollRect& list = *Page().ScrollRect;
  EXPECT_FLOAT_EQ(list.VerticalNormalizedPosition(), 1.0f);
  // Below the fold the no-ads button is clipped away: not hit where the list does not show it.
  EXPECT_FALSE(Tappable("StorePage/Product_forthold.noads"));
  // Up from a price button, a little sideways too: the list moves, nothing is bought, the page stays.
  Vec2 from = CentreOf("StorePage/Product_forthold.gold1");
  Drag(from, {90, 700}, 0.5);
  // The position is 1 at the top and falls towards 0 at the end, so dragging the content up must
  // lower it.
  EXPECT_LT(list.VerticalNormalizedPosition(), 1.0f);
  EXPECT_FALSE(FindPath("PurchaseSheetUI"));
  Run(0.6);
  EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::StorePage);
  // The store page rests at x = 1080. The 90 pixels of sideways movement in the drag must leave no
  // offset behind.
  EXPECT_NEAR(MainMenuUI::Instance->DragArea->anchoredPosition.x, 1080, 0.5f);
  EXPECT_FALSE(MainMenuUI::Instance->IsDragDisabled) << "the swipe is back after the drag";
  // Far down, then as far as it goes: the end of the list, and no further.
  for (int i = 0; i < 6; ++i) Drag({540, 500}, {0, 900}, 0.3);
  // Lets any movement left from the drags die down before the exact comparison with zero.
  Run(2.0);
  EXPECT_FLOAT_EQ(list.VerticalNormalizedPosition(), 0.0f);
  EXPECT_TRUE(Tappable("StorePage/Product_forthold.noads"));
  // A plain tap still buys.
  Buy("StorePage", PurchaseController::NOADS_ID);
  Tap("PurchaseSheetUI/CancelButton");
  Run(0.2);
  // Sideways from a price button and back onto it: the pages moved, nothing is bought.
  Vec2 button = CentreOf("StorePage/Product_forthold.noads");
  Input::PointerPress(button);
  Frame();
  // The last step returns to the button, so press and release fall on the same spot. The movement
  // in between is what must keep this from counting as a tap, while 120 pixels are too few to turn
  // the page.
  for (float dx : {40.0f, 80.0f, 120.0f, 80.0f, 40.0f, 0.0f}) {
    Input::PointerMove({button.x + dx, button.y});
    Frame();
  }
  Input::PointerRelease(button);
  Frame();
  Run(0.6);
  EXPECT_FALSE(FindPath("PurchaseSheetUI"));
  EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::StorePage);
  // A sideways swipe turns the page and leaves the list where it is.
  float at = list.VerticalNormalizedPosition();
  // Moves 648 pixels to the left in six frames, enough to turn to the main page.
  Drag({540, 1000}, {-0.6f * 1080, 0}, 0.1);
  Run(0.6);
  EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::MainPage);
  EXPECT_FLOAT_EQ(list.VerticalNormalizedPosition(), at);
  EXPECT_TRUE(list.vertical) << "scrolling is back after the page swipe";
}

TEST_F(StorePageTest, GoldForAWatchedVideoOnlyAndTheShelfUnlocksEitherWay) {
  OpenStore();
  EXPECT_FALSE(Tappable("StorePage/RewardedGoldButton")) << "no video loaded";
  int gold = User().GetGold();
  // The unwatched round comes first, so gold paid by mistake would add to the watched round's and
  // break the sums after the loop.
  for (bool watched : {false, true}) {
    // A shown video is used up whether or not it was watched, so each round has to load another.
    ads.LoadRewarded();
    Run(0.1);
    ASSERT_TRUE(Tappable("StorePage/RewardedGoldButton"));
    Tap("StorePage/RewardedGoldButton");
    ASSERT_EQ(ads.RewardedShown.back(), RewardedType::FreeMenuGold);
    EXPECT_FALSE(AnyStoreButtonUsable());
    ads.FinishRewarded(watched);
    Run(0.1);
    EXPECT_TRUE(Tappable("StorePage/Product_forthold.gold1")) << watched;
    EXPECT_FALSE(Tappable("StorePage/RewardedGoldButton")) << "the video was used";
  }
  // Two videos were shown but one was watched: 10 gold, and one counted for the day.
  EXPECT_EQ(User().GetGold(), gold + 10);
  EXPECT_EQ(User().GetTotalRewardedInDay(), 1);
  Run(3.5);
  EXPECT_EQ(TextAt("StorePage/StoreGoldText")->text, std::to_string(gold + 10));
}

TEST_F(StorePageTest, TheStorePopupOverAPurchasePopupSellsGoldToo) {
  // With no gold, the popup's buy button opens the store instead of selling freezes.
  User().SetGold(0);
  User().SetDifficultyLevel(4);
  Popups().ShowBuyGoldFreezePopup(nullptr);
  Run(0.4);
  Tap("BuyGoldFreezePopup/BuyButton");
  Run(0.4);
  ASSERT_TRUE(FindPath("BuyGoldFreezePopup/StorePopup"));
  EXPECT_EQ(PriceOf("StorePopup", "forthold.gold6"), "29,99 €");
  Buy("StorePopup", PurchaseController::GOLD_ID2);
  // Tappable() would also be false for a button that is just covered by the sheet, so the lock
  // itself is asked.
  EXPECT_FALSE(ButtonAt("StorePopup/Product_forthold.gold1")->IsClickable());
  Tap("PurchaseSheetUI/BuyButton");
  Run(0.3);
  EXPECT_EQ(User().GetGold(), 500);
  EXPECT_EQ(User().GetDifficultyLevel(), -5);
  EXPECT_TRUE(Tappable("StorePopup/Product_forthold.gold1"));
  Run(3.5);
  EXPECT_EQ(TextAt("StorePopup/GoldText")->text, "500");

  // Closed, it is gone; short of gold again, the buy button opens a new one.
  Tap("StorePopup/CloseButton");
  Run(0.4);
  EXPECT_FALSE(FindPath("StorePopup"));
  // Still short: the freezes cost 100, as the last purchase in this test shows.
  User().SetGold(50);
  Tap("BuyGoldFreezePopup/BuyButton");
  Run(0.4);
  EXPECT_TRUE(FindPath("BuyGoldFreezePopup/StorePopup"));
  Tap("StorePopup/CloseButton");
  Run(0.4);
  // With the gold, the freezes are bought.
  User().SetGold(100);
  Tap("BuyGoldFreezePopup/BuyButton");
  Run(0.4);
  // Having exactly the price is enough: 100 gold becomes 0 and three freezes are added.
  EXPECT_EQ(User().GetGold(), 0);
  EXPECT_EQ(User().GetPowerUpFreezeCount(), 3);
}

TEST_F(StorePageTest, ShelvesReadFromDataAndBadDataIsNamed) {
  StoreLook look;
  std::string err;
  EXPECT_TRUE(look.LoadFromJson(R"({"sections": ["gold", "gifts"], "badges": {"forthold.gold1": "NEW"}})", &err)) << err;
  EXPECT_EQ(look.Sections, (std::vector<std::string>{"gold", "gifts"}));
  EXPECT_EQ(look.BadgeOf("forthold.gold1"), "NEW");
  // Each entry breaks one rule: a section name that is not known, a value of the wrong type, an
  // unreadable colour, a number out of range and text that is not JSON. The message has to name
  // the key at fault where there is one.
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {{R"({"sections": ["gold", "shop"]})", "\"sections\": \"shop\" is not one of"},
             {R"({"names": {"forthold.gold1": 5}})", "\"names\": \"forthold.gold1\" must be a text"},
             {R"({"cell": "red"})", "\"cell\" is not a colour"},
             {R"({"sectionGap": -1})", "\"sectionGap\" must be a number from 0 to 400"},
             {"[1, 2", "not JSON"}};
  for (const Case& c : bad) {
    // A fresh copy of the good look for each case, so that a failed load can be compared with what
    // was there before.
    StoreLook kept = look;
    EXPECT_FALSE(kept.LoadFromJson(c.text, &err)) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(kept.Sections, look.Sections) << "unchanged";
  }
  // The shipped file loads as it is.
  auto text = Resources::LoadText("ui/Store", &err);
  ASSERT_TRUE(text) << err;
  StoreLook shipped;
  EXPECT_TRUE(shipped.LoadFromJson(*text, &err)) << err;
  // Ties the test to the shipped data: renaming this product there means changing it here.
  EXPECT_EQ(shipped.NameOf("forthold.gold6"), "Treasury");
}

}  // namespace
