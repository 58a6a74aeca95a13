// The end of a level inside the whole game: from the menu into a battle, the
// results page, and back to the menu through its fade, with the record moved.
#include <gtest/gtest.h>

#include "battle/GameController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/PiggyBank.h"

using namespace fh;

namespace {

class EndGameFlowTest : public test::ShellFixture {
 protected:
  void Battle(bool win) {
    Tap("MainMenuUI/PlayButton");
    ASSERT_TRUE(RunToScene("GameplayScene"));
    EXPECT_TRUE(User().IsUserInGame());
    if (win)
      GameController::Instance->OnLevelCompleted();
    else
      GameController::Instance->OnLevelFailed();
    Run(1.4);
    EXPECT_EQ(FindPath("EndGamePage/ContinueButton"), nullptr);  // still waiting
    if (win) Run(PiggyBankUI::TurnSeconds());                   // the piggy bank fills first
    Run(0.5);
    ASSERT_NE(FindPath("EndGamePage/ContinueButton"), nullptr);
    EXPECT_FALSE(User().IsUserInGame());
    Tap("EndGamePage/ContinueButton");
    ASSERT_TRUE(RunToScene("MenuScene"));
  }
};

TEST_F(EndGameFlowTest, AWinAndALossFromTheMenuComeBackToItWithTheRecordMoved) {
  Launched();
  int gold = User().GetGold();
  ASSERT_EQ(User().GetLevel(), 1);
  ASSERT_EQ(User().GetLife(), 5);
  Battle(true);
  EXPECT_EQ(User().GetLevel(), 2);
  EXPECT_EQ(User().GetGold(), gold + 20);
  Battle(false);
  EXPECT_EQ(User().GetLevel(), 2);
  EXPECT_EQ(User().GetGold(), gold + 30);
  EXPECT_EQ(User().GetLife(), 4);
  EXPECT_EQ(User().GetLostTime(), now);
  auto scenes = Names("scene_changed", "scene");
  std::vector<std::string> tail(scenes.end() - std::min<size_t>(scenes.size(), 5), scenes.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"MenuScene", "GameplayScene", "MenuScene", "GameplayScene", "MenuScene"}));
  int rewards = 0;
  for (auto& e : events) rewards += e["event"] == "level_reward";
  EXPECT_EQ(rewards, 2);
}

}  // namespace
