/*
 * Plays a whole battle without a player: it reads a timed JSON script, builds the scene on an
 * engine of its own and steps it until the battle ends, the time limit passes or a scripted action
 * fails. SimScript::Parse tracks whether the pointer is down and the battle paused, so an
 * impossible sequence fails before anything runs. ScriptRunner then turns due steps into input,
 * pause events or registered actions, with one cursor over the sorted list. RunBattleSim installs
 * temporary services, gathers the summary partly through event subscriptions and puts the previous
 * services back once the engine is gone.
 */
#include "battle/BattleSim.h"

#include <cmath>
#include <exception>
#include <map>
#include <set>

#include "battle/Building.h"
#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/resources/JsonText.h"
#include "leveldata/LevelJson.h"
#include "players/GameConfig.h"
#include "players/HudEvents.h"

namespace fh {
namespace {

using nlohmann::json;

// Built on first use, so an action can be registered from another file's static initializer
// whatever the initialization order. The one map serves both the parser's name check and the
// runner's call.
std::map<std::string, SimScript::Action>& Actions() {
  static std::map<std::string, SimScript::Action> a;
  return a;
}

std::string Shown(const json& v) { return JsonShown(v); }

// Reads one step object; the first fault ends the parse.
class StepReader {
 public:
  StepReader(const json& step, std::string where, std::string* error)
      : _step(step), _where(std::move(where)), _error(error) {}

  // Keeps only the first message: once _ok is false, later faults leave the error text alone, so
  // callers may run several checks in a row and test ok() once.
  bool Fail(const std::string& message) {
    if (_ok && _error) *_error = _where + ": " + message;
    _ok = false;
    return false;
  }
  bool FailField(const char* key, const std::string& what) {
    return Fail("\"" + std::string(key) + "\" " + what + ", got " + Shown(_step[key]));
  }
  bool ok() const { return _ok; }
  bool Has(const char* key) const { return _step.contains(key); }
  void Allow(std::initializer_list<const char*> keys) {
    for (auto it = _step.begin(); it != _step.end() && _ok; ++it) {
      bool known = it.key() == "comment";
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) Fail("unknown field " + JsonShown(json(it.key())));
    }
  }
  // Gives the fallback for a missing key, a wrong type or an earlier fault, but hands back an
  // out-of-range value after recording the fault. Callers must therefore test ok() before using
  // the result.
  double Number(const char* key, double fallback) {
    if (!_ok || !Has(key)) return fallback;
    if (!_step[key].is_number()) {
      FailField(key, "must be a number");
      return fallback;
    }
    double v = _step[key].get<double>();
    if (!std::isfinite(v)) FailField(key, "must be a finite number");
    // Times and points stay far from where a sum or a float would overflow.
    else if (std::fabs(v) > kMaxScriptSeconds) FailField(key, "must be within -1000000..1000000");
    return v;
  }
  // A pointer step aims at "building" or at "x" and "z".
  void Target(SimStep& s, bool required) {
    if (!_ok) return;
    bool building = Has("building"), point = Has("x") || Has("z");
    if (building && point) {
      Fail("give either \"building\" or \"x\" and \"z\", not both");
      return;
    }
    if (building) {
      const json& b = _step["building"];
      // The type test comes first because get on a string would throw, and the upper bound keeps
      // the cast to int in range. Whether the level has that building is left to
      // ScriptRunner::Check, since no level is at hand during parsing.
      if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() > 100000) {
        FailField("building", "must be a building index (0 or more)");
        return;
      }
      s.Building = static_cast<int>(b.get<long long>());
      return;
    }
    if (point) {
      if (!Has("x") || !Has("z")) {
        Fail("a point needs both \"x\" and \"z\"");
        return;
      }
      s.Point = {static_cast<float>(Number("x", 0)), 0, static_cast<float>(Number("z", 0))};
      s.HasPoint = true;
      return;
    }
    if (required) Fail("needs \"building\" or \"x\" and \"z\"");
  }

 private:
  const json& _step;
  std::string _where;
  std::string* _error;
  bool _ok = true;
};

}  // namespace

// A second registration under the same name replaces the first. Register before parsing, since
// Parse rejects unknown names; a built-in name such as tap is matched first, so an action
// registered under it is not reached from a script.
void SimScript::RegisterAction(const std::string& name, Action run) { Actions()[name] = std::move(run); }
bool SimScript::HasAction(const std::string& name) { return Actions().count(name) != 0; }

std::optional<SimScript> SimScript::LoadFile(const std::string& path, std::string* error) {
  auto text = ReadTextFile(path, error);
  if (!text) return std::nullopt;
  return Parse(*text, path, error);
}

