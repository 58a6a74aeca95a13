// The whole battle scene as the game builds it (battle objects, the players'
// objects and the presentation), driven through the real input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "battle/Grid.h"
#include "battle/TutorialController.h"
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Ui.h"
#include "players/HudEvents.h"
#include "players/InputController.h"
#include "players/PlayerController.h"
#include "players/PowerUpController.h"
#include "players/PowerUpStock.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/battle/BattleHints.h"
#include "ui/battle/GameplayUI.h"
#include "ui/battle/GoldLabels.h"
#include "ui/battle/PausePopup.h"
#include "ui/battle/PowerUpRewardedUI.h"
#include "ui/shell/Popup.h"
#include "units/Character.h"
#include "units/Spawning.h"
#include "units/UnitTemplates.h"

using namespace fh;

namespace {

class BattleSceneTest : public test::ScreenFixture {
 protected:
  // Runs before the base fixture is torn down, so the engine still exists here. Input and
  // PopupController::Instance are static and outlive a test: one test ends with the pause popup
  // open, and without this the next would start with it. Instance is checked because it can be
  // null.
  ~BattleSceneTest() override {
    Input::Reset();
    if (PopupController::Instance) PopupController::Instance->KillActivePopup();
  }
  // Goes through GameController::Instance, so OpenLevel must have run first; the same holds for
  // Join and ScreenOf.
  Level* CurrentLevel() const { return GameController::Instance->GetLevelController()->CurrentLevel; }
  // A unit of `type` built from its template and listed in the level on `color`'s side.
  Character* Join(CharacterType type, TeamColor color, Vec3 at) {
    // The unit is parented to the level and put in place before JoinLevel lists it, so it joins at
    // its final position.
    GameObject* go = BuildUnit(type, engine.scene(), CurrentLevel()->transform());
    go->transform().SetPosition(at);
    Character* c = go->GetComponent<Character>();
    JoinLevel(*c, *CurrentLevel(), color, nullptr);
    return c;
  }
  // The screen point of a world point through the battle's camera.
  Vec2 ScreenOf(Vec3 world) const { return GameController::Instance->GetCameraController()->WorldToScreenPoint(world); }
};

TEST_F(BattleSceneTest, ABlueCardKillAddsOneStar) {
  OpenLevel("screen/three_buildings.json", 3);
  Level* level = CurrentLevel();
  ASSERT_NE(level, nullptr);
  // The count is read rather than taken to be zero, so the test checks the change that each kill
  // makes.
  int before = level->StarCount();
  Character* red = Join(CharacterType::Card2, TeamColor::Red, {1, 0, 0});
  // The hit is credited to Blue and must be large enough to kill a fresh Card2 at once, as no
  // second hit follows.
  red->Hit(1000, TeamColor::Blue);
  EXPECT_EQ(level->StarCount(), before + 1);
  Character* other = Join(CharacterType::Card2, TeamColor::Red, {-1, 0, 0});
  other->Hit(1000, TeamColor::Blue);
  EXPECT_EQ(level->StarCount(), before + 2);
  // No engine step lies between the kill and this check, so the label has to be updated as part of
  // the kill itself.
  EXPECT_EQ(engine.scene().FindObjectOfType<GameplayUI>()->StarText->text, std::to_string(before + 2));
}

}  // namespace

namespace {

// Stub that reports a video as ready, so the offer does not depend on real loading.
struct LoadedVideo : IRewardedVideoSource {
  bool IsRewardedVideoLoaded() const override { return true; }
};

// The offer's type is drawn once: the log, the controller and the bubble agree
// whatever the seed.
TEST_F(BattleSceneTest, TheRewardedOfferIsDrawnOnceAndShownAsLogged) {
  LoadedVideo loaded;
  video = &loaded;
  stock.FreezeCount = stock.ArmyCount = 1;  // equal stocks: the draw decides
  std::vector<std::string> logged;
  // The handler keeps only the offer lines. A line with no "type" gives an empty string, which
  // then fails the comparison with "freeze" or "army" instead of throwing.
  Subscription log = BattleLog::Attach([&](const BattleLog::Line& l) {
    if (l["event"] == "power_up_offer") logged.push_back(l.value("type", ""));
  });
  std::set<PowerUpType> seen;
  for (uint32_t s = 1; s <= 8; ++s) {
    SCOPED_TRACE("seed " + std::to_string(s));
    // Set before OpenLevel so that the battle opened in this pass can draw with it.
    seed = s;
    // Each pass must see only its own offer; lines left from the pass before would break the check
    // for exactly one entry.
    logged.clear();
    OpenLevel("screen/three_buildings.json", 3);
    // Raising the event directly stands in for a real loss and is what brings the offer up, so no
    // building has to be destroyed.
    Building::BuildingLost.Raise();
    auto* hud = engine.scene().FindObjectOfType<GameplayUI>();
    auto* offer = engine.scene().FindObjectOfType<PowerUpController>();
    ASSERT_NE(hud->RewardedBubble, nullptr);
    ASSERT_TRUE(offer->OfferType());
    // The bubble's type is the reference: it is compared first with the controller's and then with
    // the logged name. A second draw anywhere on the way would make them differ for some seeds.
    PowerUpType shown = hud->RewardedBubble->Offered();
    EXPECT_EQ(shown, *offer->OfferType());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], shown == PowerUpType::Freeze ? "freeze" : "army");
    seen.insert(shown);
  }
  // The set keeps distinct types, so a size of 2 shows that the draw really varies with the seed
  // and is not stuck on one offer.
  EXPECT_EQ(seen.size(), 2u) << "both offers come up over eight seeds";
}

}  // namespace

