// forthold-server over SQLite and PostgreSQL: what it accepts, refuses,
// stores and answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "tests/server/ServerFixture.h"

namespace fh::test {
namespace {

using ojson = nlohmann::ordered_json;

ojson Base(const std::string& userId, bool withVersion = true) {
  ojson j;
  j["salt"] = "777";
  j["gameId"] = "game004";
  j["userId"] = userId;
  if (withVersion) {
    j["version"] = 200;
    j["abGroup"] = 0;
  }
  return j;
}

class ServerTest : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    fhs::ServerSettings s = fhs::ServerSettings::Defaults();
    s.AdminToken = "admin-token-for-tests";
    s.PerUser = {0, 0};
    Customize(s);
    std::string why;
    if (!server.Start(GetParam(), s, &why)) GTEST_SKIP() << why;
    client = std::make_unique<httplib::Client>("127.0.0.1", server.Port());
    client->set_read_timeout(10, 0);
  }
  virtual void Customize(fhs::ServerSettings&) {}

  std::string Register(const std::string& nickname) {
    ojson j = Base("");
    j["nickname"] = nickname;
    auto r = SignedPost(*client, "/quillanalytics/register", j);
    EXPECT_TRUE(r && r->status == 200);
    return r ? nlohmann::json::parse(r->body).value("userId", "") : "";
  }
  nlohmann::json Post(const std::string& path, const ojson& body, int status = 200) {
    auto r = SignedPost(*client, path, body);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, status) << path << " " << r->body;
    return nlohmann::json::parse(r->body, nullptr, false);
  }

  RunningServer server;
  std::unique_ptr<httplib::Client> client;
};

TEST_P(ServerTest, StoresRegistrationCountryAndLevelEventsWithTheirReceiveTime) {
  std::string id = Register("Ada");
  ASSERT_EQ(id.size(), 24u);
  ojson c = Base(id, false);
  c["country"] = "de";
  auto answer = Post("/quillanalytics/set-country", c);
  EXPECT_EQ(answer["country"], "de");
  EXPECT_EQ(answer["salt"], "777");
  ojson l = Base(id);
  l["level"] = 3;
  l["levelSuccess"] = true;
  answer = Post("/quillanalytics/level-event", l);
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["isUserRegistered"], true);
  EXPECT_EQ(answer["userId"], id);

  auto rows = server.Db().Exec("SELECT nickname, country, level FROM users WHERE id = $1", {id});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "Ada");
  EXPECT_EQ(*rows[0][1], "de");
  EXPECT_EQ(*rows[0][2], "3");
  auto events = server.Db().Exec("SELECT kind, level, success, received_at FROM events WHERE user_id = $1 ORDER BY id", {id});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(*events[0][0], "register");
  EXPECT_EQ(*events[1][0], "set-country");
  EXPECT_EQ(*events[2][0], "level");
  EXPECT_EQ(*events[2][1], "3");
  EXPECT_EQ(*events[2][2], "1");
  EXPECT_GT(std::stoll(*events[2][3]), 1700000000000ll);
}

