/*
 * Runs a small HTTP server on its own thread and starts the game against it, so that a test
 * decides what each request gets back. Requests under the game's path are recorded first and then
 * answered with the scripted reply or a default, while the country lookup has a fixed answer. The
 * fixture writes the server's address to the config directory before launching, then waits until
 * the user id and country have arrived. Tests script replies with Set, act through taps and
 * typing, and read the recorded bodies to see what was sent.
 */
#pragma once
// A scripted back-end on 127.0.0.1 for the social screens, and the whole game
// pointed at it (registered as "me", in Germany) with helpers to type and to
// wait for answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "backend/BackendSettings.h"
#include "backend/Messages.h"
#include "engine/ui/InputField.h"
#include "profile/User.h"
#include "profile/UserStorage.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/Leaderboard.h"
#include "ui/menus/NicknamePopup.h"

namespace fh::test {

using json = nlohmann::json;

// Answers the game's requests; get-leaderboard, set-nickname and support
// answer what the test sets: a body, an HTTP status, or nothing until the
// test ends ("hang").
class ScriptedBackend {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool hang = false;
  };

  ScriptedBackend() {
    // The group holds what follows the prefix, so a post to /quillanalytics/set-nickname is
    // scripted and recorded as "set-nickname".
    http_.Post(R"(/quillanalytics/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string path = req.matches[1];
      Reply r = Take(path, req.body);
      if (r.hang) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waiting gives the mutex up, so other requests and the test's own calls go on while this
        // one hangs. It ends when the destructor sets stopping_, or after eight seconds.
        released_.wait_for(lock, std::chrono::seconds(8), [this] { return stopping_; });
        res.status = 503;
        return;
      }
      res.status = r.status;
      res.set_content(r.body, "application/json");
    });
    http_.Post("/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"status":"success","countryCode":"DE","country":"Germany"})", "application/json");
    });
    // The port is bound before the thread starts, so Base() has a valid number as soon as the
    // constructor returns. The loop below also waits until the server runs, so the first request
    // finds it listening.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ScriptedBackend() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock and announced before the server is stopped: a hanging handler would
      // otherwise keep the join waiting until its eight seconds ran out.
      stopping_ = true;
    }
    released_.notify_all();
    http_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Set(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = std::move(r);
  }
  // The bodies received on a path, in order.
  std::vector<json> Bodies(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<json> out;
    // A body that is not JSON makes parse throw, which fails the test that asked for it.
    for (auto& [p, body] : received_)
      if (p == path) out.push_back(json::parse(body));
    return out;
  }

 private:
  // Called from the server's handlers. The request is recorded before the reply is chosen, so
  // refused and hanging requests count too. A scripted reply stays in force until Set replaces it,
  // and the copy returned is not touched by a later Set.
  Reply Take(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.emplace_back(path, body);
    if (auto it = replies_.find(path); it != replies_.end()) return it->second;
    if (path == "register")
      return {200, R"({"success":true,"isUserRegistered":true,"userId":"me"})", false};
    if (path == "set-country") return {200, R"({"success":true,"country":"de"})", false};
    if (path == "remote-config") return {503, "", false};
    return {200, R"({"success":true,"isUserRegistered":true,"userId":"me"})", false};
  }

  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
  // Guards stopping_, replies_ and received_, which the server's threads and the test both use.
  std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::vector<std::pair<std::string, std::string>> received_;
};

// The nickname is derived from the id: "t3" is called "Nt3".
inline json Player(const std::string& id, int order, int level, const std::string& country = "fr") {
  return {{"_id", id}, {"order", order}, {"nickname", "N" + id}, {"level", level}, {"country", country}};
}

inline std::vector<PlayerDTO> Players(const json& list) {
  std::vector<PlayerDTO> out;
  for (const json& j : list) {
    PlayerDTO p;
    FromJson(j, p);
    out.push_back(p);
  }
  return out;
}

// Ten entries at these levels, ids t1..t10.
inline json Top(const std::vector<int>& levels) {
  json a = json::array();
  for (size_t i = 0; i < levels.size(); ++i) a.push_back(Player("t" + std::to_string(i + 1), int(i) + 1, levels[i]));
  return a;
}

inline std::string Answer(const json& top, const json& user) {
  return json{{"success", true}, {"isUserRegistered", true}, {"userId", "me"}, {"topLeaderboard", top},
              {"userLeaderboard", user}}
      .dump();
}

class SocialFixture : public ShellFixture {
 protected:
  void SetUp() override {
    Paths::SetConfigDir(config.path());
    // Has to be written before Launch, since the port differs from run to run and is known only
    // from the running server.
    WriteText(config.path() / "backend.json", R"({"serverUrl":")" + backend.Base() + R"(/quillanalytics/","geoUrl":")" +
                                                  backend.Base() + R"(/json","timeEventPeriod":0})");
    if (launchAtSetUp) LaunchToMenu();
  }
  // The menu, with the player registered and placed by the scripted back-end.
  void LaunchToMenu() {
    Launch();
    ASSERT_TRUE(RunToScene("MenuScene"));
    cm = ControllerManager::Instance;
    ASSERT_TRUE(RunUntil([&] { return User().GetUserId() == "me" && User().GetCountryCode() == "de"; }))
        << "registered and placed by the scripted back-end";
  }
  void TearDown() override {
    // The scene goes while the back-end is still alive, as members are destroyed after TearDown.
    // The settings and the config directory are static state and are put back for the next test.
    engine.scene().Clear();
    BackendSettings::Set(BackendSettings::Defaults());
    Paths::SetConfigDir({});
  }
  // Null both when no popup is open and when the open one is of another type.
  template <typename P>
  P* Active() { return dynamic_cast<P*>(Popups().ActivePopup()); }
  bool Shown(const std::string& path) { return FindPath(path) != nullptr; }
  std::string TextOf(const std::string& path) {
    GameObject* g = FindPath(path);
    auto* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  // A tap on the field, then the text as the window would type it.
  void TypeInto(const std::string& field, const std::string& text) {
    Tap(field);
    ASSERT_TRUE(FindPath(field)->GetComponent<InputField>()->IsFocused()) << field;
    Input::TypeText(text);
    Frame();
  }
  void CloseLaunchNickname() {
    ASSERT_NE(Active<NicknamePopup>(), nullptr) << "a guest name asks for a nickname at the first menu";
    Run(0.4);
    Tap("NicknamePopup/CloseButton");
    Run(0.4);
    ASSERT_EQ(Active<NicknamePopup>(), nullptr);
  }
  // Changes the stored record and loads it again, so the name is in place without the popup or a
  // request.
  void SetStoredNickname(const std::string& name) {
    fh::User r = User().CurrentUser();
    r.Nickname = name;
    UserStorage::Write(User().Store(), r);
    User().GetUserFromLocalData();
  }
  void SetStoredLevel(int level) {
    fh::User r = User().CurrentUser();
    r.Level = level;
    UserStorage::Write(User().Store(), r);
    User().GetUserFromLocalData();
  }
  LeaderboardUI& Board() { return *LeaderboardUI::Instance; }
  size_t Requests(const std::string& path) { return backend.Bodies(path).size(); }
  void OpenBoard() {
    Tap("MainMenuUI/LeaderboardButton");
    Run(0.5);
  }

  ScriptedBackend backend;
  TempDir config;
  // A derived fixture can clear this before SetUp to script replies first and then call
  // LaunchToMenu itself.
  bool launchAtSetUp = true;
};

}  // namespace fh::test
