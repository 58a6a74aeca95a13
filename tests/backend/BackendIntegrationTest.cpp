// The game's reporting and remote configuration against a real
// forthold-server on 127.0.0.1.
#include <gtest/gtest.h>

#include "backend/CountryFlagController.h"
#include "backend/NetworkProfileNetwork.h"
#include "backend/QuillAnalyticsController.h"
#include "profile/ConfigController.h"
#include "tests/backend/NetworkTestSupport.h"
#include "tests/server/ServerFixture.h"

namespace fh::test {
namespace {

// Puts the real controllers on the game object that already carries the user and the client, and
// points that client at a server with an SQLite store. The engine, user and client come from
// NetworkFixture.
class BackendIntegrationTest : public NetworkFixture {
 protected:
  BackendIntegrationTest() {
    fhs::ServerSettings s = fhs::ServerSettings::Defaults();
    s.RemoteConfig = remoteFile;
    WriteRemote(10, 20);
    std::string why;
    // The outcome is kept in a field because ASSERT macros cannot be used in a constructor; each
    // test on this fixture asserts it first.
    started = server.Start(Storage::Sqlite, s, &why);
    PointAt(server.Base());
    auto* go = user->gameObject();
    flags = go->AddComponent<CountryFlagController>();
    // The user gets a raw pointer to this adapter, so the adapter has to outlive the scene that
    // holds the user.
    profileNet = std::make_unique<NetworkProfileNetwork>(*net);
    user->SetNetwork(profileNet.get());
    user->SetCountryFlags(flags);
    quill = go->AddComponent<QuillAnalyticsController>();
    quill->SetNetwork(net);
    quill->SetUser(user);
  }
  ~BackendIntegrationTest() override {
    // The base destructor also clears the scene, but by then this class's members, profileNet
    // among them, are already destroyed. Clearing here lets the components go while the adapter
    // and the server still exist.
    engine.scene().Clear();
    server.Stop();
  }

  // Rewrites the whole file with two variants that differ in stickmanCost and in the first upgrade
  // cost (50 for A, 40 for B), so a test can tell from either number which one was served.
  void WriteRemote(int stickmanA, int stickmanB) {
    std::string levels = std::string(FORTHOLD_ASSET_DIR) + "/LevelsJSON";
    auto variant = [&](int stickman, int cost) {
      return R"({"levelFiles":")" + levels + R"(","buildingUpgradeCosts":[)" + std::to_string(cost) +
             R"(,2,3,4,5],"buildingGoldIncomes":[1,2,3,4,5],"buildingHealth":[10,15,20,25,30],"buildingCooldownTimes":[2.5,2.4,2.3,2.2,2.1],"stickmanCost":)" +
             std::to_string(stickman) + R"(,"upgradeCostMultiplier":1.1,"levelRewardMultiplier":1.05,"healthMultiplier":1.15,"adFrequency":30})";
    };
    WriteText(remoteFile, R"({"remoteConfigA":)" + variant(stickmanA, 50) + R"(,"remoteConfigB":)" +
                              variant(stickmanB, 40) + "}");
  }
  long long Events(const std::string& kind) {
    return server.Count("SELECT COUNT(*) FROM events WHERE kind = $1", {kind});
  }

