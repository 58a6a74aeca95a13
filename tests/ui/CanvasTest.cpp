/*
 * Builds canvases in code on a half-size screen and checks layout, pointer hits and the 2D draw
 * list against numbers worked out by hand. Layout and hit queries are read straight after a
 * change, while clicks go through Input and need an engine step for the press and another for the
 * release. Drawing tests call the renderer directly and read the overlay commands of its last
 * frame. The screen size is shared by the whole process, so the fixture puts it back at the end.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

using namespace fh;

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  // 540 by 960 is half of 1080 by 1920 both ways, so one canvas unit is half a pixel in all tests
  // that keep this size. The engine member is built before this body runs.
  CanvasTest() {
    Screen::SetSize(540, 960);
    EventSystem::Ensure();
    canvas = UiFactory::CanvasRoot("HUD", 0);
  }
  ~CanvasTest() override { Screen::SetSize(1080, 1920); }
  // Takes screen pixels, not canvas units. The press and the release get a frame each.
  void Tap(Vec2 p) {
    Input::PointerPress(p);
    engine.Step();
    Input::PointerRelease(p);
    engine.Step();
  }
  Engine engine;
  GameObject* canvas;
};

TEST_F(CanvasTest, ScalerMapsTheReferenceResolution) {
  auto* c = canvas->GetComponent<Canvas>();
  EXPECT_FLOAT_EQ(c->ScaleFactor(), 0.5f);
  EXPECT_FLOAT_EQ(c->Size().x, 1080);
  EXPECT_FLOAT_EQ(c->Size().y, 1920);
  // A wider window keeps the canvas between matching width and height.
  Screen::SetSize(1080, 960);
  // Width alone would give 1080/1080 = 1 and height alone 960/1920 = 0.5; the expected factor is
  // their geometric mean, about 0.707.
  EXPECT_NEAR(c->ScaleFactor(), std::sqrt(0.5f), 1e-5);
}

TEST_F(CanvasTest, AnchorsPivotPositionSizeAndScale) {
  // Top-right corner, pivot at its own top-right, 20 units in.
  auto* box = UiFactory::Node("box", canvas, {1, 1}, {-20, -20}, {200, 100}, {1, 1});
  Rect r = box->GetComponent<RectTransform>()->CanvasRect();
  // The pivot lands at (1060, 1900). The rectangle is named by its lower-left corner with y
  // upwards, so 200 by 100 leaves (860, 1800).
  EXPECT_EQ(r, (Rect{1080 - 220, 1920 - 120, 200, 100}));
  // Stretched child with a margin, then the parent scaled about its pivot.
  auto* fill = UiFactory::Node("fill", box, {0, 0}, {0, 0}, {-20, -20});
  auto* frt = fill->GetComponent<RectTransform>();
  frt->anchorMin = {0, 0};
  frt->anchorMax = {1, 1};
  // With stretched anchors the size is added to the parent's: 200 - 20 = 180 and 100 - 20 = 80,
  // which leaves 10 units on each side.
  EXPECT_EQ(frt->CanvasRect(), (Rect{1080 - 210, 1920 - 110, 180, 80}));
  box->transform().SetLocalScale({2, 2, 1});
  // The corner at (1060, 1900) stays fixed while the box doubles, so its origin moves to (660,
  // 1700). The child's margin doubles as well, from 10 to 20.
  EXPECT_EQ(box->GetComponent<RectTransform>()->CanvasRect(), (Rect{1080 - 420, 1920 - 220, 400, 200}));
  EXPECT_EQ(frt->CanvasRect(), (Rect{1080 - 400, 1920 - 200, 360, 160}));
  // Screen pixels follow the scale factor.
  EXPECT_EQ(frt->ScreenRect(), (Rect{340, 860, 180, 80}));
}

TEST_F(CanvasTest, ButtonsClickOnlyWhenPressedAndReleasedOverThem) {
  int clicks = 0;
  Button* b = UiFactory::MakeButton("pause", canvas, {0.5f, 0.5f}, {0, 0}, {200, 200}, Color::White(), "II", 60,
                                    [&] { ++clicks; });
  // The middle of the 540 by 960 screen. The button's 200 units cover 100 pixels, from x 220 to
  // 320, so (10, 10) is well outside it.
  Vec2 centre{270, 480};
  EXPECT_TRUE(Input::IsPointerOverUI() == false);
  Input::PointerMove(centre);
  EXPECT_TRUE(Input::IsPointerOverUI());
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  // Press on it, release elsewhere: no click.
  Input::PointerPress(centre);
  engine.Step();
  Input::PointerRelease({10, 10});
  engine.Step();
  EXPECT_EQ(clicks, 1);
  // Not interactable, or inside a non-interactable group: no click.
  b->interactable = false;
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  b->interactable = true;
  canvas->GetComponent<CanvasGroup>()->interactable = false;
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  canvas->GetComponent<CanvasGroup>()->interactable = true;
  Tap(centre);
  // Two and not more: the taps made while the button or its group was off are dropped, not kept
  // for later.
  EXPECT_EQ(clicks, 2);
  // A group that does not block rays, or a hidden one, lets taps through.
  canvas->GetComponent<CanvasGroup>()->blocksRaycasts = false;
  // Asked directly, without a step, so the group's new setting counts at once.
  EXPECT_FALSE(EventSystem::IsOverUi(centre));
  canvas->GetComponent<CanvasGroup>()->blocksRaycasts = true;
  canvas->GetComponent<CanvasGroup>()->alpha = 0;
  EXPECT_FALSE(EventSystem::IsOverUi(centre));
  canvas->GetComponent<CanvasGroup>()->alpha = 1;
  b->gameObject()->SetActive(false);
  EXPECT_FALSE(EventSystem::IsOverUi(centre));
}

// Both buttons are centred and the larger one reaches under the smaller, so only drawing order
// decides which gets the tap.
TEST_F(CanvasTest, HigherCanvasesAndLaterSiblingsAreOnTop) {
  int under = 0, over = 0, popup = 0;
  UiFactory::MakeButton("under", canvas, {0.5f, 0.5f}, {0, 0}, {400, 400}, Color::White(), "", 40, [&] { ++under; });
  UiFactory::MakeButton("over", canvas, {0.5f, 0.5f}, {0, 0}, {200, 200}, Color::White(), "", 40, [&] { ++over; });
  Tap({270, 480});
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  GameObject* popups = UiFactory::CanvasRoot("Popups", 10);
  // 4000 units are 2000 pixels here, enough to cover the whole screen. The panel has no click
  // handler but still stops the tap.
  auto* dark = UiFactory::Panel("Dark", popups, {0.5f, 0.5f}, {0, 0}, {4000, 4000}, Color(0, 0, 0, 0.6f));
  Tap({270, 480});
  EXPECT_EQ(over, 1) << "the backdrop swallows the tap";
  // A child lies above its parent, so this button is reached although the backdrop covers the same
  // point.
  UiFactory::MakeButton("ok", dark, {0.5f, 0.5f}, {0, 0}, {100, 100}, Color::White(), "OK", 40, [&] { ++popup; });
  Tap({270, 480});
  EXPECT_EQ(popup, 1);
}

TEST_F(CanvasTest, DrawListFollowsOrderAlphaAndScale) {
  auto* panel = UiFactory::Panel("panel", canvas, {0.5f, 0.5f}, {0, 0}, {400, 200}, Color::White(), 20);
  Text* t = UiFactory::Label("gold", panel, {0.5f, 0.5f}, {0, 0}, {400, 200}, "1234", 80);
  auto* group = panel->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  Renderer r;
  r.Render();
  const auto& cmds = r.LastFrame().overlay.commands;
  // One rectangle for the panel, then one text for its label: a parent is drawn before its
  // children.
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].kind, DrawCommand2D::Kind::Rect);
  EXPECT_FLOAT_EQ(cmds[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(cmds[0].radius, 10);  // 20 canvas units at scale 0.5
  EXPECT_EQ(cmds[1].text, "1234");
  EXPECT_FLOAT_EQ(cmds[1].fontPx, 40);
  group->alpha = 0;
  r.Render();
  EXPECT_TRUE(r.LastFrame().overlay.commands.empty());
  // Made visible again first, so that the empty list below can only come from the disabled canvas.
  group->alpha = 1;
  canvas->GetComponent<Canvas>()->SetEnabled(false);
  r.Render();
  EXPECT_TRUE(r.LastFrame().overlay.commands.empty());
  (void)t;
}

TEST_F(CanvasTest, AClearImageWithABorderDrawsTheBorderAlone) {
  auto* ring = UiFactory::Panel("ring", canvas, {0.5f, 0.5f}, {0, 0}, {100, 100}, Color(0, 0, 0, 0), 50);
  Image* image = ring->GetComponent<Image>();
  auto* group = ring->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  Renderer r;
  r.Render();
  // The fill has zero alpha and no border width is set yet, so no command is issued at all.
  EXPECT_TRUE(r.LastFrame().overlay.commands.empty()) << "nothing to draw without a border";
  image->borderColor = Color(1, 0.8f, 0, 1);
  image->borderWidth = 14;
  r.Render();
  const auto& cmds = r.LastFrame().overlay.commands;
  ASSERT_EQ(cmds.size(), 1u);
  // The fill stays clear while the border alone takes the group's alpha, 1 x 0.5.
  EXPECT_FLOAT_EQ(cmds[0].color.a, 0);
  EXPECT_FLOAT_EQ(cmds[0].borderColor.a, 0.5f) << "the border follows the group's alpha";
  EXPECT_FLOAT_EQ(cmds[0].borderWidth, 7);  // 14 canvas units at scale 0.5
}

}  // namespace
