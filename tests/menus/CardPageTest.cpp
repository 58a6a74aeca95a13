// The card page, the card popup and the upgrade page inside the whole game,
// tapped by name through the real input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "battle/GameController.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "players/CardCatalog.h"
#include "profile/Progression.h"
#include "profile/User.h"
#include "profile/UserStorage.h"
#include "services/AnalyticsSink.h"
#include "tests/render/ShotWindow.h"
#include "tests/render/XDisplay.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/CardPage.h"
#include "ui/menus/MenuScene.h"
#include "ui/shell/PopupWidgets.h"
#include "units/Character.h"

using namespace fh;

namespace {

// Fixture shared by the tests below. Each test writes a player record with Record, drives the menu
// with Tap and Run, then checks three things: the widgets, the user service and the file on disk.
// The events raised by CardPopup are collected in raised, so a test can check both that they fired
// and in which order.
class CardPageTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    Launched();
    // The game is launched first, then the listeners are added. Each one appends a short text such
    // as "unlocked 3", so one vector comparison covers the kind, the card id and the order.
    subs += CardPopup::CardUnlocked.Subscribe([this](int id) { raised.push_back("unlocked " + std::to_string(id)); });
    subs += CardPopup::CardUpgraded.Subscribe([this](int id) { raised.push_back("upgraded " + std::to_string(id)); });
    subs += CardPopup::CardSelected.Subscribe([this] { raised.push_back("selected"); });
  }
  // A stored record with these cards, then the menu again (its screens read the record when made).
  void Record(int level, int gold, std::vector<CardModel> cards, int selected, int lastRewarded = 0) {
    // Starts from the current user, so fields not set here keep their values. The record is then
    // written to the store and read back, which sends the test's data through the same loading
    // path as a saved game.
    fh::User r = User().CurrentUser();
    r.Level = level;
    r.Gold = gold;
    r.CardInventory = std::move(cards);
    r.SelectedCardId = selected;
    r.LastUpgradeRewardedTime = lastRewarded;
    UserStorage::Write(User().Store(), r);
    User().GetUserFromLocalData();
    cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
    Run(0.1);
    // A failed ASSERT here returns from Record only, not from the calling test, which would go on
    // with the wrong screen and report further failures.
    ASSERT_TRUE(RunToScene("MenuScene"));
    Tap("MainMenuUI/CardTabButton");
    Run(0.6);
    ASSERT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::CardPage);
  }
  CardPageUI& Page() { return *CardPageUI::Instance; }
  CardElementUI& Tile(int i) { return *Page().Tiles.at(i); }
  // Null in two cases: no popup is active, or the active one is not a CardPopup. The no-gold test
  // relies on the second case to show that the card popup has gone.
  CardPopup* Popup() { return dynamic_cast<CardPopup*>(Popups().ActivePopup()); }
  UpgradePageUI& Upgrade() { return *UpgradePageUI::Instance; }
  // Taps a tile and gives the popup 0.3 s. The result is null when the tap opened no card popup,
  // so callers assert on it before reading its fields.
  CardPopup* OpenCard(int i) {
    Tap("CardPage/Card" + std::to_string(i));
    Run(0.3);
    return Popup();
  }
  // A null pointer counts as not shown. EXPECT_FALSE(On(x)) therefore also passes when x was never
  // set; only a positive check proves that the widget exists.
  static bool On(const Component* c) { return c && c->gameObject()->ActiveInHierarchy(); }
  static bool On(const GameObject* g) { return g && g->ActiveInHierarchy(); }
  static float X(const GameObject* g) { return g->GetComponent<RectTransform>()->anchoredPosition.x; }
  const CardModel* Owned(int id) { return User().GetCardWithId(id); }
  // The record as the data directory holds it now.
  // The design events the game analytics service has written.
  static std::vector<std::string> DesignEvents() {
    std::vector<std::string> out;
    for (const auto& file : AnalyticsSink::Files(AnalyticsSink::Dir(), "gameanalytics")) {
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) {
        // Parsing with exceptions turned off yields a discarded value for a malformed line. That
        // value is not an object, so the next check skips the line instead of ending the test.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("name", "") == "design") out.push_back(j["params"].value("event", ""));
      }
    }
    return out;
  }
  // Opens the preferences file afresh and read-only, so the result shows what was really saved and
  // not what the running user service holds in memory.
  fh::User OnDisk() const { return UserStorage::Load(PrefsStore(PrefsFile(), PrefsStore::Mode::ReadOnly)).user; }

  std::vector<std::string> raised;
  // Holds the subscriptions made in SetUp, whose callbacks capture this fixture.
  SubscriptionSet subs;
};

