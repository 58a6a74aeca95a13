// Autoplayed battles headless: how many game seconds are simulated per wall
// second (the goal is at least 1500 on one core for level 10), and whether a
// long battle keeps its speed to the end.
//   build/release/players_bench [--benchmark_filter=Level10]
#include <benchmark/benchmark.h>

#include <time.h>

#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "players/LevelCheck.h"
#include "players/PlayerTemplates.h"

using namespace fh;

namespace {

// This thread's processor time: on a shared machine it counts only the work
// done here, not the time other programs held the core.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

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
  double gameSeconds = 0, cpu = 0;
  int wins = 0, battles = 0;
  unsigned seed = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    std::string result, error;
    double seconds = 0;
    if (!RunAutoplayedBattle(level, difficulty, ++seed, 600, AutoplayParams(), result, seconds, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    cpu += CpuSeconds() - start;
    gameSeconds += seconds;
    wins += result == "Win";
    ++battles;
  }
  state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_s_per_cpu_s"] = cpu > 0 ? gameSeconds / cpu : 0;
  state.counters["game_s_per_battle"] = battles ? gameSeconds / battles : 0;
  state.counters["wins"] = wins;
}

// What a battle holds, read once a game second: the live units, and how long
// the level's lists and the scene have grown.
struct BattleSizes {
  double seconds[3] = {}, liveUnits[3] = {};  // by third of `length`
  size_t unitsMade = 0, spawns = 0, objects = 0;
  double length = 1;
};
BattleSizes* g_sizes = nullptr;

class SizeSampler : public Component {
 protected:
  void Update() override {
    Level* level = GameController::Instance ? GameController::Instance->GetLevelController()->CurrentLevel : nullptr;
    if (!g_sizes || !level || Time::GameTime() < _next) return;
    _next = Time::GameTime() + 1;
    const UnitOps& ops = UnitOps::Current();
    int live = 0;
    for (Character* c : level->CharacterList) live += ops.IsDead && !ops.IsDead(c);
    const int third = std::min(2, static_cast<int>(3 * Time::GameTime() / g_sizes->length));
    g_sizes->seconds[third] += 1;
    g_sizes->liveUnits[third] += live;
    g_sizes->unitsMade = level->CharacterList.size();
    g_sizes->spawns = level->SpawnHistory.size();
    g_sizes->objects = scene().ObjectCount();
  }

 private:
  double _next = 0;
};

// The longest battle of level 10 over seeds 1-20 (difficulty 4, the default hand;
// seed 17: about 301 game seconds since the levels were retuned for pooled units
// coming back) played to a third, two thirds and its end: game seconds
// per processor second of each third. Goal: the last third within 20 % of the first.
void BM_LongBattleThirds(benchmark::State& state) {
  Install();
  constexpr int kLevel = 10, kDifficulty = 4;
  constexpr unsigned kSeed = 17;
  constexpr double kLength = 301;
  double cpu[3] = {}, game[3] = {};
  for (auto _ : state) {
    double before = 0, reached = 0;
    for (int third = 1; third <= 3; ++third) {
      std::string result, error;
      double seconds = 0;
      const double start = CpuSeconds();
      if (!RunAutoplayedBattle(kLevel, kDifficulty, kSeed, kLength * third / 3 + 1, AutoplayParams(), result, seconds,
                               &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      const double took = CpuSeconds() - start;
      // Each run plays from the start: this third is what it took beyond the last one.
      cpu[third - 1] += took - before;
      game[third - 1] += seconds - reached;
      before = took;
      reached = seconds;
    }
  }
  for (int k = 0; k < 3; ++k)
    state.counters["third" + std::to_string(k + 1) + "_game_s_per_cpu_s"] = cpu[k] > 0 ? game[k] / cpu[k] : 0;
  state.counters["last_over_first"] = cpu[0] > 0 && cpu[2] > 0 ? (game[2] / cpu[2]) / (game[0] / cpu[0]) : 0;

  // Why the last third is slower: the battle once more (untimed), its sizes read once a game second.
  BattleSizes sizes;
  sizes.length = kLength;
  g_sizes = &sizes;
  AddToGameplayScene("sizes", [](GameplaySceneParts& p) { p.scene.CreateObject("SizeSampler")->AddComponent<SizeSampler>(); });
  std::string result, error;
  double seconds = 0;
  RunAutoplayedBattle(kLevel, kDifficulty, kSeed, kLength + 1, AutoplayParams(), result, seconds, &error);
  RemoveFromGameplayScene("sizes");
  g_sizes = nullptr;
  for (int k = 0; k < 3; ++k)
    state.counters["third" + std::to_string(k + 1) + "_live_units"] = sizes.seconds[k] > 0 ? sizes.liveUnits[k] / sizes.seconds[k] : 0;
  state.counters["units_made"] = static_cast<double>(sizes.unitsMade);
  state.counters["spawns"] = static_cast<double>(sizes.spawns);
  state.counters["scene_objects"] = static_cast<double>(sizes.objects);
  state.counters["sampled_battle_s"] = seconds;
}

void BM_AutoplayedLevel10(benchmark::State& state) { AutoplayedBattle(state, 10, 0); }
void BM_AutoplayedLevel10Difficulty4(benchmark::State& state) { AutoplayedBattle(state, 10, 4); }
void BM_AutoplayedLevel1(benchmark::State& state) { AutoplayedBattle(state, 1, 0); }

}  // namespace

BENCHMARK(BM_AutoplayedLevel10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_AutoplayedLevel10Difficulty4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_AutoplayedLevel1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_LongBattleThirds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
