// The skin shop inside the whole game: opened from the menu, its random
// unlock, wearing, free coins for a video; and its picture table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/prefs/Prefs.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/ShopLook.h"
#include "ui/menus/ShopPage.h"
#include "ui/session/ScreenPilot.h"
#include "units/Companions.h"

using namespace fh;

namespace {

// Opens the shop from the launched menu and checks each action in three places: the page's cells
// and buttons, the user record, and the stored copy of that record. A random unlock takes its
// price at once, moves a highlight over the locked cells for a while, then gives and wears the
// item, so the tests look before, during and after that span. Some actions are tapped and others
// call the page's handlers directly, which shows that the handlers refuse on their own. The
// picture table is tested without the game, from the asset files and from short JSON texts.
class ShopPageTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
  // The page object is there even while the shop is closed, whereas FindPath finds no "ShopPage"
  // then. A scene change makes a pointer kept from before stale, so fetch it again afterwards.
  ShopPage* Shop() { return engine.scene().FindObjectOfType<ShopPage>(); }
  // A failed ASSERT in here leaves only this helper; the calling test goes on.
  void OpenShop() {
    Tap("MainMenuUI/ShopButton");
    Run(0.4);
    ASSERT_NE(FindPath("ShopPage/CloseButton"), nullptr);
  }
  Button* ButtonAt(const std::string& path) {
    GameObject* g = FindPath(path);
    return g ? g->GetComponent<Button>() : nullptr;
  }
  // False for a missing node or one without a button as well as for a button at rest, so a false
  // result alone does not prove that the button is shown.
  bool Usable(const std::string& path) {
    Button* b = ButtonAt(path);
    return b && b->IsClickable();
  }
  ShopItem* Cell(int i) { return Shop()->ShopItems[static_cast<size_t>(i)]; }
  // The cell the highlight is on, or -1.
  int Highlighted() {
    // The loop does not stop at the first hit, so that a second lit cell is noticed.
    int at = -1;
    for (int i = 0; i < ShopPage::ITEM_PER_PAGE; ++i)
      if (Cell(i)->IsRandomSelected()) {
        EXPECT_EQ(at, -1) << "two cells highlighted";
        at = i;
      }
    return at;
  }
  // The record as the preference store holds it.
  nlohmann::json StoredRecord() { return nlohmann::json::parse(Prefs::Store().GetString("current_user", "{}")); }
};

TEST_F(ShopPageTest, TheShopOpensOverTheMenuTurnsItsFigureAndClosesBackToIt) {
  // Taken before the shop opens, because paths under the menu find nothing once its canvas is off.
  GameObject* menuCanvas = FindPath("MainMenuUI");
  ASSERT_NE(menuCanvas, nullptr);
  EXPECT_EQ(FindPath("ShopPage"), nullptr);
  OpenShop();
  ShopPage* shop = Shop();
  EXPECT_TRUE(shop->IsPageOpen());
  EXPECT_FALSE(menuCanvas->GetComponent<Canvas>()->enabled());  // faded out, then off
  EXPECT_EQ(FindPath("MainMenuUI/ShopButton"), nullptr);
  EXPECT_NE(FindPath("ShopPage/CharacterPreview"), nullptr);
  for (const char* b : {"WeaponsTab", "OutfitsTab", "ShieldsTab", "Item0", "FreeCoinButton", "CloseButton"})
    EXPECT_NE(FindPath(std::string("ShopPage/") + b), nullptr) << b;
  EXPECT_EQ(FindPath("ShopPage/GoldText")->GetComponent<Text>()->text, std::to_string(User().GetGold()));
  EXPECT_EQ(FindPath("ShopPage/PriceText")->GetComponent<Text>()->text, "100");

  // The turntable: 20 degrees a second about the vertical axis.
  float yaw = shop->CharacterTransform->LocalEulerAngles().y;
  Run(1.0);
  EXPECT_NEAR(shop->CharacterTransform->LocalEulerAngles().y - yaw, 20.0f, 0.5f);

  int closed = 0;
  Subscription s = ShopPage::PageClosed.Subscribe([&] { ++closed; });
  Tap("ShopPage/CloseButton");
  // The event and the menu's return come with the tap itself; the page needs the following 0.4
  // seconds to disappear.
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(menuCanvas->GetComponent<Canvas>()->enabled());
  EXPECT_NE(FindPath("MainMenuUI/ShopButton"), nullptr);
  Run(0.4);
  EXPECT_EQ(FindPath("ShopPage"), nullptr);
  EXPECT_FALSE(shop->IsPageOpen());
  EXPECT_TRUE(Usable("MainMenuUI/PlayButton"));
}

