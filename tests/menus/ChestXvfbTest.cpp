// The chests, the chest-reward popup, the piggy bank (after a won level and
// its popup) and the no-gold popup drawn in a real window; with
// FORTHOLD_SHOT_DIR set, each picture is written there (chests-*.png).
#include <gtest/gtest.h>

#include "battle/GameController.h"
#include "services/ServiceSettings.h"
#include "tests/render/ShotWindow.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/ChestRewardPopup.h"
#include "ui/menus/NoGoldPopup.h"
#include "ui/shell/SceneFlow.h"

using namespace fh;

namespace {

// Puts the chests, the reward popup, the piggy bank and the no-gold popup on screen in one long
// case and looks for expected texts in the pictures. The record is prepared before a screen opens,
// Run lets its animation settle, a picture is taken, and one popup is gone before the next opens.
// The store setting is overridden for the case and loaded afresh afterwards.
class ChestXvfbTest : public test::ShellFixture {
 protected:
  ChestXvfbTest() {
    ServiceSettings::Load();
    ServiceSettings::MergeSection("store", {{"initSeconds", 0.0}});
  }
  ~ChestXvfbTest() override { ServiceSettings::Load(); }
};

TEST_F(ChestXvfbTest, DrawsTheChestsTheRewardThePiggyBankAndTheNoGoldPopup) {
  test::ShotWindow window;
  if (!window.Open()) GTEST_SKIP() << window.Why();
  {
    auto shot = [&](const char* name) { return window.Shot(name); };
    auto has = test::ShotWindow::Has;
    Launched();
    User().SetGold(245);
    User().SetLevel(12);
    User().SetLevelChest(3);
    // The star chest is full and the level chest is not, so one picture holds both looks, OPEN!
    // and 12/15.
    User().SetStarChest(1000);
    SceneFlow::Open(SceneFlow::kMenuScene, SceneTransition::Black);  // the arena shows the new level
    Frame();
    ASSERT_TRUE(RunToScene("MenuScene"));
    Run(0.3);
    auto menu = shot("chests-menu");
    EXPECT_TRUE(has(menu, "12/15"));
    EXPECT_TRUE(has(menu, "OPEN!"));

    ChestController::ChestGift gift;
    gift.Add(ChestController::GiftType::Gold, 73);
    gift.Add(ChestController::GiftType::Freeze, 1);
    gift.Add(ChestController::GiftType::SupportArmy, 2);
    ASSERT_TRUE(ShowChestRewardPopup(ChestController::ChestType::StarChest, gift, nullptr));
    Run(0.4);
    EXPECT_TRUE(has(shot("chests-reward"), "CLAIM"));
    Tap("ChestRewardPopup/ClaimButton");
    Run(0.8);
    auto claimed = shot("chests-reward-claimed");
    EXPECT_TRUE(has(claimed, "73"));
    EXPECT_TRUE(has(claimed, "+1"));
    // The reward popup closes by itself 3 s after the claim; with the 0.8 s above, 3.8 s pass
    // before the next popup is asked for.
    Run(3.0);

    ASSERT_TRUE(ShowNoGoldPopup(nullptr));
    Run(0.4);
    EXPECT_TRUE(has(shot("chests-no-gold"), "STORE"));
    Tap("NoGoldPopup/CloseButton");
    Run(0.4);

    User().SetPiggyBankGold(450);
    Tap("MainMenuUI/PiggyBankButton");
    Run(1.4);
    EXPECT_TRUE(has(shot("chests-piggy-popup"), "450"));
    Tap("PiggyBankPopup/CloseButton");
    Run(0.4);

    User().SetPiggyBankGold(580);
    // Set before the win so that no rating prompt comes in front of the piggy bank.
    User().IsRateUsRequestedCurrentSession = true;
    Tap("MainMenuUI/PlayButton");
    ASSERT_TRUE(RunToScene("GameplayScene"));
    GameController::Instance->OnLevelCompleted();
    Run(1.5 + 0.25 + 0.4);
    auto piggy = shot("chests-piggy-end");
    EXPECT_TRUE(has(piggy, "PIGGY BANK"));
    engine.scene().Clear();
  }
}

}  // namespace
