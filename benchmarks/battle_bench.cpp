// Loading a level and running battles headless.
//   build/release/battle_bench [--benchmark_filter=Load]
#include <benchmark/benchmark.h>

#include "battle/BattleSim.h"
#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/resources/Resources.h"
#include "leveldata/LevelDTO.h"
#include "players/GameConfig.h"

using namespace fh;

namespace {

struct Record {
  int number = 0;
  std::string text;
  size_t weight = 0;  // tiles + buildings + walls + posts
};

// The stored level with the most pieces among the first ten.
const Record& Largest() {
  // The search runs once, on the first call; both benchmarks that use it call it before their
  // timed loop, so reading the files is not measured.
  static Record best = [] {
    Record r;
    for (int n = 1; n <= 10; ++n) {
      auto text = Resources::LoadText("LevelsJSON/Level" + std::to_string(n));
      if (!text) continue;
      auto dto = ParseLevelDTO(*text, "", nullptr);
      if (!dto) continue;
      // Halving and doubling rounds an odd size down to an even one: an 11 by 8 grid counts 10 * 8
      // = 80 tiles.
      size_t w = static_cast<size_t>((dto->GridWidth / 2 * 2) * (dto->GridHeight / 2 * 2)) + dto->Buildings.size() +
                 dto->Borders.size() + dto->BorderCylinders.size();
      // Strictly greater, so the lower level number wins a tie.
      if (w > r.weight) r = {n, *text, w};
    }
    return r;
  }();
  return best;
}

// Drops log lines so that writing them does not add to the timings. The sink is global and stays
// in place for the benchmarks that follow.
void Quiet() { Log::SetSink([](LogLevel, std::string_view) {}); }

// Text to a live level: parse, check, buildings, walls, tiles, navigation mesh, environment, players.
void BM_LoadLargestLevel(benchmark::State& state) {
  Quiet();
  const Record& r = Largest();
  if (r.text.empty()) {
    state.SkipWithError("no stored levels");
    return;
  }
  // The engine and the two controller objects are set up once, outside the loop, so only the level
  // load is timed.
  Engine engine;
  engine.scene().CreateObject("GameMaterials")->AddComponent<GameMaterials>();
  auto* controller = engine.scene().CreateObject("LevelController")->AddComponent<LevelController>();
  int tiles = 0, polygons = 0;
  for (auto _ : state) {
    Level* level = controller->LoadLevelFromText(r.text, "LevelsJSON/Level" + std::to_string(r.number));
    if (!level) {
      state.SkipWithError(controller->LoadError().c_str());
      return;
    }
    tiles = static_cast<int>(level->GridList.size());
    polygons = NavSystem::Get().PolygonCount();
    // Taking the level down happens with the clock stopped, and the step after Destroy lets the
    // engine process the removal before the next load.
    state.PauseTiming();
    engine.scene().Destroy(level->gameObject());
    engine.Step();
    state.ResumeTiming();
  }
  // The tile and polygon counts come from the last iteration; every iteration loads the same text.
  state.counters["level"] = r.number;
  state.counters["tiles"] = tiles;
  state.counters["navPolygons"] = polygons;
  state.SetLabel("Level" + std::to_string(r.number));
}
BENCHMARK(BM_LoadLargestLevel)->Unit(benchmark::kMillisecond);

// The record alone: JSON text to a checked LevelDTO.
void BM_ParseLargestLevel(benchmark::State& state) {
  const Record& r = Largest();
  GameConfig config;
  for (auto _ : state) {
    auto dto = ParseLevelDTO(r.text, "level", nullptr);
    // DoNotOptimize keeps the result in use, so the compiler cannot drop the check as dead code.
    benchmark::DoNotOptimize(ValidateLevelDTO(*dto, config.BuildingLevels(), "level", nullptr));
  }
}
BENCHMARK(BM_ParseLargestLevel)->Unit(benchmark::kMicrosecond);

// A whole sim run: one minute of game time of a stored level, no script.
void BM_SimOneMinute(benchmark::State& state) {
  Quiet();
  SimOptions o;
  // The level number comes from the Arg values in the registration below, 1 and 10.
  o.LevelNumber = static_cast<int>(state.range(0));
  o.Until = 60;
  SimSummary summary;
  for (auto _ : state) {
    std::string error;
    if (!RunBattleSim(o, nullptr, nullptr, summary, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  // Each iteration plays 60 game seconds, and kIsRate divides the total by the measured time: 100
  // iterations in 2 seconds give 60 * 100 / 2 = 3000.
  state.counters["gameSecondsPerSecond"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimOneMinute)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which reads the benchmark flags and runs everything registered above.
BENCHMARK_MAIN();