TEST_F(ShopPageTest, OneLockedItemIsUnlockedAfterAFifthOfASecondWornAndSaved) {
  // Eight of nine weapons are owned, so the random pick can only land on cell 8.
  User().SetWeaponInventory({0, 1, 2, 3, 4, 5, 6, 7});
  User().SetGold(150);
  OpenShop();
  ShopPage* shop = Shop();
  EXPECT_EQ(shop->LockedItemCount(), 1);
  ASSERT_TRUE(Usable("ShopPage/UnlockRandomButton"));
  Tap("ShopPage/UnlockRandomButton");  // pressed, then released a frame later
  // The price of 100 is taken when the pick starts, before the item is given: 150 becomes 50 while
  // cell 8 is still locked.
  EXPECT_EQ(User().GetGold(), 50);
  EXPECT_EQ(FindPath("ShopPage/GoldText")->GetComponent<Text>()->text, "50");
  EXPECT_TRUE(shop->IsRandomPickStarted());
  EXPECT_FALSE(Usable("ShopPage/UnlockRandomButton"));
  // Counted after the payment, so the rise checked below comes from what follows it.
  int flushes = Prefs::Store().FlushCount();
  // Looking at 0.15 and again at 0.25 seconds brackets the delay of a fifth of a second.
  Run(0.15);
  EXPECT_TRUE(Cell(8)->IsLocked());
  Run(0.1);
  EXPECT_FALSE(Cell(8)->IsLocked());
  EXPECT_FALSE(shop->IsRandomPickStarted());
  EXPECT_EQ(User().GetWeaponInventory(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(User().GetSelectedWeapon(), 8);
  EXPECT_EQ(shop->CharacterInventory->WeaponId(), 8);
  EXPECT_TRUE(FindBelow(Cell(8)->gameObject(), "WornMark") != nullptr);
  EXPECT_TRUE(shop->UnlockParticleSystem->IsPlaying());
  // Stored and flushed: the gold and the item survive a crash from here on.
  nlohmann::json stored = StoredRecord();
  EXPECT_EQ(stored["SelectedWeapon"], 8);
  EXPECT_EQ(stored["WeaponInventory"].back(), 8);
  EXPECT_EQ(stored["Gold"], 50);
  EXPECT_GT(Prefs::Store().FlushCount(), flushes);
  // Nothing left to unlock on this tab: the button rests whatever the gold.
  User().SetGold(500);
  shop->RefreshPage(false);
  EXPECT_FALSE(Usable("ShopPage/UnlockRandomButton"));
}

TEST_F(ShopPageTest, FiveLockedItemsHighlightForAboutThreeSecondsNeverTheSameCellTwiceInARow) {
  // Four of nine outfits are owned, which leaves five locked, and 230 gold pays for two picks with
  // 30 left over.
  User().SetOutfitInventory({0, 1, 2, 3});
  User().SetGold(230);
  OpenShop();
  Tap("ShopPage/OutfitsTab");
  ShopPage* shop = Shop();
  ASSERT_EQ(shop->CurrentPageIndex(), 1);
  ASSERT_EQ(shop->LockedItemCount(), 5);

  for (int pick = 0; pick < 2; ++pick) {
    SCOPED_TRACE(pick);
    // This is a position in the list of locked cells, not a cell number: with cells 4 to 8 locked,
    // position 2 means cell 6. It is read before the pick because the pick changes it.
    int previousPosition = shop->PreviousRandomNumber();
    std::vector<int> locked;
    for (int i = 0; i < 9; ++i)
      if (Cell(i)->IsLocked()) locked.push_back(i);
    double start = Time::GameTime();
    // Called directly, since a tap would let frames pass before the first highlight could be read.
    shop->OnUnlockRandomButtonClicked();
    std::vector<int> run{Highlighted()};
    // The first highlight of a pick is not where the last one stopped.
    ASSERT_NE(run[0], -1);
    // Before any pick there may be no position, and after one the list is shorter: with four cells
    // left, position 4 names none, so the check is left out.
    if (previousPosition >= 0 && previousPosition < static_cast<int>(locked.size())) {
      EXPECT_NE(run[0], locked[static_cast<size_t>(previousPosition)]);
    }
    int frames = 0;
    // The limit of 600 frames ends the loop if a pick never finishes.
    while (shop->IsRandomPickStarted() && frames++ < 600) {
      Frame();
      int h = Highlighted();
      // A cell stays lit over many frames and is entered once, when the highlight reaches it.
      if (h != -1 && h != run.back()) run.push_back(h);
    }
    double seconds = Time::GameTime() - start;
    EXPECT_GE(seconds, 3.0);
    EXPECT_LT(seconds, 3.25);
    // A new cell every 0.2 s, each one locked, never the same twice in a row.
    EXPECT_GE(run.size(), 12u);
    // Three seconds at 0.2 seconds a cell make about 15 highlights, which lies within these
    // bounds.
    EXPECT_LE(run.size(), 16u);
    for (size_t i = 0; i < run.size(); ++i) {
      EXPECT_NE(std::find(locked.begin(), locked.end(), run[i]), locked.end()) << run[i];
      if (i > 0) {
        EXPECT_NE(run[i], run[i - 1]);
      }
    }
    // The last highlighted cell is the one unlocked and worn.
    EXPECT_FALSE(Cell(run.back())->IsLocked());
    EXPECT_EQ(User().GetSelectedOutfit(), run.back());
    EXPECT_EQ(shop->CharacterInventory->OutfitId(), run.back());
    EXPECT_EQ(Highlighted(), -1);
    // Five were locked at the start, so four remain after the first pick and three after the
    // second.
    EXPECT_EQ(shop->LockedItemCount(), 4 - pick);
  }
  EXPECT_EQ(User().GetGold(), 30);
  EXPECT_FALSE(Usable("ShopPage/UnlockRandomButton"));  // 30 gold is too little
}

TEST_F(ShopPageTest, DuringThePickTabsItemsCloseAndASecondUnlockAreIgnored) {
  User().SetWeaponInventory({0, 1, 2});
  User().SetGold(300);
  OpenShop();
  ShopPage* shop = Shop();
  shop->OnUnlockRandomButtonClicked();
  ASSERT_TRUE(shop->IsRandomPickStarted());
  // With six weapons locked the pick lasts about three seconds, so everything up to the next long
  // wait happens while it runs.
  Run(1.0);
  Tap("ShopPage/OutfitsTab");
  Tap("ShopPage/ShieldsTab");
  EXPECT_EQ(shop->CurrentPageIndex(), 0);
  // The tab bar and the page are also called past their buttons, so the refusal has to sit in the
  // handlers.
  shop->ShopTabBar->OnTabClicked(2);
  shop->OnTabChanged(1);
  EXPECT_EQ(shop->CurrentPageIndex(), 0);
  Tap("ShopPage/Item1");
  // Weapon 1 is owned and a tap would normally wear it; only the running pick keeps weapon 0 on.
  EXPECT_EQ(User().GetSelectedWeapon(), 0);
  shop->OnUnlockRandomButtonClicked();
  EXPECT_EQ(User().GetGold(), 200);  // one price only
  shop->OnCloseButtonClicked();
  EXPECT_TRUE(shop->IsPageOpen());
  // Together with the second above this makes 3.5 seconds, enough for the pick to end.
  Run(2.5);
  EXPECT_FALSE(shop->IsRandomPickStarted());
  EXPECT_EQ(User().GetWeaponInventory().size(), 4u);
  // Afterwards the tabs answer again.
  Tap("ShopPage/ShieldsTab");
  EXPECT_EQ(shop->CurrentPageIndex(), 2);
}

TEST_F(ShopPageTest, APickCutShortByASceneChangeStillGivesThePaidItem) {
  // No shield is owned, so all nine are locked and the pick is still far from its end after one
  // second.
  User().SetShieldInventory({});
  User().SetGold(100);
  OpenShop();
  Tap("ShopPage/ShieldsTab");
  Shop()->OnUnlockRandomButtonClicked();
  Run(1.0);
  ASSERT_TRUE(Shop()->IsRandomPickStarted());
  EXPECT_EQ(User().GetGold(), 0);
  cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
  ASSERT_TRUE(RunToScene("MenuScene"));
  Run(0.5);
  // The item is random, so the worn shield is compared with the only owned one and not with a
  // fixed number.
  ASSERT_EQ(User().GetShieldInventory().size(), 1u);
  EXPECT_EQ(User().GetSelectedShield(), User().GetShieldInventory()[0]);
  EXPECT_EQ(StoredRecord()["ShieldInventory"].size(), 1u);
  EXPECT_FALSE(Shop()->IsRandomPickStarted());
}

TEST_F(ShopPageTest, AnOwnedItemIsWornByATapALockedOneDoesNothing) {
  User().SetWeaponInventory({0, 4});
  User().SetSelectedWeapon(4);
  User().SetShieldInventory({3});
  OpenShop();
  ShopPage* shop = Shop();
  struct Case {
    const char* tab;
    const char* item;
    int weapon, shield;
  };
  // The cases build on each other in one open shop, and each names the weapon and shield worn
  // after its tap, -1 meaning no shield. Shield 0 is not owned, so its tap leaves 4 and -1; shield
  // 3 is owned and gives 4 and 3.
  for (Case c : {Case{"WeaponsTab", "Item0", 0, -1}, Case{"WeaponsTab", "Item5", 0, -1},
                 Case{"WeaponsTab", "Item4", 4, -1}, Case{"ShieldsTab", "Item0", 4, -1},
                 Case{"ShieldsTab", "Item3", 4, 3}, Case{"ShieldsTab", "Item8", 4, 3}}) {
    SCOPED_TRACE(std::string(c.tab) + "/" + c.item);
    Tap(std::string("ShopPage/") + c.tab);
    Tap(std::string("ShopPage/") + c.item);
    EXPECT_EQ(User().GetSelectedWeapon(), c.weapon);
    EXPECT_EQ(User().GetSelectedShield(), c.shield);
    EXPECT_EQ(shop->CharacterInventory->WeaponId(), c.weapon);
    EXPECT_EQ(shop->CharacterInventory->ShieldId(), c.shield);
  }
  EXPECT_EQ(User().GetWeaponInventory(), (std::vector<int>{0, 4}));
  EXPECT_EQ(User().GetShieldInventory(), (std::vector<int>{3}));
  // The worn shield carries the tick, and only it.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FindBelow(Cell(i)->gameObject(), "WornMark") != nullptr, i == 3) << i;
}

TEST_F(ShopPageTest, BelowAHundredGoldTheUnlockIsNotUsableAndTakesNothing) {
  struct Case {
    int gold;
    bool usable;
  };
  for (Case c : {Case{0, false}, Case{99, false}, Case{100, true}}) {
    SCOPED_TRACE(c.gold);
    User().SetGold(c.gold);
    // Only the first round opens the shop; the later ones just refresh the open page after the
    // gold has changed.
    if (!FindPath("ShopPage")) OpenShop();
    Shop()->RefreshPage(false);
    EXPECT_EQ(Usable("ShopPage/UnlockRandomButton"), c.usable);
  }
  User().SetGold(99);
  // The handler is called although the button rests, so it must check the gold itself: 99 is one
  // short of the price.
  Shop()->OnUnlockRandomButtonClicked();
  EXPECT_FALSE(Shop()->IsRandomPickStarted());
  EXPECT_EQ(User().GetGold(), 99);
  EXPECT_EQ(User().GetWeaponInventory(), (std::vector<int>{0}));
}

TEST_F(ShopPageTest, FreeCoinsArePaidOnlyForAWatchedVideo) {
  User().SetGold(10);
  ads.RewardedLoaded = false;
  OpenShop();
  // The page looks for a loaded video once a second, so 1.1 seconds include at least one look.
  Run(1.1);
  EXPECT_FALSE(Usable("ShopPage/FreeCoinButton"));
  ads.LoadRewarded();
  Run(1.1);  // checked every second
  ASSERT_TRUE(Usable("ShopPage/FreeCoinButton"));
  Tap("ShopPage/FreeCoinButton");
  EXPECT_EQ(ads.RewardedShown, std::vector<RewardedType>{RewardedType::ShopPage});
  EXPECT_FALSE(Usable("ShopPage/FreeCoinButton"));
  // A video broken off pays nothing, and the gold stays at 10.
  ads.FinishRewarded(false);
  EXPECT_EQ(User().GetGold(), 10);
  EXPECT_FALSE(Shop()->IsRewardedVideoWatched());

  ads.LoadRewarded();
  Run(1.1);
  Tap("ShopPage/FreeCoinButton");
  ads.FinishRewarded(true);
  EXPECT_TRUE(Shop()->IsRewardedVideoWatched());
  // The finished video adds 50 to the 10 gold.
  EXPECT_EQ(User().GetGold(), 60);
  EXPECT_EQ(FindPath("ShopPage/GoldText")->GetComponent<Text>()->text, "60");
  // A later video for another screen pays nothing here.
  ads.LoadRewarded();
  // The shop is still open and a video is finished, so only the type of the reward keeps the gold
  // at 60.
  ads.ShowRewardedVideo(RewardedType::FreeMenuGold);
  ads.FinishRewarded(true);
  EXPECT_EQ(User().GetGold(), 60);
}

TEST_F(ShopPageTest, TheScreenPilotClosesAnOpenShop) {
  OpenShop();
  auto& pilot = engine.System<ScreenPilot>();
  // With battles forbidden the pilot stays on the menu after closing the shop, which leaves that
  // one tap in the list.
  pilot.MayStartBattle = [] { return false; };
  std::vector<std::string> taps;
  pilot.OnTap = [&](const PilotTap& t) { taps.push_back(t.target); };
  Run(3.0);
  EXPECT_EQ(taps, std::vector<std::string>{"ShopPage/CloseButton"});
  EXPECT_EQ(FindPath("ShopPage"), nullptr);
  // The tap callback refers to the local list, so the pilot is switched off before the list goes
  // out of scope.
  pilot.SetEnabled(false);
}

// ---- the picture table

TEST(ShopLookTest, EveryItemOfTheSkinListsHasItsOwnPicture) {
  // The root is shared by the whole process, so it is set here and cleared again at the end.
  Resources::SetRoot(FORTHOLD_ASSET_DIR);
  auto look = ShopLook::Load();
  SkinController skins;
  std::string error;
  auto text = Resources::LoadText("units/Skins", &error);
  ASSERT_TRUE(text) << error;
  ASSERT_TRUE(skins.LoadFromJson(*text, "units/Skins", &error)) << error;
  std::set<std::string> drawn;
  for (const auto* list : {&skins.WeaponSprites, &skins.OutfitSprites, &skins.ShieldSprites}) {
    ASSERT_EQ(list->size(), 9u);
    for (const std::string& name : *list) {
      ASSERT_TRUE(look->Items.count(name)) << name << " has no picture";
      const ShopItemLook& item = look->Item(name);
      // Tell the pictures apart by what they draw.
      std::string key;
      // The key holds kind, position, width and the red part of the colour. Two items that differ
      // only in height, green or blue would count as alike, so a new picture has to differ in one
      // of the parts used.
      for (const auto* shapes : {&item.Shapes, &item.Head})
        for (const ShopShape& s : *shapes)
          key += std::to_string(static_cast<int>(s.kind)) + ":" + std::to_string(s.pos.x) + "," +
                 std::to_string(s.pos.y) + "," + std::to_string(s.size.x) + "," + std::to_string(s.color.r) + ";";
      // One set serves all three lists, so a shield may not look like a weapon either.
      EXPECT_TRUE(drawn.insert(key).second) << name << " looks like another item";
    }
  }
  // Outfits dress the figure's head as well as its body.
  for (const std::string& name : skins.OutfitSprites) EXPECT_FALSE(look->Item(name).Head.empty()) << name;
  EXPECT_FALSE(look->Lock.empty());
  Resources::SetRoot({});
}

TEST(ShopLookTest, AFaultyTableIsRefusedNamingThePlaceAndKeepsTheLook) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (Case c : {
           Case{"[1]", "expected a JSON object"},
           Case{"{\"Items\": {\"Skins/A\": {\"Shapes\": [{\"X\": 500}]}}}",
                "\"Items\".\"Skins/A\".Shapes[0]: \"X\" = 500: expected a number from -100 to 100"},
           Case{"{\"Items\": {\"Skins/A\": {\"Shapes\": [{\"Color\": \"red\"}]}}}",
                "\"Color\" = \"red\": expected a colour like \"#rrggbb\""},
           Case{"{\"Items\": {\"Skins/A\": {\"Head\": [{\"Kind\": \"star\"}]}}}", "\"Kind\" = \"star\""},
           Case{"{\"Items\": {\"Skins/A\": {\"Shapes\": [{\"Kind\": \"glyph\"}]}}}", "needs \"Glyph\""},
           Case{"{\"Items\": {\"Skins/A\": {}}}", "\"Items\".\"Skins/A\": no shapes to draw"},
           Case{"{\"Locked\": {\"Color\": 3}}", "\"Locked\": \"Color\" = 3"},
       }) {
    SCOPED_TRACE(c.json);
    ShopLook look;
    // An item present before the load shows whether a refused table leaves the look alone:
    // afterwards it must still be the only one.
    look.Items["Skins/Kept"].Shapes.push_back({});
    std::string error;
    EXPECT_FALSE(look.LoadFromJson(c.json, &error));
    // Only a part of the message is compared, so the cases give just the place and the reason.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(look.Items.size(), 1u);
    EXPECT_TRUE(look.Items.count("Skins/Kept"));
  }
  ShopLook look;
  EXPECT_EQ(look.Item("Skins/Nothing").Shapes.size(), 2u);  // the question mark
}

}  // namespace
