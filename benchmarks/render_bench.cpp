// Frame time of a battle with 100, 500 and 2000 units on screen, split into the simulation
// step (the whole engine frame: battle, units, bots, the screen's syncing of
// looks and HUD) and the drawing (building the frame, GL submission and the
// swap), with draw calls per frame. Run it under Xvfb for the windowed
// figures, e.g.:
//   xvfb-run -s "-screen 0 540x960x24" build/release/render_bench
// Without a display the windowed case reports an error and the headless one
// (frame building only) still runs. For figures that do not share a process
// (driver caches, heap), run one case per process:
//   xvfb-run -s "-screen 0 540x960x24" build/release/render_bench --benchmark_filter='Windowed/500$'
#include <benchmark/benchmark.h>

#include <chrono>

#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "players/CardCatalog.h"
#include "players/InputController.h"
#include "players/PowerUpStock.h"
#include "ui/battle/GameplayScreen.h"
#include "units/Character.h"
#include "units/Spawning.h"

using namespace fh;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLevel = 10;

int LiveUnits(const Level& level) {
  int n = 0;
  for (const Character* c : level.CharacterList)
    if (c && !c->IsDead && c->gameObject()->activeSelf()) ++n;
  return n;
}

// Keeps `target` units alive on the field: Blue from the bottom, the bots' colours from the top.
void TopUp(Level& level, ObjectPool& pool, int target) {
  int missing = target - LiveUnits(level);
  const auto& cards = CardConfigs();
  for (int i = 0; i < missing; ++i) {
    bool blue = i % 2 == 0;
    TeamColor c = blue ? TeamColor::Blue : (level.BotColors().empty() ? TeamColor::Red : level.BotColors()[i % level.BotColors().size()]);
    float x = Random::Range(-3.5f, 3.5f), z = blue ? Random::Range(-5.0f, -2.0f) : Random::Range(3.0f, 6.0f);
    const CardConfig* card = cards.empty() ? nullptr : &cards[static_cast<size_t>(i) % cards.size()];
    SpawnUnit(pool, level, c, {x, 0, z}, Quat::Identity(), card, 1);
  }
}

void RunBattleFrames(benchmark::State& state, bool windowed) {
  Log::SetEnabled(false);
  InMemoryPlayerProgress progress;
  progress.Level = kLevel;
  InMemoryPowerUpStock stock;
  BattleServices s;
  s.Progress = &progress;
  BattleServices::Install(s);
  PowerUpServices::Install({&stock, nullptr});

  Window window;
  std::string err;
  if (windowed) {
    WindowOptions o;
    o.vsync = false;
    if (!window.Open(o, &err)) {
      state.SkipWithError(("no window: " + err).c_str());
      return;
    }
  }
  {
    Engine engine;
    Random::Seed(11);
    std::unique_ptr<RenderBackend> backend = windowed ? MakeGlBackend(&err) : std::make_unique<HeadlessBackend>();
    if (!backend) {
      state.SkipWithError(err.c_str());
      return;
    }
    Renderer renderer(std::move(backend));
    GameplayScreenOptions so;
    so.openAudio = false;
    GameplayScreen screen = OpenGameplayScreen(engine, so);
    auto* input = engine.scene().FindObjectOfType<InputController>();
    Level* level = GameController::Instance ? GameController::Instance->GetLevelController()->CurrentLevel : nullptr;
    if (!screen.ok || !input || !input->CharacterPool() || !level) {
      state.SkipWithError(("battle did not start: " + screen.error).c_str());
      return;
    }
    engine.Advance(0.5);
    // Untimed frames first: the field fills up and the driver compiles its shaders.
    for (int i = 0; i < 30; ++i) {
      TopUp(*level, *input->CharacterPool(), static_cast<int>(state.range(0)));
      engine.Step(Engine::kFixedStep);
      renderer.Render();
      if (windowed) window.Swap();
    }
    double simSeconds = 0, drawSeconds = 0;
    int64_t drawCalls = 0, frames = 0, units = 0;
    for (auto _ : state) {
      TopUp(*level, *input->CharacterPool(), static_cast<int>(state.range(0)));
      auto t0 = Clock::now();
      engine.Step(Engine::kFixedStep);
      auto t1 = Clock::now();
      renderer.Render();
      if (windowed) window.Swap();
      auto t2 = Clock::now();
      double sim = std::chrono::duration<double>(t1 - t0).count();
      double draw = std::chrono::duration<double>(t2 - t1).count();
      state.SetIterationTime(sim + draw);
      simSeconds += sim;
      drawSeconds += draw;
      drawCalls += renderer.Stats().drawCalls;
      units += LiveUnits(*level);
      ++frames;
    }
    if (frames > 0) {
      state.counters["sim_ms"] = simSeconds * 1000 / static_cast<double>(frames);
      state.counters["draw_ms"] = drawSeconds * 1000 / static_cast<double>(frames);
      state.counters["draw_calls"] = static_cast<double>(drawCalls) / static_cast<double>(frames);
      state.counters["units"] = static_cast<double>(units) / static_cast<double>(frames);
      state.counters["instances"] = renderer.Stats().instances;
    }
    engine.scene().Clear();
  }
  if (windowed) window.Close();
  BattleServices::Install({});
  PowerUpServices::Install({});
}

// Argument: the number of units kept alive on the field.
void BM_BattleFrameWindowed(benchmark::State& state) { RunBattleFrames(state, true); }
void BM_BattleFrameHeadless(benchmark::State& state) { RunBattleFrames(state, false); }

BENCHMARK(BM_BattleFrameWindowed)->Arg(100)->Arg(500)->Arg(2000)->UseManualTime()->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleFrameHeadless)->Arg(100)->Arg(500)->Arg(2000)->UseManualTime()->Iterations(240)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
