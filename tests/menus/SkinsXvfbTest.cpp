// The dressed unit previews and the menu's profile picture drawn in a real
// window; with FORTHOLD_SHOT_DIR set, the pictures are written there
// (skins-menu.png, skins-preview.png).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Renderer.h"
#include "tests/render/ShotWindow.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/UnitPreview.h"

using namespace fh;

namespace {

// Dresses the player through the user controller, draws frames so that the previews get their
// pictures, then reads the window's pixels back and counts those that stand out from a known
// background colour. The same count judges the profile picture in the menu and a large preview on
// a page built by hand. Frames have to be drawn before a shot is taken, and both checks share one
// pixel buffer, so each must be made before the next shot replaces it. Where no window can be
// opened the test is skipped.
class SkinsXvfbTest : public test::ShellFixture {};

// Pixels of `rgba` inside the screen rect `r` (bottom-left origin) that differ from `background`.
int PixelsApart(const std::vector<unsigned char>& rgba, int w, int h, Rect r, Color background) {
  int n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      // The pixel rows run from the top while the rect counts from the bottom, so y is mirrored:
      // with h = 100, y = 0 reads row 99. Each pixel takes four bytes.
      const unsigned char* p = &rgba[(static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      int d = std::abs(p[0] - static_cast<int>(background.r * 255)) + std::abs(p[1] - static_cast<int>(background.g * 255)) +
              std::abs(p[2] - static_cast<int>(background.b * 255));
      // The three channel differences are added up, so a small shift of 10 on each channel gives
      // 30 and still counts as background.
      n += d > 40;
    }
  return n;
}

TEST_F(SkinsXvfbTest, TheProfilePictureAndThePreviewsShowTheDressedUnit) {
  test::ShotWindow window;
  if (!window.Open()) GTEST_SKIP() << window.Why();
  int pw = 0, ph = 0;
  std::vector<unsigned char> px;
  // The assertion inside leaves only this lambda, not the test; the size and pixels go to the
  // outer variables for the checks that follow.
  auto shot = [&](const char* name) {
    window.Shot(name);
    ASSERT_TRUE(window.renderer().Backend().ReadPixels(pw, ph, px));
  };
  auto drawFrames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Frame();
      window.renderer().Render();
    }
  };
  Launched();
  cm->UserController->SetSelectedWeapon(3);
  cm->UserController->SetSelectedOutfit(2);
  cm->UserController->SetSelectedShield(5);
  drawFrames(3);
  shot("skins-menu");
  GameObject* avatar = engine.scene().Find("ProfilePicture");
  ASSERT_NE(avatar, nullptr);
  auto* preview = avatar->GetComponent<UnitPreview>();
  Rect r = avatar->GetComponent<RectTransform>()->ScreenRect();
  // Inside the rim: the unit's head and shoulders over the picture's background.
  Rect inner{r.x + r.w * 0.25f, r.y + r.h * 0.25f, r.w * 0.5f, r.h * 0.5f};
  int apart = PixelsApart(px, pw, ph, inner, preview->background);
  // A fifth of the inner rect must differ: at 60 by 60 pixels that is more than 720.
  EXPECT_GT(apart, static_cast<int>(inner.w * inner.h * 0.2f)) << "the head fills the middle of the avatar";

  // A shop-like page: the big turntable preview and every item on a small one.
  GameObject* page = UiFactory::Panel("SkinsPage", UiFactory::CanvasRoot("Skins", 50), {0.5f, 0.5f}, {0, 0},
                                      {1080, 1920}, Color::Hex(0x2a4f8f));
  GameObject* big = UiFactory::Node("CharacterPreview", page, {0.5f, 1}, {0, -480}, {760, 860});
  auto* dressed = big->AddComponent<UnitPreview>();
  dressed->SetSkin({3, 2, 5});
  dressed->yaw = 30;
  for (int i = 0; i < 9; ++i) {
    // Three columns, filled from the top row down: i = 5 gives column 2 and row 1, so x = 900 and
    // y = 520.
    GameObject* cell = UiFactory::Node("Item" + std::to_string(i), page, {0, 0},
                                       {180.0f + 360.0f * static_cast<float>(i % 3), 180.0f + 340.0f * static_cast<float>(2 - i / 3)},
                                       {330, 330});
    auto* p = cell->AddComponent<UnitPreview>();
    p->textureSize = 256;
    p->SetSkin({i, i, i});
    p->yaw = 35;
  }
  drawFrames(2);
  shot("skins-preview");
  Rect br = big->GetComponent<RectTransform>()->ScreenRect();
  // The page's own colour is the background here, so bare panel inside the preview's rect adds
  // nothing to the count.
  int figure = PixelsApart(px, pw, ph, br, Color::Hex(0x2a4f8f));
  EXPECT_GT(figure, static_cast<int>(br.w * br.h * 0.04f)) << "a unit stands in the preview";
  EXPECT_LT(figure, static_cast<int>(br.w * br.h * 0.6f)) << "on a clear background";
  engine.scene().Clear();
}

}  // namespace
