// Tearing down a level of many buildings (each with its subscriptions):
// linear in the number of buildings, not quadratic. The file reader allows
// at most 256 buildings; the level is built from a record directly.
//   build/release/teardown_bench
#include <benchmark/benchmark.h>

#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "leveldata/LevelDTO.h"

using namespace fh;

namespace {

void BM_TearDownLevel(benchmark::State& state) {
  Log::SetSink([](LogLevel, std::string_view) {});
  LevelDTO d;
  d.GridWidth = d.GridHeight = 8;
  d.GridScale = d.GridOffsetX = 1;
  d.GridOffsetZ = 0.866f;
  for (int i = 0; i < state.range(0); ++i)
    d.Buildings.push_back({0, i % 2, static_cast<float>(i % 300) * 0.5f, 0, static_cast<float>(i / 300) * 0.5f});
  Engine engine;
  engine.scene().CreateObject("GameMaterials")->AddComponent<GameMaterials>();
  auto* controller = engine.scene().CreateObject("LevelController")->AddComponent<LevelController>();
  for (auto _ : state) {
    state.PauseTiming();
    Level* level = controller->InitLevel(d);
    engine.Step();
    state.ResumeTiming();
    engine.scene().Destroy(level->gameObject());
    engine.Step();
  }
  state.counters["buildings"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TearDownLevel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
