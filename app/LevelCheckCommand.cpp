// forthold levelcheck: every stored level autoplayed over many seeds.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/BattleParts.h"
#include "app/Commands.h"
#include "engine/core/Log.h"
#include "players/LevelCheck.h"
#include "players/PlayersSim.h"

namespace fh::app {
namespace {

// Plays the stored levels with the autoplayer over many seeds and reports how often each was won.
// RunLevelCheckCommand turns the raw arguments into LevelCheckOptions, using ParseList for lists
// and ranges, and RunLevelCheck fills one row per level and difficulty while DrawBar shows its
// progress. The rows then go out as a table or as JSON. Only the level 1 rows decide between
// success and failure in the exit code.
const char* kUsage =
    "usage: forthold levelcheck [--levels A-B|N,...] [--difficulties D,...] [--seeds N] [--jobs N]\n"
    "                           [--until SECONDS] [--json] [--cards ID:LEVEL,... [--selected-card ID]]\n"
    "                           [--ap-NAME VALUE ...]\n"
    "\n"
    "Plays every level of assets/LevelsJSON with the autoplayer on seeds 1..N at each difficulty and prints\n"
    "a table of wins and median battle lengths (docs/levels.md). Battles run in parallel worker processes;\n"
    "each is deterministic, so the table does not depend on --jobs.\n"
    "  --levels A-B|N,...    the levels to play (default: every stored level)\n"
    "  --difficulties D,...  the player's difficulty levels (default 0,4)\n"
    "  --seeds N             seeds 1 to N (default 20)\n"
    "  --jobs N              worker processes (default: one per core)\n"
    "  --until SECONDS       game seconds before a battle counts as a timeout (default 600)\n"
    "  --json                the rows as a JSON array instead of the table\n"
    "  --cards ID:LEVEL,...  the player's cards (default: at each level the cards a player typically holds\n"
    "                        there: every card unlocked by then, one upgrade level per eight levels since\n"
    "                        its unlock, the strongest selected)\n"
    "  --selected-card ID    the card played with --cards (default: the first listed)\n"
    "  --ap-NAME VALUE       an autoplayer parameter (forthold help sim)\n"
    "\n"
    "A progress bar is drawn while standard output is a terminal.\n"
    "Exit codes: 0 level 1 was won on every seed, 1 it was not, 2 bad arguments or a level that cannot be played.";

// Expands a comma list of numbers and A-B ranges in the order given, keeping duplicates: "1-3,7"
// gives 1, 2, 3, 7 and "2,2" gives 2 twice.
std::vector<int> ParseList(const std::string& flag, const std::string& v, int min, int max) {
  std::vector<int> out;
  size_t start = 0;
  // The <= lets an empty text, or the empty part after a trailing comma, reach ParseInt and be
  // refused: for "1," start becomes 2, which equals the size.
  while (start <= v.size()) {
    size_t comma = v.find(',', start);
    std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The search starts at the second character so that a leading minus is a sign, not a range
    // dash. "-5--2" splits at index 2 into -5 and -2.
    size_t dash = part.find('-', 1);
    int a = ParseInt(flag, dash == std::string::npos ? part : part.substr(0, dash));
    int b = dash == std::string::npos ? a : ParseInt(flag, part.substr(dash + 1));
    // With a <= b required as well, testing a against min and b against max bounds every number
    // between them, before the loop adds any.
    if (a < min || b > max || a > b)
      throw ArgError{flag + " wants numbers from " + std::to_string(min) + " to " + std::to_string(max) +
                     " (or A-B ranges), got \"" + part + "\""};
    for (int i = a; i <= b; ++i) out.push_back(i);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// "[#####.....]  312/6000  5%  eta 4m10s" redrawn in place.
void DrawBar(int done, int total, double wall) {
  const int width = 30;
  // Integer division rounds down, so the bar is full only when done reaches total: 312 of 6000
  // fills 312 * 30 / 6000 = 1 cell. A total of 0 shows a full bar and 100%.
  int filled = total > 0 ? done * width / total : width;
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = 0;
  // Assumes the remaining battles take the average time so far: 312 of 6000 done in 30 s leaves 30
  // * 5688 / 312 = 546 s, shown as 9m06s. Before the first battle ends there is no average, so it
  // shows 0.
  double eta = done > 0 ? wall * (total - done) / done : 0;
  std::printf("\r[%s] %d/%d %3d%%  eta %dm%02ds ", bar, done, total, total > 0 ? done * 100 / total : 100,
              static_cast<int>(eta) / 60, static_cast<int>(eta) % 60);
  // The line ends without a newline, so a line-buffered terminal would hold it back without this
  // flush.
  std::fflush(stdout);
}

int RunLevelCheckCommand(const std::vector<std::string>& args) {
  LevelCheckOptions o;
  o.Jobs = DefaultLevelCheckJobs();
  bool json = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& f = args[i];
    if (f == "--levels") {
      o.Levels = ParseList(f, FlagValue(args, i), 1, 100000);
    } else if (f == "--difficulties") {
      o.Difficulties = ParseList(f, FlagValue(args, i), -100, 100);
    } else if (f == "--seeds") {
      o.Seeds = ParseInt(f, FlagValue(args, i));
      if (o.Seeds < 1 || o.Seeds > 10000) throw ArgError{"--seeds wants 1 to 10000"};
    } else if (f == "--jobs") {
      o.Jobs = ParseInt(f, FlagValue(args, i));
      if (o.Jobs < 1 || o.Jobs > 1024) throw ArgError{"--jobs wants 1 to 1024"};
    } else if (f == "--until") {
      o.Until = ParseDouble(f, FlagValue(args, i));
      // Written as !(x > 0) so that NaN, which strtod accepts, is refused together with zero and
      // negative values.
      if (!(o.Until > 0) || o.Until > 360000) throw ArgError{"--until wants game seconds above 0 (at most 360000)"};
    } else if (f == "--json") {
      json = true;
    } else if (f == "--cards" || f == "--selected-card") {
      // These two flags go through the simulator's own parser. It starts empty for each flag, so
      // only what this flag set is copied and an earlier one is not overwritten.
      PlayersSimSetup parsed;
      std::string error;
      int used = parsed.ParseFlag(args, i, &error);
      if (used <= 0) throw ArgError{error.empty() ? f + " needs a value" : error};
      // The parser's count includes the flag itself, and the loop adds one more step: 2 used
      // arguments move i by 1 here and by 1 there.
      i += static_cast<size_t>(used - 1);
      if (parsed.Cards) o.Cards = *parsed.Cards;
      if (parsed.SelectedCard) o.SelectedCard = *parsed.SelectedCard;
    } else if (f.rfind("--ap-", 0) == 0) {
      std::string error;
      // Drops the five characters of "--ap-", so --ap-NAME sets the parameter NAME.
      if (!o.Params.Set(f.substr(5), FlagValue(args, i), &error)) throw ArgError{error};
    } else {
      throw ArgError{"unknown argument \"" + f + "\" (see forthold help levelcheck)"};
    }
  }
  // Comes after parsing, so a bad argument ends the command before anything is installed, and
  // before RunLevelCheck, whose battles need the parts.
  InstallBattleParts();
  // Unless logging is already enabled, a sink that ignores its input is installed, which keeps log
  // lines out of the report.
  if (!Log::Enabled()) Log::SetSink([](LogLevel, std::string_view) {});
  std::vector<LevelCheckRow> rows;
  std::string error;
  auto started = std::chrono::steady_clock::now();
  auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  // Redirected output gets no bar, so a file or pipe receives no carriage returns.
  bool bar = isatty(STDOUT_FILENO);
  bool ok = RunLevelCheck(o, rows, &error, [&](int done, int total) {
    if (bar) DrawBar(done, total, wall());
  });
  // Writes 60 blanks over the bar and returns to the start of the line, where the report then
  // begins.
  if (bar) std::printf("\r%*s\r", 60, "");
  if (!ok) {
    std::fprintf(stderr, "forthold levelcheck: %s\n", error.c_str());
    return kExitUsage;
  }
  double seconds = wall();
  double gameSeconds = 0;
  for (const LevelCheckRow& r : rows) gameSeconds += r.GameSeconds;
  // Each row covers all seeds of one level at one difficulty: 3 rows at 20 seeds are 60 battles.
  int battles = static_cast<int>(rows.size()) * o.Seeds;
  if (json) {
    std::printf("%s\n", LevelCheckJson(rows).c_str());
  } else {
    std::fputs(FormatLevelCheck(rows).c_str(), stdout);
    std::printf("\n%d battles, %.0f game seconds in %.1f wall seconds on %d job(s) (%.0fx real time)\n", battles,
                gameSeconds, seconds, o.Jobs, seconds > 0 ? gameSeconds / seconds : 0.0);
  }
  // Stays true unless a level 1 row has fewer wins than runs; losses on other levels do not change
  // the exit code. With --json the loop still sets the result but prints nothing, so standard
  // output holds just the array.
  bool firstWon = true;
  for (const LevelCheckRow& r : rows)
    if (r.Level == 1 && r.Wins != r.Runs) {
      firstWon = false;
      if (json) continue;
      std::printf("level 1 lost at difficulty %d on seed(s):", r.Difficulty);
      for (int s : r.LostSeeds) std::printf(" %d", s);
      std::printf("\n");
    }
  return firstWon ? kExitOk : kExitFailure;
}

Command kLevelCheck({"levelcheck", "play every stored level with the autoplayer over many seeds", kUsage,
                     RunLevelCheckCommand});

}  // namespace
}  // namespace fh::app