TEST_F(CardPageTest, TilesShowLockedUnlockableOwnedSelectedAndTopLevelCards) {
  // One record gives every state in the table: card 0 is owned at the top level, card 1 is owned
  // and selected, card 2 is within reach of level 14 but not bought, and cards 3 and 8 need a
  // higher level.
  Record(14, 5000, {{0, 10}, {1, 3}}, 1);
  ASSERT_EQ(Page().Tiles.size(), 9u);
  const CardLook look = CardLook::Load();
  struct Case {
    int card;
    CardElementUI::State state;
    const char* progress;
    // The width is the level's share of the full 205: card 1 at 3/10 gives 0.3 * 205 = 61.5, and
    // card 0 at 10/10 fills it.
    float bar;  // of 205
    Color background;
  } cases[] = {{0, CardElementUI::State::Owned, "10/10", 205, look.TileDefault},
               {1, CardElementUI::State::Selected, "3/10", 61.5f, look.TileSelected},
               {2, CardElementUI::State::Unlockable, "0/10", 0, look.TileLocked},
               {3, CardElementUI::State::LockedByLevel, nullptr, 0, look.TileLocked},
               {8, CardElementUI::State::LockedByLevel, nullptr, 0, look.TileLocked}};
  for (const Case& c : cases) {
    SCOPED_TRACE("card " + std::to_string(c.card));
    CardElementUI& t = Tile(c.card);
    EXPECT_EQ(t.Shown(), c.state);
    EXPECT_EQ(t.NameText->text, CardConfigOf(c.card).Name);
    EXPECT_EQ(t.ManaCostText->text, std::to_string(CardConfigOf(c.card).ManaCost));
    EXPECT_EQ(t.Background->color, c.background);
    bool locked = c.state == CardElementUI::State::LockedByLevel;
    EXPECT_EQ(On(t.LockedContainer), locked);
    EXPECT_EQ(On(t.UnlockedContainer), !locked);
    // The locked portrait covers two cases, a card above the player's level and one that could be
    // bought but is not owned yet. Exactly one of the two portraits may show at a time.
    EXPECT_EQ(On(t.LockedAvatar), locked || c.state == CardElementUI::State::Unlockable);
    EXPECT_EQ(On(t.Avatar), !On(t.LockedAvatar));
    if (locked) {
      EXPECT_EQ(t.UnlockLevelText->text, "Level " + std::to_string(CardConfigOf(c.card).UnlocksAtLevel));
      // Locked cards have a null progress in the table, so the loop must leave before the text
      // comparison below.
      continue;
    }
    EXPECT_EQ(t.ProgressText->text, c.progress);
    EXPECT_NEAR(t.ProgressBar->sizeDelta.x, c.bar, 1e-3);
    EXPECT_FLOAT_EQ(t.ProgressBar->sizeDelta.y, 58.577f);
    bool owned = c.state == CardElementUI::State::Owned || c.state == CardElementUI::State::Selected;
    EXPECT_EQ(On(t.NotPurchasedContainer), !owned);
    EXPECT_EQ(On(t.LevelText), owned);
    EXPECT_EQ(On(t.UpgradeStatus), owned);
  }
  EXPECT_EQ(Tile(0).LevelText->text, "Level 10");
  EXPECT_EQ(Tile(0).UpgradeStatusText->text, "MAX");
  EXPECT_EQ(Tile(1).UpgradeStatusText->text, "UP");
  EXPECT_EQ(Tile(2).PriceText->text, "300");
}

