// Units at battle scale: 2000 live units of all thirteen kinds in four
// colours fighting over a large field with 40 buildings, and the same crowds
// packed on the small field of level 10. Goals: a 60 Hz frame of their ticks,
// searches, movement and projectiles within 4 ms on one core (1.5 ms packed),
// and costs that grow linearly with the unit count.
// Run through scripts/bench.sh (--benchmark_filter=Units).
//
//   units_bench --events FILE [--units N] [--frames F] [--ground wide|level10] [--seed S]
// steps one field without timing and writes its battle events, with a digest
// of every unit's pose, health and state each second, as JSON lines: two
// builds that write the same file moved the same crowd the same way. With
// --frames and no --events it only steps the field (for a profiler, e.g.
// valgrind --tool=callgrind --toggle-collect='fh::Engine::Step(double)').
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "battle/CreativeController.h"
#include "battle/GameMaterials.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/pool/ObjectPool.h"
#include "engine/resources/Resources.h"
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

// Where the battle is fought: a flat 100 x 100 field with 40 buildings, or
// the stored level 10 (about 10 x 16, twelve buildings, walls and posts).
enum class Ground { Wide, Level10 };

// A battle in progress: buildings of every side on a field and a population
// of units that the sides keep topped up, as their spawners do.
class Field {
 public:
  explicit Field(int units, bool moving = true, uint32_t seed = 5, Ground ground = Ground::Wide)
      : _rng(seed), _units(units), _moving(moving) {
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
    if (ground == Ground::Level10)
      LoadLevel10();
    else
      MakeWideField();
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
  // The live units' poses, health and states folded into one number.
  uint64_t Digest() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto bits = [](float f) { return static_cast<uint64_t>(std::bit_cast<uint32_t>(f)); };
    for (const Character* c : _alive) {
      if (c->IsDead) continue;
      Vec3 p = c->Position();
      Quat q = c->transform()->Rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, c->Health}) mix(bits(f));
      mix(static_cast<uint64_t>(c->Id));
      mix(static_cast<uint64_t>(c->State));
    }
    return h;
  }

  Engine engine;
  Level* level = nullptr;

 private:
  void MakeWideField() {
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
    _minX = _minZ = -kHalf + 1;
    _maxX = _maxZ = kHalf - 1;
  }
  // The stored level's tiles, walls and buildings; units appear over its tiles.
  void LoadLevel10() {
    auto* controller = engine.scene().CreateObject("LevelController")->AddComponent<LevelController>();
    auto text = Resources::LoadText("LevelsJSON/Level10");
    if (text) level = controller->LoadLevelFromText(*text, "LevelsJSON/Level10.json");
    if (!level) {
      std::fprintf(stderr, "units_bench: level 10 cannot be loaded: %s\n", controller->LoadError().c_str());
      std::exit(1);
    }
    _minX = _minZ = INFINITY;
    _maxX = _maxZ = -INFINITY;
    for (Grid* g : level->GridList) {
      Vec3 p = g->transform()->Position();
      _minX = std::min(_minX, p.x), _maxX = std::max(_maxX, p.x);
      _minZ = std::min(_minZ, p.z), _maxZ = std::max(_maxZ, p.z);
    }
  }

  // New units replace the fallen, at random points, of random kinds and colours.
  void TopUp() {
    std::erase_if(_alive, [](Character* c) { return c->IsDead; });
    std::uniform_real_distribution<float> atX(_minX, _maxX), atZ(_minZ, _maxZ);
    std::uniform_int_distribution<int> kind(0, kUnitKindCount - 1), side(0, 3), cardLevel(1, 10);
    while (static_cast<int>(_alive.size()) < _units) {
      auto type = static_cast<CharacterType>(kind(_rng));
      auto& pool = _pools[type];
      if (!pool)
        pool = engine.scene().CreateObject("Pool")->AddComponent<ObjectPool>(
            [type](Scene& s, Transform* parent) { return BuildUnit(type, s, parent); });
      int card = static_cast<int>(type) - static_cast<int>(CharacterType::Card1);
      const CardConfig* config = card >= 0 && card < static_cast<int>(_cards.size()) ? &_cards[static_cast<size_t>(card)] : nullptr;
      // One draw after the other, in this order, on every compiler.
      const TeamColor color = kSides[side(_rng)];
      const float x = atX(_rng);
      const float z = atZ(_rng);
      const int levelOfCard = cardLevel(_rng);
      Character* c = SpawnUnit(*pool, *level, color, {x, 0, z}, Quat::Identity(), config, levelOfCard);
      if (!c) break;
      if (!_moving) c->agent->SetEnabled(false);
      _alive.push_back(c);
    }
    // Keep the level's list to the live ones so that a long run measures the
    // same population (a battle lasts minutes, not hours).
    auto gone = [](Character* c) {
      if (c->IsDead) c->ListedIn = nullptr;  // listed anew at its next spawn
      return c->IsDead;
    };
    if (std::erase_if(level->CharacterList, gone)) InvalidateUnitPositions();
    level->SpawnHistory.clear();
  }

  std::mt19937 _rng;
  float _minX = 0, _maxX = 0, _minZ = 0, _maxZ = 0;  // where units appear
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

// Frames of 500 ... 4000 units on the wide field.
void BM_UnitsFrameScaling(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  for (auto _ : state) field.Step();
  state.counters["live"] = field.Live();
}
BENCHMARK(BM_UnitsFrameScaling)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same crowds packed on level 10's small field: many units on every
// building and in every unit's neighbourhood. Goal: the cost per unit at 4000
// within 1.25 times that at 500, and 2000 units within 1.5 ms.
void BM_UnitsPackedFrame(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  Field field(units, true, 5, Ground::Level10);
  for (auto _ : state) field.Step();
  state.counters["live"] = field.Live();
  // Seconds of a frame per unit.
  state.counters["per_unit"] =
      benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnitsPackedFrame)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// One nearest-target search (buildings, then live enemy units, claim limit 2)
// over fields of 500 ... 4000 units: from 192 units on, through the grid of
// the frame's snapshot, which grows far slower than the unit count.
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

// --events / --frames: steps one field and writes its events and digests (see the top).
int StepField(int argc, char** argv) {
  std::string path, groundName = "level10";
  int units = 4000, frames = 1800;
  uint32_t seed = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--events")
      path = value;
    else if (key == "--units")
      units = std::stoi(value);
    else if (key == "--frames")
      frames = std::stoi(value);
    else if (key == "--ground")
      groundName = value;
    else if (key == "--seed")
      seed = static_cast<uint32_t>(std::stoul(value));
    else {
      std::fprintf(stderr, "units_bench: unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (groundName != "wide" && groundName != "level10") {
    std::fprintf(stderr, "units_bench: --ground is wide or level10, not %s\n", groundName.c_str());
    return 2;
  }
  std::ofstream out;
  Subscription sink;
  if (!path.empty()) {
    out.open(path, std::ios::binary);
    if (!out) {
      std::fprintf(stderr, "units_bench: cannot write %s\n", path.c_str());
      return 2;
    }
    sink = BattleLog::Attach([&out](const BattleLog::Line& line) { out << line.dump() << '\n'; });
  }
  Field field(units, true, seed, groundName == "wide" ? Ground::Wide : Ground::Level10);
  for (int f = 1; f <= frames; ++f) {
    field.Step();
    if (f % 60 == 0 && BattleLog::Enabled())
      BattleLog::Emit("digest", {{"frame", f}, {"live", field.Live()}, {"hash", field.Digest()}});
  }
  return path.empty() || out.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--events") == 0 || std::strcmp(argv[i], "--frames") == 0) return StepField(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
