// `forthold` in a window under Xvfb, every menu screen opened and closed with
// real pointer clicks (xdotool): the cards, a card's popup, the upgrade
// celebration, the no-gold popup, the store page and its purchase sheet, the
// skin shop, the leaderboard's tabs, settings, nickname, support, lives, play,
// the piggy bank, a chest's reward and, after an autoplayed battle won, the rating.
// The clicks' points come from a headless session that taps the same buttons
// in a screen of the same size. With FORTHOLD_SHOT_DIR set the window is
// 1080x1920 and each screen is saved there (F12) as window-NAME.png.
// Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/app/RunProcess.h"
#include "tests/render/XDisplay.h"

namespace fh::test {
namespace {

using json = nlohmann::json;
using Events = std::vector<json>;

// One click and what shows it worked: an event (with a field's value) after
// the click, or only the click itself landing on the named button.
struct Step {
  std::string target;  // a button's path as sessions name it; empty: only wait for the event
  std::string event, field, value;
  std::string shot;  // picture taken once the step is done
  double timeout = 20;
  bool afterWin = false;  // reached only when the autoplayed battle is won
};

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      // A guest's name asks for a nickname at the first menu.
      {"", "popup_opened", "popup", "NicknamePopup", "", 30},
      {"NicknamePopup/CloseButton", "popup_closed", "popup", "NicknamePopup", ""},
      {"MainMenuUI/CardTabButton", "", "", "", ""},
      {"CardPage/Card0", "popup_opened", "popup", "CardPopup", "window-card-popup"},
      {"CardPopup/UpgradeButton", "popup_closed", "popup", "CardPopup", "window-upgrade"},
      {"UpgradePageUI", "", "", "", "window-card-page"},
      {"CardPage/Card1", "popup_opened", "popup", "CardPopup", ""},
      {"CardPopup/UnlockButton", "popup_opened", "popup", "NoGoldPopup", "window-no-gold"},
      {"NoGoldPopup/CloseButton", "popup_closed", "popup", "NoGoldPopup", ""},
      {"MainMenuUI/StoreTabButton", "", "", "", "window-store-page"},
      {"StorePage/Product_forthold.gold1", "purchase_started", "", "", "window-purchase-sheet"},
      {"PurchaseSheetUI/CancelButton", "purchase_failed", "", "", ""},
      {"MainMenuUI/MainTabButton", "", "", "", ""},
      {"MainMenuUI/ShopButton", "shop_opened", "", "", "window-skin-shop"},
      {"ShopPage/CloseButton", "", "", "", ""},
      {"MainMenuUI/LeaderboardButton", "leaderboard_opened", "", "", "window-leaderboard-world"},
      {"LeaderboardUI/CountryTab", "", "", "", "window-leaderboard-country"},
      {"LeaderboardUI/WorldTab", "", "", "", ""},
      {"LeaderboardUI/BackButton", "", "", "", ""},
      {"MainMenuUI/SettingsButton", "popup_opened", "popup", "SettingsPopup", "window-settings"},
      {"SettingsPopup/NicknameButton", "popup_opened", "popup", "NicknamePopup", "window-nickname"},
      {"NicknamePopup/CloseButton", "popup_closed", "popup", "NicknamePopup", ""},
      {"MainMenuUI/SettingsButton", "popup_opened", "popup", "SettingsPopup", ""},
      {"SettingsPopup/SupportButton", "popup_opened", "popup", "SupportPopup", "window-support"},
      {"SupportPopup/CloseButton", "popup_closed", "popup", "SupportPopup", ""},
      {"LifeParent/AddLifeButton", "popup_opened", "popup", "LifePopup", "window-life"},
      {"LifePopup/CloseButton", "popup_closed", "popup", "LifePopup", ""},
      {"MainMenuUI/PiggyBankButton", "popup_opened", "popup", "PiggyBankPopup", "window-piggy-bank"},
      {"PiggyBankPopup/CloseButton", "popup_closed", "popup", "PiggyBankPopup", ""},
      {"LevelChestUI/ChestButton", "popup_opened", "popup", "ChestRewardPopup", "window-chest-reward"},
      {"ChestRewardPopup/ClaimButton", "popup_closed", "popup", "ChestRewardPopup", "window-menu"},
      {"MainMenuUI/PlayButton", "popup_opened", "popup", "PlayPopup", "window-play"},
      {"PlayPopup/PlayButton", "scene_changed", "scene", "GameplayScene", ""},
      // A won level from 3 on asks for a rating before the end page.
      {"", "popup_opened", "popup", "RateUsPopup", "window-rate-us", 400, true},
      {"RateUsPopup/LaterButton", "popup_closed", "popup", "RateUsPopup", "", 20, true},
  };
  return steps;
}