TEST_F(CardPageTest, ACardAboveThePlayersLevelSaysWhenItUnlocksAndOpensNothing) {
  // Level 5 is one short of the level 6 that card 1 needs. The gold is plentiful, so only the
  // level can be what keeps the popup shut.
  Record(5, 5000, {{0, 1}}, 0);
  ASSERT_EQ(CardConfigOf(1).UnlocksAtLevel, 6);
  Tap("CardPage/Card1");
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_EQ(Page().UnlocksAtText->text, "Reach level 6 to unlock card");
  EXPECT_NEAR(Page().UnlocksAtRect->anchoredPosition.y, 50, 4);  // one frame of the rise
  EXPECT_NEAR(Page().UnlocksAtGroup->alpha, 1, 1e-3);
  Run(0.25);
  EXPECT_NEAR(Page().UnlocksAtGroup->alpha, 1, 1e-3) << "the fade starts at 0.3 s";
  // 0.25 + 0.35 s puts the check about 0.6 s after the tap: the text is between its start at 50
  // and its end at 130, and the fade that began at 0.3 s is under way.
  Run(0.35);
  float y = Page().UnlocksAtRect->anchoredPosition.y;
  EXPECT_GT(y, 50);
  EXPECT_LT(y, 130);
  EXPECT_LT(Page().UnlocksAtGroup->alpha, 1);
  // Tapped again mid-way: it starts over.
  Tap("CardPage/Card4");
  EXPECT_EQ(Page().UnlocksAtText->text, "Reach level 32 to unlock card");
  EXPECT_NEAR(Page().UnlocksAtRect->anchoredPosition.y, 50, 4);
  EXPECT_NEAR(Page().UnlocksAtGroup->alpha, 1, 1e-3);
  // Long enough for the restarted animation to finish. The end values are then exact: height 130,
  // alpha 0 and the running flag cleared.
  Run(1.1);
  EXPECT_FLOAT_EQ(Page().UnlocksAtRect->anchoredPosition.y, 130);
  EXPECT_FLOAT_EQ(Page().UnlocksAtGroup->alpha, 0);
  EXPECT_FALSE(Page().IsLockedAnimationRunning());
  EXPECT_FALSE(Popups().IsPopupActive());
  // At its level the same card opens its popup.
  Record(6, 5000, {{0, 1}}, 0);
  ASSERT_NE(OpenCard(1), nullptr);
  EXPECT_EQ(Popup()->CardId(), 1);
}

TEST_F(CardPageTest, UnlockingCardThreeCostsFourHundredSelectsItAndTheUpgradePagePlaysFromZero) {
  // Level 22 and 1000 gold allow the purchase, and card 0 is selected beforehand, so the selection
  // moving to card 3 is a visible effect of unlocking.
  Record(22, 1000, {{0, 2}}, 0);
  CardPopup* p = OpenCard(3);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(On(p->UnlockContainer));
  EXPECT_FALSE(On(p->SelectContainer));
  EXPECT_FALSE(On(p->UpgradeContainer));
  EXPECT_EQ(p->UnlockCostText->text, "400");
  EXPECT_EQ(p->GoldCost(), 400);
  EXPECT_EQ(p->TitleText->text, "Level 1 Berserker");
  EXPECT_EQ(p->ProgressText->text, "0/10");
  EXPECT_FLOAT_EQ(p->ProgressBar->sizeDelta.x, 0);
  EXPECT_EQ(p->DamageText->text, std::to_string(CardConfigOf(3).GetDamage(1)));
  EXPECT_FALSE(On(p->DamageDeltaText));

  Tap("CardPopup/UnlockButton");
  EXPECT_FALSE(Popups().IsPopupActive()) << "removed at once";
  // 1000 - 400 = 600.
  EXPECT_EQ(User().GetGold(), 600);
  ASSERT_NE(Owned(3), nullptr);
  EXPECT_EQ(Owned(3)->UpgradeLevel, 1);
  EXPECT_EQ(User().GetSelectedCardId(), 3);
  // An unlock raises both events, the unlock first. A listener on CardUpgraded therefore also
  // hears about new cards, and the analytics events follow the same pair and order.
  EXPECT_EQ(raised, (std::vector<std::string>{"unlocked 3", "upgraded 3"}));
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"CardUnlocked3", "CardUpgraded3"})) << "reported to analytics";
  EXPECT_EQ(Tile(3).Shown(), CardElementUI::State::Selected);
  EXPECT_EQ(Tile(0).Shown(), CardElementUI::State::Owned);
  // On disk at once, the price with the card: a crash now neither gives the card free nor loses the gold.
  fh::User disk = OnDisk();
  EXPECT_EQ(disk.CardInventory, (std::vector<CardModel>{{0, 2}, {3, 1}}));
  EXPECT_EQ(disk.Gold, 600);
  EXPECT_EQ(disk.SelectedCardId, 3);

  // The upgrade page: from "0/10" with no level, to "Level 1" and "1/10".
  ASSERT_TRUE(Upgrade().IsShown());
  EXPECT_EQ(Upgrade().TitleText->text, "NEW CARD!");
  EXPECT_EQ(Upgrade().NameText->text, "Berserker");
  // The page opens on the state before the purchase: no level label, an empty bar, and the card
  // transparent and shifted 118 to the left. The Run calls below then step through its timeline,
  // at about 0.6, 1.1 and 1.9 s after the tap.
  EXPECT_FALSE(On(Upgrade().LevelText));
  EXPECT_EQ(Upgrade().ProgressText->text, "0/10");
  EXPECT_FLOAT_EQ(Upgrade().FillBar->sizeDelta.x, 0);
  EXPECT_FLOAT_EQ(Upgrade().CardGroup->alpha, 0);
  EXPECT_FLOAT_EQ(Upgrade().CardRect->anchoredPosition.x, -118);
  EXPECT_TRUE(Upgrade().Particles->IsPlaying());
  Run(0.6);  // the card is in, the title on its way
  EXPECT_NEAR(Upgrade().CardRect->anchoredPosition.x, 0, 1e-3);
  EXPECT_NEAR(Upgrade().CardRect->anchoredPosition.y, 137.64f, 1e-3);
  EXPECT_NEAR(Upgrade().CardGroup->alpha, 1, 1e-3);
  EXPECT_GT(Upgrade().TitleGroup->alpha, 0);
  EXPECT_EQ(Upgrade().ProgressText->text, "0/10");
  Run(0.5);  // past 1.0 s
  EXPECT_TRUE(On(Upgrade().LevelText));
  EXPECT_EQ(Upgrade().LevelText->text, "Level 1");
  EXPECT_EQ(Upgrade().ProgressText->text, "1/10");
  EXPECT_NEAR(Upgrade().TitleRect->anchoredPosition.y, 442.64f, 1e-3);
  Run(0.8);  // past 1.8 s: the bar has grown
  // One tenth of this page's full bar width of 324. The popup's bar is 137.6 wide and the tile's
  // 205, so the same level gives a different width in each place.
  EXPECT_NEAR(Upgrade().FillBar->sizeDelta.x, 32.4f, 1e-3);
  EXPECT_NEAR(Upgrade().FillBar->sizeDelta.y, 58.57f, 1e-3);
  EXPECT_TRUE(MainMenuUI::Instance->IsDragDisabled) << "no page swipes under the celebration";

  Tap("UpgradePageUI");
  EXPECT_FALSE(Upgrade().IsShown());
  EXPECT_FALSE(Upgrade().Particles->IsPlaying());
  // IsShown turns false with the tap, while the canvas and the drag lock are checked only after
  // 0.3 s, when closing is over.
  Run(0.3);
  EXPECT_FALSE(Upgrade().PageCanvas->enabled());
  EXPECT_FALSE(MainMenuUI::Instance->IsDragDisabled);
}

