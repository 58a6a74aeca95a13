// The back-end client against a test server on 127.0.0.1 that answers well
// or badly on purpose.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "tests/backend/NetworkTestSupport.h"
#include "battle/BattleLog.h"
#include "profile/HashStringHelper.h"
#include "server/Server.h"

namespace fh::test {
namespace {

// Modes by the first path segment: /ok/..., /slow/..., /e500/..., /garbage/...,
// /huge/..., /deep/...
class FaultServer {
 public:
  // All routes are set before the listening thread starts, and the constructor returns only once
  // the server is running, so a test can send its first request at once. The first capture of each
  // pattern is the mode.
  FaultServer() {
    http_.Post(R"(/(\w+)/quillanalytics/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      Answer(req.matches[1], req, res);
    });
    http_.Post(R"(/(\w+)/json)", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the mode is looked at, so that failed lookups count too.
      ++geoRequests;
      // A well-formed answer in which the service itself reports failure, as distinct from a
      // failed request such as status 500.
      if (req.matches[1] == "ok") res.set_content(R"({"status":"fail","countryCode":"","country":""})", "application/json");
      else Answer(req.matches[1], req, res);
    });
    http_.Get(R"(/(\w+)/convert)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // Handlers run on the server's threads while the test reads these strings. The block ends
        // before Answer is called, because Answer takes the same mutex and a std::mutex must not
        // be locked twice by one thread.
        std::lock_guard<std::mutex> lock(mutex_);
        lastQuery = req.get_param_value("from") + " " + req.get_param_value("to") + " " + req.get_param_value("amount");
      }
      if (req.matches[1] == "ok") res.set_content(R"({"success":true,"result":2.5})", "application/json");
      else Answer(req.matches[1], req, res);
    });
    // In seconds: it bounds how long an idle connection can hold up the stop.
    http_.set_keep_alive_timeout(1);
    // The system picks a free port, so tests running side by side do not collide.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~FaultServer() {
    // Stopping makes the listening call return. Joining first would wait forever.
    http_.stop();
    thread_.join();
  }
  // The mode becomes the first path segment: Base("slow") ends in /slow, PointAt appends
  // /quillanalytics/, and the first route captures "slow".
  std::string Base(const std::string& mode) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + mode; }

  // The copy is made under the lock, so the caller's string cannot change when a later request
  // arrives. The two getters below do the same.
  std::string LastBody() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastBody;
  }
  std::string LastHash() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastHash;
  }
  std::string LastQuery() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastQuery;
  }
  // Raised on the server's threads and read by the test without the mutex, hence atomic.
  std::atomic<int> geoRequests{0};

 private:
  // Records the request first, whatever the mode, then answers. The lock is released before the
  // mode is acted on, so a slow answer does not block other requests or the getters.
  void Answer(const std::string& mode, const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lastBody = req.body;
      lastHash = req.get_header_value("hash");
    }
    // A complete success answer. The slow and e500 modes send it too, so a client that gives the
    // default answer there must have gone by the time-out or the status and not by the body.
    const std::string ok = R"({"success":true,"isUserRegistered":true,"userId":"srv"})";
    if (mode == "ok") {
      // Echoes the level as the identity, so that each caller can tell its answer.
      auto j = nlohmann::json::parse(req.body, nullptr, false);
      // Level 3 comes back as "lvl3". Requests without a level get "srv".
      std::string id = j.is_object() && j.contains("level") ? "lvl" + j["level"].dump() : "srv";
      res.set_content(R"({"success":true,"isUserRegistered":true,"userId":")" + id + "\"}", "application/json");
    } else if (mode == "slow") {
      // Longer than the 0.3 seconds some tests set, shorter than the fixture's 2 seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(900));
      res.set_content(ok, "application/json");
    } else if (mode == "e500") {
      res.status = 500;
      res.set_content(ok, "application/json");
    } else if (mode == "garbage") {
      res.set_content("}{ not json at all", "application/json");
    } else if (mode == "huge") {
      // Valid JSON of about 300000 bytes against a limit of 64 * 1024 = 65536, so nothing but its
      // length is wrong.
      res.set_content(R"({"success":true,"isUserRegistered":true,"userId":"x","pad":")" + std::string(300000, 'a') +
                          "\"}",
                      "application/json");
    } else if (mode == "deep") {
      // Also valid JSON, but 5000 arrays deep. At about 10000 bytes it stays far below the size
      // limit, so the depth is what gets it refused.
      res.set_content(R"({"success":true,"isUserRegistered":true,"userId":"x","n":)" + std::string(5000, '[') +
                          std::string(5000, ']') + "}",
                      "application/json");
    }
  }

  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::string lastBody, lastHash, lastQuery;
};

