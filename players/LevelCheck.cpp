/*
 * Plays autoplayed battles over levels, difficulties and seeds and sums them up as rows, a text
 * table or JSON. RunLevelCheck lays the battles out in one list with the seeds running fastest,
 * and each outcome is stored at its battle's index, so the order of finishing does not matter. The
 * battles run in this process or on forked workers, which inherit the list and exchange only
 * indices and fixed-size outcomes through two pipes. Afterwards the outcomes are cut into groups
 * of Seeds, one row each.
 */
#include "players/LevelCheck.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "battle/BattleSim.h"
#include "engine/resources/Resources.h"
#include "players/CardCatalog.h"
#include "players/PlayersSim.h"

namespace fh {

namespace {

// Takes a copy, since sorting would disturb the caller's order. An even count averages the middle
// pair: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Battle {
  // RunLevelCheck fills this by position, so the field order matters.
  int Level = 0, Difficulty = 0, Seed = 0;
};

// What a worker sends back for one battle: fixed size, below PIPE_BUF, so a
// write of one outcome is never interleaved with another worker's.
struct Outcome {
  int32_t Index = -1;
  int32_t Ran = 0;
  // Character arrays instead of strings, because the struct crosses the pipe as raw bytes. The
  // longest result, "Timeout", needs 8 with its terminator.
  char Result[12] = {};
  double Seconds = 0;
  char Error[256] = {};
};
// With 8-byte aligned doubles the struct takes 288 bytes, while POSIX guarantees a PIPE_BUF of at
// least 512.
static_assert(sizeof(Outcome) < PIPE_BUF);

// The index must be valid; Work checks it before calling. A battle that cannot run is still
// returned as an outcome, with Ran at 0 and the error cut to 255 characters.
Outcome Play(const std::vector<Battle>& battles, int index, const LevelCheckOptions& o) {
  const Battle& b = battles[index];
  Outcome out;
  out.Index = index;
  std::string result, why;
  PlayerCards cards;
  if (o.Cards.empty()) {
    cards = TypicalCards(b.Level);
  } else {
    cards.Cards = o.Cards;
    cards.Selected = o.SelectedCard >= 0 ? o.SelectedCard : o.Cards.front().Id;
  }
  out.Ran = RunAutoplayedBattle(b.Level, b.Difficulty, static_cast<unsigned>(b.Seed), o.Until, o.Params, result,
                                out.Seconds, &why, &cards);
  std::snprintf(out.Result, sizeof out.Result, "%s", result.c_str());
  std::snprintf(out.Error, sizeof out.Error, "%s", why.c_str());
  return out;
}

// Gathers short reads until size bytes have arrived. A closed pipe gives false, which is how a
// worker learns that no tasks are left.
bool ReadFull(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A worker: takes battle numbers from `tasks` until it closes, answers on `results`.
[[noreturn]] void Work(int tasks, int results, const std::vector<Battle>& battles, const LevelCheckOptions& o) {
  int32_t index = 0;
  while (ReadFull(tasks, &index, sizeof index)) {
    if (index < 0 || index >= static_cast<int>(battles.size())) break;
    Outcome out = Play(battles, index, o);
    if (write(results, &out, sizeof out) != static_cast<ssize_t>(sizeof out)) break;
  }
  // _exit skips the exit handlers and static destructors inherited from the parent, and it does
  // not flush stdio either, so that is done by hand.
  std::fflush(nullptr);
  _exit(0);
}

// Plays every battle on `jobs` forked workers that pull battle numbers from
// one pipe, so a long battle does not hold up the others.
bool PlayInWorkers(const std::vector<Battle>& battles, const LevelCheckOptions& o, int jobs,
                   std::vector<Outcome>& outcomes, std::string* error, const LevelCheckProgress& progress) {
  int tasks[2], results[2];
  if (pipe(tasks) != 0) {
    if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe(results) != 0) {
    if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(tasks[0]);
    close(tasks[1]);
    return false;
  }
  // Text still buffered at the fork would be copied into each worker and printed again by its own
  // flush.
  std::fflush(nullptr);
  std::vector<pid_t> workers;
  for (int w = 0; w < jobs; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      // A worker that kept the write end of the task pipe open would never see it close and would
      // wait forever.
      close(tasks[1]);
      close(results[0]);
      Work(tasks[0], results[1], battles, o);
    }
    // When a later fork fails, the workers already started take on all the battles.
    if (pid < 0) break;
    workers.push_back(pid);
  }
  close(tasks[0]);
  // With the parent's copy closed, the result pipe reports its end once the workers are gone.
  close(results[1]);
  bool ok = !workers.empty();
  if (!ok && error) *error = std::string("cannot start a worker: ") + std::strerror(errno);
  // Writing must not block: a parent stuck on a full task pipe could not empty the result pipe,
  // and both sides would wait for each other. The read end keeps blocking, as ReadFull needs.
  fcntl(tasks[1], F_SETFL, fcntl(tasks[1], F_GETFL) | O_NONBLOCK);

  int total = static_cast<int>(battles.size());
  int32_t next = 0;
  int done = 0;
  while (ok && done < total) {
    pollfd fds[2] = {{results[0], POLLIN, 0}, {tasks[1], POLLOUT, 0}};
    // Once the last index is sent the task pipe is closed, so only the results are polled.
    int n = poll(fds, next < total ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // Queues as many indices as the pipe takes. A write this small goes in whole or not at all, so
    // next always names the first unsent battle.
    if (next < total && (fds[1].revents & POLLOUT)) {
      while (next < total && write(tasks[1], &next, sizeof next) == static_cast<ssize_t>(sizeof next)) ++next;
      // Closing lets the workers drain the queued indices and then leave their loop.
      if (next == total) close(tasks[1]);
    }
    // If a worker dies, its outcome never arrives; the others finish, the pipe hangs up, and the
    // failed read turns that into an error.
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      Outcome out;
      if (!ReadFull(results[0], &out, sizeof out) || out.Index < 0 || out.Index >= total) {
        if (error) *error = "a worker stopped before its battles were done";
        ok = false;
        break;
      }
      outcomes[out.Index] = out;
      ++done;
      if (progress) progress(done, total);
    }
  }
  // Matches the close in the loop, so the descriptor is closed once on either path.
  if (next < total) close(tasks[1]);
  close(results[0]);
  for (pid_t pid : workers) {
    int status = 0;
    // After a failure, workers may still be deep in long battles, so they are stopped rather than
    // waited out.
    if (!ok) kill(pid, SIGTERM);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return ok;
}

}  // namespace

// hardware_concurrency may return 0 when the count is unknown.
int DefaultLevelCheckJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

std::vector<int> StoredLevelNumbers() {
  std::vector<int> out;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(Resources::Root() / "LevelsJSON", ec)) {
    // "Level" + N + ".json", N without leading zeros.
    std::string file = e.path().filename().string();
    // The shortest name that fits, such as "Level7.json", has 11 characters.
    if (!e.is_regular_file() || file.size() < 11 || file.rfind("Level", 0) != 0 ||
        file.substr(file.size() - 5) != ".json")
      continue;
    // "Level12.json" has 12 characters, so two are taken from position 5: "12".
    std::string digits = file.substr(5, file.size() - 10);
    // Six digits at most keep std::stoi within int. Level 0 is refused along with leading zeros.
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    out.push_back(std::stoi(digits));
  }
  std::sort(out.begin(), out.end());
  return out;
}

