/*
 * Appends each event as one JSON line to its service's file and mirrors it to the battle log when
 * that is enabled. Get keeps one sink per service name in a shared map, so a sink's event count
 * and its one-time warning last until Reset. Write opens the file anew for each event, after
 * moving a full one aside with Rotate.
 */
#include "services/AnalyticsSink.h"

#include <chrono>
#include <fstream>
#include <map>
#include <memory>

#include "battle/BattleLog.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "profile/UserController.h"

namespace fh {
namespace {
std::map<std::string, std::unique_ptr<AnalyticsSink>>& Sinks() {
  static std::map<std::string, std::unique_ptr<AnalyticsSink>> sinks;
  return sinks;
}
}  // namespace

AnalyticsSink& AnalyticsSink::Get(const std::string& service) {
  // A new name inserts an empty pointer, filled on the next line. The returned reference stays
  // valid until Reset.
  auto& s = Sinks()[service];
  if (!s) s.reset(new AnalyticsSink(service));
  return *s;
}

void AnalyticsSink::Reset() { Sinks().clear(); }

std::filesystem::path AnalyticsSink::Dir() { return Paths::DataDir() / "analytics"; }

std::vector<std::filesystem::path> AnalyticsSink::Files(const std::filesystem::path& dir, const std::string& service) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (int i = 64; i >= 1; --i) {
    auto p = dir / (service + "." + std::to_string(i) + ".jsonl");
    if (std::filesystem::exists(p, ec)) out.push_back(p);
  }
  auto cur = dir / (service + ".jsonl");
  if (std::filesystem::exists(cur, ec)) out.push_back(cur);
  return out;
}

void AnalyticsSink::Rotate(const std::filesystem::path& file) {
  std::error_code ec;
  auto dir = file.parent_path();
  auto name = [&](int i) { return dir / (service_ + "." + std::to_string(i) + ".jsonl"); };
  int keep = std::max(1, KeepFiles);
  std::filesystem::remove(name(keep), ec);
  // Goes from the highest number down so no file lands on one still to be moved: with 3 kept, .2
  // becomes .3, then .1 becomes .2.
  for (int i = keep - 1; i >= 1; --i)
    if (std::filesystem::exists(name(i), ec)) std::filesystem::rename(name(i), name(i + 1), ec);
  std::filesystem::rename(file, name(1), ec);
}

void AnalyticsSink::Write(const std::string& name, const Params& params) {
  // Counts the event even when the file cannot be written.
  ++written_;
  if (BattleLog::Enabled()) {
    BattleLog::Line f = {{"service", service_}, {"name", name}};
    // Params called "service" or "name" do not replace the sink's own fields.
    for (auto it = params.begin(); it != params.end(); ++it)
      if (!f.contains(it.key())) f[it.key()] = it.value();
    BattleLog::Emit(service_ == "adjust" ? "attribution" : "analytics", f);
  }
  Params line;
  line["ts"] = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  line["t"] = BattleLog::Stamp();
  line["level"] = UserController::Instance ? UserController::Instance->GetLevel() : 0;
  line["battle"] = CurrentBattle;
  line["name"] = name;
  line["params"] = params.is_object() ? params : Params::object();
  std::string text = line.dump() + "\n";

  std::filesystem::path dir = Dir();
  std::string err;
  if (!Paths::Ensure(dir, &err)) {
    if (!warned_) Log::Warning("analytics sink ", service_, ": ", err);
    warned_ = true;
    return;
  }
  std::filesystem::path file = dir / (service_ + ".jsonl");
  std::error_code ec;
  auto size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
  // An empty file is not rotated, even for an oversized line. With a bound of 1048576, a file of
  // 1048500 bytes still takes 76 bytes but rotates for 77.
  if (!ec && size > 0 && size + text.size() > MaxFileBytes) Rotate(file);
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
  out.flush();
  if (!out && !warned_) {
    Log::Warning("analytics sink ", service_, ": cannot write ", file.string());
    warned_ = true;
  }
}

}  // namespace fh
