// Units at battle scale: 2000 live units of all thirteen kinds in four
// colours fighting over a large field with 40 buildings. Goal: a 60 Hz frame
// of their ticks, searches, movement and projectiles within 4 ms on one core,
// and search costs that grow linearly with the unit count.
// Run through scripts/bench.sh (--benchmark_filter=Units).
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "battle/Building.h"
#include "battle/CreativeController.h"
#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/pool/ObjectPool.h"
#include "players/CardConfig.h"
#include "players/GameConfig.h"
#include "units/Character.h"
#include "units/Spawning.h"
#include "units/Targeting.h"
#include "units/UnitTemplates.h"
#include "units/UnitsInstall.h"

using namespace fh;

namespace {

constexpr float kHalf = 50;  // a 100 x 100 field
constexpr TeamColor kSides[4] = {TeamColor::Blue, TeamColor::Red, TeamColor::Yellow, TeamColor::Green};

// A battle in progress: buildings of every side on a flat field and a
// population of units that the sides keep topped up, as their spawners do.
class Field {
 public:
  explicit Field(int units, bool moving = true, uint32_t seed = 5) : _rng(seed), _units(units), _moving(moving) {
    Log::SetEnabled(false);
    Random::Seed(seed);
    BattleServices s;
    s.Progress = &_progress;
    s.Config = &_config;
    s.Creative = &_creative;
    s.Remote = &_remote;
    BattleServices::Install(s);
    _progress.Level = 3;
    auto cards = LoadCardConfigs(nullptr);
    if (cards) _cards = std::move(*cards);
    GameMaterials* materials = engine.scene().CreateObject("GameMaterials")->AddComponent<GameMaterials>();
    GameMaterials::Instance = materials;
    InstallUnits(materials);
    NavBuildInput ground;
    ground.AddRectangle({0, 0, 0}, 2 * kHalf, 2 * kHalf);
    engine.System<NavSystem>().Build(ground);
    level = CreateLevelObject(engine.scene(), nullptr, LevelTemplates::Defaults());
    std::uniform_real_distribution<float> at(-kHalf + 3, kHalf - 3);
    std::vector<BuildingDTO> buildings;
    for (int b = 0; b < 40; ++b) {
      BuildingDTO r;
      r.Color = b % 5;  // the four sides and Gray
      r.PX = at(_rng), r.PZ = at(_rng);
      buildings.push_back(r);
    }
    level->CreateBuildings(buildings);
    for (Building* b : level->BuildingList) b->Health = 1000000;  // the field stays as it is
    TopUp();
    for (int f = 0; f < 60; ++f) Step();  // everyone on the move
  }
  ~Field() {
    engine.scene().Clear();
    GameMaterials::Instance = nullptr;
    BattleServices::Install({});
  }

  void Step() {
    engine.Step();
    TopUp();
  }
  int Live() const {
    int n = 0;
    for (Character* c : _alive) n += !c->IsDead;
    return n;
  }

  Engine engine;
  Level* level = nullptr;

 private:
  // New units replace the fallen, at random points, of random kinds and colours.
  void TopUp() {
    std::erase_if(_alive, [](Character* c) { return c->IsDead; });
    std::uniform_real_distribution<float> at(-kHalf + 1, kHalf - 1);
    std::uniform_int_distribution<int> kind(0, kUnitKindCount - 1), side(0, 3), cardLevel(1, 10);
    while (static_cast<int>(_alive.size()) < _units) {
      auto type = static_cast<CharacterType>(kind(_rng));
      auto& pool = _pools[type];
      if (!pool)
        pool = engine.scene().CreateObject("Pool")->AddComponent<ObjectPool>(
            [type](Scene& s, Transform* parent) { return BuildUnit(type, s, parent); });
      int card = static_cast<int>(type) - static_cast<int>(CharacterType::Card1);
      const CardConfig* config = card >= 0 && card < static_cast<int>(_cards.size()) ? &_cards[static_cast<size_t>(card)] : nullptr;
      Character* c = SpawnUnit(*pool, *level, kSides[side(_rng)], {at(_rng), 0, at(_rng)}, Quat::Identity(), config,
                               cardLevel(_rng));
      if (!c) break;
      if (!_moving) c->agent->SetEnabled(false);
      _alive.push_back(c);
    }
    // The level's list keeps every spawn; keep it to the live ones so that a
    // long run measures the same population (a battle lasts minutes, not hours).
    if (std::erase_if(level->CharacterList, [](Character* c) { return c->IsDead; })) InvalidateUnitPositions();
  }

  std::mt19937 _rng;
  int _units;
  bool _moving;
  InMemoryPlayerProgress _progress;
  GameConfig _config;
  CreativeController _creative;
  RemoteConfigHolder _remote;
  std::vector<CardConfig> _cards;
  std::map<CharacterType, ObjectPool*> _pools;
  std::vector<Character*> _alive;
};

// The goal: one 60 Hz frame of 2000 units (engine frame: unit ticks and
// searches, animators, navigation, trigger contacts, projectiles, spawns).
void BM_UnitsFrame2000(benchmark::State& state) {
  Field field(2000);
  long long deaths = 0;
  auto sub = Character::Died.Subscribe([&](Character&, DeathCause) { ++deaths; });
  for (auto _ : state) field.Step();
  state.counters["live"] = field.Live();
  state.counters["deaths/frame"] = benchmark::Counter(static_cast<double>(deaths), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnitsFrame2000)->Unit(benchmark::kMillisecond);

// The same frame with the navigation agents off: what the units' own work
// costs (ticks, searches, blows, animators, projectiles, spawns).
void BM_UnitsFrameStanding2000(benchmark::State& state) {
  Field field(2000, false);
  for (auto _ : state) field.Step();
  state.counters["live"] = field.Live();
}
BENCHMARK(BM_UnitsFrameStanding2000)->Unit(benchmark::kMillisecond);

// Frames of 500 ... 4000 units: every unit's decision is one linear pass, so
// a frame's searches grow with the square of the count and the rest linearly.
void BM_UnitsFrameScaling(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  for (auto _ : state) field.Step();
  state.counters["live"] = field.Live();
}
BENCHMARK(BM_UnitsFrameScaling)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// One nearest-target search (buildings, then live enemy units, claim limit 2)
// over fields of 500 ... 4000 units: linear in the unit count.
void BM_UnitsNearestSearch(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)), false);
  const auto& units = field.level->CharacterList;
  size_t i = 0;
  for (auto _ : state) {
    const Character* from = units[i++ % units.size()];
    TargetQuery q;
    q.color = from->Color;
    q.from = from->Position();
    q.claimLimit = 2;
    benchmark::DoNotOptimize(FindNearest(*field.level, q));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnitsNearestSearch)->RangeMultiplier(2)->Range(500, 4000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
