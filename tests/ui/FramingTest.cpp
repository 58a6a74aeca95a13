// Every stored level, on phone screens from 16:9 to 20:9: the field is on screen,
// the towers and their labels clear of the HUD's bars and buttons.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/battle/GameplayUI.h"
#include "ui/battle/GoldLabels.h"

using namespace fh;

namespace {

// A screen size in pixels, used as a test parameter.
struct Shape {
  int width, height;
};
// googletest finds this by argument lookup and prints "1080x1920" in failures; without it the
// parameter would appear as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class FramingTest : public test::ScreenFixture, public ::testing::WithParamInterface<std::tuple<int, Shape>> {};

// A label's box in screen pixels: centred on its anchor, about as wide as its text.
Rect LabelBox(CameraController& cam, const WorldText& t) {
  // Projects the anchor and a point one text size above it; their distance in pixels, times 1.3,
  // is the height, and each character adds 0.62 of that height. For 20 px and "100": h = 26, w =
  // 26 * 0.62 * 3, about 48.
  Vec3 p = t.transform()->Position() + t.offset;
  Vec2 c = cam.WorldToScreenPoint(p);
  Vec2 up = cam.WorldToScreenPoint(p + Vec3{0, t.size, 0});
  float h = std::fabs(up.y - c.y) * 1.3f;
  float w = h * 0.62f * static_cast<float>(t.text.size());
  return {c.x - w / 2, c.y - h / 2, w, h};
}

// Strict comparisons, so boxes that only share an edge do not overlap: 0..10 and 10..20 are clear
// of each other.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_P(FramingTest, FieldIsOnScreenWithTowersAndLabelsClearOfTheHud) {
  auto [levelNumber, shape] = GetParam();
  // The screen size has to be set before the level opens, so that the camera and the HUD are laid
  // out for this shape.
  Screen::SetSize(shape.width, shape.height);
  stock.FreezeCount = 1;
  stock.ArmyCount = 1;
  OpenStoredLevel(levelNumber);
  engine.Advance(0.5);

  GameController* game = GameController::Instance;
  CameraController& cam = *game->GetCameraController();
  Level* level = game->GetLevelController()->CurrentLevel;
  auto* hud = engine.scene().FindObjectOfType<GameplayUI>();
  ASSERT_TRUE(level && hud);
  // The name is used in the failure message only. The stars have no group field, so the parent of
  // their text stands for the bar.
  struct Named {
    const char* name;
    GameObject* go;
  } bars[] = {{"gold", hud->GoldGroup},
              {"level", hud->LevelGroup},
              {"stars", hud->StarText->transform()->Parent()->gameObject()},
              {"pause", hud->PauseButton->gameObject()},
              {"freeze", hud->Freeze.Container},
              {"army", hud->Army.Container}};
  float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
  Rect screenRect{0, 0, w, h};
  // Every row of tiles is whole on screen, every column at least to its middle
  // (the corner buttons may cover the outer tiles).
  int tilesOff = 0;
  // Tests the tile's near and far edge, half a unit from its centre along z, but leaves x at the
  // centre. The counter counts points, so one tile can add two.
  for (Grid* g : level->GridList)
    for (Vec3 d : {Vec3{0, 0, -0.5f}, Vec3{0, 0, 0.5f}}) {
      Vec2 p = cam.WorldToScreenPoint(g->transform()->Position() + d);
      tilesOff += !screenRect.Contains(p.x, p.y);
    }
  EXPECT_EQ(tilesOff, 0) << "tiles off screen";
  for (Building* b : level->BuildingList) {
    std::string where = "building at x " + std::to_string(b->transform()->Position().x) + " z " +
                        std::to_string(b->transform()->Position().z);
    SCOPED_TRACE(where);
    // The tower's foot, both sides of it.
    for (float dx : {-0.8f, 0.8f}) {
      // 0.8 units to the left and right of the building's position.
      Vec2 p = cam.WorldToScreenPoint(b->transform()->Position() + Vec3{dx, 0, 0});
      EXPECT_TRUE(screenRect.Contains(p.x, p.y)) << "foot off screen at " << p.x << "," << p.y;
    }
    std::vector<WorldText*> labels;
    b->gameObject()->GetComponentsInChildren<WorldText>(labels, false);
    EXPECT_FALSE(labels.empty());
    // The income label starts over the health label, not on it.
    size_t index = static_cast<size_t>(level->IndexOf(b));
    if (b->Color == TeamColor::Blue && index < hud->IncomeLabels.size()) {
      GoldIncomeUI* income = hud->IncomeLabels[index];
      income->Play();
      Rect r = income->GoldText->gameObject()->GetComponent<RectTransform>()->ScreenRect();
      // Keeps the middle 40% of the width and 60% of the height: a 100x50 box becomes 40x30, inset
      // by 30 and 10. The full box would report overlaps with empty margins.
      r = {r.x + r.w * 0.3f, r.y + r.h * 0.2f, r.w * 0.4f, r.h * 0.6f};  // the glyphs of "+10" in their box
      for (WorldText* t : labels) {
        if (t->gameObject()->name() != "HealthText") continue;
        EXPECT_FALSE(Overlap(r, LabelBox(cam, *t))) << "income on health";
      }
    }
    for (WorldText* t : labels) {
      if (!t->enabled() || t->text.empty()) continue;
      Rect r = LabelBox(cam, *t);
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h)
          << "\"" << t->text << "\" leaves the screen: " << r.x << "," << r.y << " " << r.w << "x" << r.h;
      for (auto& bar : bars) {
        // A bar that is not shown covers nothing, so its rectangle is ignored.
        if (!bar.go->ActiveInHierarchy()) continue;
        RectTransform* rt = bar.go->GetComponent<RectTransform>();
        EXPECT_FALSE(Overlap(r, rt->ScreenRect())) << "\"" << t->text << "\" under the " << bar.name << " of the HUD";
      }
    }
  }
}

// Test names may hold only letters, digits and underscores, hence "Level1_1080x1920".
std::string Name(const ::testing::TestParamInfo<std::tuple<int, Shape>>& info) {
  auto [n, shape] = info.param;
  return "Level" + std::to_string(n) + "_" + std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

// Range leaves out its end, so levels 1 to 10 each run on three shapes (16:9, 19.5:9 and 20:9), 30
// tests in all.
INSTANTIATE_TEST_SUITE_P(Levels, FramingTest,
                         ::testing::Combine(::testing::Range(1, 11),
                                            ::testing::Values(Shape{1080, 1920}, Shape{1080, 2340}, Shape{1080, 2400})),
                         Name);

}  // namespace
