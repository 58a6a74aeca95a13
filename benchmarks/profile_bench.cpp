// Cost of saving the player record: a plain save (serialise and digest into
// the preference store, no disk) and a forced save (also the atomic write of
// the store file), on a record with every list filled as a late player's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/User.h"
#include "profile/UserController.h"
#include "profile/UserStorage.h"

using namespace fh;

namespace {

User FullRecord() {
  User u;
  u.UserId = "6650f1c2e4b0a1d2c3e4f5a6";
  u.Nickname = "Guest4081";
  u.Gold = 123456;
  u.SessionCount = 412;
  u.Level = 187;
  u.LastPlayedLevel = 96;
  u.AbGroup = 1;
  for (int i = 1; i < 12; ++i) {
    u.WeaponInventory.push_back(i);
    u.OutfitInventory.push_back(i);
    u.ShieldInventory.push_back(i);
  }
  // Cleared first so that the list holds exactly nine pairs, (0, 1) to (8, 9), whatever a new User
  // starts with.
  u.CardInventory.clear();
  for (int i = 0; i < 9; ++i) u.CardInventory.emplace_back(i, 1 + i);
  u.AdRevenue = 0.123456789012345;
  u.TotalRevenue = 17.839999999999996;
  u.IAPRevenue = 9.99;
  u.Country = "de";
  u.CountryName = "Germany";
  u.RegisterTime = 1'700'000'000;
  u.LostTime = 1'750'000'000;
  return u;
}

// Member order matters: members are destroyed in reverse, so the engine, whose scene holds the
// UserController, goes before the store that the controller was given a pointer to.
struct Fixture {
  std::filesystem::path dir;
  PrefsStore store;
  Engine engine;
  UserController* user = nullptr;

  Fixture() {
    Log::SetEnabled(false);
    char tmpl[] = "/tmp/forthold-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    store = PrefsStore(dir / "prefs.json");
    // The record has to be in the store before GetUserFromLocalData below, or the controller would
    // not start from the full record.
    UserStorage::Write(store, FullRecord());
    store.Flush();
    user = engine.scene().CreateObject("services")->AddComponent<UserController>();
    user->UseStore(&store);
    user->SetRejectedDir(dir);
    user->GetUserFromLocalData();
  }
  ~Fixture() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_SerializeUser(benchmark::State& state) {
  User u = FullRecord();
  for (auto _ : state) benchmark::DoNotOptimize(SerializeUser(u));
  // Serialised once more after the loop, so measuring the size adds nothing to the timing.
  state.counters["bytes"] = static_cast<double>(SerializeUser(u).size());
}
BENCHMARK(BM_SerializeUser);

void BM_PlainSave(benchmark::State& state) {
  Fixture f;
  int gold = 0;
  // The amount differs on every pass, so no save repeats the value set before it.
  for (auto _ : state) f.user->SetGold(++gold);  // plain save
}
BENCHMARK(BM_PlainSave);

void BM_ForcedSave(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    // The result is checked so that a failed write shows up as an error and not as a fast save.
    if (!f.user->SaveCurrentUser(true)) state.SkipWithError("flush failed");
  }
}
BENCHMARK(BM_ForcedSave)->Unit(benchmark::kMicrosecond);

void BM_LoadRecord(benchmark::State& state) {
  Fixture f;
  // Reads from the store the fixture already opened, so opening the file stays outside the timing.
  for (auto _ : state) benchmark::DoNotOptimize(UserStorage::Load(f.store));
}
BENCHMARK(BM_LoadRecord);

}  // namespace

BENCHMARK_MAIN();
