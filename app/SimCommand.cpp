// forthold sim: battles headless, for tests, benchmarks and acceptance runs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/BattleParts.h"
#include "app/Commands.h"
#include "app/EventsOutput.h"
#include "battle/BattleSim.h"
#include "engine/core/Log.h"
#include "players/PlayersSim.h"
#include "profile/ProfileSettings.h"
#include "profile/RecordFile.h"

namespace fh::app {
namespace {

// These flags are never registered with CLI11, which would therefore leave them out of the
// generated help. The footer is what makes `sim --help` show them.
const char* kFooter =
    "The player's side (docs/players.md): --autoplay, --ap-NAME VALUE, --cards ID:LEVEL,...,\n"
    "  --selected-card ID, --freeze N, --army N, --lightning N, --mana N, --boosters lightning,mana\n"
    "\n"
    "Exit codes: 0 the battle ran (whatever its result), 2 bad arguments, level or script.";

// DefineSimOptions binds the parser to these fields by reference, so the object has to stay at one
// address until the parse is over. RunSim then reads the finished values.
struct SimArgs {
  SimOptions options;
  std::string script;
  std::string events;
  std::string record;
  bool json = false;
};

// Digits only: "12" passes, while "", "-3" and "3.json" do not.
bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

void DefineSimOptions(CLI::App& cmd, SimArgs& a) {
  cmd.add_option_function<std::string>(
         "--level",
         [&a](const std::string& v) {
           // "7" becomes LevelNumber 7, while "level7.json" and "-7" are taken as file names. A
           // file whose name is all digits needs a path in front, such as "./7".
           if (AllDigits(v)) {
             a.options.LevelNumber = ParseInt("--level", v);
             // "0" passes AllDigits, so the lower bound needs its own test.
             if (a.options.LevelNumber < 1) throw CLI::ValidationError("--level", "must be 1 or more, got " + v);
           } else {
             a.options.LevelFile = v;
           }
         },
         "the stored level N (LevelsJSON/LevelN) or a level file; default: the level the player's level number "
         "chooses")
      ->type_name("N|FILE")
      ->check(NotEmpty("a level number or file"));
  cmd.add_option("--player-level", a.options.PlayerLevel, "the player's level number (default N, or 1)")
      ->type_name("L")
      ->check(AtLeast(1));
  cmd.add_option("--difficulty", a.options.Difficulty, "the player's difficulty level (default 0; cheat rate 1.1^D)")
      ->type_name("D")
      ->check(Between(-100, 100));
  // A record stands in for both the level number and the difficulty, so CLI11 refuses it next to
  // either option.
  cmd.add_option("--record", a.record,
                 "the player's record instead of the two above: a record's JSON (forthold profile export) or the "
                 "older format; the file is not changed")
      ->type_name("FILE")
      ->excludes("--player-level")
      ->excludes("--difficulty");
  AddSeedOption(cmd, a.options.Seed, "seed of the random generator (default 1)");
  cmd.add_option("--until", a.options.Until, "game seconds before the run stops as a Timeout (default 600)")
      ->type_name("SECONDS")
      ->check(Between(0.001, 360000));
  cmd.add_option("--script", a.script, "timed pointer and pause steps (docs/sim.md)")->type_name("FILE");
  cmd.add_option("--events", a.events, "the battle's events as JSON lines, to a file or standard output")
      ->type_name("FILE|-")
      ->check(NotEmpty("a file name or -"));
  cmd.add_flag("--json", a.json, "the summary as one JSON object on standard output");
  // The player's side has its own parser (players/PlayersSim.h).
  cmd.allow_extras();
  cmd.footer(kFooter);
}

// Hands what the sim's own options did not take to the players' parser.
void ParsePlayersFlags(const std::vector<std::string>& args) {
  std::string error;
  // ParseFlag returns how many arguments it took: negative is an error, zero an argument it does
  // not know. For a flag with a value at i = 0 it returns 2, so i becomes 1 here and the loop's
  // own ++i moves on to 2.
  for (size_t i = 0; i < args.size(); ++i) {
    int used = PlayersSimSetup::Current().ParseFlag(args, i, &error);
    if (used < 0) throw ArgError{error};
    if (used == 0) throw ArgError{"unknown argument \"" + args[i] + "\" (see forthold sim --help)"};
    i += static_cast<size_t>(used) - 1;
  }
}

// Failures found here are printed and returned as kExitUsage, but a bad player flag leaves as an
// ArgError, which main catches and prints in the same form.
int RunSim(SimArgs& a, const std::vector<std::string>& extras) {
  ParsePlayersFlags(extras);
  InstallBattleParts();
  // The sim reports what stops a run itself; the engine log speaks only with --verbose.
  if (!Log::Enabled()) Log::SetSink([](LogLevel, std::string_view) {});
  std::optional<SimScript> script;
  std::string error;
  if (!a.script.empty()) {
    script = SimScript::LoadFile(a.script, &error);
    // The check runs only on a script that loaded. Both calls report through the same string, so
    // one message covers either failure.
    if (!script || !CheckPlayersSimScript(*script, &error)) {
      std::fprintf(stderr, "forthold sim: %s\n", error.c_str());
      return kExitUsage;
    }
  }
  // Declared at function level because options.Progress points into the record, which must outlive
  // the battle run below.
  std::unique_ptr<RecordFile> record;
  if (!a.record.empty()) {
    std::string err;
    // The settings load first, and the record is opened only if that worked.
    if (!ProfileSettings::LoadCurrent(&err) || !(record = RecordFile::Open(a.record, &err))) {
      std::fprintf(stderr, "forthold sim: --record: %s\n", err.c_str());
      return kExitUsage;
    }
    a.options.Progress = &record->Progress();
  }
  EventsOutput events;
  if (!events.Open(a.events, &error)) {
    std::fprintf(stderr, "forthold sim: %s\n", error.c_str());
    return kExitUsage;
  }
  auto sink = events.Sink();

  SimSummary summary;
  if (!RunBattleSim(a.options, script ? &*script : nullptr, sink, summary, &error)) {
    // Pushes out whatever std::cout still holds, so that it comes before the error message.
    std::cout.flush();
    std::fprintf(stderr, "forthold sim: %s\n", error.c_str());
    return kExitUsage;
  }
  // The event output is finished before the summary is printed, since both may go to standard
  // output.
  events.Close();
  if (a.json) {
    std::cout << summary.ToJson().dump() << '\n';
  } else {
    // With `--events -` standard output carries JSON lines, so the text summary moves to standard
    // error. The --json summary stays on standard output either way.
    FILE* to = a.events == "-" ? stderr : stdout;
    std::cout.flush();
    std::fprintf(to, "%s after %.2f s: %d stars, buildings Blue %d Red %d Yellow %d Green %d Gray %d (%s)\n",
                 summary.Result.c_str(), summary.Seconds, summary.Stars, summary.Buildings[0], summary.Buildings[1],
                 summary.Buildings[2], summary.Buildings[3], summary.Buildings[4], summary.Record.c_str());
  }
  std::cout.flush();
  return kExitOk;
}

// The outer lambda runs while main builds its parser, before any argument is read. The lambda it
// returns runs after the parse and uses `cmd` again to fetch the arguments left over, so the
// subcommand must still exist then.
const Command kSim("sim", "run a battle headless (scripted input, event log, summary)", [](CLI::App& cmd) {
  cmd.description("Runs one battle headless at fixed 1/60 s steps as fast as the CPU allows.");
  // Shared ownership keeps the bound fields alive after this lambda returns, because the runner
  // holds a copy of the pointer.
  auto a = std::make_shared<SimArgs>();
  DefineSimOptions(cmd, *a);
  return [a, &cmd] { return RunSim(*a, Extras(cmd)); };
});

}  // namespace
}  // namespace fh::app
