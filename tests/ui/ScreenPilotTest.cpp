// The screen pilot and its taps: buttons are found by their UI paths and
// pressed through Input like a mouse; covered or unclickable ones are not.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "ui/session/ScreenPilot.h"

using namespace fh;

namespace {

class ScreenPilotTest : public ::testing::Test {
 protected:
  ScreenPilotTest() {
    Screen::SetSize(540, 960);
    EventSystem::Ensure();
    menu = UiFactory::CanvasRoot("MainMenuUI", 0);
    menuPlay = UiFactory::MakeButton("PlayButton", menu, {0.5f, 0.2f}, {0, 0}, {400, 160}, Color::White(), "PLAY", 60,
                                     [this] { ++menuPlays; });
    popups = UiFactory::CanvasRoot("Popups", 10);
  }
  ~ScreenPilotTest() override { Screen::SetSize(1080, 1920); }

  // A popup with a play and a close button, as the menu's popups are built.
  GameObject* AddPopup(const std::string& name, int* plays, int* closes) {
    GameObject* root = UiFactory::Panel(name, popups, {0.5f, 0.5f}, {0, 0}, {4000, 4000}, Color(0, 0, 0, 0.6f));
    if (plays)
      UiFactory::MakeButton("PlayButton", root, {0.5f, 0.5f}, {0, 0}, {300, 120}, Color::White(), "PLAY", 50,
                            [root, plays] {
                              ++*plays;
                              root->SetActive(false);
                            });
    UiFactory::MakeButton("CloseButton", root, {0.5f, 0.5f}, {200, 300}, {80, 80}, Color::White(), "X", 40,
                          [root, closes] {
                            ++*closes;
                            root->SetActive(false);
                          });
    return root;
  }

  Engine engine;
  GameObject *menu, *popups;
  Button* menuPlay;
  int menuPlays = 0;
};

TEST_F(ScreenPilotTest, PathsFindActiveObjectsBelowTheirRoot) {
  int plays = 0, closes = 0;
  GameObject* popup = AddPopup("PlayPopup", &plays, &closes);
  EXPECT_EQ(FindUiObject(engine.scene(), "MainMenuUI/PlayButton"), menuPlay->gameObject());
  EXPECT_NE(FindUiObject(engine.scene(), "PlayPopup/PlayButton"), menuPlay->gameObject());
  EXPECT_NE(FindUiObject(engine.scene(), "PlayPopup/PlayButton"), nullptr);
  EXPECT_EQ(FindUiObject(engine.scene(), "PlayPopup/Nothing"), nullptr);
  EXPECT_EQ(FindUiObject(engine.scene(), "PlayPopup//PlayButton"), nullptr);
  popup->SetActive(false);
  EXPECT_EQ(FindUiObject(engine.scene(), "PlayPopup/PlayButton"), nullptr);
  // The point is the rectangle's centre in screen pixels (origin bottom-left).
  auto p = UiScreenPoint(engine.scene(), "MainMenuUI/PlayButton");
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 270, 1);
  EXPECT_NEAR(p->y, 960 * 0.2f, 1);
}

TEST_F(ScreenPilotTest, OnlyButtonsATapWouldPressAreTappable) {
  EXPECT_TRUE(TappablePoint(engine.scene(), "MainMenuUI/PlayButton"));
  menuPlay->interactable = false;
  EXPECT_FALSE(TappablePoint(engine.scene(), "MainMenuUI/PlayButton"));
  menuPlay->interactable = true;
  // A popup's backdrop covers the menu.
  int closes = 0;
  AddPopup("LifePopup", nullptr, &closes);
  EXPECT_FALSE(TappablePoint(engine.scene(), "MainMenuUI/PlayButton"));
  EXPECT_TRUE(TappablePoint(engine.scene(), "LifePopup/CloseButton"));
}

TEST_F(ScreenPilotTest, TapsGoThroughInputOverTwoFrames) {
  auto& taps = engine.System<TapFeeder>();
  taps.Tap(*UiScreenPoint(engine.scene(), "MainMenuUI/PlayButton"));
  EXPECT_TRUE(taps.Busy());
  engine.Step();
  EXPECT_EQ(menuPlays, 0) << "pressed, not yet released";
  engine.Step();
  EXPECT_EQ(menuPlays, 1);
  EXPECT_FALSE(taps.Busy());
}

TEST_F(ScreenPilotTest, PilotClosesOtherPopupsPlaysAndStopsWhenTold) {
  auto& pilot = engine.System<ScreenPilot>();
  engine.System<TapFeeder>();
  std::vector<std::string> tapped;
  pilot.OnTap = [&](const PilotTap& t) { tapped.push_back(t.target); };
  int closes = 0, plays = 0, playCloses = 0;
  pilot.MayStartBattle = [&] { return plays < 1; };
  // The menu's play button opens the play popup.
  menuPlay->RemoveAllListeners();
  GameObject* playPopup = nullptr;
  menuPlay->AddListener([&] {
    ++menuPlays;
    playPopup = AddPopup("PlayPopup", &plays, &playCloses);
  });
  AddPopup("OfferPopup", nullptr, &closes);
  // Each tap comes after a look at the still button and a pause after the tap before.
  const double turn = ScreenPilot::kLook + ScreenPilot::kPause + 0.1;
  engine.Advance(ScreenPilot::kLook + 0.1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(menuPlays, 0);
  engine.Advance(2 * turn);
  EXPECT_EQ(menuPlays, 1);
  EXPECT_EQ(plays, 1);
  // No battles left: a new play popup is closed, the menu's button left alone.
  playPopup->SetActive(true);
  engine.Advance(3 * turn);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(playCloses, 1);
  EXPECT_EQ(menuPlays, 1);
  EXPECT_EQ(tapped, (std::vector<std::string>{"OfferPopup/CloseButton", "MainMenuUI/PlayButton",
                                              "PlayPopup/PlayButton", "PlayPopup/CloseButton"}));
}

}  // namespace
