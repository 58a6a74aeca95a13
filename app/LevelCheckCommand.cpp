// forthold levelcheck: every stored level autoplayed over many seeds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/BattleParts.h"
#include "app/Commands.h"
#include "engine/core/Log.h"
#include "players/LevelCheck.h"
#include "players/PlayersSim.h"

namespace fh::app {
namespace {

const char* kDescription =
    "Plays every level of assets/LevelsJSON with the autoplayer on seeds 1..N at each difficulty and prints\n"
    "a table of wins and median battle lengths (docs/levels.md). Battles run in parallel worker processes;\n"
    "each is deterministic, so the table does not depend on --jobs.";

const char* kFooter =
    "  --ap-NAME VALUE       an autoplayer parameter (forthold help sim)\n"
    "\n"
    "The typical hand: every card unlocked by the level, one upgrade level per eight levels since its\n"
    "unlock, the strongest selected.\n"
    "A progress bar is drawn while standard output is a terminal.\n"
    "Exit codes: 0 level 1 was won on every seed, 1 it was not, 2 bad arguments or a level that cannot be played.";

// What the command line gives. `cards` and `selected` stay raw here until ReadPlayersFlags turns
// them into the hand inside `options`, since the selected card can only be checked against the
// parsed list.
struct LevelCheckArgs {
  LevelCheckOptions options;
  std::string cards;
  std::optional<int> selected;
  bool json = false;
};

// "1-3,7" into 1, 2, 3, 7; the error says what the option wants ("" when fine).
std::string ReadList(const std::string& v, int min, int max, std::vector<int>* out) {
  // Built up front because both failures below, an unreadable number and a range out of bounds,
  // end with the same words plus the offending part.
  std::string want = "wants numbers from " + std::to_string(min) + " to " + std::to_string(max) +
                     " (or A-B ranges), got \"";
  size_t start = 0;
  // The test is <= so that a trailing comma still yields a last, empty part, which goes to
  // ParseInt like the others instead of being passed over.
  while (start <= v.size()) {
    size_t comma = v.find(',', start);
    std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The search starts at index 1 so that a leading minus stays a sign. "-4" has no range dash,
    // while "-4--2" splits at index 2 into -4 and -2.
    size_t dash = part.find('-', 1);
    int a = 0, b = 0;
    try {
      a = ParseInt("", dash == std::string::npos ? part : part.substr(0, dash));
      b = dash == std::string::npos ? a : ParseInt("", part.substr(dash + 1));
    } catch (const ArgError&) {
      return want + part + "\"";
    }
    // Since a <= b is also required, checking a against min and b against max bounds the whole
    // range. "3-1" is refused rather than read backwards.
    if (a < min || b > max || a > b) return want + part + "\"";
    // With a null `out` the list is only checked. Numbers are appended as written, so "1,1" gives
    // 1 twice and the order is kept.
    for (int i = a; i <= b && out; ++i) out->push_back(i);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return "";
}

// ReadList runs twice per option: the validator calls it with no output to get the error text,
// then the callback fills `into`. CLI11 validates before it calls back, which is why the callback
// can ignore the result. `into` is held by reference and must outlive parsing.
CLI::Option* AddListOption(CLI::App& cmd, const std::string& name, std::vector<int>& into, int min, int max,
                           const std::string& help) {
  return cmd
      .add_option_function<std::string>(
          name,
          [&into, min, max](const std::string& v) {
            into.clear();
            ReadList(v, min, max, &into);
          },
          help)
      ->check(CLI::Validator([min, max](std::string& v) { return ReadList(v, min, max, nullptr); }, ""));
}

void DefineLevelCheckOptions(CLI::App& cmd, LevelCheckArgs& a) {
  LevelCheckOptions& o = a.options;
  // Set before --jobs is bound to the field, so the computed default stands when the option is
  // absent.
  o.Jobs = DefaultLevelCheckJobs();
  AddListOption(cmd, "--levels", o.Levels, 1, 100000, "the levels to play (default: every stored level)")
      ->type_name("A-B|N,...");
  AddListOption(cmd, "--difficulties", o.Difficulties, -100, 100, "the player's difficulty levels (default 0,4)")
      ->type_name("D,...");
  cmd.add_option("--seeds", o.Seeds, "seeds 1 to N (default 20)")->type_name("N")->check(Between(1, 10000));
  cmd.add_option("--jobs", o.Jobs, "worker processes (default: one per core)")
      ->type_name("N")
      ->check(Between(1, 1024));
  cmd.add_option("--until", o.Until, "game seconds before a battle counts as a timeout (default 600)")
      ->type_name("SECONDS")
      ->check(Between(0.001, 360000));
  cmd.add_flag("--json", a.json, "the rows as a JSON array instead of the table");
  cmd.add_option("--cards", a.cards,
                 "the player's cards (default: the hand a player typically holds at each level)")
      ->type_name("ID:LEVEL,...")
      ->check(NotEmpty("ID:LEVEL pairs"));
  cmd.add_option_function<int>(
         "--selected-card", [&a](int id) { a.selected = id; }, "the card played with --cards (default: the first listed)")
      ->type_name("ID")
      ->check(Between(0, 8))
      ->needs("--cards");
  // The autoplayer's --ap-NAME VALUE pairs are read by its own parser.
  cmd.allow_extras();
  cmd.footer(kFooter);
}

// The hand and the autoplayer parameters, read by the players' parser.
void ReadPlayersFlags(LevelCheckArgs& a, const std::vector<std::string>& extras) {
  LevelCheckOptions& o = a.options;
  if (!a.cards.empty()) {
    PlayersSimSetup parsed;
    std::string error;
    // A return other than 2, the number of strings passed in, counts as a failure and its message
    // becomes the usage error.
    if (parsed.ParseFlag({"--cards", a.cards}, 0, &error) != 2) throw ArgError{error};
    o.Cards = *parsed.Cards;
    // Without --selected-card the first listed card is taken, which passes the ownership check
    // below by itself. An explicit id has to match one of the parsed cards.
    o.SelectedCard = a.selected.value_or(o.Cards.front().Id);
    bool owned = false;
    for (const OwnedCard& c : o.Cards) owned |= c.Id == o.SelectedCard;
    if (!owned)
      throw ArgError{"--selected-card " + std::to_string(o.SelectedCard) + " is not among the --cards"};
  }
  for (size_t i = 0; i < extras.size(); ++i) {
    const std::string& f = extras[i];
    // The subcommand accepts extra arguments, so CLI11 does not reject a mistyped option; this
    // line does.
    if (f.rfind("--ap-", 0) != 0) throw ArgError{"unknown argument \"" + f + "\" (see forthold levelcheck --help)"};
    std::string error;
    // substr(5) drops "--ap-". FlagValue moves `i` on to the value, so the loop's own ++i lands on
    // the next flag. `f` refers to the element itself and is not affected by that move.
    if (!o.Params.Set(f.substr(5), FlagValue(extras, i), &error)) throw ArgError{error};
  }
}

// "[#####.....]  312/6000  5%  eta 4m10s" redrawn in place.
void DrawBar(int done, int total, double wall) {
  const int width = 30;
  // Integer division rounds down: 1500 of 6000 fills 7 of the 30 cells and shows 25%. A total of 0
  // draws a full bar at 100% instead of dividing by zero.
  int filled = total > 0 ? done * width / total : width;
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = 0;
  // Assumes the remaining battles take as long as the finished ones: 1500 of 6000 after 60 seconds
  // leaves 60 * 4500 / 1500 = 180, shown as 3m00s. Before the first battle finishes it shows 0.
  double eta = done > 0 ? wall * (total - done) / done : 0;
  std::printf("\r[%s] %d/%d %3d%%  eta %dm%02ds ", bar, done, total, total > 0 ? done * 100 / total : 100,
              static_cast<int>(eta) / 60, static_cast<int>(eta) % 60);
  std::fflush(stdout);
}

// Settles the flags first, so a bad argument throws ArgError before anything is installed or
// played. The exit code depends only on the level 1 rows, though every row is printed.
int RunLevelCheckCommand(LevelCheckArgs& a, const std::vector<std::string>& extras) {
  ReadPlayersFlags(a, extras);
  const LevelCheckOptions& o = a.options;
  InstallBattleParts();
  // When logging is off, a sink that discards its lines is installed; one already in use is left
  // alone.
  if (!Log::Enabled()) Log::SetSink([](LogLevel, std::string_view) {});
  std::vector<LevelCheckRow> rows;
  std::string error;
  auto started = std::chrono::steady_clock::now();
  auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  // Redirected output gets no carriage returns or bar fragments, only the result.
  bool bar = isatty(STDOUT_FILENO);
  bool ok = RunLevelCheck(o, rows, &error, [&](int done, int total) {
    if (bar) DrawBar(done, total, wall());
  });
  // Writes 60 spaces over the bar and returns to the start of the line, where the table or the
  // error then begins.
  if (bar) std::printf("\r%*s\r", 60, "");
  if (!ok) {
    std::fprintf(stderr, "forthold levelcheck: %s\n", error.c_str());
    return kExitUsage;
  }
  double seconds = wall();
  double gameSeconds = 0;
  for (const LevelCheckRow& r : rows) gameSeconds += r.GameSeconds;
  // Each row stands for one level at one difficulty, played on seeds 1 to N: 10 rows with 20 seeds
  // are 200 battles.
  int battles = static_cast<int>(rows.size()) * o.Seeds;
  if (a.json) {
    std::printf("%s\n", LevelCheckJson(rows).c_str());
  } else {
    std::fputs(FormatLevelCheck(rows).c_str(), stdout);
    std::printf("\n%d battles, %.0f game seconds in %.1f wall seconds on %d job(s) (%.0fx real time)\n", battles,
                gameSeconds, seconds, o.Jobs, seconds > 0 ? gameSeconds / seconds : 0.0);
  }
  // If --levels leaves out level 1, no row matches below and the command exits with 0.
  bool firstWon = true;
  for (const LevelCheckRow& r : rows)
    if (r.Level == 1 && r.Wins != r.Runs) {
      firstWon = false;
      // The loss still counts towards the exit code, but the sentence is left out so that standard
      // output holds nothing but the JSON.
      if (a.json) continue;
      std::printf("level 1 lost at difficulty %d on seed(s):", r.Difficulty);
      for (int s : r.LostSeeds) std::printf(" %d", s);
      std::printf("\n");
    }
  return firstWon ? kExitOk : kExitFailure;
}

const Command kLevelCheck("levelcheck", "play every stored level with the autoplayer over many seeds",
                          [](CLI::App& cmd) {
                            cmd.description(kDescription);
                            auto a = std::make_shared<LevelCheckArgs>();
                            DefineLevelCheckOptions(cmd, *a);
                            // The extras are known only after parsing, so they are fetched from
                            // `cmd` when the command runs, not while it is being defined.
                            return [a, &cmd] { return RunLevelCheckCommand(*a, Extras(cmd)); };
                          });

}  // namespace
}  // namespace fh::app