TEST_F(CardPageTest, UpgradingWithGoldPaysTheLevelsPriceSelectsTheCardAndShowsTheNextLevel) {
  // Card 1 is owned at level 2 but not selected, so the popup has to offer both selecting and
  // upgrading.
  Record(10, 500, {{0, 1}, {1, 2}}, 0);
  CardPopup* p = OpenCard(1);
  ASSERT_NE(p, nullptr);
  const CardConfig& bowman = CardConfigOf(1);
  EXPECT_EQ(p->TitleText->text, "Level 2 Bowman");
  EXPECT_TRUE(On(p->SelectContainer));
  // With two buttons they stand side by side at -110 and 110. A button left alone moves to 0, as
  // the end of this test checks for the upgrade.
  EXPECT_FLOAT_EQ(X(p->SelectContainer), -110);
  EXPECT_FLOAT_EQ(X(p->UpgradeContainer), 110);
  EXPECT_TRUE(On(p->UpgradeGoldPart));
  EXPECT_FALSE(On(p->UpgradeAdPart));
  EXPECT_EQ(p->UpgradeCostText->text, "200");
  EXPECT_EQ(p->ProgressText->text, "2/10");
  EXPECT_NEAR(p->ProgressBar->sizeDelta.x, 0.2f * 137.6f, 1e-3);
  EXPECT_FLOAT_EQ(p->ProgressBar->sizeDelta.y, 22.53f);
  EXPECT_TRUE(On(p->DamageDeltaText));
  // Each delta is the next level's value minus the current one, here level 3 minus level 2, so the
  // signs shown on the popup come from the card's own configuration.
  EXPECT_EQ(p->DamageDeltaText->text, "+" + std::to_string(bowman.GetDamage(3) - bowman.GetDamage(2)));
  EXPECT_EQ(p->HitSpeedDeltaText->text, "+" + std::to_string(bowman.GetHitSpeed(3) - bowman.GetHitSpeed(2)));
  EXPECT_EQ(p->HitPointsDeltaText->text, "+" + std::to_string(bowman.GetHitpoint(3) - bowman.GetHitpoint(2)));

  Tap("CardPopup/UpgradeButton");
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_EQ(User().GetGold(), 300);
  EXPECT_EQ(Owned(1)->UpgradeLevel, 3);
  EXPECT_EQ(User().GetSelectedCardId(), 1);
  // Upgrading also selects the card, yet only the upgrade event is raised; "selected" belongs to
  // the select button.
  EXPECT_EQ(raised, (std::vector<std::string>{"upgraded 1"}));
  EXPECT_EQ(OnDisk().CardInventory, (std::vector<CardModel>{{0, 1}, {1, 3}})) << "a forced save";
  EXPECT_EQ(OnDisk().Gold, 300);
  ASSERT_TRUE(Upgrade().IsShown());
  EXPECT_EQ(Upgrade().TitleText->text, "UPGRADED!");
  // The celebration starts from the old level although the record already holds level 3. The bar
  // goes from 2/10 of 324 = 64.8 to 3/10 = 97.2 during the 2 s run.
  EXPECT_EQ(Upgrade().LevelText->text, "Level 2");
  EXPECT_EQ(Upgrade().ProgressText->text, "2/10");
  EXPECT_NEAR(Upgrade().FillBar->sizeDelta.x, 64.8f, 1e-3);
  EXPECT_FLOAT_EQ(Upgrade().FillBar->sizeDelta.y, 50);
  Run(2.0);
  EXPECT_EQ(Upgrade().LevelText->text, "Level 3");
  EXPECT_EQ(Upgrade().ProgressText->text, "3/10");
  EXPECT_NEAR(Upgrade().FillBar->sizeDelta.x, 97.2f, 1e-3);
  Tap("UpgradePageUI");
  Run(0.3);

  // Now the selected card: no select button, the upgrade in the middle.
  p = OpenCard(1);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(On(p->SelectContainer));
  EXPECT_FLOAT_EQ(X(p->UpgradeContainer), 0);
  // The step from level 2 cost 200 and the one from level 3 costs 400, so the popup has to read
  // the price again from the new level.
  EXPECT_EQ(p->UpgradeCostText->text, "400");
}