namespace {

// Cost labels on screen now: active, visible and not yet faded out.
int VisibleCostLabels(Scene& scene, std::string* text) {
  // Labels at an alpha of 0.05 or less count as gone, so the tail of a fade is not taken for a
  // second label. A label without a Group is not counted.
  int n = 0;
  for (GoldCostUI* l : scene.FindObjectsOfType<GoldCostUI>())
    if (l->gameObject()->ActiveInHierarchy() && l->Group && l->Group->alpha > 0.05f) {
      ++n;
      // The last counted label wins. When none is visible the string keeps its old value, so a
      // caller that polls every frame ends up with the last text seen.
      if (text) *text = l->GoldText->text;
    }
  return n;
}

TEST_F(BattleSceneTest, HoldingShowsOneReadableRunningCostLabel) {
  OpenLevel("screen/three_buildings.json", 3);
  Level* level = CurrentLevel();
  auto* purse = dynamic_cast<PlayerController*>(level->PlayerController());
  ASSERT_NE(purse, nullptr);
  // Enough gold that the hold never runs dry: at 10 a unit this pays for 10,000 of them.
  purse->Gold = 100000;
  int bought = 0;
  // Subscribed before the press so that the very first purchase is counted; otherwise the total
  // expected on the label would be short.
  Subscription count = InputController::CharacterBought.Subscribe([&](Vec3, int, TeamColor, int) { ++bought; });
  // The pointer stays down until after the loop, which makes this a hold and not a tap. The world
  // point is projected through the battle camera so the press takes the same way as a finger on
  // the ground.
  Input::PointerPress(ScreenOf({0, 0, -3.5f}));
  int most = 0;
  std::string text;
  for (int frame = 0; frame < 120; ++frame) {
    engine.Step();
    // The maximum over all frames catches a second label that shows for a moment only, which a
    // count after the loop would miss.
    most = std::max(most, VisibleCostLabels(engine.scene(), &text));
  }
  ASSERT_GT(bought, 30) << "the hold streams units";
  EXPECT_EQ(most, 1) << "one running label, not one per unit";
  // The label carries the sum of the whole hold, not the price of one unit: 31 units at 10 each
  // read "-310".
  EXPECT_EQ(text, "-" + std::to_string(bought * 10));
  // The cap on the running scale keeps the label readable however long the hold lasts; the small
  // margin allows for float rounding.
  for (GoldCostUI* l : engine.scene().FindObjectsOfType<GoldCostUI>())
    EXPECT_LE(l->transform()->LocalScale().x, GoldCostUI::kMaxRunningScale + 1e-4f);
  Input::PointerRelease(Input::PointerPosition());
  engine.Advance(2.0);
  EXPECT_EQ(VisibleCostLabels(engine.scene(), nullptr), 0) << "it floats away when the finger lifts";
}

// The centre of the active object `leaf` below the active object `root`.
std::optional<Vec2> CenterOf(Scene& scene, const std::string& root, const std::string& leaf) {
  // The first match in scene order wins. Testing the leaf with ActiveInHierarchy covers the root
  // too, since an object under an inactive ancestor is not active in the hierarchy.
  for (auto& o : scene.Objects()) {
    if (o->name() != leaf || !o->ActiveInHierarchy()) continue;
    // Climbs from the parent upwards, so root may be any ancestor, not just the direct parent, and
    // the leaf never counts as its own root.
    for (Transform* t = o->transform().Parent(); t; t = t->Parent())
      if (t->gameObject()->name() == root) {
        // The leaf must have a RectTransform, as its rect is read without a check.
        Rect r = o->GetComponent<RectTransform>()->ScreenRect();
        return Vec2{r.x + r.w / 2, r.y + r.h / 2};
      }
  }
  return std::nullopt;
}

// Press and release each get a step of their own, so the engine sees the key down in one frame and
// up in the next.
void PressEscape(Engine& engine) {
  Input::KeyPress(Key::Escape);
  engine.Step();
  Input::KeyRelease(Key::Escape);
  engine.Step();
}

TEST_F(BattleSceneTest, EscapeOpensThePausePopupAndClosesItAgain) {
  OpenLevel("screen/three_buildings.json", 3);
  std::vector<bool> pauses;
  Subscription s = HudEvents::GamePaused.Subscribe([&](bool p) { pauses.push_back(p); });
  PressEscape(engine);
  engine.Advance(0.5);
  ASSERT_NE(dynamic_cast<PausePopup*>(PopupController::Instance->ActivePopup()), nullptr);
  EXPECT_EQ(pauses, (std::vector<bool>{true}));
  // This press starts the close. It is written out by hand, without the step PressEscape takes
  // after the release, so that the second press comes in the very next frame while the popup is
  // still closing.
  Input::KeyPress(Key::Escape);
  engine.Step();
  Input::KeyRelease(Key::Escape);
  PressEscape(engine);  // again while it closes
  engine.Advance(0.5);
  EXPECT_FALSE(PopupController::Instance->IsPopupActive());
  EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "closed like its X, once: the battle goes on";
  // Checks that the double press left nothing behind that would keep the popup from opening again.
  PressEscape(engine);
  engine.Advance(0.5);
  EXPECT_TRUE(PopupController::Instance->IsPopupActive()) << "and opens again";
}

TEST_F(BattleSceneTest, HomeInThePausePopupExitsTheBattleForTheMenu) {
  OpenLevel("screen/three_buildings.json", 3);
  bool menuBuilt = false;
  // The stub builder only sets a flag, which lets the test see the scene change without building a
  // real menu.
  engine.scene().Register("MenuScene", [&](Scene&) { menuBuilt = true; });
  std::vector<GameState> states;
  Subscription s = GameController::StateChanged.Subscribe([&](GameState st, int) { states.push_back(st); });
  PressEscape(engine);
  // Time for the popup to open, since the button's place is read from the screen afterwards.
  engine.Advance(0.5);
  auto home = CenterOf(engine.scene(), "PausePopup", "HomeButton");
  ASSERT_TRUE(home);
  Input::PointerPress(*home);
  Input::PointerRelease(*home);
  // Press and release are both given before any step, yet they are handled in turn: the first step
  // takes the press, the second the release, and only then does the button click.
  engine.Step();
  EXPECT_TRUE(states.empty()) << "the button clicks on its release";
  engine.Step();
  EXPECT_EQ(states, (std::vector<GameState>{GameState::Exit}));
  EXPECT_TRUE(menuBuilt) << "no interstitial loaded: the menu opens at once";
}

}  // namespace