// A clicked button's full path ("Canvas/MainMenuUI/Main/PlayButton") is what
// the target names ("MainMenuUI/PlayButton"): its parts in order, the last one last.
bool PathMatches(const std::string& path, const std::string& target) {
  auto split = [](const std::string& s) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    for (std::string p; std::getline(in, p, '/');) parts.push_back(p);
    return parts;
  };
  std::vector<std::string> have = split(path), want = split(target);
  if (want.empty() || have.empty() || have.back() != want.back()) return false;
  size_t i = 0;
  for (const std::string& p : have)
    if (i < want.size() && p == want[i]) ++i;
  return i == want.size();
}

// Events that show `s` done, from the `from`-th event on.
int Count(const Events& ev, const Step& s, size_t from) {
  int n = 0;
  for (size_t i = from; i < ev.size(); ++i) {
    const json& e = ev[i];
    if (s.event.empty()) {
      n += e["event"] == "button_clicked" && PathMatches(e.value("path", ""), s.target);
    } else {
      n += e["event"] == s.event && (s.field.empty() || e.value(s.field, "") == s.value);
    }
  }
  return n;
}

int Clicks(const Events& ev, const std::string& target) {
  int n = 0;
  for (const json& e : ev) n += e["event"] == "button_clicked" && PathMatches(e.value("path", ""), target);
  return n;
}

