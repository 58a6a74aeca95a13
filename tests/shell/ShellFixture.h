#pragma once
// The whole game headless from "StarterScene" on a temporary data directory,
// with the record's clock and the real clock under the test's control, and
// taps through the real input path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "battle/BattleLog.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "players/PowerUpStock.h"
#include "profile/ConfigController.h"
#include "profile/ProfileSettings.h"
#include "profile/UserController.h"
#include "tests/TestUtil.h"
#include "ui/shell/Ads.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/GameScenes.h"
#include "ui/shell/Popup.h"
#include "ui/shell/SceneLoadingController.h"

namespace fh::test {

class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture() {
    ProfileSettings::Set(ProfileSettings::Defaults());
    Paths::SetDataDir(dir.path());
    Prefs::Open(PrefsFile());
    Resources::SetRoot(FORTHOLD_ASSET_DIR);
    Screen::SetSize(1080, 1920);
    Input::Reset();
    IAdService::Set(&ads);
    engine.SetRealClock([this] { return realTime; });
    ControllerManager::FixedSeed = 7;
    log = BattleLog::Attach([this](const BattleLog::Line& l) { events.push_back(l); });
  }
  ~ShellFixture() override {
    engine.scene().Clear();
    Log::SetEnabled(true);
    IAdService::Set(nullptr);
    BattleServices::Install({});
    PowerUpServices::Install({});
    Prefs::UseMemory();
    Resources::SetRoot({});
    Input::Reset();
    ControllerManager::FixedSeed.reset();
  }
  std::filesystem::path PrefsFile() const { return dir.path() / "prefs.json"; }

  // Registers the scenes, loads "StarterScene" and wires the clocks before its first frame.
  void Launch() {
    StartGame(engine, {false});
    cm = ControllerManager::Instance;
    ASSERT_NE(cm, nullptr);
    WireClocks();
  }
  void WireClocks() {
    cm->UserController->SetClock([this] { return now; });
    cm->ConfigController->SetClock([this] { return now * 1000 + clockMs; });
  }
  // Steps frames, moving the real clock with the game clock.
  void Run(double seconds) {
    int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Frame() {
    realTime += Engine::kFixedStep;
    engine.Step();
  }
  // Frames until `done` holds or `seconds` of real time pass, with the
  // network running in real time between them.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Runs until `scene` is active and its fade has finished.
  bool RunToScene(const std::string& scene, double maxSeconds = 5) {
    for (int i = 0; i < maxSeconds * 60; ++i) {
      if (engine.scene().Name() == scene && ControllerManager::Instance &&
          !ControllerManager::Instance->SceneLoadingController->IsChangingScene())
        return true;
      Frame();
    }
    return false;
  }
  // Launched to the menu, with the nickname popup of a guest name closed as a
  // player would (and its popup events left out of `events`).
  void Launched() {
    Launch();
    ASSERT_TRUE(RunToScene("MenuScene"));
    cm = ControllerManager::Instance;
    if (FindPath("NicknamePopup/CloseButton")) {
      Run(0.4);
      Tap("NicknamePopup/CloseButton");
      Run(0.4);
      std::erase_if(events, [](const BattleLog::Line& e) { return e.contains("popup") && e["popup"] == "NicknamePopup"; });
    }
  }
  UserController& User() { return *ControllerManager::Instance->UserController; }
  PopupController& Popups() { return *ControllerManager::Instance->PopupController; }

  // "Root/Leaf": the active object Leaf below the active object Root.
  GameObject* FindPath(const std::string& path) const {
    auto slash = path.find('/');
    std::string rootName = slash == std::string::npos ? path : path.substr(0, slash);
    std::string leaf = slash == std::string::npos ? "" : path.substr(slash + 1);
    for (auto& o : engine_().scene().Objects()) {
      if (o->name() != rootName || !o->ActiveInHierarchy()) continue;
      if (leaf.empty()) return o.get();
      if (GameObject* g = FindBelow(o.get(), leaf)) return g;
    }
    return nullptr;
  }
  static GameObject* FindBelow(GameObject* root, const std::string& name) {
    for (Transform* ch : root->transform().Children()) {
      GameObject* g = ch->gameObject();
      if (!g->ActiveInHierarchy()) continue;
      if (g->name() == name) return g;
      if (GameObject* deeper = FindBelow(g, name)) return deeper;
    }
    return nullptr;
  }
  Vec2 CentreOf(const std::string& path) {
    GameObject* g = FindPath(path);
    EXPECT_NE(g, nullptr) << path;
    if (!g) return {};
    Rect r = g->GetComponent<RectTransform>()->ScreenRect();
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  }
  // A tap at the button's screen point: press in one frame, release in the next.
  void Tap(const std::string& path) {
    Vec2 p = CentreOf(path);
    Input::PointerPress(p);
    Frame();
    Input::PointerRelease(p);
    Frame();
  }
  std::vector<std::string> Names(const char* event, const char* field) const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e["event"] == event) out.push_back(e[field].get<std::string>());
    return out;
  }

  TempDir dir;
  Engine engine;
  LocalAds ads;
  ControllerManager* cm = nullptr;
  int64_t now = 1'750'000'000;
  int64_t clockMs = 5;  // the device segment of a first launch (A/B group 1)
  double realTime = 0;
  std::vector<BattleLog::Line> events;
  Subscription log;

 private:
  Engine& engine_() const { return const_cast<Engine&>(engine); }
};

}  // namespace fh::test