// Not enough gold: nothing is spent, the no-gold popup opens (or, before it
// exists, the store page).
TEST_F(CardPageTest, WithoutTheGoldNothingIsSpentAndTheNoGoldPopupOrTheStoreOpens) {
  struct Case {
    const char* name;
    int card;
    const char* button;
    // The unlock case is one coin short, 299 against 300, which tests the edge of the price check.
    // The upgrade case has 700 against 800.
    int gold;
    int lastRewarded;  // hours ago, 0 for never
    const char* price;
  } cases[] = {{"unlock", 2, "UnlockButton", 299, 0, "300"},
               // a video upgrade taken 10 hours ago: the gold price shows
               {"upgrade", 0, "UpgradeButton", 700, 10, "800"}};
  // Both fallbacks are run in one test. With a NoGold template registered that popup must open;
  // with the template erased the menu must turn to the store page.
  for (bool withPopup : {true, false}) {
    if (withPopup)
      Popups().Templates[PopupKind::NoGold] = [](Transform* parent) {
        GameObject* root = MakePopupRoot(parent, "NoGoldPopup");
        return root->AddComponent<fh::Popup>();
      };
    else
      Popups().Templates.erase(PopupKind::NoGold);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withPopup ? " with the no-gold popup" : " without it"));
      // Ten hours is 36000 s before the fixture's clock, inside the 24 hours in which no second
      // video is offered. Zero is passed on unchanged because it stands for never.
      int last = c.lastRewarded ? static_cast<int>(now) - c.lastRewarded * 3600 : 0;
      Record(14, c.gold, {{0, 4}}, 0, last);
      CardPopup* p = OpenCard(c.card);
      ASSERT_NE(p, nullptr);
      EXPECT_FALSE(p->IsUpgradeWithRewarded());
      EXPECT_EQ(std::string(c.card == 0 ? p->UpgradeCostText->text : p->UnlockCostText->text), c.price);
      Tap(std::string("CardPopup/") + c.button);
      Run(0.5);
      EXPECT_EQ(User().GetGold(), c.gold);
      EXPECT_EQ(User().GetCardInventory(), (std::vector<CardModel>{{0, 4}}));
      // The video's time stamp must stay as it was: a refused purchase may not use up the daily
      // video.
      EXPECT_EQ(User().GetLastUpgradeRewardedTime(), last);
      EXPECT_TRUE(raised.empty());
      EXPECT_FALSE(Upgrade().IsShown());
      EXPECT_EQ(Popup(), nullptr);
      if (withPopup) {
        ASSERT_NE(Popups().ActivePopup(), nullptr);
        EXPECT_EQ(Popups().ActivePopup()->gameObject()->name(), "NoGoldPopup");
        // Clears the no-gold popup so that the next case starts with none active.
        Popups().KillActivePopup();
      } else {
        EXPECT_FALSE(Popups().IsPopupActive());
        EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::StorePage);
      }
    }
  }
}