namespace {

// Fails at the first rect that crosses an edge by more than half a pixel, the allowance for
// rounding. On a screen 1080 wide, a rect at x 1000 passes with a width of 80.4 and fails with 81.
// Rects without width are skipped, and a root with no rects passes.
bool InsideScreen(GameObject* root) {
  std::vector<RectTransform*> rects;
  root->GetComponentsInChildren<RectTransform>(rects, false);
  for (RectTransform* r : rects) {
    Rect s = r->ScreenRect();
    if (s.w <= 0) continue;
    if (s.x < -0.5f || s.y < -0.5f || s.x + s.w > Screen::Width() + 0.5f || s.y + s.h > Screen::Height() + 0.5f) return false;
  }
  return true;
}

// Joins the texts whose object name begins with "Line" by single spaces, so "TAP YOUR TOWER" and
// "TO UPGRADE IT" become one sentence. The rfind at position 0 is a prefix test; texts under other
// names are left out.
std::string Lines(GameObject* hint) {
  std::string out;
  std::vector<Text*> texts;
  hint->GetComponentsInChildren<Text>(texts, false);
  for (Text* t : texts)
    if (t->gameObject()->name().rfind("Line", 0) == 0) out += (out.empty() ? "" : " ") + t->text;
  return out;
}

TEST_F(BattleSceneTest, TheFirstLevelDrawsItsThreeHintsWhereTheyPoint) {
  OpenLevel("screen/three_buildings.json", 1);
  auto* tutorial = engine.scene().FindObjectOfType<TutorialController>();
  auto* hud = engine.scene().FindObjectOfType<GameplayUI>();
  ASSERT_NE(tutorial, nullptr);
  GameObject* upgrade = tutorial->UpgradeInfoTransform;
  ASSERT_NE(upgrade, nullptr);
  EXPECT_TRUE(upgrade->transform().IsChildOf(hud->HudRect->transform())) << "drawn on the HUD";
  EXPECT_FALSE(upgrade->activeSelf());
  // The hint is still hidden when the level opens and has to appear by itself within this time.
  engine.Advance(1.1);
  ASSERT_TRUE(upgrade->activeSelf());
  EXPECT_EQ(Lines(upgrade), "TAP YOUR TOWER TO UPGRADE IT");
  EXPECT_TRUE(InsideScreen(upgrade));
  // The hand stands just under the player's tower, pointing up at it.
  Building* home = CurrentLevel()->BuildingList[0];
  // The tower is projected to pixels to compare it with the hand. Screen y grows upwards, so
  // "under" means a smaller y: on a 1080 by 1920 screen the hand may be 10.8 pixels off to the
  // side and at most 384 below.
  Vec2 tower = ScreenOf(home->transform()->Position());
  auto hand = CenterOf(engine.scene(), "UpgradeInfo", "Hand");
  ASSERT_TRUE(hand);
  EXPECT_NEAR(hand->x, tower.x, 0.01f * Screen::Width());
  EXPECT_LT(hand->y, tower.y);
  EXPECT_GT(hand->y, tower.y - 0.2f * Screen::Height());

  // Doing what the hint asks is what moves the tutorial on: the first hint goes and the gold one
  // takes its place.
  home->UpgradeBuilding();
  engine.Advance(2.1);
  GameObject* gold = tutorial->GoldInfoTransform;
  ASSERT_TRUE(gold->activeSelf());
  EXPECT_FALSE(upgrade->activeSelf());
  EXPECT_EQ(Lines(gold), "YOUR GOLD PAYS FOR UNITS AND UPGRADES");
  EXPECT_TRUE(InsideScreen(gold));
  Rect counter = hud->GoldGroup->GetComponent<RectTransform>()->ScreenRect();
  auto goldHand = CenterOf(engine.scene(), "GoldInfo", "Hand");
  ASSERT_TRUE(goldHand);
  EXPECT_GT(goldHand->x, counter.x);
  EXPECT_LT(goldHand->x, counter.x + counter.w) << "under the gold counter";
  // The rect's y is its lower edge, so the hand's centre must lie below the whole counter.
  EXPECT_LT(goldHand->y, counter.y);

  // Nothing is done here on purpose: the gold hint gives way to the spawn hint by time alone.
  engine.Advance(6.0);
  GameObject* spawn = tutorial->SpawnInfoTransform;
  ASSERT_TRUE(spawn->activeSelf());
  EXPECT_FALSE(gold->activeSelf());
  EXPECT_TRUE(InsideScreen(spawn));
  // The hand points down at the player's own ground.
  auto spawnHand = CenterOf(engine.scene(), "SpawnInfo", "Hand");
  ASSERT_TRUE(spawnHand);
  // The corner of SpawnInfo's own rect is taken as the point the hint shows, and a ray through it
  // must strike the ground.
  Rect h = engine.scene().Find("SpawnInfo")->GetComponent<RectTransform>()->ScreenRect();
  RaycastHit hit;
  ASSERT_TRUE(CastFromScreen({h.x, h.y}, hit));
  Grid* tile = nullptr;
  // The collider may sit on a child of the tile, so the search climbs until it meets a Grid and
  // stays null if it runs out of parents.
  for (Transform* t = &hit.collider->gameObject()->transform(); t && !tile; t = t->Parent())
    tile = t->gameObject()->GetComponent<Grid>();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->GetColor(), TeamColor::Blue);
  EXPECT_GT(spawnHand->y, h.y) << "above the point it shows";
}

