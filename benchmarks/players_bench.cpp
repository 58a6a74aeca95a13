// Autoplayed battles headless: how many game seconds are simulated per wall
// second (the goal is at least 300 on one core for level 10).
//   build/release/players_bench [--benchmark_filter=Level10]
#include <benchmark/benchmark.h>

#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "engine/core/Log.h"
#include "players/LevelCheck.h"
#include "players/PlayerTemplates.h"

using namespace fh;

namespace {

// The static local's initialiser runs once per process, however many benchmarks call this, so the
// templates and the "players" hook are registered a single time.
void Install() {
  static bool done = [] {
    Log::SetSink([](LogLevel, std::string_view) {});
    InstallPlayerTemplates();
    AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
    return true;
  }();
  (void)done;
}

// One autoplayed battle per iteration, seeds 1, 2, 3 ... in turn.
void AutoplayedBattle(benchmark::State& state, int level, int difficulty) {
  Install();
  // These totals and the seed start afresh on each call, so two runs with the same iteration count
  // play the same seeds.
  double gameSeconds = 0;
  int wins = 0, battles = 0;
  unsigned seed = 0;
  for (auto _ : state) {
    std::string result, error;
    double seconds = 0;
    if (!RunAutoplayedBattle(level, difficulty, ++seed, 600, AutoplayParams(), result, seconds, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    gameSeconds += seconds;
    wins += result == "Win";
    ++battles;
  }
  // kIsRate divides the sum by the elapsed time: ten battles of 90 game seconds finished in 2 s
  // give 450.
  state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_s_per_battle"] = battles ? gameSeconds / battles : 0;
  state.counters["wins"] = wins;
}

void BM_AutoplayedLevel10(benchmark::State& state) { AutoplayedBattle(state, 10, 0); }
void BM_AutoplayedLevel10Difficulty4(benchmark::State& state) { AutoplayedBattle(state, 10, 4); }
void BM_AutoplayedLevel1(benchmark::State& state) { AutoplayedBattle(state, 1, 0); }

}  // namespace

// UseRealTime makes the rate above count wall time rather than CPU time. The fixed iteration count
// also fixes the seeds, here 1 to 10, so figures from two builds cover the same battles.
BENCHMARK(BM_AutoplayedLevel10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_AutoplayedLevel10Difficulty4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_AutoplayedLevel1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

BENCHMARK_MAIN();
