#pragma once
// The level check: every stored level played by the autoplayer over a range
// of seeds at chosen difficulties, summed up as wins and battle lengths.
#include <functional>
#include <string>
#include <vector>

#include "players/AutoplayStrategy.h"

namespace fh {

struct LevelCheckOptions {
  std::vector<int> Levels;  // empty: every LevelsJSON/LevelN resource
  std::vector<int> Difficulties{0, 4};
  int Seeds = 20;           // seeds 1 ... Seeds
  double Until = 600;       // game seconds before a battle counts as a timeout
  AutoplayParams Params;
};

struct LevelCheckRow {
  int Level = 0;
  int Difficulty = 0;
  int Runs = 0, Wins = 0, Fails = 0, Timeouts = 0;
  double MedianSeconds = 0;  // over every run (a timeout counts at its limit)
  double MedianWinSeconds = 0;
  double GameSeconds = 0;    // all runs together
  std::vector<int> LostSeeds;
};

// The stored level numbers (LevelsJSON/LevelN.json under the resource root), ascending.
std::vector<int> StoredLevelNumbers();

// Plays every level, difficulty and seed; `progress` (may be empty) hears of
// every finished row. False with `error` when a battle cannot be run.
bool RunLevelCheck(const LevelCheckOptions& options, std::vector<LevelCheckRow>& rows, std::string* error,
                   const std::function<void(const LevelCheckRow&)>& progress = {});

// One autoplayed battle (the sim's players setup is reset around it); true when it ran. `result` is "Win", "Fail" or "Timeout".
bool RunAutoplayedBattle(int level, int difficulty, unsigned seed, double until, const AutoplayParams& params,
                         std::string& result, double& seconds, std::string* error);

// The table as text: one line per level and difficulty.
std::string FormatLevelCheck(const std::vector<LevelCheckRow>& rows);

}  // namespace fh
