/*
 * Rebuilds battle and ad totals per level by replaying the JSON lines the sinks wrote: first the
 * "gameanalytics" files for starts, wins and fails, then the "firebase" files for impressions and
 * revenue. EachLine reads and validates for both passes, and the callbacks add each value to a
 * level row and to Total together, so the total stays the sum of the rows. Text and Json only
 * format the finished Funnel.
 */
#include "services/AnalyticsFunnel.h"
#include "engine/resources/JsonText.h"

#include <cstdio>
#include <fstream>

#include "services/AnalyticsSink.h"

namespace fh {
namespace {

template <typename F>
void EachLine(const std::filesystem::path& dir, const std::string& service, Funnel& f, F&& fn) {
  // A file that cannot be opened yields no lines and is not counted as bad.
  for (const auto& file : AnalyticsSink::Files(dir, service)) {
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
      if (text.empty()) continue;
      nlohmann::json j = ParseJsonOrDiscarded(text);
      // The callbacks index "name" and "params" without testing them, so a record must pass these
      // checks before it reaches fn.
      if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("params") ||
          !j["params"].is_object()) {
        ++f.BadLines;
        continue;
      }
      // Counts valid records of both services, including those the callback then ignores.
      ++f.Lines;
      fn(j);
    }
  }
}

int Battle(const nlohmann::json& j) { return j.contains("battle") && j["battle"].is_number_integer() ? j["battle"].get<int>() : 0; }

}  // namespace

Funnel ReadFunnel(const std::filesystem::path& dir) {
  Funnel f;
  EachLine(dir, "gameanalytics", f, [&](const nlohmann::json& j) {
    if (j["name"] != "progression") return;
    const auto& p = j["params"];
    std::string prog = p.value("progression", std::string());
    // The number follows the five letters of the prefix: "Level12" gives 12, and a name without
    // digits there gives 0.
    if (prog.rfind("Level", 0) != 0) return;
    int level = std::atoi(prog.c_str() + 5);
    std::string status = p.value("status", std::string());
    // Indexing creates the row, so a level with an unknown status still appears, with zero counts.
    FunnelRow& r = f.Levels[level];
    if (status == "Start") ++r.Starts, ++f.Total.Starts;
    else if (status == "Complete") ++r.Wins, ++f.Total.Wins;
    else if (status == "Fail") ++r.Fails, ++f.Total.Fails;
  });
  EachLine(dir, "firebase", f, [&](const nlohmann::json& j) {
    const std::string name = j["name"];
    const auto& p = j["params"];
    if (name == "ad_impression") {
      ++f.Levels[Battle(j)].AdImpressions;
      ++f.Total.AdImpressions;
    } else if (name == "f_revenue" && p.contains("value") && p["value"].is_number()) {
      double v = p["value"];
      f.Levels[Battle(j)].Revenue += v;
      f.Total.Revenue += v;
    }
  });
  return f;
}

std::string Funnel::Text() const {
  std::string out;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-8s %7s %6s %6s %8s %12s\n", "level", "starts", "wins", "fails", "ads", "revenue $");
  out += buf;
  // The column widths repeat those of the heading above; change both together.
  auto row = [&](const std::string& label, const FunnelRow& r) {
    std::snprintf(buf, sizeof buf, "%-8s %7d %6d %6d %8d %12.4f\n", label.c_str(), r.Starts, r.Wins, r.Fails,
                  r.AdImpressions, r.Revenue);
    out += buf;
  };
  for (const auto& [level, r] : Levels) row(level == 0 ? "menu" : std::to_string(level), r);
  row("total", Total);
  if (BadLines) out += std::to_string(BadLines) + " line(s) could not be read and were skipped\n";
  return out;
}

nlohmann::ordered_json Funnel::Json() const {
  auto row = [](const FunnelRow& r) {
    return nlohmann::ordered_json{{"starts", r.Starts}, {"wins", r.Wins},       {"fails", r.Fails},
                                  {"adImpressions", r.AdImpressions}, {"revenue", r.Revenue}};
  };
  nlohmann::ordered_json j;
  j["levels"] = nlohmann::ordered_json::array();
  for (const auto& [level, r] : Levels) {
    nlohmann::ordered_json e = {{"level", level}};
    nlohmann::ordered_json fields = row(r);
    // Copies the counters beside "level", giving one flat object per row.
    for (auto it = fields.begin(); it != fields.end(); ++it) e[it.key()] = it.value();
    j["levels"].push_back(e);
  }
  j["total"] = row(Total);
  j["lines"] = Lines;
  j["badLines"] = BadLines;
  return j;
}

}  // namespace fh
