// `forthold` with no command in a window under Xvfb: Play is tapped with real
// pointer events (xdotool), the battle is autoplayed, and the end page leads
// back to the menu. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/app/RunProcess.h"
#include "tests/render/XDisplay.h"

namespace fh::test {
namespace {

using json = nlohmann::json;

constexpr int kWidth = 540, kHeight = 960;

TEST(GameWindow, TapPlayReachABattleAndComeBackToTheMenu) {
  if (!HasProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  DriverLeakScope driverLeaks;
  XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X display (Xvfb missing)";
  TempDir data;
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);

  // Where the buttons are in a screen of the window's size: the pilot of a
  // headless session of the same layout logs every tap.
  auto probeEvents = data.path() / "probe.jsonl";
  ProcessResult probe = RunForthold({"--data-dir", (data.path() / "probe").string(), "session", "--autoplay",
                                     "--battles", "1", "--size", size, "--events", probeEvents.string()},
                                    // With a display, the notifications' D-Bus library keeps a block to the end.
                                    {{"ASAN_OPTIONS", "detect_leaks=0"}}, 300);
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  std::map<std::string, std::pair<int, int>> points;
  for (const json& e : ReadJsonLines(probeEvents))
    if (e["event"] == "tap" && !points.count(e["target"]))
      points[e["target"]] = {static_cast<int>(e["x"].get<double>()), kHeight - static_cast<int>(e["y"].get<double>())};
  ASSERT_TRUE(points.count("MainMenuUI/PlayButton"));
  std::string endButton =
      points.count("EndGamePage/ContinueButton") ? "EndGamePage/ContinueButton" : "EndGamePage/NoThanksButton";
  ASSERT_TRUE(points.count(endButton));

  auto events = data.path() / "game.jsonl";
  ChildProcess game({GameExecutable().string(), "--data-dir", (data.path() / "game").string(), "--autoplay",
                     "--manual-screens", "--seed", "1", "--size", size, "--events", events.string()},
                    // The GL and D-Bus libraries keep a few blocks to the end; they are not the game's.
                    {{"ASAN_OPTIONS", "detect_leaks=0"}});
  const std::map<std::string, std::string> env;
  std::string window;
  using Events = std::vector<json>;
  // Polls the game's events until `done` holds, tapping what `target` names now and then.
  auto until = [&](const std::function<bool(const Events&)>& done,
                   const std::function<std::string(const Events&)>& target, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto nextTap = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
      Events ev = ReadJsonLines(events);
      if (done(ev)) return true;
      std::string tapped = target ? target(ev) : "";
      if (!tapped.empty() && std::chrono::steady_clock::now() >= nextTap) {
        if (window.empty()) {
          ProcessResult w = RunProcess({"xdotool", "search", "--name", "^Forthold$"}, env, 10);
          std::istringstream(w.out) >> window;
        }
        if (!window.empty()) {
          auto [x, y] = points[tapped];
          RunProcess({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"},
                     env, 10);
        }
        nextTap = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  auto scenes = [](const std::vector<json>& ev) {
    std::vector<std::string> out;
    for (const json& e : ev)
      if (e["event"] == "scene_changed") out.push_back(e["scene"]);
    return out;
  };
  auto count = [](const std::vector<json>& ev, const std::string& name, const std::string& field,
                  const std::string& value) {
    int n = 0;
    for (const json& e : ev) n += e["event"] == name && (field.empty() || e[field] == value);
    return n;
  };

  // What the game did last, for a failure's message.
  auto recent = [&] {
    std::string out;
    Events ev = ReadJsonLines(events);
    size_t from = ev.size() > 12 ? ev.size() - 12 : 0;
    for (size_t i = from; i < ev.size(); ++i) out += ev[i].dump() + "\n";
    return "window " + (window.empty() ? std::string("not found") : window) + ", last events:\n" + out;
  };
  auto tap = [](const std::string& target) { return [target](const Events&) { return target; }; };
  ASSERT_TRUE(until([&](const Events& ev) { return count(ev, "scene_changed", "scene", "MenuScene") >= 1; }, {}, 180))
      << recent();
  // Play in the menu (once the guest's nickname popup is closed), then in the play popup when the record has one.
  ASSERT_TRUE(until(
      [&](const Events& ev) { return count(ev, "scene_changed", "scene", "GameplayScene") >= 1; },
      [&](const Events& ev) {
        bool nickname =
            count(ev, "popup_opened", "popup", "NicknamePopup") > count(ev, "popup_closed", "popup", "NicknamePopup");
        if (nickname && points.count("NicknamePopup/CloseButton")) return std::string("NicknamePopup/CloseButton");
        bool popup = count(ev, "popup_opened", "popup", "PlayPopup") > count(ev, "popup_closed", "popup", "PlayPopup");
        return std::string(popup && points.count("PlayPopup/PlayButton") ? "PlayPopup/PlayButton"
                                                                           : "MainMenuUI/PlayButton");
      },
      180))
      << recent();
  ASSERT_TRUE(until([&](const Events& ev) { return count(ev, "level_reward", "", "") >= 1; }, {}, 400))
      << recent();
  ASSERT_TRUE(until([&](const Events& ev) { return count(ev, "scene_changed", "scene", "MenuScene") >= 2; },
                    tap(endButton), 180))
      << recent();
  EXPECT_EQ(scenes(ReadJsonLines(events)),
            (std::vector<std::string>{"StarterScene", "MenuScene", "GameplayScene", "MenuScene"}));

  // Closing the window ends the game cleanly (SDL turns the signal into a quit).
  game.Signal(SIGTERM);
  ProcessResult r = game.Wait(120);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace fh::test