PlayerCards TypicalCards(int playerLevel) {
  PlayerCards out;
  float best = -1;
  for (const CardConfig& c : CardConfigs()) {
    if (c.UnlocksAtLevel > playerLevel) continue;
    // Unlocked at 3 and played at 20, a card gets 1 + 17 / 8 = 3. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow.
    int upgrade = std::clamp(1 + (playerLevel - c.UnlocksAtLevel) / 8, 1, std::max(1, c.MaxLevel));
    out.Cards.push_back({c.Id, upgrade});
    // On equal power the earlier card stays selected.
    if (float power = c.PowerAt(upgrade); power > best) {
      best = power;
      out.Selected = c.Id;
    }
  }
  if (out.Cards.empty()) out.Cards.push_back({0, 1});
  return out;
}

bool RunAutoplayedBattle(int level, int difficulty, unsigned seed, double until, const AutoplayParams& params,
                         std::string& result, double& seconds, std::string* error, const PlayerCards* cards) {
  PlayersSimSetup& setup = PlayersSimSetup::Current();
  // The setup is shared through Current(), so it is reset before and after the battle to keep
  // cards and parameters from reaching another one.
  setup.Reset();
  setup.Autoplay = true;
  setup.Params = params;
  if (cards) {
    setup.Cards = cards->Cards;
    setup.SelectedCard = cards->Selected;
  }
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

// Rows are appended to what the caller passes in, and rows finished before a failed battle is met
// stay there.
bool RunLevelCheck(const LevelCheckOptions& options, std::vector<LevelCheckRow>& rows, std::string* error,
                   const LevelCheckProgress& progress) {
  std::vector<int> levels = options.Levels.empty() ? StoredLevelNumbers() : options.Levels;
  if (levels.empty()) {
    if (error) *error = "no levels under " + (Resources::Root() / "LevelsJSON").string();
    return false;
  }
  // A seed count of zero would also keep the grouping loop below from advancing.
  if (options.Seeds < 1 || options.Difficulties.empty()) {
    if (error) *error = "no seeds or no difficulties to play";
    return false;
  }
  std::vector<Battle> battles;
  // Levels 1 and 2, difficulties 0 and 4 and 20 seeds make 80 battles; indices 20 to 39 are level
  // 1 at difficulty 4.
  for (int level : levels)
    for (int difficulty : options.Difficulties)
      for (int seed = 1; seed <= options.Seeds; ++seed) battles.push_back({level, difficulty, seed});
  int total = static_cast<int>(battles.size());
  std::vector<Outcome> outcomes(battles.size());
  int jobs = std::clamp(options.Jobs, 1, std::max(1, total));
  if (jobs == 1) {
    for (int i = 0; i < total; ++i) {
      outcomes[i] = Play(battles, i, options);
      if (!outcomes[i].Ran) break;  // reported below
      if (progress) progress(i + 1, total);
    }
  } else if (!PlayInWorkers(battles, options, jobs, outcomes, error, progress)) {
    return false;
  }

  for (size_t first = 0; first < battles.size(); first += options.Seeds) {
    LevelCheckRow row;
    row.Level = battles[first].Level;
    row.Difficulty = battles[first].Difficulty;
    std::vector<double> all, wins;
    for (size_t i = first; i < first + options.Seeds; ++i) {
      const Outcome& out = outcomes[i];
      // Battles after an early break also have Ran at 0, but the scan meets the one that failed
      // first.
      if (!out.Ran) {
        if (error) *error = "level " + std::to_string(row.Level) + ": " + out.Error;
        return false;
      }
      std::string result = out.Result;
      ++row.Runs;
      row.GameSeconds += out.Seconds;
      all.push_back(out.Seconds);
      if (result == "Win") {
        ++row.Wins;
        wins.push_back(out.Seconds);
      } else {
        // Timeouts count as lost seeds too, and a result other than "Win" or "Fail" is taken as a
        // timeout.
        row.LostSeeds.push_back(battles[i].Seed);
        ++(result == "Fail" ? row.Fails : row.Timeouts);
      }
    }
    row.MedianSeconds = Median(all);
    // Stays 0 when no seed was won.
    row.MedianWinSeconds = Median(wins);
    rows.push_back(row);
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

std::string LevelCheckJson(const std::vector<LevelCheckRow>& rows) {
  // The ordered type keeps the keys as written below, and starting from an array makes an empty
  // check print [] instead of null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const LevelCheckRow& r : rows)
    out.push_back({{"level", r.Level},
                   {"difficulty", r.Difficulty},
                   {"runs", r.Runs},
                   {"wins", r.Wins},
                   {"fails", r.Fails},
                   {"timeouts", r.Timeouts},
                   {"median_seconds", r.MedianSeconds},
                   {"median_win_seconds", r.MedianWinSeconds},
                   {"game_seconds", r.GameSeconds},
                   {"lost_seeds", r.LostSeeds}});
  return out.dump(2);
}

}  // namespace fh