// Short of gold once a day: a video instead of the price. Watched, the card
// goes up a level; skipped, nothing changes and the day's chance is gone.
TEST_F(CardPageTest, TheDailyVideoUpgradeGivesALevelWhenWatchedAndIsUsedUpWhenSkipped) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "skipped");
    raised.clear();
    // Both rounds share one fixture, so the list of shown videos and the loaded flag are reset, or
    // the second round would see what the first one left.
    ads.RewardedShown.clear();
    ads.RewardedLoaded = false;
    // The last argument of Record stays at its default 0, so no video has been taken yet, and 50
    // gold is too little for the upgrade. Both conditions are needed for the offer.
    Record(10, 50, {{0, 3}}, 0);
    CardPopup* p = OpenCard(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsUpgradeWithRewarded());
    EXPECT_TRUE(On(p->UpgradeAdPart));
    EXPECT_FALSE(On(p->UpgradeGoldPart));
    EXPECT_FALSE(p->UpgradeButton->IsClickable()) << "no video loaded yet";
    ads.LoadRewarded();
    // The popup was already open when the video arrived, so the button has to follow the ad's
    // state and not just the state at opening.
    EXPECT_TRUE(p->UpgradeButton->IsClickable());
    Tap("CardPopup/UpgradeButton");
    ASSERT_EQ(ads.RewardedShown, (std::vector<RewardedType>{RewardedType::CardUpgrade}));
    // The time is stored when the video starts, before its outcome is known. That is why skipping
    // it still uses up the day's chance.
    EXPECT_EQ(User().GetLastUpgradeRewardedTime(), static_cast<int>(now));
    ads.FinishRewarded(watched);
    EXPECT_EQ(User().GetGold(), 50);
    if (watched) {
      EXPECT_EQ(Owned(0)->UpgradeLevel, 4);
      EXPECT_EQ(raised, (std::vector<std::string>{"upgraded 0"}));
      EXPECT_FALSE(Popups().IsPopupActive());
      EXPECT_TRUE(Upgrade().IsShown());
      EXPECT_EQ(OnDisk().CardInventory, (std::vector<CardModel>{{0, 4}}));
      Tap("UpgradePageUI");
      Run(0.3);
    } else {
      EXPECT_EQ(Owned(0)->UpgradeLevel, 3);
      EXPECT_TRUE(raised.empty());
      ASSERT_EQ(Popup(), p) << "the popup stays";
      EXPECT_FALSE(Upgrade().IsShown());
      // The day's video is spent: the gold price shows, and gold is short.
      EXPECT_FALSE(p->IsUpgradeWithRewarded());
      EXPECT_TRUE(On(p->UpgradeGoldPart));
      ads.LoadRewarded();
      Tap("CardPopup/UpgradeButton");
      // Another video was loaded just before the tap, so a count still at 1 shows that the popup
      // chose gold and not that no video was ready.
      EXPECT_EQ(ads.RewardedShown.size(), 1u);
      EXPECT_EQ(Owned(0)->UpgradeLevel, 3);
      Run(0.5);
      Popups().KillActivePopup();
      Tap("MainMenuUI/CardTabButton");  // back from the store page when there is no no-gold popup
      Run(0.6);
    }
    // Within 24 hours the gold price shows; a day later the video is offered again.
    now += 86399;
    p = OpenCard(0);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsUpgradeWithRewarded());
    Tap("CardPopup/CloseButton");
    Run(0.3);
    now += 1;
    p = OpenCard(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsUpgradeWithRewarded());
    Tap("CardPopup/CloseButton");
    Run(0.3);
  }
}

