#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/render/Renderer.h"
#include "tests/render/ShotWindow.h"
#include "tests/shell/ShellFixture.h"

using namespace fh;

namespace {

class ShellXvfbTest : public test::ShellFixture {};

// Distinct colours in a frame (16 levels a channel), to tell a drawn screen from a blank one.
size_t Colours(Renderer& renderer) {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  if (!renderer.Backend().ReadPixels(w, h, px)) return 0;
  std::set<int> colours;
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 3) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      colours.insert((p[0] / 16) << 8 | (p[1] / 16) << 4 | (p[2] / 16));
    }
  return colours.size();
}

// The loading screen, the menu and its popups drawn in a real window; with
// FORTHOLD_SHOT_DIR set, each picture is also written there.
TEST_F(ShellXvfbTest, DrawsTheLoadingScreenTheMenuAndItsPopups) {
  test::ShotWindow window;
  if (!window.Open()) GTEST_SKIP() << window.Why();
  auto shot = [&](const char* name) {
    auto texts = window.Shot(name);
    EXPECT_GT(Colours(window.renderer()), 12u) << name;
    return texts;
  };
  auto has = test::ShotWindow::Has;
  Launch();
  // The loading screen as it shows through the start of the fade.
  cm->SceneLoadingController->DarkImage->gameObject()->SetActive(false);
  Frame();
  Run(0.3);
  cm->SceneLoadingController->DarkImage->color.a = 0;
  EXPECT_TRUE(has(shot("loading"), "FORTHOLD"));
  ASSERT_TRUE(RunToScene("MenuScene"));
  Run(0.4);
  Tap("NicknamePopup/CloseButton");  // a guest name is asked for once per launch
  Run(0.4);
  User().SetGold(245);
  User().SetLevel(23);
  cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
  Run(0.1);
  ASSERT_TRUE(RunToScene("MenuScene"));
  auto menu = shot("menu");
  EXPECT_TRUE(has(menu, "PLAY"));
  EXPECT_TRUE(has(menu, "Volcanic Hills"));
  EXPECT_TRUE(has(menu, "245"));
  User().SetLife(2);
  User().SetLostTime(static_cast<int>(now - 600));
  Run(0.1);
  Tap("MainMenuUI/AddLifeButton");
  Run(0.4);
  EXPECT_TRUE(has(shot("menu_life_popup"), "Next life in"));
  Tap("LifePopup/CloseButton");
  Run(0.4);
  Popups().ShowPlayPopup(false, false, nullptr);
  Run(0.4);
  EXPECT_TRUE(has(shot("menu_play_popup"), "Level 23"));
  Tap("PlayPopup/CloseButton");
  Run(0.4);
  Tap("MainMenuUI/StoreTabButton");
  Run(0.6);
  EXPECT_TRUE(has(shot("menu_store_page"), "STORE"));
  // Play from the menu puts the battle with its HUD on screen.
  Tap("MainMenuUI/MainTabButton");
  Run(0.6);
  User().SetLevel(3);
  Tap("MainMenuUI/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene"));
  Run(1.0);
  EXPECT_TRUE(has(shot("battle_from_menu"), "LEVEL 3"));
  engine.scene().Clear();
}

}  // namespace