  TempDir files;
  // Built from the directory above it, so it must stay declared after files; members are
  // initialised in declaration order.
  std::filesystem::path remoteFile = files.path() / "remote.json";
  RunningServer server;
  bool started = false;
  CountryFlagController* flags = nullptr;
  std::unique_ptr<NetworkProfileNetwork> profileNet;
  QuillAnalyticsController* quill = nullptr;
};

TEST_F(BackendIntegrationTest, ANewPlayerIsRegisteredGetsACountryAndReportsLevels) {
  ASSERT_TRUE(started);
  ASSERT_GT(flags->Count(), 200u) << "the flag pictures are installed";
  EXPECT_FALSE(user->IsUserRegistered());
  quill->SendLevelEvent(1, true);  // without an identity nothing leaves
  quill->Init();
  PumpUntil([&] { return user->IsUserRegistered() && user->GetCountryCode() == "de"; });
  // PumpUntil also returns when its time runs out, so the condition is asserted again after the
  // wait.
  ASSERT_TRUE(user->IsUserRegistered());
  EXPECT_EQ(user->GetCountryCode(), "de");
  EXPECT_EQ(user->GetCountryName(), "Germany");

  quill->SendLevelEvent(1, true);
  quill->SendLevelEvent(2, false);
  quill->SendRewardedEvent(0.03);
  quill->SendPurchaseEvent("gold_pack");
  // Reports travel in the background, so the test waits for the rows to appear in the database
  // instead of for a callback.
  PumpUntil([&] { return Events("level") == 2 && Events("purchase") == 1 && Events("rewarded") == 1; });
  auto rows = server.Db().Exec("SELECT country, nickname FROM users WHERE id = $1", {user->GetUserId()});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "de");
  EXPECT_EQ(*rows[0][1], user->GetNickname());
  EXPECT_EQ(Events("register"), 1);
  // The level event sent before Init would have made this three.
  EXPECT_EQ(Events("level"), 2);
  // No row carries a foreign or empty identity.
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events WHERE user_id <> $1", {user->GetUserId()}), 0);
}

TEST_F(BackendIntegrationTest, RemoteConfigurationPicksTheVariantOfThePlayersGroupAndFollowsTheFile) {
  ASSERT_TRUE(started);
  quill->FetchRemoteConfig();
  PumpUntil([&] { return quill->IsRemoteConfigFetched(); });
  ASSERT_TRUE(quill->IsRemoteConfigFetched());
  // With no group set the player gets variant A: 10 and 50, where B would give 20 and 40.
  EXPECT_EQ(quill->RemoteConfig().stickmanCost, 10);
  EXPECT_EQ(quill->RemoteConfig().buildingUpgradeCosts.front(), 50);
  EXPECT_EQ(quill->RemoteConfig().levels.size(), 10u);

  // Group 1 of this version gets variant B; a changed file is served next time.
  user->SetAbGroup(1);
  ASSERT_TRUE(user->GetAbTestEnabled());
  WriteRemote(11, 22);
  // Drops the first answer, so that the wait below is for the second fetch and is not met by the
  // first.
  quill->Remote.Clear();
  quill->FetchRemoteConfig();
  PumpUntil([&] { return quill->IsRemoteConfigFetched(); });
  // 22 is B in the rewritten file; 20 would mean the old file and 11 the wrong variant.
  EXPECT_EQ(quill->RemoteConfig().stickmanCost, 22);
  EXPECT_EQ(quill->RemoteConfig().buildingUpgradeCosts.front(), 40);

  // A failed fetch leaves the built-in values in force.
  server.Stop();
  bool done = false;
  // The wait uses the completion callback because the fetched flag stays false after a failure and
  // would never end it.
  quill->OnComplete = [&] { done = true; };
  quill->FetchRemoteConfig();
  PumpUntil([&] { return done; });
  EXPECT_FALSE(quill->IsRemoteConfigFetched());
}

TEST_F(BackendIntegrationTest, ReportsResumeWhenTheServerIsBackAndFramesNeverWait) {
  ASSERT_TRUE(started);
  quill->Init();
  PumpUntil([&] { return user->IsUserRegistered(); });
  ASSERT_TRUE(user->IsUserRegistered());
  // The client keeps the address it was given, so the server has to come back on this same port.
  int port = server.Port();
  server.Stop();

  net->SetTimeouts(0.5, 0.5);
  quill->SendLevelEvent(5, true);
  // Both parts are needed: nothing in flight shows that the request has ended, and the lost
  // connection shows that it failed.
  int frames = PumpUntil([&] { return net->InFlight() == 0 && !net->IsNetworkConnected(); });
  EXPECT_GT(frames, 0);
  EXPECT_FALSE(net->IsNetworkConnected());
  EXPECT_TRUE(user->IsUserRegistered()) << "a failed answer keeps the identity";

  server.Listen(port);
  ASSERT_EQ(server.Port(), port);
  quill->SendLevelEvent(6, true);
  // The server can store the row before a frame has handled its answer, so the test waits for the
  // client's state as well.
  PumpUntil([&] { return Events("level") == 1 && net->IsNetworkConnected(); });
  EXPECT_EQ(Events("level"), 1) << "the event sent while the server was down is dropped, the next one arrives";
  EXPECT_TRUE(net->IsNetworkConnected());
}

TEST(CountryFlagControllerTest, FlagsByLowerCaseCodeAndAnUnknownFlagForTheRest) {
  Engine engine;
  auto* flags = engine.scene().CreateObject("flags")->AddComponent<CountryFlagController>();
  ASSERT_TRUE(flags->HasCountry("de"));
  // Codes are matched exactly; an upper-case code is not folded and gets the unknown picture
  // below.
  EXPECT_FALSE(flags->HasCountry("DE"));
  EXPECT_FALSE(flags->HasCountry(""));
  EXPECT_FALSE(flags->HasCountry("zz"));
  const FlagPicture& de = flags->GetCountryFlag("de");
  EXPECT_EQ(de.name, "de");
  EXPECT_EQ(de.width, 16);
  EXPECT_EQ(de.height, 11);
  // 16 by 11 pixels at four bytes each, 704 bytes.
  EXPECT_EQ(de.rgba.size(), 16u * 11 * 4);
  EXPECT_EQ(flags->GetCountryFlag("").name, "unknown");
  EXPECT_EQ(flags->GetCountryFlag("DE").name, "unknown");
  engine.scene().Clear();
}

}  // namespace
}  // namespace fh::test
