// Kills a process at random moments while it saves the player record, again
// and again, and checks after every kill that the store on disk is whole:
// it parses, its record passes the digest check, and no record that was
// found saved before is lost (the gold it counts never goes back).
//   kill_save_bench [ROUNDS (500)] [SEED (1)]
// Prints the rounds, the corrupt, rejected and lost records (all must be 0),
// and the save temporaries left in the data directory (the newest two once
// a save runs 5 s later).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/User.h"
#include "profile/UserStorage.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void SaveForever(const fs::path& file) {
  PrefsStore store(file);
  UserLoad load = UserStorage::Load(store);
  User u = load.user;
  u.Nickname = std::string(3000, 'n');  // a late player's record is a few KB
  for (;;) {
    ++u.Gold;
    UserStorage::Write(store, u);
    store.Flush();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  Log::SetEnabled(false);
  char tmpl[] = "/tmp/forthold-kill-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path file = dir / "prefs.json";
  std::mt19937 rng(seed);
  int corrupt = 0, rejected = 0, lost = 0, saved = 0;
  int lastGold = -1;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) SaveForever(file);
    usleep(500 + rng() % 20000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!fs::exists(file)) continue;  // killed before the first save
    PrefsStore check(file, PrefsStore::Mode::ReadOnly);
    if (!check.LoadError().empty()) {
      ++corrupt;
      std::fprintf(stderr, "round %d: %s\n", round, check.LoadError().c_str());
      continue;
    }
    UserLoad load = UserStorage::Load(check);
    if (load.rejected) {
      ++rejected;
      std::fprintf(stderr, "round %d: record rejected: %s\n", round, load.reason.c_str());
      continue;
    }
    if (load.user.Gold < lastGold) {
      ++lost;
      std::fprintf(stderr, "round %d: gold %d after %d\n", round, load.user.Gold, lastGold);
    }
    if (load.user.Gold > lastGold) ++saved;
    lastGold = load.user.Gold;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto count = [&] {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(".prefs.json.", 0) == 0;
    return n;
  };
  size_t killedTemporaries = count();
  // Temporaries younger than 5 s are spared (another save may be writing
  // them); one save after that leaves the newest two.
  sleep(6);
  {
    PrefsStore store(file);
    store.SetInt("after", 1);
    store.Flush();
  }
  size_t temporaries = count();
  std::printf("kills %d  rounds that saved %d  saves in all %d  corrupt %d  rejected %d  lost %d  (%.1f s)\n"
              "temporaries of killed saves %zu, after the next save %zu\n",
              rounds, saved, lastGold, corrupt, rejected, lost, seconds, killedTemporaries, temporaries);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return corrupt + rejected + lost == 0 ? 0 : 1;
}