TEST_F(BattleSceneTest, OtherLevelsDrawNoHints) {
  OpenLevel("screen/three_buildings.json", 2);
  // Longer than the 1.1 seconds in which the first level's hint appears, so finding none is not
  // just a matter of looking too early.
  engine.Advance(1.5);
  EXPECT_EQ(engine.scene().FindObjectOfType<TutorialHintsUI>(), nullptr);
}

TEST_F(BattleSceneTest, BoosterPicturesFlyAcrossTheScreenAndTheManaOneEndsInTheCoin) {
  stock.LightningBoosterCount = stock.ManaBoosterCount = 1;
  stock.LightningBoosterSelected = stock.ManaBoosterSelected = true;
  // The choice is worked out from the stock, so this comes after the counts and selections are set
  // and before the level opens.
  BoosterChoice::Recompute(stock);
  OpenLevel("screen/three_buildings.json", 20);
  BoosterChoice::IsLightningBoosterUsed = BoosterChoice::IsManaBoosterUsed = false;
  auto* view = engine.scene().FindObjectOfType<BoosterAnnouncementsUI>();
  ASSERT_NE(view, nullptr);
  GameObject* lightning = view->Lightning;
  GameObject* mana = view->Mana;
  ASSERT_TRUE(lightning && mana);
  auto* powerUps = engine.scene().FindObjectOfType<PowerUpController>();
  engine.Advance(0.6);
  ASSERT_TRUE(lightning->activeSelf());
  EXPECT_FALSE(mana->activeSelf()) << "mana follows the lightning";
  EXPECT_NEAR(lightning->GetComponent<RectTransform>()->anchoredPosition.y, 500, 1);
  // An exact comparison: the picture sits precisely where the controller's LightningImage says, so
  // the motion is the controller's and the view only follows it.
  EXPECT_EQ(lightning->GetComponent<RectTransform>()->anchoredPosition, powerUps->LightningImage.Position);
  EXPECT_TRUE(InsideScreen(lightning)) << "wholly on screen while it is announced";
  // The clock so far: at 2.1 seconds lightning is gone and mana shows, at 2.7 mana must be fully
  // on screen, and at 3.45 it is gone too.
  engine.Advance(1.5);
  EXPECT_FALSE(lightning->activeSelf()) << "gone when its announcement ends";
  ASSERT_TRUE(mana->activeSelf());
  engine.Advance(0.6);
  EXPECT_TRUE(InsideScreen(mana));
  engine.Advance(0.75);
  EXPECT_FALSE(mana->activeSelf());
  // Its last position is over the HUD's gold coin.
  Vec2 end = powerUps->ManaImage.Position;
  auto* hud = engine.scene().FindObjectOfType<GameplayUI>();
  Rect coin = hud->ManaIcon->ScreenRect();
  // The coin's rect is in pixels from the lower left corner, while the picture's position is in
  // canvas units from the centre. k turns pixels into units, and half the canvas size moves the
  // origin. With a canvas 1080 wide on a 540 pixel screen k is 2, so pixel 405 becomes 810 - 540 =
  // 270.
  float k = hud->HudRect->Size().x / static_cast<float>(Screen::Width());
  Vec2 coinCanvas{(coin.x + coin.w / 2) * k - hud->HudRect->Size().x / 2,
                  (coin.y + coin.h / 2) * k - hud->HudRect->Size().y / 2};
  EXPECT_NEAR(end.x, coinCanvas.x, 5);
  EXPECT_NEAR(end.y, coinCanvas.y, 80);
}

}  // namespace

