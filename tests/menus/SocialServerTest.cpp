// The nickname, the support message and both leaderboard tables through the
// whole game against a real forthold-server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/BackendSettings.h"
#include "engine/ui/InputField.h"
#include "tests/server/ServerFixture.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/Leaderboard.h"
#include "ui/menus/NicknamePopup.h"
#include "ui/menus/SupportPopup.h"

namespace fh::test {
namespace {

class SocialServerTest : public ShellFixture {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(server.Start(Storage::Sqlite, fhs::ServerSettings::Defaults(), &why)) << why;
    Paths::SetConfigDir(files.path());
    WriteText(files.path() / "backend.json", R"({"serverUrl":")" + server.Base() + R"(/quillanalytics/","geoUrl":")" +
                                                 server.Base() + R"(/json","timeEventPeriod":0})");
    // Twelve players before this one: eight in Germany, four in France.
    for (int i = 0; i < 12; ++i)
      server.Db().Exec("INSERT INTO users (id, game_id, nickname, country, level, created_at, last_seen) "
                       "VALUES ($1, 'game004', $2, $3, $4, $5, $5)",
                       {"p" + std::to_string(i), "Player" + std::to_string(i), i < 8 ? "de" : "fr",
                        std::to_string(40 - i * 3), std::to_string(1000 + i)});
  }
  void TearDown() override {
    engine.scene().Clear();
    BackendSettings::Set(BackendSettings::Defaults());
    Paths::SetConfigDir({});
  }
  void TypeInto(const std::string& path, const std::string& text) {
    Tap(path);
    ASSERT_TRUE(FindPath(path)->GetComponent<InputField>()->IsFocused()) << path;
    Input::TypeText(text);
    Frame();
  }
  std::vector<std::string> Ids(const std::vector<LeaderboardItemUI*>& rows) {
    std::vector<std::string> out;
    for (auto* r : rows)
      if (r->gameObject()->activeSelf()) out.push_back(r->Id());
    return out;
  }

  TempDir files;
  RunningServer server;
};

TEST_F(SocialServerTest, TheNicknameAndTheSupportMessageAreStoredAndBothTablesRead) {
  Launch();
  ASSERT_TRUE(RunToScene("MenuScene"));
  ASSERT_TRUE(RunUntil([&] { return User().IsUserRegistered() && User().GetCountryCode() == "de"; }));
  const std::string me = User().GetUserId();

  // The guest name asks for a nickname at once; the server keeps it.
  Run(0.4);
  ASSERT_NE(FindPath("NicknamePopup/InputField"), nullptr);
  TypeInto("NicknamePopup/InputField", "Knight77");
  Tap("NicknamePopup/DoneButton");
  ASSERT_TRUE(RunUntil([&] { return User().GetNickname() == "Knight77"; }));
  auto rows = server.Db().Exec("SELECT nickname FROM users WHERE id = $1", {me});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "Knight77");

  // The world table: the top ten of thirteen, and the player's neighbourhood at level 1.
  Run(0.5);
  Tap("MainMenuUI/LeaderboardButton");
  LeaderboardUI& board = *LeaderboardUI::Instance;
  ASSERT_TRUE(RunUntil([&] { return !board.IsLoading() && FindPath("LeaderboardUI/TopRow1"); }));
  EXPECT_EQ(Ids(board._topStandings),
            (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}));
  std::vector<std::string> around = Ids(board._userStandings);
  ASSERT_FALSE(around.empty());
  EXPECT_EQ(around.back(), me);
  EXPECT_EQ(board._userStandings[around.size() - 1]->Order(), 13);
  EXPECT_EQ(board._userStandings[around.size() - 1]->NicknameText->text, "Knight77");
  EXPECT_TRUE(board._userStandings[around.size() - 1]->IsOwnRow());
  EXPECT_EQ(board._topStandings[0]->FlagName(), "de");
  EXPECT_EQ(board._topStandings[9]->FlagName(), "fr");

  // The country table of Germany has nine players: short of ten, so it shows as no connection.
  Tap("LeaderboardUI/CountryTab");
  ASSERT_TRUE(RunUntil([&] { return !board.IsLoading() && FindPath("LeaderboardUI/NoConnection"); }));
  EXPECT_TRUE(Ids(board._topStandings).empty());
  // Two more German players fill it: the French ones are not in it.
  for (int i = 12; i < 14; ++i)
    server.Db().Exec("INSERT INTO users (id, game_id, nickname, country, level, created_at, last_seen) "
                     "VALUES ($1, 'game004', 'Late', 'de', 2, $2, $2)",
                     {"p" + std::to_string(i), std::to_string(2000 + i)});
  Tap("LeaderboardUI/RetryButton");
  Run(1.1);
  ASSERT_TRUE(RunUntil([&] { return !board.IsLoading() && FindPath("LeaderboardUI/TopRow1"); }));
  EXPECT_EQ(Ids(board._topStandings),
            (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p12", "p13"}));
  Tap("LeaderboardUI/BackButton");
  Run(0.5);

  // A support message from the settings popup.
  Tap("MainMenuUI/SettingsButton");
  Run(0.4);
  Tap("SettingsPopup/SupportButton");
  Run(0.5);
  TypeInto("SupportPopup/EmailField", "knight@example.com");
  TypeInto("SupportPopup/MessageField", "My chest did not open");
  Tap("SupportPopup/SendButton");
  ASSERT_TRUE(RunUntil([&] { return FindPath("SupportPopup/SuccessPart") != nullptr; }, 3));
  auto stored = server.Db().Exec("SELECT payload FROM events WHERE kind = 'support' AND user_id = $1", {me});
  ASSERT_EQ(stored.size(), 1u);
  auto payload = nlohmann::json::parse(*stored[0][0]);
  EXPECT_EQ(payload["email"], "knight@example.com");
  EXPECT_EQ(payload["message"], "My chest did not open");
  Run(2.2);
  EXPECT_EQ(FindPath("SupportPopup"), nullptr);
}

}  // namespace
}  // namespace fh::test
