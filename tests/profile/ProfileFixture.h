#pragma once
// A player record on a temporary data directory with a settable clock.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "profile/UserController.h"
#include "tests/TestUtil.h"

namespace fh::test {

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProfileSettings::Set(ProfileSettings::Defaults());
    Log::SetEnabled(false);
    store = PrefsStore(dir.path() / "prefs.json");
    user = engine.scene().CreateObject("services")->AddComponent<UserController>();
    user->UseStore(&store);
    user->SetClock([this] { return now; });
    user->SetRejectedDir(dir.path());
    user->InitUser();
  }
  void TearDown() override { Log::SetEnabled(true); }

  TempDir dir;
  PrefsStore store;
  Engine engine;
  UserController* user = nullptr;
  int64_t now = 1'750'000'000;
};

}  // namespace fh::test