TEST_P(ServerTest, ATamperedHashGets401AndStoresNothing) {
  ojson j = Base("");
  j["nickname"] = "Eve";
  std::string text = j.dump();
  std::string good = Sign("fH7#q2L", "777", text);
  struct Case {
    const char* name;
    httplib::Headers headers;
    std::string body;
  } cases[] = {
      {"no hash", {}, text},
      {"wrong prefix", {{"hash", Sign("xxxxxxx", "777", text)}}, text},
      {"body changed after signing", {{"hash", good}}, ojson::parse(text).dump().replace(text.find("Eve"), 3, "Mal")},
      {"hash of another salt", {{"hash", Sign("fH7#q2L", "778", text)}}, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = client->Post("/quillanalytics/register", c.headers, c.body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
  }
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM users"), 0);
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events"), 0);
}

TEST_P(ServerTest, BadBodiesGet400NamingTheField) {
  std::string id = Register("Ada");
  struct Case {
    const char* path;
    std::function<void(ojson&)> spoil;
    const char* field;
  } cases[] = {
      {"level-event", [](ojson& j) { j.erase("level"); }, "level"},
      {"level-event", [](ojson& j) { j["level"] = "3"; }, "level"},
      {"level-event", [](ojson& j) { j["levelSuccess"] = 1; }, "levelSuccess"},
      {"level-event", [](ojson& j) { j["userId"] = ""; }, "userId"},
      {"level-event", [](ojson& j) { j["userId"] = "x' OR '1'='1"; }, "userId"},
      {"level-event", [](ojson& j) { j["gameId"] = "game005"; }, "gameId"},
      {"level-event", [](ojson& j) { j["abGroup"] = 42; }, "abGroup"},
      {"rewarded", [](ojson& j) { j["revenue"] = -1; }, "revenue"},
      {"purchase", [](ojson& j) { j["purchaseId"] = std::string(500, 'p'); }, "purchaseId"},
      {"set-nickname", [](ojson& j) { j["nickname"] = ""; }, "nickname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.field);
    ojson j = Base(id, std::string(c.path) != "set-nickname");
    j["level"] = 1, j["levelSuccess"] = true, j["revenue"] = 0.1, j["purchaseId"] = "gold", j["nickname"] = "N";
    c.spoil(j);
    auto answer = Post(std::string("/quillanalytics/") + c.path, j, 400);
    EXPECT_EQ(answer.value("field", ""), c.field) << answer.dump();
  }
  // Not JSON, nested too deep, too long.
  auto raw = [&](const std::string& text) {
    auto r = client->Post("/quillanalytics/time-event", {{"hash", Sign("fH7#q2L", "777", text)}}, text, "application/json");
    return r ? r->status : 0;
  };
  EXPECT_EQ(raw("{not json"), 400);
  EXPECT_EQ(raw(R"({"salt":"777","x":)" + std::string(100, '[') + std::string(100, ']') + "}"), 400);
  EXPECT_EQ(raw(R"({"salt":"777","x":")" + std::string(200000, 'x') + "\"}"), 413);
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events"), 1) << "only the registration";
}

TEST_P(ServerTest, LeaderboardGivesTheTopAndThePlayersNeighbourhoodGlobalAndByCountry) {
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back(Register("P" + std::to_string(i)));
    ojson c = Base(ids.back(), false);
    c["country"] = i % 2 ? "fr" : "de";
    Post("/quillanalytics/set-country", c);
    ojson l = Base(ids.back());
    l["level"] = 10 + i;  // P11 leads with 21
    l["country"] = "";
    Post("/quillanalytics/get-leaderboard", l);
  }
  ojson q = Base(ids[0]);  // P0: level 10, last
  q["level"] = 10;
  q["country"] = "";
  auto g = Post("/quillanalytics/get-leaderboard", q);
  ASSERT_EQ(g["topLeaderboard"].size(), 10u);
  EXPECT_EQ(g["topLeaderboard"][0]["nickname"], "P11");
  EXPECT_EQ(g["topLeaderboard"][0]["order"], 1);
  EXPECT_EQ(g["topLeaderboard"][0]["level"], 21);
  EXPECT_EQ(g["topLeaderboard"][9]["nickname"], "P2");
  ASSERT_EQ(g["userLeaderboard"].size(), 4u) << g["userLeaderboard"].dump();
  EXPECT_EQ(g["userLeaderboard"][3]["nickname"], "P0");
  EXPECT_EQ(g["userLeaderboard"][3]["order"], 12);
  EXPECT_EQ(g["userLeaderboard"][0]["order"], 9);

  ojson qc = Base(ids[4]);  // P4, level 14: third of the six "de" players
  qc["level"] = 14;
  qc["country"] = "de";
  auto d = Post("/quillanalytics/get-leaderboard", qc);
  ASSERT_EQ(d["topLeaderboard"].size(), 6u);
  for (auto& p : d["topLeaderboard"]) EXPECT_EQ(p["country"], "de");
  EXPECT_EQ(d["topLeaderboard"][0]["nickname"], "P10");
  ASSERT_EQ(d["userLeaderboard"].size(), 6u);  // all six: three above, the two below
  EXPECT_EQ(d["userLeaderboard"][3]["nickname"], "P4");
  EXPECT_EQ(d["userLeaderboard"][3]["order"], 4);

  qc["country"] = "fr";  // P4 is not in France: no neighbourhood there
  auto f = Post("/quillanalytics/get-leaderboard", qc);
  EXPECT_EQ(f["topLeaderboard"].size(), 6u);
  EXPECT_TRUE(f["userLeaderboard"].empty());
}

TEST_P(ServerTest, AdminPageNeedsItsTokenAndDrawsCharts) {
  std::string id = Register("Ada");
  for (int level = 1; level <= 3; ++level) {
    ojson l = Base(id);
    l["level"] = level;
    l["levelSuccess"] = level < 3;
    Post("/quillanalytics/level-event", l);
  }
  ojson r = Base(id);
  r["revenue"] = 0.02;
  Post("/quillanalytics/rewarded", r);
  EXPECT_EQ(client->Get("/admin")->status, 401);
  EXPECT_EQ(client->Get("/admin?token=wrong-token-xxxxx")->status, 401);
  auto page = client->Get("/admin", {{"Authorization", "Bearer admin-token-for-tests"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Level funnel"), std::string::npos);
  EXPECT_NE(page->body.find("Retention"), std::string::npos);
  EXPECT_NE(page->body.find("$0.02"), std::string::npos);
  EXPECT_GE(std::count(page->body.begin(), page->body.end(), '<') , 20);
  EXPECT_NE(page->body.find("<svg"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Storage, ServerTest, ::testing::Values(Storage::Sqlite, Storage::Postgres),
                         [](const auto& info) { return info.param == Storage::Sqlite ? "Sqlite" : "Postgres"; });

class ServerLimitsTest : public ServerTest {
 protected:
  void Customize(fhs::ServerSettings& s) override {
    s.PerUser = {0.001, 5};
    s.RemoteConfig = remoteFile;
    WriteText(remoteFile, R"({"remoteConfigA":{"stickmanCost":11},"remoteConfigB":{"stickmanCost":12}})");
  }
  TempDir dir;
  std::filesystem::path remoteFile = dir.path() / "remote.json";
};

TEST_P(ServerLimitsTest, RequestsBeyondAUsersAllowanceGet429) {
  std::string id = Register("Ada");  // before the player has an identity: not counted
  int ok = 0, limited = 0;
  for (int i = 0; i < 8; ++i) {
    auto r = SignedPost(*client, "/quillanalytics/time-event", Base(id));
    ASSERT_TRUE(r);
    (r->status == 200 ? ok : limited) += r->status == 200 || r->status == 429;
  }
  EXPECT_EQ(ok, 5);
  EXPECT_EQ(limited, 3);
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events WHERE kind = 'time'"), 5);
}

TEST_P(ServerLimitsTest, RemoteConfigurationIsReadAgainWhenItsFileChanges) {
  auto variants = [&] {
    auto j = Post("/quillanalytics/remote-config", Base(""));
    return std::pair{j["remoteConfigA"].value("stickmanCost", 0), j["remoteConfigB"].value("stickmanCost", 0)};
  };
  EXPECT_EQ(variants(), (std::pair{11, 12}));
  WriteText(remoteFile, R"({"remoteConfigA":{"stickmanCost":21},"remoteConfigB":{"stickmanCost":22,"x":1}})");
  EXPECT_EQ(variants(), (std::pair{21, 22}));
  WriteText(remoteFile, R"({"remoteConfigA": broken)");
  EXPECT_EQ(variants(), (std::pair{21, 22})) << "a broken file keeps the last good one";
}

INSTANTIATE_TEST_SUITE_P(Storage, ServerLimitsTest, ::testing::Values(Storage::Sqlite));

TEST(ServerServicesTest, CountryByAddressAndCurrencyConversionFromTheirTables) {
  RunningServer server;
  std::string why;
  ASSERT_TRUE(server.Start(Storage::Sqlite, fhs::ServerSettings::Defaults(), &why));
  httplib::Client c("127.0.0.1", server.Port());
  auto geo = nlohmann::json::parse(c.Post("/json", "", "text/plain")->body);
  EXPECT_EQ(geo["status"], "success");
  EXPECT_EQ(geo["countryCode"], "DE");
  auto conv = nlohmann::json::parse(c.Get("/convert?from=EUR&to=USD&amount=10")->body);
  EXPECT_EQ(conv["success"], true);
  EXPECT_NEAR(conv["result"].get<double>(), 10.8, 1e-9);
  auto bad = c.Get("/convert?from=XXX&to=USD&amount=1");
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(nlohmann::json::parse(bad->body)["field"], "from");
  EXPECT_EQ(c.Get("/convert?from=EUR&to=USD&amount=1e999")->status, 400);
}

TEST(ServerProcessTest, ServesOnTheGivenStorageAndStopsCleanlyOnSigterm) {
  TempDir dir;
  std::string exe = std::string(FORTHOLD_BINARY_DIR) + "/server/forthold-server";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    std::string db = (dir.path() / "p.db").string();
    execl(exe.c_str(), exe.c_str(), "--db", db.c_str(), "--port", "0", (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  int port = 0;
  ASSERT_EQ(fscanf(f, "port %d", &port), 1);
  httplib::Client c("127.0.0.1", port);
  auto health = c.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(f);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "p.db"));
}

TEST(ServerSettingsTest, BadSettingsAreNamed) {
  struct Case {
    const char* text;
    const char* names;
  } cases[] = {{R"({"port": "x"})", "\"port\""},
               {R"({"adminToken": "short"})", "\"adminToken\""},
               {R"({"perUser": {"perSecond": -1}})", "\"perUser.perSecond\""},
               {"[]", "not a JSON object"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(fhs::ServerSettings::Parse(c.text, ".", &error));
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
  }
  std::string error;
  auto s = fhs::ServerSettings::Parse(R"({"port": 9000, "remoteConfig": "rc.json"})", "/etc/fh", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->Port, 9000);
  EXPECT_EQ(s->RemoteConfig, std::filesystem::path("/etc/fh/rc.json"));
}

}  // namespace
}  // namespace fh::test