// A port on which nothing listens.
int ClosedPort() {
  // Binding to port 0 lets the system choose a free port, getsockname reads which one it was, and
  // closing the socket leaves nobody listening there, so a connection is refused at once.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Goes in as the size of the buffer and comes back as the size of the address.
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  // The port is stored in network byte order.
  return ntohs(a.sin_port);
}

// The scene is cleared in this destructor because the server member is destroyed before the
// destructor of NetworkFixture, which also clears the scene, gets to run.
class NetworkControllerTest : public NetworkFixture {
 protected:
  // The client goes first, so that the server has no idle connection to wait for.
  ~NetworkControllerTest() override { engine.scene().Clear(); }
  FaultServer server;
};

// The cases cover no connection, no answer in time, a bad status and three kinds of unusable body.
// Each must look the same to the caller: one callback, during a later frame, with a default
// answer.
TEST_F(NetworkControllerTest, EveryFailureGivesTheDefaultAnswerWhileFramesRunOn) {
  net->SetTimeouts(0.3, 0.3);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  struct Case {
    std::string name, base;
  } cases[] = {{"refused", refused},          {"slower than the time-out", server.Base("slow")},
               {"status 500", server.Base("e500")}, {"garbage", server.Base("garbage")},
               {"longer than the limit", server.Base("huge")}, {"nested too deep", server.Base("deep")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointAt(c.base, 64 * 1024);
    int calls = 0;
    BaseResponseDTO got;
    // Set to true beforehand, so that false below proves the callback replaced the value.
    got.success = true;
    net->LevelEventRequest(4, true, [&](BaseResponseDTO r) {
      ++calls;
      got = r;
    });
    EXPECT_EQ(calls, 0) << "the request must not answer before a frame runs";
    // Returns the frames stepped, and gives up after ten seconds if no answer comes.
    int frames = PumpUntil([&] { return calls > 0; });
    EXPECT_GE(frames, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(got.success);
    EXPECT_FALSE(got.isUserRegistered);
    EXPECT_EQ(got.userId, "");
    // The condition never holds, so this simply runs frames for 50 ms to let a second callback
    // show itself.
    PumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1) << "a callback runs exactly once";
  }
  // The last body was refused for its depth, yet an answer did arrive, and that is what counts as
  // connected.
  EXPECT_TRUE(net->IsNetworkConnected()) << "the last test server answered";
}

TEST_F(NetworkControllerTest, LevelEventBodyKeepsFieldOrderAndIsSignedWithAFreshSalt) {
  PointAt(server.Base("ok"));
  user->SetUserId("u1");
  bool done = false;
  net->LevelEventRequest(3, true, [&](BaseResponseDTO) { done = true; });
  PumpUntil([&] { return done; });
  std::string body = server.LastBody(), hash = server.LastHash();
  // Parsed only to get at the salt. The comparison below is on the raw text, since the signature
  // covers the exact bytes and a changed field order would change it.
  auto j = nlohmann::ordered_json::parse(body);
  std::string salt = j["salt"];
  EXPECT_EQ(body, R"({"salt":")" + salt + R"(","gameId":"game004","userId":"u1","version":200,"abGroup":-1,"level":3,"levelSuccess":true})");
  // The salt goes in twice, once in front of the body and once as the body's first field. The hash
  // is worked out here with the server's function and then with the client's helper, so the two
  // sides must agree.
  EXPECT_EQ(hash, fhs::Sha256Hex(ProfileSettings::Current().DigestPrefix + salt + body));
  EXPECT_EQ(hash, HashStringHelper::GetSha256Hash(body, salt));

  done = false;
  net->LevelEventRequest(3, true, [&](BaseResponseDTO) { done = true; });
  PumpUntil([&] { return done; });
  // The arguments are the same as before, so only a new salt can make the hash differ.
  EXPECT_NE(server.LastHash(), hash);
}

TEST_F(NetworkControllerTest, RequestBodiesOfTheOtherKinds) {
  PointAt(server.Base("ok"));
  // Raised before each request and lowered by its callback. Raising it first matters, as wait()
  // would return at once on a zero.
  int pending = 0;
  auto wait = [&] { PumpUntil([&] { return pending == 0; }); };
  auto body = [&] {
    auto j = nlohmann::ordered_json::parse(server.LastBody());
    // The salt changes with each request and is taken out. ordered_json leaves the other fields in
    // the order they were sent.
    j.erase("salt");
    return j.dump();
  };
  ++pending;
  net->GetLeaderboardRequest("", 7, [&](GetLeaderboardResponseDTO) { --pending; });
  wait();
  EXPECT_EQ(body(), R"({"gameId":"game004","userId":"","version":200,"abGroup":-1,"level":7,"country":""})");
  ++pending;
  net->SetCountryRequest("de", [&](SetCountryResponseDTO) { --pending; });
  wait();
  // This kind carries neither version nor abGroup, unlike the others here.
  EXPECT_EQ(body(), R"({"gameId":"game004","userId":"","country":"de"})");
  ++pending;
  net->SupportRequest("a@b.c", "hi", [&](BaseResponseDTO) { --pending; });
  wait();
  EXPECT_EQ(body(), R"({"gameId":"game004","userId":"","version":200,"abGroup":-1,"email":"a@b.c","message":"hi","firstOpenVersion":200})");
  ++pending;
  net->RewardedEventRequest(0.015, [&](BaseResponseDTO) { --pending; });
  wait();
  EXPECT_EQ(body(), R"({"gameId":"game004","userId":"","version":200,"abGroup":-1,"revenue":0.015})");
}

// Both requests are in flight together and may be answered in either order. The level echoed in
// the identity tells which answer reached which callback.
TEST_F(NetworkControllerTest, OverlappingRequestsOfOneKindEachAnswerTheirOwnCaller) {
  PointAt(server.Base("ok"));
  std::vector<std::string> first, second;
  net->LevelEventRequest(1, true, [&](BaseResponseDTO r) { first.push_back(r.userId); });
  net->LevelEventRequest(2, false, [&](BaseResponseDTO r) { second.push_back(r.userId); });
  PumpUntil([&] { return first.size() + second.size() >= 2; });
  PumpUntil([] { return false; }, 0.05);
  EXPECT_EQ(first, std::vector<std::string>{"lvl1"});
  EXPECT_EQ(second, std::vector<std::string>{"lvl2"});
}

TEST_F(NetworkControllerTest, ACountryLookupIsCachedEvenWhenItFailedAtTheService) {
  PointAt(server.Base("ok"));
  int answers = 0;
  FindCountryResponseDTO got;
  net->FindCountryCode([&](FindCountryResponseDTO r) { got = r, ++answers; });
  PumpUntil([&] { return answers == 1; });
  // The request itself succeeded, so this counts as a result and is kept.
  EXPECT_EQ(got.status, "fail");
  net->FindCountryCode([&](FindCountryResponseDTO r) { got = r, ++answers; });
  // No frame has run since the call: a cached answer is given inside FindCountryCode itself, not
  // from a later frame.
  EXPECT_EQ(answers, 2) << "the cached answer comes at once";
  EXPECT_EQ(server.geoRequests.load(), 1);

  // A failed lookup is not cached.
  PointAt(server.Base("e500"));
  // A second controller is needed because the first already holds an answer and would send no
  // request.
  NetworkController* other = engine.scene().CreateObject("other")->AddComponent<NetworkController>();
  // PointAt changes only net, so its settings are handed on.
  other->UseSettings(net->Settings());
  int fails = 0;
  other->FindCountryCode([&](FindCountryResponseDTO r) {
    EXPECT_EQ(r.status, "");
    ++fails;
  });
  PumpUntil([&] { return fails == 1; });
  other->FindCountryCode([&](FindCountryResponseDTO) { ++fails; });
  // Still 1 right after the call, which shows that nothing was cached and the answer has to come
  // over the network.
  EXPECT_EQ(fails, 1);
  PumpUntil([&] { return fails == 2; });
  // One lookup by the first controller and two by the second.
  EXPECT_EQ(server.geoRequests.load(), 3);
}

TEST_F(NetworkControllerTest, CurrencyConversionSendsItsFieldsInTheAddress) {
  PointAt(server.Base("ok"));
  ConvertCurrencyResponseDTO got;
  bool done = false;
  net->ConvertCurrencyRequest("EUR", 1.99, [&](ConvertCurrencyResponseDTO r) { got = r, done = true; });
  PumpUntil([&] { return done; });
  EXPECT_TRUE(got.success);
  EXPECT_FLOAT_EQ(got.result, 2.5f);
  // Source, target and amount as LastQuery joins them. The caller names only EUR, and the client
  // adds USD as the target.
  EXPECT_EQ(server.LastQuery(), "EUR USD 1.99");
}

TEST_F(NetworkControllerTest, ReachabilityFollowsTheLastOutcomeAndIsLogged) {
  std::vector<bool> seen;
  auto sub = NetworkController::ConnectivityChanged.Subscribe([&](bool up) { seen.push_back(up); });
  std::vector<std::string> events;
  auto sink = BattleLog::Attach([&](const BattleLog::Line& l) { events.push_back(l["event"]); });
  net->SetTimeouts(0.3, 0.3);
  // An answer, a refused connection and a status 500, one after the other, each waited for so that
  // the outcomes arrive in this order.
  for (std::string base : {server.Base("ok"), "http://127.0.0.1:" + std::to_string(ClosedPort()), server.Base("e500")}) {
    PointAt(base);
    bool done = false;
    net->TimeEventRequest([&](BaseResponseDTO) { done = true; });
    PumpUntil([&] { return done; });
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true})) << "a 500 is an answer: the network is up";
  // One line for each request, the refused one included.
  EXPECT_EQ(std::count(events.begin(), events.end(), "http_request"), 3);
  EXPECT_EQ(std::count(events.begin(), events.end(), "internet_reachability"), 3);
}