TEST_F(CardPageTest, AtTheTopLevelOnlySelectingIsLeftAndSelectingChangesTheTiles) {
  // With 100000 gold the price cannot be the reason for a missing upgrade button; only the top
  // level can.
  Record(14, 100000, {{0, 10}, {1, 10}}, 0);
  CardPopup* p = OpenCard(0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(On(p->MaxLevelContainer));
  EXPECT_FALSE(On(p->UpgradeContainer));
  EXPECT_FALSE(On(p->UnlockContainer));
  EXPECT_FALSE(On(p->SelectContainer)) << "already selected";
  EXPECT_EQ(p->ProgressText->text, "10/10");
  EXPECT_NEAR(p->ProgressBar->sizeDelta.x, 137.6f, 1e-3);
  Tap("CardPopup/CloseButton");
  Run(0.3);
  EXPECT_FALSE(Popups().IsPopupActive());

  p = OpenCard(1);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(On(p->MaxLevelContainer));
  EXPECT_FALSE(On(p->UpgradeContainer));
  ASSERT_TRUE(On(p->SelectContainer));
  // No upgrade button is shown at the top level, so the select button takes the middle.
  EXPECT_FLOAT_EQ(X(p->SelectContainer), 0);
  Tap("CardPopup/SelectButton");
  EXPECT_EQ(User().GetSelectedCardId(), 1);
  EXPECT_EQ(raised, (std::vector<std::string>{"selected"}));
  EXPECT_EQ(Tile(1).Shown(), CardElementUI::State::Selected);
  EXPECT_EQ(Tile(0).Shown(), CardElementUI::State::Owned);
  EXPECT_FALSE(Upgrade().IsShown()) << "no celebration for a choice";
  Run(0.3);
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_EQ(User().GetGold(), 100000);
}

// The selected card is the one the next battle spawns, at its upgrade level.
TEST_F(CardPageTest, ABattleAfterSelectingSpawnsTheSelectedCardsUnit) {
  // Card 1 is owned at level 4 but not selected, so the unit in the battle can only be right if
  // the tap on the select button reached it.
  Record(10, 1000, {{0, 1}, {1, 4}}, 0);
  ASSERT_NE(OpenCard(1), nullptr);
  Tap("CardPopup/SelectButton");
  Run(0.3);
  Tap("MainMenuUI/MainTabButton");
  Run(0.6);
  Tap("MainMenuUI/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene", 10));
  Run(0.5);
  Level* level = GameController::Instance->GetLevelController()->CurrentLevel;
  ASSERT_NE(level, nullptr);
  level->PlayerController()->SetGold(1000);  // the purse starts empty; the towers pay later
  // Touches on Blue ground (a tile under a tower spawns nothing, so a few are tried).
  std::vector<Character*> mine;
  int tried = 0;
  for (Grid* g : level->GridList) {
    // Only Blue tiles are counted in tried, because the colour is tested first. Once a unit has
    // appeared, or after 12 tries, the remaining tiles are skipped.
    if (g->GetColor() != TeamColor::Blue || !mine.empty() || ++tried > 12) continue;
    Vec2 at = GameController::Instance->GetCameraController()->WorldToScreenPoint(g->transform()->Position());
    // The size before the touch marks where new characters begin. Only entries added after it are
    // looked at, and of those only the Blue ones, since other units may appear in the same frames.
    size_t before = level->CharacterList.size();
    Input::PointerPress(at);
    Frame();
    Frame();
    Input::PointerRelease(at);
    Frame();
    for (size_t i = before; i < level->CharacterList.size(); ++i)
      if (level->CharacterList[i]->Color == TeamColor::Blue) mine.push_back(level->CharacterList[i]);
  }
  ASSERT_FALSE(mine.empty()) << "a touch on Blue ground spawns a unit; tried " << tried << " state "
                             << static_cast<int>(GameController::Instance->CurrentState()) << " gold "
                             << level->PlayerController()->GetGold() << " units " << level->CharacterList.size();
  for (Character* c : mine) {
    // Card ids count from 0 and the character types from 1, so card 1 spawns Card2.
    EXPECT_EQ(c->Type, CharacterType::Card2);
    EXPECT_EQ(c->Damage, CardConfigOf(1).GetDamage(4)) << "at the card's upgrade level";
  }
}

TEST_F(CardPageTest, TheGridScrollsUpAndDownWithoutTurningThePageOrOpeningACard) {
  Record(14, 1000, {{0, 1}}, 0);
  ASSERT_GT(Page().MaxScroll(), 0) << "three rows of tiles are taller than the page";
  // Moves the pointer in 20 equal steps with a frame after each, so a drag of 120 arrives as moves
  // of 6 and is seen as a drag, not a jump. The closing 0.6 s lets the page settle before the
  // checks.
  auto drag = [&](Vec2 from, float dy) {
    Input::PointerPress(from);
    Frame();
    for (int i = 1; i <= 20; ++i) {
      Input::PointerMove({from.x, from.y + dy * static_cast<float>(i) / 20});
      Frame();
    }
    Input::PointerRelease({from.x, from.y + dy});
    Frame();
    Run(0.6);
  };
  // Card 4 needs level 32, so a tap slipping through at level 14 would open no popup but would
  // start the locked message. That is why the animation is checked as well as the popup.
  Vec2 tile = CentreOf("CardPage/Card4");
  drag(tile, 120);
  EXPECT_NEAR(Page().Scroll(), std::min(120.0f, Page().MaxScroll()), 1);
  EXPECT_FALSE(Popups().IsPopupActive()) << "a scroll that ends on a tile does not tap it";
  EXPECT_FALSE(Page().IsLockedAnimationRunning());
  EXPECT_EQ(MainMenuUI::Instance->SelectedPage(), MenuPageAB::CardPage);
  // The strip of pages rests at -1080 while the card page is selected; a vertical drag must not
  // move it sideways.
  EXPECT_NEAR(MainMenuUI::Instance->DragArea->anchoredPosition.x, -1080, 0.5f);
  drag({540, 600}, 900);
  EXPECT_FLOAT_EQ(Page().Scroll(), Page().MaxScroll()) << "no further than the last row";
  drag({540, 1200}, -900);
  EXPECT_FLOAT_EQ(Page().Scroll(), 0);
  // The tiles moved with the grid and still take taps.
  ASSERT_NE(OpenCard(0), nullptr);
}