TEST(MenuWindow, EveryScreenOpensAndClosesByClicksInTheWindow) {
  if (!HasProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  DriverLeakScope driverLeaks;
  XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X display (Xvfb missing)";
  const char* shotDir = std::getenv("FORTHOLD_SHOT_DIR");
  const int width = shotDir ? 1080 : 540, height = shotDir ? 1920 : 960;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  TempDir data;
  const std::map<std::string, std::string> noLeakCheck{{"ASAN_OPTIONS", "detect_leaks=0"}};

  // Every screen reachable: level 6 (the bowman for 200 gold), 130 gold (one
  // upgrade of the militia, then short of the bowman), a full level chest, 450
  // in the piggy bank, a life lost.
  int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const json record{{"FirstOpenVersion", 70}, {"SessionCount", 3}, {"Level", 6},      {"Gold", 130},
                    {"LevelChest", 5},        {"PiggyBankGold", 450}, {"Life", 4},     {"LostTime", now}};
  WriteText(data.path() / "record.json", record.dump());
  for (const char* dir : {"probe", "game"}) {
    ProcessResult imported = RunForthold(
        {"--data-dir", (data.path() / dir).string(), "profile", "import", (data.path() / "record.json").string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
  }

  // The points: a headless session of the same size taps the same buttons in the same order.
  json script = {{"steps", json::array({{{"scene", "MenuScene"}, {"timeout", 30}}})}};
  for (const Step& s : Steps()) {
    if (s.target.empty()) {
      script["steps"].push_back({{"wait", s.value}, {"timeout", 600}});
    } else {
      script["steps"].push_back({{"after", 0.6}, {"tap", s.target}});
    }
  }
  auto scriptFile = data.path() / "probe.json";
  WriteText(scriptFile, script.dump(1));
  auto probeEvents = data.path() / "probe.jsonl";
  ProcessResult probe = RunForthold({"--data-dir", (data.path() / "probe").string(), "session", "--autoplay",
                                     "--battles", "1", "--seed", "1", "--size", size, "--script",
                                     scriptFile.string(), "--events", probeEvents.string()},
                                    noLeakCheck, 600);
  ASSERT_EQ(probe.exitCode, 0) << probe.err << probe.out;
  std::map<std::string, std::pair<int, int>> points;
  for (const json& e : ReadJsonLines(probeEvents))
    if (e["event"] == "tap" && !points.count(e["target"]))
      points[e["target"]] = {static_cast<int>(e["x"].get<double>()), height - static_cast<int>(e["y"].get<double>())};
  for (const Step& s : Steps()) {
    if (s.target.empty()) continue;
    ASSERT_TRUE(points.count(s.target)) << s.target << " was never tapped by the probe";
  }

  auto gameData = data.path() / "game";
  auto events = data.path() / "game.jsonl";
  ChildProcess game({GameExecutable().string(), "--data-dir", gameData.string(), "--autoplay", "--manual-screens",
                     "--seed", "1", "--size", size, "--events", events.string()},
                    // The GL and D-Bus libraries keep a few blocks to the end; they are not the game's.
                    noLeakCheck);
  std::string window;
  auto findWindow = [&] {
    for (int i = 0; i < 100 && window.empty(); ++i) {
      ProcessResult w = RunProcess({"xdotool", "search", "--name", "^Forthold$"}, {}, 10);
      std::istringstream(w.out) >> window;
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return !window.empty();
  };
  auto recent = [&] {
    std::string out;
    Events ev = ReadJsonLines(events);
    for (size_t i = ev.size() > 12 ? ev.size() - 12 : 0; i < ev.size(); ++i) out += ev[i].dump() + "\n";
    return "window " + (window.empty() ? std::string("not found") : window) + ", last events:\n" + out;
  };
  auto waitFor = [&](const std::function<bool(const Events&)>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done(ReadJsonLines(events))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  auto settle = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  };
  // F12 saves the frame in the data directory; the newest picture is moved to the shot directory.
  auto picture = [&](const std::string& name) {
    if (!shotDir || name.empty()) return;
    auto dir = gameData / "screenshots";
    auto count = [&] {
      size_t n = 0;
      if (std::filesystem::exists(dir))
        for (auto& f : std::filesystem::directory_iterator(dir)) n += f.path().extension() == ".png";
      return n;
    };
    size_t before = count();
    RunProcess({"xdotool", "windowfocus", "--sync", window, "key", "F12"}, {}, 10);
    for (int i = 0; i < 50 && count() == before; ++i) settle(0.1);
    std::filesystem::path newest;
    for (auto& f : std::filesystem::directory_iterator(dir))
      if (newest.empty() || f.last_write_time() > std::filesystem::last_write_time(newest)) newest = f.path();
    ASSERT_FALSE(newest.empty()) << "no picture for " << name;
    settle(0.5);  // written whole
    std::filesystem::copy_file(newest, std::filesystem::path(shotDir) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(newest);
  };

  ASSERT_TRUE(waitFor([](const Events& ev) {
    for (const json& e : ev)
      if (e["event"] == "scene_changed" && e["scene"] == "MenuScene") return true;
    return false;
  }, 180)) << recent();
  ASSERT_TRUE(findWindow()) << recent();
  settle(1.5);  // the menu's fade-in
  if (shotDir) picture("window-menu-start");

  // The window's battle runs on the frames' real durations, so the seed does
  // not fix its outcome: the autoplayer loses some runs, which end on the lost
  // page instead of the rating.
  auto lost = [](const Events& ev) {
    for (const json& e : ev)
      if (e["event"] == "level_failed") return true;
    return false;
  };
  bool battleLost = false;
  size_t from = 0;  // a step's events come after the step before it was done
  for (const Step& s : Steps()) {
    SCOPED_TRACE(s.target.empty() ? s.value : s.target);
    if (s.afterWin && battleLost) continue;
    Events ev = ReadJsonLines(events);
    if (!s.target.empty()) from = ev.size();
    if (!s.target.empty()) {
      // A click that comes while a screen is still fading in may miss: clicked again until it lands.
      int clicksBefore = Clicks(ev, s.target);
      bool landed = false;
      for (int attempt = 0; attempt < 4 && !landed; ++attempt) {
        auto [x, y] = points[s.target];
        RunProcess({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"},
                   {}, 10);
        landed = waitFor([&](const Events& e) { return Clicks(e, s.target) > clicksBefore; }, 3);
      }
      ASSERT_TRUE(landed) << s.target << " at " << points[s.target].first << "," << points[s.target].second
                          << " never took a click; " << recent();
    }
    auto doneOrLost = [&](const Events& e) { return Count(e, s, from) > 0 || (s.afterWin && lost(e)); };
    ASSERT_TRUE(waitFor(doneOrLost, s.timeout))
        << (s.event.empty() ? "the click" : s.event + " " + s.value) << " did not follow; " << recent();
    if (s.afterWin && Count(ReadJsonLines(events), s, from) == 0) {
      battleLost = true;
      std::printf("the autoplayed battle was lost: the rating popup is not reached this run\n");
      continue;
    }
    from = ReadJsonLines(events).size();
    settle(0.9);  // the screen's opening or closing tween
    picture(s.shot);
  }
  // The menu's pages: each tab's click landed, and the rest of the screens opened once each.
  Events ev = ReadJsonLines(events);
  auto opened = [&](const std::string& popup) {
    int n = 0;
    for (const json& e : ev) n += e["event"] == "popup_opened" && e.value("popup", "") == popup;
    return n;
  };
  EXPECT_EQ(opened("CardPopup"), 2);
  EXPECT_EQ(opened("SettingsPopup"), 2);
  EXPECT_EQ(opened("NicknamePopup"), 2);
  for (const char* p : {"NoGoldPopup", "SupportPopup", "LifePopup", "PiggyBankPopup", "ChestRewardPopup", "PlayPopup"})
    EXPECT_EQ(opened(p), 1) << p;
  EXPECT_EQ(opened("RateUsPopup"), battleLost ? 0 : 1);

  game.Signal(SIGTERM);
  ProcessResult r = game.Wait(120);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace fh::test
