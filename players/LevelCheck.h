#pragma once
// The level check: every stored level played by the autoplayer over a range
// of seeds at chosen difficulties, summed up as wins and battle lengths.
#include <functional>
#include <string>
#include <vector>

#include "battle/PlayerProgress.h"
#include "players/AutoplayStrategy.h"

namespace fh {

struct LevelCheckOptions {
  std::vector<int> Levels;  // empty: every LevelsJSON/LevelN resource
  std::vector<int> Difficulties{0, 4};
  int Seeds = 20;           // seeds 1 ... Seeds
  double Until = 600;       // game seconds before a battle counts as a timeout
  int Jobs = 1;             // worker processes; 1 plays every battle in this process
  AutoplayParams Params;
  // The player's cards: empty plays each level with TypicalCards(level);
  // otherwise these cards, with SelectedCard played (-1: the first).
  std::vector<OwnedCard> Cards;
  int SelectedCard = -1;
};

// The cards a player typically holds at a player level: every card unlocked
// by then, each one upgrade level up for every eight levels since its unlock,
// the strongest of them selected.
struct PlayerCards {
  std::vector<OwnedCard> Cards;
  int Selected = 0;
};
PlayerCards TypicalCards(int playerLevel);

// How far a check has come: battles finished out of all.
using LevelCheckProgress = std::function<void(int done, int total)>;

// Worker processes to use by default: one per core.
int DefaultLevelCheckJobs();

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

// Plays every level, difficulty and seed, on `options.Jobs` worker processes
// (each battle is deterministic, so the rows do not depend on the job count);
// rows come in level then difficulty order. `progress` (may be empty) hears of
// every finished battle. False with `error` when a battle cannot be run.
bool RunLevelCheck(const LevelCheckOptions& options, std::vector<LevelCheckRow>& rows, std::string* error,
                   const LevelCheckProgress& progress = {});

// One autoplayed battle (the sim's players setup is reset around it); true when it ran. `result` is "Win", "Fail" or "Timeout".
// `cards` empty: the cards of the sim's default record (card 0 at level 1).
bool RunAutoplayedBattle(int level, int difficulty, unsigned seed, double until, const AutoplayParams& params,
                         std::string& result, double& seconds, std::string* error, const PlayerCards* cards = nullptr);

// The table as text: one line per level and difficulty.
std::string FormatLevelCheck(const std::vector<LevelCheckRow>& rows);

// The rows as a JSON array text.
std::string LevelCheckJson(const std::vector<LevelCheckRow>& rows);

}  // namespace fh
