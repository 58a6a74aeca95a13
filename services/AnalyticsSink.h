#pragma once
// One sink per named analytics service: each event is one JSON line
//   {"ts": epoch seconds, "t": game seconds, "level": player level,
//    "battle": level of the last battle started (0 before one), "name": ..., "params": {...}}
// appended to <data dir>/analytics/<service>.jsonl. A file that would grow
// past the size bound is rotated (<service>.1.jsonl ... up to the kept
// count, the oldest dropped). Every event is also emitted to the event log
// as "analytics" {"service","name",...params} ("attribution" for the
// attribution service).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fh {

class AnalyticsSink {
 public:
  using Params = nlohmann::ordered_json;

  // The sink of a service, made on first use.
  static AnalyticsSink& Get(const std::string& service);
  // Closes every sink (a new data directory, tests).
  static void Reset();
  // The directory of the files: DataDir()/analytics.
  static std::filesystem::path Dir();
  // The files of a service, oldest first.
  static std::vector<std::filesystem::path> Files(const std::filesystem::path& dir, const std::string& service);

  void Write(const std::string& name, const Params& params = Params::object());
  const std::string& Service() const { return service_; }
  uint64_t Written() const { return written_; }

  // The level of the battle started last (set when a battle loads).
  static inline int CurrentBattle = 0;

  // Size bound and kept files (settings "analytics": maxFileBytes, keepFiles).
  static inline uint64_t MaxFileBytes = 1 << 20;
  static inline int KeepFiles = 3;

 private:
  explicit AnalyticsSink(std::string service) : service_(std::move(service)) {}
  void Rotate(const std::filesystem::path& file);
  std::string service_;
  uint64_t written_ = 0;
  bool warned_ = false;
};

}  // namespace fh
