// `forthold selfcheck`: runs the headless engine through a short scripted
// scene and checks the data directory can be written.
#include <cstdio>

#include "app/Commands.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"

namespace fh::app {
namespace {

// Checks that the engine, the game data and the data directory work, printing a line for each
// check. Counter is the probe: it counts its updates and starts a timed routine, so one second of
// engine time shows whether frames and routines both run. RunSelfCheck then looks for a known
// level and writes a throwaway preference file, and returns failure if any check failed.
class Counter : public Component {
 public:
  int updates = 0;
  bool routineDone = false;

 protected:
  void Start() override { StartRoutine(Run()); }
  void Update() override { ++updates; }

 private:
  Routine Run() {
    // Half the second that the engine is advanced by, so the routine must have resumed by the time
    // it is checked.
    co_await WaitSeconds(0.5);
    routineDone = true;
  }
};

int RunSelfCheck() {
  int failures = 0;
  // Prints the result and adds 1 to failures when ok is false; later checks still run.
  auto check = [&](bool ok, const char* what) {
    std::printf("  %-40s %s\n", what, ok ? "ok" : "FAILED");
    failures += !ok;
  };
  std::printf("forthold %d self-check\n", FORTHOLD_VERSION_NUMBER);
  {
    Engine engine;
    Random::Seed(1);
    auto* c = engine.scene().CreateObject("probe")->AddComponent<Counter>();
    engine.Advance(1.0);
    // One second in steps of 1/60 s gives exactly 60 updates.
    check(c->updates == 60, "60 fixed frames in one second");
    check(c->routineDone, "timed routine resumed");
  }
  std::string err;
  bool levels = Resources::Exists("LevelsJSON/Level1");
  check(levels, "game data found");
  std::printf("  assets: %s\n", Resources::Root().string().c_str());
  auto dir = Paths::DataDir();
  bool dirOk = Paths::Ensure(dir, &err);
  check(dirOk, "data directory usable");
  if (dirOk) {
    // Uses a file of its own, so the player's stored preferences are not touched, and removes it
    // afterwards whether or not the flush worked.
    PrefsStore probe(dir / "selfcheck.prefs");
    probe.SetInt("probe", 200);
    check(probe.Flush(&err), "preference store flush");
    std::filesystem::remove(dir / "selfcheck.prefs");
  }
  // Holds the message of the directory check or, when that passed, of the flush.
  if (!err.empty()) std::printf("  %s\n", err.c_str());
  std::printf("self-check %s\n", failures == 0 ? "passed" : "FAILED");
  return failures == 0 ? kExitOk : kExitFailure;
}

const Command kSelfCheck("selfcheck", "check the engine and the data directory, then exit", [](CLI::App& cmd) {
  cmd.description("Runs a short headless scene and writes a probe into the data directory.");
  return [] { return RunSelfCheck(); };
});

}  // namespace
}  // namespace fh::app