std::optional<SimScript> SimScript::Parse(const std::string& text, const std::string& source, std::string* error) {
  auto parsed = ParseJsonText(text, source, error);
  if (!parsed) return std::nullopt;
  const json& j = *parsed;
  auto fail = [&](const std::string& m) -> std::optional<SimScript> {
    if (error) *error = source + ": " + m;
    return std::nullopt;
  };
  if (!j.is_object()) return fail("expected an object with \"steps\"");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "steps" && it.key() != "comment") return fail("unknown field " + JsonShown(json(it.key())));
  if (!j.contains("steps") || !j["steps"].is_array()) return fail("\"steps\" must be an array");

  SimScript script;
  script._source = source;
  const json& steps = j["steps"];
  // These follow the script's state as the steps are read: the previous time, the pointer and the
  // pause. A step is judged against what the steps above it left behind.
  double last = 0;
  bool down = false, paused = false;
  double releaseAt = -1;  // a tap's pending up
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string where = source + ": steps[" + std::to_string(i) + "]";
    const json& st = steps[i];
    if (!st.is_object()) return fail("steps[" + std::to_string(i) + "] must be an object");
    StepReader r(st, where, error);
    SimStep s;
    s.Index = static_cast<int>(i);
    if (!st.contains("at")) r.Fail("needs \"at\" (seconds of game time)");
    s.At = r.Number("at", 0);
    if (r.ok() && s.At < 0) r.FailField("at", "must be 0 or more");
    if (r.ok() && s.At < last) r.Fail("\"at\" = " + Shown(st["at"]) + " comes before the step above it");
    if (!r.ok()) return std::nullopt;
    last = s.At;
    // A tap releases itself once its hold is over. A tap at 2 with hold 0.5 ends at 2.5, so a down
    // at 2.5 is accepted while one at 2.4 still finds the pointer down.
    if (down && releaseAt >= 0 && s.At >= releaseAt) {
      down = false;
      releaseAt = -1;
    }
    if (!st.contains("action") || !st["action"].is_string()) {
      r.Fail("needs \"action\": down, move, up, tap, pause, resume or a registered action");
      return std::nullopt;
    }
    std::string action = st["action"].get<std::string>();
    if (action == "down" || action == "move" || action == "tap") {
      r.Allow({"at", "action", "building", "x", "z", "hold"});
      r.Target(s, true);
      if (action != "tap" && st.contains("hold")) r.Fail("\"hold\" belongs to a tap");
      if (action == "move" && !down) r.Fail("a move needs the pointer down");
      if (action != "move" && down) r.Fail("the pointer is already down (an earlier down or tap is not released)");
      if (!r.ok()) return std::nullopt;
      s.What = action == "move" ? SimStep::Kind::Move : SimStep::Kind::Down;
      script._steps.push_back(s);
      if (action == "down") down = true;
      if (action == "tap") {
        double hold = r.Number("hold", 1.0 / 60.0);
        if (r.ok() && hold <= 0) r.FailField("hold", "must be above 0");
        if (!r.ok()) return std::nullopt;
        // The release copies the press, so it keeps the same target and step index in the log. It
        // is pushed straight after the press, which lets the stable sort place it ahead of a later
        // step with the same time.
        SimStep up = s;
        up.What = SimStep::Kind::Up;
        up.At = s.At + hold;
        script._steps.push_back(up);
        down = true;
        releaseAt = up.At;
      }
    } else if (action == "up") {
      r.Allow({"at", "action", "building", "x", "z"});
      r.Target(s, false);
      if (r.ok() && (!down || releaseAt >= 0)) r.Fail("an up needs the pointer down (by a down, not a tap)");
      if (!r.ok()) return std::nullopt;
      s.What = SimStep::Kind::Up;
      script._steps.push_back(s);
      down = false;
    } else if (action == "pause" || action == "resume") {
      r.Allow({"at", "action"});
      bool pause = action == "pause";
      if (r.ok() && pause == paused) r.Fail(pause ? "the battle is already paused" : "the battle is not paused");
      if (!r.ok()) return std::nullopt;
      s.What = pause ? SimStep::Kind::Pause : SimStep::Kind::Resume;
      paused = pause;
      script._steps.push_back(s);
    } else if (HasAction(action)) {
      // Fields other than at and action are not checked here; the whole step goes to the action,
      // which can refuse it by throwing when it runs.
      s.What = SimStep::Kind::Custom;
      s.Action = action;
      s.Raw = st;
      script._steps.push_back(s);
    } else {
      std::string known = "down, move, up, tap, pause, resume";
      for (auto& [name, run] : Actions()) known += ", " + name;
      r.Fail("\"action\" = " + Shown(st["action"]) + " is not one of " + known);
      return std::nullopt;
    }
  }
  // Steps in time order; a tap's up may fall after later steps.
  std::stable_sort(script._steps.begin(), script._steps.end(),
                   [](const SimStep& a, const SimStep& b) { return a.At < b.At; });
  return script;
}

