// The lucky spin, its claim page and the rating and settings popups drawn in a
// real window; with FORTHOLD_SHOT_DIR set, each picture is written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "tests/render/XDisplay.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/RouletteUI.h"

using namespace fh;

namespace {

class MetaXvfbTest : public test::ShellFixture {};

TEST_F(MetaXvfbTest, DrawsTheLuckySpinTheClaimPageAndTheRatingAndSettingsPopups) {
  // Declared first and so destroyed last, after the window and the display have gone.
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  const char* shots = std::getenv("FORTHOLD_SHOT_DIR");
  // Without a picture folder a quarter of the size in each direction is enough, at the same 9 to
  // 16 shape.
  int w = shots ? 1080 : 270, h = shots ? 1920 : 480;
  if (!test::OpenTestWindow(window, w, h, &err)) GTEST_SKIP() << err;
  {
    // This inner block ends the life of the renderer and its backend before the window is closed,
    // as graphics objects need a living context to be released.
    auto backend = MakeGlBackend(&err);
    ASSERT_TRUE(backend) << err;
    Renderer renderer(std::move(backend));
    // Draws a frame, saves it if a folder is set and returns the texts of that frame's overlay.
    // The checks compare these texts, so they do not depend on pixels.
    auto shot = [&](const char* name) {
      renderer.Render();
      if (shots) {
        std::string e;
        EXPECT_TRUE(renderer.SaveScreenshot(std::filesystem::path(shots) / (std::string(name) + ".png"), &e)) << e;
      }
      return renderer.LastFrame().overlay.Texts();
    };
    auto has = [](const std::vector<std::string>& texts, const std::string& t) {
      return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    Launched();
    Tap("MainMenuUI/SettingsButton");
    Run(0.4);
    EXPECT_TRUE(has(shot("settings"), "SETTINGS"));
    Tap("SettingsPopup/CloseButton");
    Run(0.4);
    cm->CreativeController->EnableDev = true;
    Tap("MainMenuUI/SettingsButton");
    Run(0.4);
    EXPECT_TRUE(has(shot("settings-developer"), "RESTART"));
    Tap("SettingsPopup/CloseButton");
    Run(0.4);
    cm->CreativeController->EnableDev = false;
    Popups().ShowPopup(PopupKind::RateUs, nullptr);
    Run(0.4);
    Tap("RateUsPopup/Star4");
    EXPECT_TRUE(has(shot("rate-us"), "RATE US"));
    Tap("RateUsPopup/LaterButton");
    Run(0.4);

    ads.RewardedLoaded = true;
    // Level 3 keeps clear of the rating popup that a win at level 4 brings up.
    User().SetLevel(3);
    Tap("MainMenuUI/PlayButton");
    ASSERT_TRUE(RunToScene("GameplayScene"));
    GameController::Instance->OnLevelCompleted();
    Run(1.6 + 1.4);
    auto wheel = shot("lucky-spin");
    EXPECT_TRUE(has(wheel, "LUCKY SPIN"));
    EXPECT_TRUE(has(wheel, "FREE SPIN"));
    Tap("RouletteUI/SpinButton");
    Run(0.5);
    shot("lucky-spin-turning");
    // With the half second before it, the wheel gets 7.5 seconds to stop and hand over to the
    // claim page.
    Run(7.0);
    ASSERT_NE(FindPath("ClaimPage/ClaimButton"), nullptr);
    EXPECT_TRUE(has(shot("lucky-spin-claim"), "CLAIM"));
    // The scene is emptied while the renderer still exists.
    engine.scene().Clear();
  }
  window.Close();
}

}  // namespace
