// The leaderboard page and the nickname, support, settings and rating popups
// drawn in a real window; with FORTHOLD_SHOT_DIR set, each picture is
// written there as social-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "tests/menus/SocialFixture.h"
#include "tests/render/ShotWindow.h"
#include "tests/render/XDisplay.h"

using namespace fh;
using json = nlohmann::json;

namespace {

class SocialXvfbTest : public test::SocialFixture {
 protected:
  // Launching is left to the test itself, which opens the window first and skips when there is
  // none, so LaunchToMenu() runs with the window already open.
  SocialXvfbTest() { launchAtSetUp = false; }
};

TEST_F(SocialXvfbTest, DrawsTheLeaderboardAndTheSocialPopups) {
  test::ShotWindow window;
  if (!window.Open()) GTEST_SKIP() << window.Why();
  auto shot = [&](const std::string& name) { return window.Shot("social-" + name); };
  auto has = test::ShotWindow::Has;
  LaunchToMenu();
  Run(0.4);
  // The nickname popup of a guest name, with a warning.
  TypeInto("NicknamePopup/InputField", "abc!");
  Tap("NicknamePopup/DoneButton");
  Run(0.6);  // the caret blinks on
  EXPECT_TRUE(has(shot("nickname-warning"), "Invalid character!"));
  Active<NicknamePopup>()->Input->SetText("");
  // The trailing newline submits the name in place of a tap on DoneButton, so both ways of sending
  // the field are used in this test.
  TypeInto("NicknamePopup/InputField", "Knight77\n");
  Run(0.5);
  ASSERT_TRUE(RunUntil([&] { return User().GetNickname() == "Knight77"; }));
  SetStoredLevel(12);
  EXPECT_TRUE(has(shot("menu"), "RANKS"));

  // The world table: the player takes the third row at level 12.
  json top = test::Top({48, 31, 12, 11, 10, 9, 8, 7, 6, 5});
  // Countries and names are matched by index to the ten rows of `top`, so the three lists have to
  // keep the same length.
  const char* countries[] = {"de", "fr", "it", "es", "br", "us", "jp", "pl", "se", "xx"};
  const char* names[] = {"Valkyrie", "IronFist", "Merlin", "Sable", "Rook", "Falcon", "Ember", "Quill", "Tundra", "Nomad9"};
  for (int i = 0; i < 10; ++i) {
    top[i]["country"] = countries[i];
    top[i]["nickname"] = names[i];
  }
  json around = json::array();
  for (int i = 0; i < 7; ++i)
    around.push_back(test::Player("u" + std::to_string(i), 31 + i, 14 - i, i % 2 ? "de" : "nl"));
  // The number in the nickname repeats the one passed to Player() above, from Scout31 to Scout37,
  // which makes a row easy to place in the picture.
  for (int i = 0; i < 7; ++i) around[i]["nickname"] = std::string("Scout") + std::to_string(31 + i);
  // The answer has to be set before the tap, because opening the page is what loads the table.
  backend.Set("get-leaderboard", {200, test::Answer(top, around), false});
  Tap("MainMenuUI/LeaderboardButton");
  // Waiting for the end of loading is not enough here: the first row must exist too before the
  // picture is taken.
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading() && FindPath("LeaderboardUI/TopRow1"); }));
  Run(0.5);
  auto world = shot("leaderboard-world");
  EXPECT_TRUE(has(world, "LEADERBOARD"));
  EXPECT_TRUE(has(world, "Knight77"));

  // The country table of Germany.
  json de = test::Top({40, 33, 25, 19, 15, 13, 12, 11, 9, 8});
  for (int i = 0; i < 10; ++i) {
    de[i]["country"] = "de";
    // The names run backwards and carry a suffix, from Nomad9DE down to ValkyrieDE, so this
    // picture cannot be mistaken for the world table.
    de[i]["nickname"] = std::string(names[9 - i]) + "DE";
  }
  backend.Set("get-leaderboard", {200, test::Answer(de, json::array()), false});
  Tap("LeaderboardUI/CountryTab");
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading(); }));
  Run(0.2);
  EXPECT_TRUE(has(shot("leaderboard-country"), "Germany"));

  // No connection.
  backend.Set("get-leaderboard", {500, "", false});
  // The world table loaded well earlier in this test, yet the failed request must show here, so
  // going back to the tab has to ask the backend again.
  Tap("LeaderboardUI/WorldTab");
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading(); }));
  Run(0.2);
  EXPECT_TRUE(has(shot("leaderboard-no-connection"), "No connection"));
  Tap("LeaderboardUI/BackButton");
  Run(0.5);

  // Settings, then support from there: typing and sent.
  Tap("MainMenuUI/SettingsButton");
  Run(0.4);
  EXPECT_TRUE(has(shot("settings"), "Knight77"));
  Tap("SettingsPopup/SupportButton");
  Run(0.5);
  TypeInto("SupportPopup/EmailField", "knight77@example.com");
  TypeInto("SupportPopup/MessageField", "My level chest did not open after level 15.");
  Run(0.3);
  EXPECT_TRUE(has(shot("support-typing"), "SEND"));
  backend.Set("support", {200, R"({"success":true})", false});
  Tap("SupportPopup/SendButton");
  ASSERT_TRUE(RunUntil([&] { return FindPath("SupportPopup/SuccessPart") != nullptr; }, 1.5));
  EXPECT_TRUE(has(shot("support-success"), "Message sent!"));
  Run(2.5);

  // The rating popup with five stars.
  Popups().ShowPopup(PopupKind::RateUs, nullptr);
  Run(0.4);
  Tap("RateUsPopup/Star5");
  EXPECT_TRUE(has(shot("rate-us"), "RATE US"));
  Tap("RateUsPopup/LaterButton");
  Run(0.4);
  // The window is a local and is destroyed before the fixture's tear-down runs, so the scene is
  // emptied here while the window still exists.
  engine.scene().Clear();
}

}  // namespace