nlohmann::ordered_json SimSummary::ToJson() const {
  nlohmann::ordered_json o;
  o["result"] = Result;
  o["seconds"] = std::round(Seconds * 1000.0) / 1000.0;
  o["stars"] = Stars;
  o["level"] = PlayerLevel;
  o["record"] = Record;
  o["seed"] = Seed;
  nlohmann::ordered_json b, g;
  for (int c = 0; c < 5; ++c) {
    b[ToString(static_cast<TeamColor>(c))] = Buildings[static_cast<size_t>(c)];
    g[ToString(static_cast<TeamColor>(c))] = Gold[static_cast<size_t>(c)];
  }
  o["buildings"] = b;
  o["gold"] = g;
  return o;
}

namespace {

// Applies the due script steps at the start of each frame, before the
// components see the input.
class ScriptRunner : public EngineSystem {
 public:
  int Order() const override { return -1000; }
  void Tick(float) override { ApplyDue(Time::GameTime()); }
  // Rewinds to the first step and forgets an earlier fault. The pointers are borrowed, so script,
  // level and camera must outlive the run or be cleared by a call with nulls.
  void Play(const SimScript* script, Level* level, CameraController* camera) {
    _script = script;
    _level = level;
    _camera = camera;
    _next = 0;
    _fault.clear();
  }

  // False with `error` when a step names a building the level does not have.
  bool Check(std::string* error) const {
    if (!_script) return true;
    size_t count = _level->BuildingList.size();
    for (const SimStep& s : _script->Steps())
      if (s.Building >= static_cast<int>(count)) {
        if (error)
          *error = _script->Source() + ": steps[" + std::to_string(s.Index) + "]: \"building\" = " +
                   std::to_string(s.Building) + ": the level has " + std::to_string(count) + " buildings (0.." +
                   std::to_string(count - 1) + ")";
        return false;
      }
    return true;
  }

  const std::string& Fault() const { return _fault; }

  void ApplyDue(double frameTime) {
    if (!_script || !_level || !_fault.empty()) return;
    // Several steps may fall due in one frame. The tiny slack absorbs rounding in the clock, so a
    // step at 0.5 is not put off a frame when the time reads 0.4999999999.
    const auto& steps = _script->Steps();
    while (_next < steps.size() && steps[_next].At <= frameTime + 1e-9) Apply(steps[_next++]);
  }

 private:
  Vec3 WorldOf(const SimStep& s) const {
    if (s.Building >= 0) return _level->BuildingList[static_cast<size_t>(s.Building)]->transform()->Position();
    return s.Point;
  }
  void Apply(const SimStep& s) {
    // Indexed by the value of SimStep::Kind, so the order must match the enum. Custom steps return
    // before the lookup and need no entry.
    static const char* kNames[] = {"down", "move", "up", "pause", "resume"};
    if (s.What == SimStep::Kind::Custom) {
      BattleLog::Emit("script", {{"step", s.Index}, {"action", s.Action}});
      try {
        Actions()[s.Action](s.Raw);
      } catch (const std::exception& e) {
        // The action refused its step: the run stops with the step named.
        _fault = _script->Source() + ": steps[" + std::to_string(s.Index) + "]: " + e.what();
      }
      return;
    }
    BattleLog::Line line{{"step", s.Index}, {"action", kNames[static_cast<int>(s.What)]}};
    bool aimed = s.Building >= 0 || s.HasPoint;
    if (s.Building >= 0) line["building"] = s.Building;
    if (s.HasPoint) line["x"] = s.Point.x, line["z"] = s.Point.z;
    BattleLog::Emit("script", line);
    // The aim is projected when the step runs, so it follows the camera's view at that moment. A
    // step with no target, such as a bare up, acts where the pointer already is.
    Vec2 screen = aimed && _camera ? _camera->WorldToScreenPoint(WorldOf(s)) : Input::PointerPosition();
    switch (s.What) {
      case SimStep::Kind::Down: Input::PointerPress(screen); break;
      case SimStep::Kind::Move: Input::PointerMove(screen); break;
      case SimStep::Kind::Up: Input::PointerRelease(screen); break;
      case SimStep::Kind::Pause: HudEvents::GamePaused.Raise(true); break;
      case SimStep::Kind::Resume: HudEvents::GamePaused.Raise(false); break;
      case SimStep::Kind::Custom: break;
    }
  }

