#pragma once
// The per-level funnel read back from the analytics sinks: battles started,
// won and failed (progression events), ad impressions and revenue in US
// dollars (ad and purchase revenue events, counted for the battle started
// last when they happened).
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace fh {

struct FunnelRow {
  int Starts = 0, Wins = 0, Fails = 0, AdImpressions = 0;
  double Revenue = 0;
};

struct Funnel {
  std::map<int, FunnelRow> Levels;  // 0: outside any battle
  FunnelRow Total;
  int Lines = 0, BadLines = 0;
  std::string Text() const;
  nlohmann::ordered_json Json() const;
};

// Reads <dir>/gameanalytics*.jsonl and <dir>/firebase*.jsonl; lines that do
// not parse are counted in BadLines and skipped.
Funnel ReadFunnel(const std::filesystem::path& dir);

}  // namespace fh
