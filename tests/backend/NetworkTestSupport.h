#pragma once
// A headless engine with a player record and the back-end client, and a way
// to run frames until an answer arrives (the network runs in real time).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/TestUtil.h"
#include "backend/NetworkController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "profile/UserController.h"

namespace fh::test {

class NetworkFixture : public ::testing::Test {
 protected:
  NetworkFixture() : store(dir.path() / "prefs.json") {
    ProfileSettings::Set(ProfileSettings::Defaults());
    Log::SetEnabled(false);
    auto* go = engine.scene().CreateObject("services");
    user = go->AddComponent<UserController>();
    user->UseStore(&store);
    user->SetClock([] { return int64_t{1700000000}; });
    user->InitUser();
    net = go->AddComponent<NetworkController>();
    net->SetUser(user);
    net->SetTimeouts(2, 2);
  }
  ~NetworkFixture() override {
    engine.scene().Clear();
    Log::SetEnabled(true);
  }

  void PointAt(const std::string& base, size_t maxBody = 64 * 1024) {
    BackendSettings s = BackendSettings::Defaults();
    s.ServerUrl = base + "/quillanalytics/";
    s.GeoUrl = base + "/json";
    s.ConvertUrl = base + "/convert";
    s.MaxBodyBytes = maxBody;
    net->UseSettings(s);
  }

  // Steps frames until `done` holds or `seconds` of real time pass; the
  // frames stepped.
  int PumpUntil(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int frames = 0;
    while (!done() && std::chrono::steady_clock::now() < end) {
      engine.Step();
      ++frames;
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }

  TempDir dir;
  Engine engine;
  PrefsStore store;
  UserController* user = nullptr;
  NetworkController* net = nullptr;
};

}  // namespace fh::test