  const SimScript* _script = nullptr;
  Level* _level = nullptr;
  CameraController* _camera = nullptr;
  size_t _next = 0;
  std::string _fault;
};

}  // namespace

bool RunBattleSim(const SimOptions& o, const SimScript* script,
                  const std::function<void(const BattleLog::Line&)>& events, SimSummary& summary, std::string* error) {
  InMemoryPlayerProgress progress;
  // An explicit player level wins, then the level number, then 1: with PlayerLevel 0 and
  // LevelNumber 12 the player starts at 12. This object goes unused when the caller passes its own
  // Progress.
  progress.Level = o.PlayerLevel > 0 ? o.PlayerLevel : (o.LevelNumber > 0 ? o.LevelNumber : 1);
  progress.DifficultyLevel = o.Difficulty;
  progress.LastPlayedLevel = o.LastPlayedLevel;
  progress.LastPlayedLevelFailed = o.LastLevelFailed;
  GameConfig config;
  CreativeController creative;
  RemoteConfigHolder remote;
  LocalServices local;
  BattleServices previous = BattleServices::Current();
  BattleServices s;
  s.Progress = o.Progress ? o.Progress : &progress;
  s.Config = &config;
  s.Creative = &creative;
  s.Remote = &remote;
  s.Ads = &local, s.Audio = &local, s.Notifications = &local, s.Popups = &local, s.Reporter = &local;
  BattleServices::Install(s);

  summary = {};
  summary.PlayerLevel = s.Progress->GetLevel();
  summary.Seed = o.Seed;
  bool ok = true;
  {
    // The inner block destroys the engine and the subscriptions before the locals above go out of
    // scope, since buildings hold plain pointers to the config and services.
    Engine engine;
    Input::Reset();
    // Seeded before the scene is built, so random choices made while building it follow the seed
    // as well.
    Random::Seed(o.Seed);
    Subscription log = events ? BattleLog::Attach(events) : Subscription();
    Subscription gold = Building::GoldGenerated.Subscribe(
        [&](TeamColor c, int g) { summary.Gold[static_cast<size_t>(c) % 5] += g; });
    // Menu stands for not over yet: the loop below runs while it holds, and the summary turns it
    // into Timeout.
    GameState end = GameState::Menu;
    Subscription states = GameController::StateChanged.Subscribe([&](GameState st, int) {
      if (st == GameState::Win || st == GameState::Fail || st == GameState::Exit) end = st;
    });

    BuildGameplayScene(engine.scene());
    GameController* game = GameController::Instance;
    LevelController* levels = game->GetLevelController();
    // A level file takes precedence, so the number is zeroed when one is given. Both must be set
    // before the first Step, which loads the level.
    levels->ForcedLevelNumber = o.LevelFile.empty() ? o.LevelNumber : 0;
    levels->ForcedLevelFile = o.LevelFile;
    engine.Step();  // the first frame builds the level and starts the battle
    if (!game->LevelLoaded()) {
      if (error) *error = levels->LoadError();
      ok = false;
    }
    Level* level = levels->CurrentLevel;
    ScriptRunner& runner = engine.System<ScriptRunner>();
    if (ok) {
      // The script is attached after that first step, so a step at time 0 is applied in the second
      // frame, when the level it aims at exists.
      runner.Play(script, level, game->GetCameraController());
      ok = runner.Check(error);
    }
    // The loop stops at the first of three: an end state, a script fault or the Until time. Of
    // these only a fault makes the run fail; running out of time is a normal result.
    if (ok) {
      summary.Record = levels->LoadedFrom();
      while (end == GameState::Menu && runner.Fault().empty() && Time::GameTime() + 1e-9 < o.Until) engine.Step();
      if (!runner.Fault().empty()) {
        if (error) *error = runner.Fault();
        ok = false;
      }
    }
    if (ok) {
      summary.Result = end == GameState::Win    ? "Win"
                       : end == GameState::Fail ? "Fail"
                       : end == GameState::Exit ? "Exit"
                                                : "Timeout";
      summary.Seconds = Time::GameTime();
      summary.Stars = level->StarCount();
      for (Building* b : level->BuildingList) ++summary.Buildings[static_cast<size_t>(b->Color) % 5];
    }
    // The runner lets go of the level before Clear empties the scene, so it is not left holding a
    // dead pointer.
    runner.Play(nullptr, nullptr, nullptr);
    engine.scene().Clear();
    Input::Reset();
  }
  BattleServices::Install(previous);
  return ok;
}

}  // namespace fh
