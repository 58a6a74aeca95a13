// The lucky spin, its claim page and the rating and settings popups drawn in a
// real window; with FORTHOLD_SHOT_DIR set, each picture is written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "engine/render/Renderer.h"
#include "tests/render/ShotWindow.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/RouletteUI.h"

using namespace fh;

namespace {

// Steps a launched game through the popups, a won level and the wheel, taking a picture at each
// stop and looking for an expected caption in it.
class MetaXvfbTest : public test::ShellFixture {};

TEST_F(MetaXvfbTest, DrawsTheLuckySpinTheClaimPageAndTheRatingAndSettingsPopups) {
  test::ShotWindow window;
  // Without a window there is nothing to draw into, so the test is skipped, not failed.
  if (!window.Open()) GTEST_SKIP() << window.Why();
  auto shot = [&](const char* name) { return window.Shot(name); };
  auto has = test::ShotWindow::Has;
  Launched();
  Tap("MainMenuUI/SettingsButton");
  Run(0.4);
  EXPECT_TRUE(has(shot("settings"), "SETTINGS"));
  Tap("SettingsPopup/CloseButton");
  Run(0.4);
  // Changed between two openings, so the second picture shows the popup with its developer part.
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
  User().SetLevel(3);
  Tap("MainMenuUI/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene"));
  GameController::Instance->OnLevelCompleted();
  Run(1.6 + 1.4);
  auto wheel = shot("lucky-spin");
  EXPECT_TRUE(has(wheel, "LUCKY SPIN"));
  EXPECT_TRUE(has(wheel, "FREE SPIN"));
  Tap("RouletteUI/SpinButton");
  // Half a second in, the wheel is still turning; the next seven seconds bring it to the claim
  // page.
  Run(0.5);
  shot("lucky-spin-turning");
  Run(7.0);
  ASSERT_NE(FindPath("ClaimPage/ClaimButton"), nullptr);
  EXPECT_TRUE(has(shot("lucky-spin-claim"), "CLAIM"));
  // The window is a local and goes before the fixture does, so the scene is emptied while the
  // window still exists.
  engine.scene().Clear();
}

}  // namespace
