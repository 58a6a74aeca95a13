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
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "players/HudEvents.h"
#include "players/InputController.h"
#include "players/PlayerController.h"
#include "players/PowerUpController.h"
#include "players/PowerUpStock.h"
#include "tests/ui/ScreenFixture.h"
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
  ~BattleSceneTest() override {
    Input::Reset();
    if (PopupController::Instance) PopupController::Instance->KillActivePopup();
  }
  Level* CurrentLevel() const { return GameController::Instance->GetLevelController()->CurrentLevel; }
  // A unit of `type` built from its template and listed in the level on `color`'s side.
  Character* Join(CharacterType type, TeamColor color, Vec3 at) {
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
  int before = level->StarCount();
  Character* red = Join(CharacterType::Card2, TeamColor::Red, {1, 0, 0});
  red->Hit(1000, TeamColor::Blue);
  EXPECT_EQ(level->StarCount(), before + 1);
  Character* other = Join(CharacterType::Card2, TeamColor::Red, {-1, 0, 0});
  other->Hit(1000, TeamColor::Blue);
  EXPECT_EQ(level->StarCount(), before + 2);
  EXPECT_EQ(engine.scene().FindObjectOfType<GameplayUI>()->StarText->text, std::to_string(before + 2));
}

}  // namespace

namespace {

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
  Subscription log = BattleLog::Attach([&](const BattleLog::Line& l) {
    if (l["event"] == "power_up_offer") logged.push_back(l.value("type", ""));
  });
  std::set<PowerUpType> seen;
  for (uint32_t s = 1; s <= 8; ++s) {
    SCOPED_TRACE("seed " + std::to_string(s));
    seed = s;
    logged.clear();
    OpenLevel("screen/three_buildings.json", 3);
    Building::BuildingLost.Raise();
    auto* hud = engine.scene().FindObjectOfType<GameplayUI>();
    auto* offer = engine.scene().FindObjectOfType<PowerUpController>();
    ASSERT_NE(hud->RewardedBubble, nullptr);
    ASSERT_TRUE(offer->OfferType());
    PowerUpType shown = hud->RewardedBubble->Offered();
    EXPECT_EQ(shown, *offer->OfferType());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], shown == PowerUpType::Freeze ? "freeze" : "army");
    seen.insert(shown);
  }
  EXPECT_EQ(seen.size(), 2u) << "both offers come up over eight seeds";
}

}  // namespace

namespace {

// Cost labels on screen now: active, visible and not yet faded out.
int VisibleCostLabels(Scene& scene, std::string* text) {
  int n = 0;
  for (GoldCostUI* l : scene.FindObjectsOfType<GoldCostUI>())
    if (l->gameObject()->ActiveInHierarchy() && l->Group && l->Group->alpha > 0.05f) {
      ++n;
      if (text) *text = l->GoldText->text;
    }
  return n;
}

TEST_F(BattleSceneTest, HoldingShowsOneReadableRunningCostLabel) {
  OpenLevel("screen/three_buildings.json", 3);
  Level* level = CurrentLevel();
  auto* purse = dynamic_cast<PlayerController*>(level->PlayerController());
  ASSERT_NE(purse, nullptr);
  purse->Gold = 100000;
  int bought = 0;
  Subscription count = InputController::CharacterBought.Subscribe([&](Vec3, int, TeamColor, int) { ++bought; });
  Input::PointerPress(ScreenOf({0, 0, -3.5f}));
  int most = 0;
  std::string text;
  for (int frame = 0; frame < 120; ++frame) {
    engine.Step();
    most = std::max(most, VisibleCostLabels(engine.scene(), &text));
  }
  ASSERT_GT(bought, 30) << "the hold streams units";
  EXPECT_EQ(most, 1) << "one running label, not one per unit";
  EXPECT_EQ(text, "-" + std::to_string(bought * 10));
  for (GoldCostUI* l : engine.scene().FindObjectsOfType<GoldCostUI>())
    EXPECT_LE(l->transform()->LocalScale().x, GoldCostUI::kMaxRunningScale + 1e-4f);
  Input::PointerRelease(Input::PointerPosition());
  engine.Advance(2.0);
  EXPECT_EQ(VisibleCostLabels(engine.scene(), nullptr), 0) << "it floats away when the finger lifts";
}

// The centre of the active object `leaf` below the active object `root`.
std::optional<Vec2> CenterOf(Scene& scene, const std::string& root, const std::string& leaf) {
  for (auto& o : scene.Objects()) {
    if (o->name() != leaf || !o->ActiveInHierarchy()) continue;
    for (Transform* t = o->transform().Parent(); t; t = t->Parent())
      if (t->gameObject()->name() == root) {
        Rect r = o->GetComponent<RectTransform>()->ScreenRect();
        return Vec2{r.x + r.w / 2, r.y + r.h / 2};
      }
  }
  return std::nullopt;
}

void Tap(Engine& engine, Vec2 at) {
  Input::PointerPress(at);
  Input::PointerRelease(at);
  engine.Step();
  engine.Step();
}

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
  PressEscape(engine);
  engine.Advance(0.5);
  EXPECT_FALSE(PopupController::Instance->IsPopupActive());
  EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "closed like its X: the battle goes on";
  PressEscape(engine);
  engine.Advance(0.5);
  EXPECT_TRUE(PopupController::Instance->IsPopupActive()) << "and opens again";
}

TEST_F(BattleSceneTest, HomeInThePausePopupExitsTheBattleForTheMenu) {
  OpenLevel("screen/three_buildings.json", 3);
  bool menuBuilt = false;
  engine.scene().Register("MenuScene", [&](Scene&) { menuBuilt = true; });
  std::vector<GameState> states;
  Subscription s = GameController::StateChanged.Subscribe([&](GameState st, int) { states.push_back(st); });
  PressEscape(engine);
  engine.Advance(0.5);
  auto home = CenterOf(engine.scene(), "PausePopup", "HomeButton");
  ASSERT_TRUE(home);
  Input::PointerPress(*home);
  Input::PointerRelease(*home);
  engine.Step();
  EXPECT_TRUE(states.empty()) << "the button clicks on its release";
  engine.Step();
  EXPECT_EQ(states, (std::vector<GameState>{GameState::Exit}));
  EXPECT_TRUE(menuBuilt) << "no interstitial loaded: the menu opens at once";
}

}  // namespace
