// forthold-server under load: concurrent simulated players on 127.0.0.1,
// each registering and then reporting level results. Prints requests per
// second, p50/p99 latency and whether every acknowledged event was stored.
// Bounded: it sends players * (events + 1) requests and stops.
//
//   server_bench [--db FILE|postgresql://...] [--players 200] [--events 25] [--threads 4]
#include <httplib.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/Database.h"
#include "server/Server.h"

namespace {

using Clock = std::chrono::steady_clock;

// At most six cores for the whole run, server and players together.
void UseSixCores() {
  // Must run before any thread is started: pid 0 means the calling thread, and threads created
  // later inherit its mask. If the current mask can't be read, the affinity stays as it was.
  cpu_set_t have, use;
  CPU_ZERO(&use);
  if (sched_getaffinity(0, sizeof have, &have) != 0) return;
  int n = 0;
  // Picks only from CPUs the process may already use: with 2 to 9 allowed, it takes 2 to 7.
  for (int c = 0; c < CPU_SETSIZE && n < 6; ++c)
    if (CPU_ISSET(c, &have)) CPU_SET(c, &use), ++n;
  sched_setaffinity(0, sizeof use, &use);
}

// Returns the exact text that was hashed, and the caller must send that text unchanged, since the
// hash covers prefix, salt and body byte for byte. With salt "7" the input is the prefix, then 7,
// then the whole JSON, which contains the salt again.
std::string Signed(const std::string& prefix, nlohmann::ordered_json body, std::string& hash) {
  std::string text = body.dump();
  hash = fhs::Sha256Hex(prefix + body["salt"].get<std::string>() + text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db;
  int players = 200, events = 25, threads = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--db") db = argv[i + 1];
    else if (a == "--players") players = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--events") events = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    else {
      std::fprintf(stderr, "server_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  UseSixCores();
  std::filesystem::path tmp;
  // Only this directory of our own is deleted at the end; with --db, tmp stays empty and the given
  // storage is kept. The process id keeps parallel runs apart.
  if (db.empty()) {
    tmp = std::filesystem::temp_directory_path() / ("server_bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    db = (tmp / "bench.db").string();
  }
  fhs::ServerSettings settings = fhs::ServerSettings::Defaults();
  settings.Threads = threads;
  settings.PerAddress = {0, 0};  // every player comes from 127.0.0.1
  settings.PerUser = {0, 0};
  std::unique_ptr<fhs::Database> database;
  try {
    database = fhs::Database::Open(db, threads);
  } catch (const fhs::DbError& e) {
    std::fprintf(stderr, "server_bench: %s\n", e.what());
    return 1;
  }
  // The benchmark counts its own rows.
  long long before = fhs::ScalarInt(database->Exec("SELECT COUNT(*) FROM events WHERE kind = 'level'"));
  // From here on stderr goes nowhere, so errors that the user should see have to be printed before
  // this line.
  std::FILE* log = std::freopen("/dev/null", "w", stderr);  // no request log lines
  (void)log;
  fhs::Server server(settings, *database);
  // Port 0 lets the system choose a free port; the clients connect to the one returned.
  int port = server.Bind(0);
  std::thread serving([&] { server.Serve(); });
  while (!server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::atomic<long long> acked{0}, failed{0};
  // Sized up front and never resized while the threads run. Each player appends only to its own
  // inner vector, so no lock is needed.
  std::vector<std::vector<double>> latencies(players);
  auto start = Clock::now();
  std::vector<std::thread> crowd;
  for (int p = 0; p < players; ++p) {
    // p is captured by value because the loop changes it; everything else is captured by reference
    // and outlives the threads, which are joined below.
    crowd.emplace_back([&, p] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_read_timeout(30, 0);
      auto post = [&](const char* path, const nlohmann::ordered_json& body) -> nlohmann::json {
        std::string hash;
        std::string text = Signed(settings.HashPrefix, body, hash);
        // The clock starts after serialising and hashing, so latency covers the HTTP exchange
        // alone. Failed requests are recorded too.
        auto t0 = Clock::now();
        auto r = c.Post(path, {{"hash", hash}}, text, "application/json; charset=UTF-8");
        latencies[p].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // A failed request gives a null value and unparsable text a discarded one. Neither is an
        // object, so callers need just the is_object test, and no parse exception can escape the
        // thread.
        if (!r || r->status != 200) return {};
        return nlohmann::json::parse(r->body, nullptr, false);
      };
      nlohmann::ordered_json reg = {{"salt", std::to_string(p)}, {"gameId", "game004"}, {"userId", ""},
                                    {"version", 200}, {"abGroup", p % 2}, {"nickname", "P" + std::to_string(p)}};
      auto answer = post("/quillanalytics/register", reg);
      std::string id = answer.is_object() ? answer.value("userId", "") : "";
      // Without an id no events are sent, but all of them count as failed, so acknowledged plus
      // failed still equals players * events.
      if (id.empty()) {
        failed += events;
        return;
      }
      for (int e = 0; e < events; ++e) {
        // Player 3's event 7 gets salt 3007; level event salts stay distinct across players for up
        // to 1000 events each.
        nlohmann::ordered_json ev = {{"salt", std::to_string(p * 1000 + e)}, {"gameId", "game004"}, {"userId", id},
                                     {"version", 200}, {"abGroup", p % 2}, {"level", e + 1},
                                     {"levelSuccess", e % 3 != 0}};
        auto a = post("/quillanalytics/level-event", ev);
        if (a.is_object() && a.value("success", false)) ++acked;
        else ++failed;
      }
    });
  }
  for (auto& t : crowd) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Stop lets Serve return, so the join can finish. The rows are counted after that, when the
  // server is no longer handling requests.
  server.Stop();
  serving.join();
  // Subtracting the earlier count allows a database that already has rows: 1000 before and 6000
  // after give 5000, which is 200 players with 25 events each.
  long long stored = fhs::ScalarInt(database->Exec("SELECT COUNT(*) FROM events WHERE kind = 'level'")) - before;

  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Needs the sorted list. The default run has 200 * 26 = 5200 samples, so p99 reads index 5148;
  // the clamp keeps the index inside a short list.
  auto pct = [&](double q) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(q * all.size()))]; };
  std::printf("storage        %s\n", database->Describe().c_str());
  std::printf("players        %d concurrent, %d level events each, %d server threads\n", players, events, threads);
  std::printf("requests       %zu in %.2f s = %.0f requests/s\n", all.size(), seconds, all.size() / seconds);
  std::printf("latency        p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", pct(0.50), pct(0.99), all.empty() ? 0 : all.back());
  std::printf("events         acknowledged %lld, stored %lld, failed %lld: %s\n", acked.load(), stored, failed.load(),
              stored == acked ? "nothing lost" : "MISMATCH");
  database.reset();
  if (!tmp.empty()) std::filesystem::remove_all(tmp);
  // Succeeds only if no event failed and the counts agree exactly; surplus rows fail the run as
  // missing ones do.
  return stored == acked && failed == 0 ? 0 : 1;
}
