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

// Opens `store` on dir/prefs.json and starts a record on it, as a launch does.
inline UserController* StartRecord(Engine& engine, PrefsStore& store, const TempDir& dir,
                                   std::function<int64_t()> clock) {
  ProfileSettings::Set(ProfileSettings::Defaults());
  Log::SetEnabled(false);
  store = PrefsStore(dir.path() / "prefs.json");
  auto* user = engine.scene().CreateObject("services")->AddComponent<UserController>();
  user->UseStore(&store);
  user->SetClock(std::move(clock));
  user->SetRejectedDir(dir.path());
  user->InitUser();
  return user;
}

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { user = StartRecord(engine, store, dir, [this] { return now; }); }
  void TearDown() override { Log::SetEnabled(true); }

  TempDir dir;
  PrefsStore store;
  Engine engine;
  UserController* user = nullptr;
  int64_t now = 1'750'000'000;
};

}  // namespace fh::test
