// The whole start-up against a local forthold-server: the new player is
// registered, gets a country, and the remote configuration reaches the
// building tables before the first battle, without the menu waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/BackendSettings.h"
#include "backend/NetworkController.h"
#include "backend/QuillAnalyticsController.h"
#include "battle/CreativeController.h"
#include "players/GameConfig.h"
#include "tests/server/ServerFixture.h"
#include "tests/shell/ShellFixture.h"

namespace fh::test {
namespace {

// Plays the game's start-up in the shell while a real server, backed by SQLite, runs beside it.
// SetUp writes a remote configuration with two variants, starts the server on it and leaves a
// backend.json that points the game there, all before a test calls Launch. The tests then step
// frames until a state is reached and compare the player, the building tables and the server's
// database. One test stops the server first to check the built-in values, and another checks
// settings taken over at launch.
class StartupBackendTest : public ShellFixture {
 protected:
  void SetUp() override {
    std::string levels = std::string(FORTHOLD_ASSET_DIR) + "/LevelsJSON";
    // Builds a whole configuration in which only the stickman cost and the first upgrade cost
    // vary. A gives 13 and 45, B gives 14 and 35, and the built-in values are 10 and 50, so any of
    // these numbers tells which table is in force.
    auto variant = [&](int stickman, int firstCost) {
      return R"({"levelFiles":")" + levels + R"(","buildingUpgradeCosts":[)" + std::to_string(firstCost) +
             R"(,90,180,360,720],"buildingGoldIncomes":[11,21,41,81,161],"buildingHealth":[10,15,20,25,30],"buildingCooldownTimes":[2.5,2.4,2.3,2.2,2.1],"stickmanCost":)" +
             std::to_string(stickman) + R"(,"upgradeCostMultiplier":1.1,"levelRewardMultiplier":1.05,"healthMultiplier":1.15,"adFrequency":40})";
    };
    // Written before the server starts, so the file is there whenever it is read.
    WriteText(remote, R"({"remoteConfigA":)" + variant(13, 45) + R"(,"remoteConfigB":)" + variant(14, 35) + "}");
    fhs::ServerSettings s = fhs::ServerSettings::Defaults();
    s.RemoteConfig = remote;
    std::string why;
    // A fatal failure in SetUp makes the framework skip the test body.
    ASSERT_TRUE(server.Start(Storage::Sqlite, s, &why)) << why;
    // The game reads its back-end addresses from backend.json at start-up.
    Paths::SetConfigDir(files.path());
    WriteText(files.path() / "backend.json", R"({"serverUrl":")" + server.Base() + R"(/quillanalytics/","geoUrl":")" +
                                                 server.Base() + R"(/json","convertUrl":")" + server.Base() +
                                                 R"(/convert"})");
  }
  void TearDown() override {
    // The scene goes first, so its objects are gone before the settings change. The settings and
    // the configuration directory are shared by the whole process and would otherwise reach the
    // next test.
    engine.scene().Clear();
    BackendSettings::Set(BackendSettings::Defaults());
    Paths::SetConfigDir({});
  }

  TempDir files;
  // Initialised from files, which must therefore be declared above it. The server is declared last
  // and so is destroyed before the directory that holds its configuration.
  std::filesystem::path remote = files.path() / "remote.json";
  RunningServer server;
};

TEST_F(StartupBackendTest, ANewPlayerIsRegisteredWithACountryAndTheRemoteTablesAreInForce) {
  Launch();
  ASSERT_TRUE(RunToScene("MenuScene")) << "the menu opens without waiting for the network";
  auto* quill = static_cast<QuillAnalyticsController*>(cm->QuillAnalyticsController);
  ASSERT_NE(quill, nullptr);
  // The three results are waited for together, as the test relies on no order among them.
  bool ok = RunUntil([&] { return User().IsUserRegistered() && User().GetCountryCode() == "de" && quill->IsRemoteConfigFetched(); });
  ASSERT_TRUE(ok) << "registered " << User().IsUserRegistered() << " country " << User().GetCountryCode() << " fetched " << quill->IsRemoteConfigFetched();

  auto rows = server.Db().Exec("SELECT country, nickname FROM users WHERE id = $1", {User().GetUserId()});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "de");
  // Exactly one event each: a repeated registration or country request would show here.
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events WHERE kind = 'register'"), 1);
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events WHERE kind = 'set-country'"), 1);

  // A first launch of segment 0..999: variant B only for group 1 of this version.
  int expected = User().GetAbTestEnabled() ? 14 : 13;
  EXPECT_EQ(quill->RemoteConfig().stickmanCost, expected);
  EXPECT_EQ(cm->GameConfig->StickmanCost, expected);
  EXPECT_EQ(cm->GameConfig->BuildingUpgradeCosts.front(), User().GetAbTestEnabled() ? 35 : 45);
  bool logged = false;
  for (auto& e : events)
    if (e["event"] == "remote_config" && e["fetched"] == true) logged = true;
  EXPECT_TRUE(logged);
}

TEST_F(StartupBackendTest, WithoutAServerTheGameStartsAndPlaysOnWithTheBuiltInValues) {
  // The configuration file still names the stopped server's address, so the game does try to reach
  // it.
  server.Stop();
  Launch();
  ASSERT_TRUE(RunToScene("MenuScene"));
  auto* network = static_cast<NetworkController*>(cm->NetworkController);
  // Nothing in flight is not enough by itself, as that also holds before the first request. The
  // lost connection shows that one was tried.
  ASSERT_TRUE(RunUntil([&] { return network->InFlight() == 0 && !network->IsNetworkConnected(); }, 5));
  // Some more frames, in which a late change to the tables would show.
  Run(0.5);
  EXPECT_FALSE(User().IsUserRegistered());
  EXPECT_FALSE(static_cast<QuillAnalyticsController*>(cm->QuillAnalyticsController)->IsRemoteConfigFetched());
  EXPECT_EQ(cm->GameConfig->StickmanCost, 10);
  EXPECT_EQ(cm->GameConfig->BuildingUpgradeCosts.front(), 50);
}

}  // namespace
}  // namespace fh::test

namespace fh::test {
namespace {

TEST_F(StartupBackendTest, TheCreativeSectionOfTheSettingsTurnsOnTheCaptureMode) {
  ProfileSettings settings = ProfileSettings::Defaults();
  // The section is JSON text inside a settings string. It is set before Launch so that it is in
  // force from the first frame.
  settings.Creative = R"({"IsEnabled": true, "MenuGold": 4321, "GameGold": 900, "ShowGold": false})";
  ProfileSettings::Set(settings);
  Launch();
  ASSERT_TRUE(RunToScene("MenuScene"));
  EXPECT_TRUE(cm->CreativeController->IsEnabled);
  EXPECT_FALSE(cm->CreativeController->ShowGold);
  EXPECT_EQ(cm->CreativeController->GameGold, 900);
  EXPECT_EQ(User().GetGold(), 4321) << "the capture mode's menu gold on the first frame";
  // These settings are shared by the whole process too, and TearDown does not reset them.
  ProfileSettings::Set(ProfileSettings::Defaults());
}

}  // namespace
}  // namespace fh::test