TEST_F(NetworkControllerTest, AnswersPendingWhenTheControllerGoesAreDropped) {
  PointAt(server.Base("slow"));
  bool called = false;
  net->TimeEventRequest([&](BaseResponseDTO) { called = true; });
  engine.scene().Destroy(net->gameObject());
  engine.Step();
  PumpUntil([] { return false; }, 0.1);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace fh::test

namespace fh::test {
// What an answer body turns into: bounded tables, finite amounts, reasons for refusals.
TEST(AnswerReadingTest, GarbledAnswersAreRefusedOrBounded) {
  std::string why;
  BaseResponseDTO base;
  // A hundred levels against a limit of 64.
  EXPECT_FALSE(ReadAnswer(std::string(100, '[') + std::string(100, ']'), 64, base, &why));
  EXPECT_NE(why.find("nested deeper than 64"), std::string::npos) << why;
  // Valid and shallow, but an answer must be an object at the top.
  EXPECT_FALSE(ReadAnswer("[1, 2]", 64, base, &why));
  EXPECT_EQ(why, "not a JSON object");
  // Beyond the largest double, about 1.8e308, so the parser already reports the number.
  EXPECT_FALSE(ReadAnswer("{\"success\": 1e309}", 64, base, &why));
  EXPECT_NE(why.find("out of range"), std::string::npos) << why;

  // These bodies are all readable, so ReadAnswer returns true. An amount that is missing, negative
  // or too large for a float turns success into false and the result into 0. The 1e39 case still
  // fits a double and so gets past the parser.
  struct Case {
    const char* body;
    bool success;
    float result;
  } conversions[] = {
      {R"({"success": true, "result": 3.5})", true, 3.5f},
      {R"({"success": true, "result": 1e39})", false, 0},  // beyond float range
      {R"({"success": true, "result": -2})", false, 0},
      {R"({"success": true})", false, 0},
  };
  for (const Case& c : conversions) {
    SCOPED_TRACE(c.body);
    ConvertCurrencyResponseDTO r;
    ASSERT_TRUE(ReadAnswer(c.body, 64, r, &why));
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.result, c.result);
  }

  nlohmann::json rows = nlohmann::json::array();
  // Each id equals the row's index, so the result shows which rows were kept.
  for (int i = 0; i < 300; ++i) rows.push_back({{"_id", std::to_string(i)}, {"level", i}});
  rows[1]["nickname"] = std::string(kMaxAnswerText + 1, 'x');
  GetLeaderboardResponseDTO board;
  ASSERT_TRUE(ReadAnswer(nlohmann::json{{"success", true}, {"topLeaderboard", rows}}.dump(), 64, board, &why));
  // Of the 300 rows 299 are valid, and the table is still cut at its limit.
  ASSERT_EQ(board.topLeaderboard.size(), kMaxAnswerRows);
  // Rows 0 and 2 end up next to each other.
  EXPECT_EQ(board.topLeaderboard[1]._id, "2") << "the row with the over-long name is dropped";
}
}  // namespace fh::test
