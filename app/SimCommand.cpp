// forthold sim: battles headless, for tests, benchmarks and acceptance runs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/BattleParts.h"
#include "app/Commands.h"
#include "battle/BattleSim.h"
#include "engine/core/Log.h"
#include "players/PlayersSim.h"
#include "profile/ProfileSettings.h"
#include "profile/RecordFile.h"

namespace fh::app {
namespace {

const char* kUsage =
    "usage: forthold sim [--level N|FILE] [--player-level L] [--difficulty D] [--record FILE]\n"
    "                    [--seed S] [--until SECONDS] [--script FILE] [--events FILE|-] [--json]\n"
    "\n"
    "Runs one battle headless at fixed 1/60 s steps as fast as the CPU allows.\n"
    "  --level N|FILE     the stored level N (LevelsJSON/LevelN) or a level file;\n"
    "                     default: the level the player's level number chooses\n"
    "  --player-level L   the player's level number (default N, or 1)\n"
    "  --difficulty D     the player's difficulty level (default 0; cheat rate 1.1^D)\n"
    "  --record FILE      the player's record instead of the two above: a record's JSON\n"
    "                     (forthold profile export) or the older format; the file is not changed\n"
    "  --seed S           seed of the random generator (default 1)\n"
    "  --until SECONDS    game seconds before the run stops as a Timeout (default 600)\n"
    "  --script FILE      timed pointer and pause steps (docs/sim.md)\n"
    "  --events FILE|-    the battle's events as JSON lines, to a file or standard output\n"
    "  --json             the summary as one JSON object on standard output\n"
    "\n"
    "\n"
    "The player's side (docs/players.md): --autoplay, --ap-NAME VALUE, --cards ID:LEVEL,...,\n"
    "  --selected-card ID, --freeze N, --army N, --lightning N, --mana N, --boosters lightning,mana\n"
    "\n"
    "Exit codes: 0 the battle ran (whatever its result), 2 bad arguments, level or script.";

struct SimArgs {
  SimOptions options;
  std::string script;
  std::string events;
  std::string record;
  bool recordFieldsGiven = false;  // --player-level or --difficulty
  bool json = false;
  std::string playersError;
};

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

SimArgs ParseSim(const std::vector<std::string>& args) {
  SimArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& f = args[i];
    if (f == "--level") {
      const std::string& v = FlagValue(args, i);
      if (AllDigits(v)) {
        a.options.LevelNumber = ParseInt(f, v);
        if (a.options.LevelNumber < 1) throw ArgError{"--level must be 1 or more, got " + v};
      } else {
        a.options.LevelFile = v;
      }
    } else if (f == "--player-level") {
      a.options.PlayerLevel = ParseInt(f, FlagValue(args, i));
      a.recordFieldsGiven = true;
      if (a.options.PlayerLevel < 1) throw ArgError{"--player-level must be 1 or more"};
    } else if (f == "--difficulty") {
      a.options.Difficulty = ParseInt(f, FlagValue(args, i));
      a.recordFieldsGiven = true;
      if (a.options.Difficulty < -100 || a.options.Difficulty > 100) throw ArgError{"--difficulty must be between -100 and 100"};
    } else if (f == "--seed") {
      const std::string& v = FlagValue(args, i);
      if (!AllDigits(v) || v.size() > 10 || std::stoull(v) > 0xFFFFFFFFull)
        throw ArgError{"--seed expects a whole number from 0 to 4294967295, got \"" + v + "\""};
      a.options.Seed = static_cast<uint32_t>(std::stoull(v));
    } else if (f == "--until") {
      a.options.Until = ParseDouble(f, FlagValue(args, i));
      if (!(a.options.Until > 0) || a.options.Until > 360000) throw ArgError{"--until wants game seconds above 0 (at most 360000)"};
    } else if (f == "--script") {
      a.script = FlagValue(args, i);
    } else if (f == "--events") {
      a.events = FlagValue(args, i);
      if (a.events.empty()) throw ArgError{"--events wants a file name or -"};
    } else if (f == "--record") {
      a.record = FlagValue(args, i);
    } else if (f == "--json") {
      a.json = true;
    } else if (int used = PlayersSimSetup::Current().ParseFlag(args, i, &a.playersError)) {
      // The player's side: autoplayer, cards, stocks.
      if (used < 0) throw ArgError{a.playersError};
      i += static_cast<size_t>(used) - 1;
    } else {
      throw ArgError{"unknown argument \"" + f + "\" (see forthold help sim)"};
    }
  }
  if (!a.record.empty() && a.recordFieldsGiven)
    throw ArgError{"--record gives the player's level and difficulty; drop --player-level and --difficulty"};
  return a;
}

int RunSim(const std::vector<std::string>& argv) {
  SimArgs a = ParseSim(argv);
  InstallBattleParts();
  // The sim reports what stops a run itself; the engine log speaks only with --verbose.
  if (!Log::Enabled()) Log::SetSink([](LogLevel, std::string_view) {});
  std::optional<SimScript> script;
  std::string error;
  if (!a.script.empty()) {
    script = SimScript::LoadFile(a.script, &error);
    if (!script || !CheckPlayersSimScript(*script, &error)) {
      std::fprintf(stderr, "forthold sim: %s\n", error.c_str());
      return kExitUsage;
    }
  }
  std::unique_ptr<RecordFile> record;
  if (!a.record.empty()) {
    std::string err;
    if (!ProfileSettings::LoadCurrent(&err) || !(record = RecordFile::Open(a.record, &err))) {
      std::fprintf(stderr, "forthold sim: --record: %s\n", err.c_str());
      return kExitUsage;
    }
    a.options.Progress = &record->Progress();
  }
  std::ofstream file;
  std::ostream* out = nullptr;
  if (a.events == "-") {
    out = &std::cout;
  } else if (!a.events.empty()) {
    file.open(a.events, std::ios::binary | std::ios::trunc);
    if (!file) {
      std::fprintf(stderr, "forthold sim: %s: cannot be written\n", a.events.c_str());
      return kExitUsage;
    }
    out = &file;
  }
  std::function<void(const BattleLog::Line&)> sink;
  if (out) sink = [out](const BattleLog::Line& line) { *out << line.dump() << '\n'; };

  SimSummary summary;
  if (!RunBattleSim(a.options, script ? &*script : nullptr, sink, summary, &error)) {
    std::cout.flush();
    std::fprintf(stderr, "forthold sim: %s\n", error.c_str());
    return kExitUsage;
  }
  if (file.is_open()) file.close();
  if (a.json) {
    std::cout << summary.ToJson().dump() << '\n';
  } else {
    FILE* to = a.events == "-" ? stderr : stdout;
    std::cout.flush();
    std::fprintf(to, "%s after %.2f s: %d stars, buildings Blue %d Red %d Yellow %d Green %d Gray %d (%s)\n",
                 summary.Result.c_str(), summary.Seconds, summary.Stars, summary.Buildings[0], summary.Buildings[1],
                 summary.Buildings[2], summary.Buildings[3], summary.Buildings[4], summary.Record.c_str());
  }
  std::cout.flush();
  return kExitOk;
}

Command kSim({"sim", "run a battle headless (scripted input, event log, summary)", kUsage, RunSim});

}  // namespace
}  // namespace fh::app