TEST(CardLookTest, ABrokenLookNamesTheKeyAndChangesNothing) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {{"[1]", "not a JSON object"},
               {R"({"Columns": 0})", "\"Columns\" must be a whole number from 1 to 9"},
               {R"({"TileWidth": "wide"})", "\"TileWidth\" must be a number from 0 to 4000"},
               {R"({"TileSelected": "gold"})", "\"TileSelected\" is not a colour like \"#rrggbb\""},
               {R"({"Portraits": [{"Colour": "#112233"}, {"Gear": 5}]})",
                "\"Portraits\" entry 2 needs colours like \"#rrggbb\""}};
  // Each case starts from a fresh look, so 3 columns and no portraits are the defaults. In the
  // last case the first portrait is valid and still must not be kept: a load either succeeds as a
  // whole or changes nothing. Entries in its message count from 1.
  for (const Case& c : cases) {
    CardLook look;
    std::string error;
    EXPECT_FALSE(look.LoadFromJson(c.json, &error)) << c.json;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(look.Columns, 3);
    EXPECT_TRUE(look.Portraits.empty());
  }
  CardLook look;
  std::string error;
  ASSERT_TRUE(look.LoadFromJson(R"({"Columns": 2, "Portraits": [{"Colour": "#ff0000"}]})", &error)) << error;
  EXPECT_EQ(look.Columns, 2);
  EXPECT_EQ(look.PortraitOf(0).Colour, Color::Hex(0xff0000));
  EXPECT_EQ(look.PortraitOf(5).Colour, CardLook::Portrait().Colour) << "a card without a portrait gets the default";
}

// The screens drawn in a real window; with FORTHOLD_SHOT_DIR set, each picture is written there.
class CardsXvfbTest : public CardPageTest {
 protected:
  // Left empty so that the launch does not run before the test body. The body opens the window and
  // then calls the base SetUp itself; Record needs that call to have been made.
  void SetUp() override {}  // the window opens first
};

TEST_F(CardsXvfbTest, DrawsThePageThePopupsAndTheUpgradePage) {
  test::ShotWindow window;
  // Where no window can be opened the test is skipped with the reason, not failed.
  if (!window.Open()) GTEST_SKIP() << window.Why();
  auto shot = [&](const std::string& name) { return window.Shot(name); };
  auto has = test::ShotWindow::Has;
  CardPageTest::SetUp();
  // 940 gold covers the 800 that card 0 costs at level 4 and leaves 140, too little for the next
  // step. That sets up the video offer at the end.
  Record(15, 940, {{0, 4}, {1, 2}}, 1);
  auto page = shot("cards-page");
  EXPECT_TRUE(has(page, "CARDS"));
  EXPECT_TRUE(has(page, "Level 22"));  // the berserker, locked
  EXPECT_TRUE(has(page, "300"));       // the pikeman's price
  ASSERT_NE(OpenCard(2), nullptr);
  EXPECT_TRUE(has(shot("cards-popup-unlock"), "UNLOCK"));
  Tap("CardPopup/CloseButton");
  Run(0.4);
  ASSERT_NE(OpenCard(0), nullptr);
  EXPECT_TRUE(has(shot("cards-popup-upgrade"), "SELECT"));
  Tap("CardPopup/UpgradeButton");
  // The level label changes at 1.0 s, so the picture is taken just after it and has to show the
  // new level 5.
  Run(1.1);
  auto celebration = shot("cards-upgrade-page");
  EXPECT_TRUE(has(celebration, "UPGRADED!"));
  EXPECT_TRUE(has(celebration, "Level 5"));
  Tap("UpgradePageUI");
  Run(0.4);
  // 140 gold left for a 2000-gold step: the day's video is offered instead.
  ads.LoadRewarded();
  ASSERT_NE(OpenCard(0), nullptr);
  EXPECT_TRUE(has(shot("cards-popup-video"), "FREE"));
  // Empties the scene while the window is still open: window is a local and is destroyed when this
  // body returns, before the fixture is torn down.
  engine.scene().Clear();
}

}  // namespace
