#include "players/LevelCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "battle/BattleSim.h"
#include "engine/resources/Resources.h"
#include "players/PlayersSim.h"

namespace fh {

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

std::vector<int> StoredLevelNumbers() {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Resources::Root() / "LevelsJSON", ec)) {
    // "Level" + N + ".json", N without leading zeros.
    std::string file = e.path().filename().string();
    if (!e.is_regular_file() || file.size() < 11 || file.rfind("Level", 0) != 0 ||
        file.substr(file.size() - 5) != ".json")
      continue;
    std::string digits = file.substr(5, file.size() - 10);
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    out.push_back(std::stoi(digits));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool RunAutoplayedBattle(int level, int difficulty, unsigned seed, double until, const AutoplayParams& params,
                         std::string& result, double& seconds, std::string* error) {
  PlayersSimSetup& setup = PlayersSimSetup::Current();
  setup.Reset();
  setup.Autoplay = true;
  setup.Params = params;
  SimOptions o;
  o.LevelNumber = level;
  o.PlayerLevel = level;
  o.Difficulty = difficulty;
  o.Seed = seed;
  o.Until = until;
  SimSummary summary;
  bool ok = RunBattleSim(o, nullptr, {}, summary, error);
  setup.Reset();
  result = summary.Result;
  seconds = summary.Seconds;
  return ok;
}

bool RunLevelCheck(const LevelCheckOptions& options, std::vector<LevelCheckRow>& rows, std::string* error,
                   const std::function<void(const LevelCheckRow&)>& progress) {
  std::vector<int> levels = options.Levels.empty() ? StoredLevelNumbers() : options.Levels;
  if (levels.empty()) {
    if (error) *error = "no levels under " + (Resources::Root() / "LevelsJSON").string();
    return false;
  }
  for (int level : levels) {
    for (int difficulty : options.Difficulties) {
      LevelCheckRow row;
      row.Level = level;
      row.Difficulty = difficulty;
      std::vector<double> all, wins;
      for (int seed = 1; seed <= options.Seeds; ++seed) {
        std::string result;
        double seconds = 0;
        std::string why;
        if (!RunAutoplayedBattle(level, difficulty, static_cast<unsigned>(seed), options.Until, options.Params, result,
                                 seconds, &why)) {
          if (error) *error = "level " + std::to_string(level) + ": " + why;
          return false;
        }
        ++row.Runs;
        row.GameSeconds += seconds;
        all.push_back(seconds);
        if (result == "Win") {
          ++row.Wins;
          wins.push_back(seconds);
        } else {
          row.LostSeeds.push_back(seed);
          ++(result == "Fail" ? row.Fails : row.Timeouts);
        }
      }
      row.MedianSeconds = Median(all);
      row.MedianWinSeconds = Median(wins);
      rows.push_back(row);
      if (progress) progress(row);
    }
  }
  return true;
}

std::string FormatLevelCheck(const std::vector<LevelCheckRow>& rows) {
  std::string out = "| level | difficulty | wins | fails | timeouts | median battle (s) | median win (s) |\n"
                    "|---:|---:|---:|---:|---:|---:|---:|\n";
  char line[160];
  for (const LevelCheckRow& r : rows) {
    std::snprintf(line, sizeof line, "| %d | %d | %d/%d | %d | %d | %.1f | %.1f |\n", r.Level, r.Difficulty, r.Wins,
                  r.Runs, r.Fails, r.Timeouts, r.MedianSeconds, r.MedianWinSeconds);
    out += line;
  }
  return out;
}

}  // namespace fh