namespace {

TEST(BattleHintsSettingsTest, TheShippedFileLoadsAndBrokenOnesNameTheKey) {
  BattleHintsSettings s;
  std::string err;
  ASSERT_TRUE(s.LoadFromJson(ReadText(std::filesystem::path(FORTHOLD_ASSET_DIR) / "Battle" / "Hints.json"), "Hints.json", &err))
      << err;
  // Pins the shipped wording; the first level's hint test expects the same two lines joined, so a
  // change in the file touches both.
  EXPECT_EQ(s.Upgrade.Lines, (std::vector<std::string>{"TAP YOUR TOWER", "TO UPGRADE IT"}));
  // Each case pairs a broken text with the exact message: file, path to the section, key,
  // offending value and what was expected.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[1]", "Hints.json: not a JSON object"},
      {R"({"Tutorial":{"Gold":{"Hand":[1]}}})", "Hints.json: Tutorial.Gold: \"Hand\" = [1]: expected 2 numbers"},
      {R"({"Tutorial":{"Upgrade":{"Lines":[]}}})", "Hints.json: Tutorial.Upgrade: \"Lines\" = []: expected a list of text lines"},
      {R"({"Tutorial":{"HandSize":"big"}})", "Hints.json: Tutorial: \"HandSize\" = \"big\": expected a number"},
  };
  for (const Case& c : cases) {
    BattleHintsSettings keep;
    // A marker set before the load, so that a loader which resets or half fills its fields before
    // it fails would be noticed.
    keep.FontSize = 12;
    std::string e;
    EXPECT_FALSE(keep.LoadFromJson(c.text, "Hints.json", &e)) << c.text;
    EXPECT_EQ(e, c.error);
    EXPECT_EQ(keep.FontSize, 12) << "a failed load changes nothing";
  }
}

}  // namespace
