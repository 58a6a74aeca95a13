/*
 * Taps through the menu, a battle and the pause popup, and checks where each way out of a battle
 * leads. SetUp brings each test to the menu with its fade finished. The expected scene and popup
 * names come from the fixture's event list, which includes the launch unless a test clears it.
 */
#include <gtest/gtest.h>

#include "profile/User.h"
#include "profile/UserStorage.h"
#include "tests/shell/ShellFixture.h"
#include "ui/battle/PausePopup.h"
#include "ui/menus/PlayPopup.h"

using namespace fh;

namespace {

class SceneFlowTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
  void ToBattle() {
    Tap("MainMenuUI/PlayButton");
    // The menu's button may start the battle or bring up PlayPopup first; a popup gets 0.3 s
    // before its own button is tapped.
    if (Popups().IsPopupActive()) {
      Run(0.3);
      Tap("PlayPopup/PlayButton");
    }
    ASSERT_TRUE(RunToScene("GameplayScene"));
  }
  void OpenPause() {
    Popups().ShowPausePopup(nullptr);
    Run(0.3);
    ASSERT_NE(dynamic_cast<PausePopup*>(Popups().ActivePopup()), nullptr);
  }
};

TEST_F(SceneFlowTest, HomeInThePauseLeadsBackToTheMenuThroughTheFade) {
  ToBattle();
  Tap("GameplayCanvas/PauseButton");
  Run(0.3);
  ASSERT_NE(dynamic_cast<PausePopup*>(Popups().ActivePopup()), nullptr);
  Tap("PausePopup/HomeButton");
  EXPECT_TRUE(cm->SceneLoadingController->IsChangingScene());
  ASSERT_TRUE(RunToScene("MenuScene"));
  EXPECT_FALSE(Popups().IsPopupActive());
  EXPECT_EQ(Names("scene_changed", "scene"),
            (std::vector<std::string>{"StarterScene", "MenuScene", "GameplayScene", "MenuScene"}));
  EXPECT_EQ(Names("popup_opened", "popup"), (std::vector<std::string>{"PausePopup"}));
  EXPECT_EQ(Names("popup_closed", "popup"), (std::vector<std::string>{"PausePopup"}));
}

TEST_F(SceneFlowTest, RestartWithPowerUpsGoesThroughThePlayPopupBackIntoABattle) {
  fh::User r = User().CurrentUser();
  r.FirstOpenVersion = 70;
  r.Level = 4;
  // Writing the copy and reading it back puts level 4 into the live controller before the battle
  // starts.
  UserStorage::Write(User().Store(), r);
  User().GetUserFromLocalData();
  ToBattle();
  OpenPause();
  // Drops the launch and the first battle, so the single GameplayScene expected below is the
  // restart.
  events.clear();
  Tap("PausePopup/RestartButton");
  Run(0.5);
  auto* play = dynamic_cast<PlayPopup*>(Popups().ActivePopup());
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(FindPath("PlayPopup/CloseButton"));
  Tap("PlayPopup/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene"));
  EXPECT_EQ(Names("scene_changed", "scene"), (std::vector<std::string>{"GameplayScene"}));
  EXPECT_TRUE(User().IsUserInGame());
  EXPECT_FALSE(Popups().IsPopupActive());
}

}  // namespace
