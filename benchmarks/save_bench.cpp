// What a forced save costs the frame that makes it: the time PrefsStore::Flush
// takes on the calling thread for a store the size of a player record, written
// at once (the writer stopped) or queued for the save writer's thread.
// Reports the median, the 99th percentile and the worst call in milliseconds.
//   build/release/save_bench [--benchmark_filter=Queued]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/prefs/Prefs.h"
#include "engine/prefs/SaveWriter.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

void ForcedSaves(benchmark::State& state, bool queued) {
  std::string tmpl = (fs::temp_directory_path() / "forthold-save-bench-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  PrefsStore store(dir / "prefs.json");
  store.SetString("current_user", std::string(6000, 'u'));  // about a record's size
  store.SetString("settings", std::string(300, 's'));
  if (queued) SaveWriter::Instance().Start();
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    store.SetInt("n", ++i);
    auto t0 = std::chrono::steady_clock::now();
    bool ok = store.Flush();
    double d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) state.SkipWithError("flush failed");
    ms.push_back(d);
    state.SetIterationTime(d / 1000);
    usleep(16000);  // one save a frame at most, as the game makes them
  }
  SaveWriter::Instance().Wait();
  SaveWriter::Instance().Stop();
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void BM_ForcedSaveOnTheFrame(benchmark::State& state) { ForcedSaves(state, false); }
void BM_ForcedSaveQueued(benchmark::State& state) { ForcedSaves(state, true); }

BENCHMARK(BM_ForcedSaveOnTheFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForcedSaveQueued)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
