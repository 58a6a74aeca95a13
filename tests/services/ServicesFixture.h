#pragma once
// The services on a temporary data directory: a player record with a
// settable clock, the shipped service settings, and the event log collected.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "battle/BattleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "services/AnalyticsSink.h"
#include "services/ServiceSettings.h"
#include "tests/TestUtil.h"
#include "tests/profile/ProfileFixture.h"

namespace fh::test {

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    oldData_ = Paths::DataDir();
    Paths::SetDataDir(dir.path());
    ServiceSettings::Load();
    AnalyticsSink::Reset();
    logSub_ = BattleLog::Attach([this](const BattleLog::Line& l) { events.push_back(l); });
  }
  ~ServicesTest() override {
    engine.scene().Clear();
    AnalyticsSink::Reset();
    ServiceSettings::Load();
    Paths::SetDataDir(oldData_);
    Log::SetEnabled(true);
  }
  void StartUser() { user = StartRecord(engine, store, dir, [this] { return now; }); }

  // Event-log lines with this name (and, when given, this "name" field).
  std::vector<BattleLog::Line> Events(const std::string& event, const std::string& name = "") const {
    std::vector<BattleLog::Line> out;
    for (const auto& e : events)
      if (e["event"] == event && (name.empty() || (e.contains("name") && e["name"] == name))) out.push_back(e);
    return out;
  }
  size_t Count(const std::string& event, const std::string& name = "") const { return Events(event, name).size(); }
  // Names of the "analytics" events of one service, in order.
  std::vector<std::string> Sent(const std::string& service) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if ((e["event"] == "analytics" || e["event"] == "attribution") && e["service"] == service)
        out.push_back(e["name"].get<std::string>());
    return out;
  }
  // Lines of a sink file.
  std::vector<nlohmann::json> SinkLines(const std::string& service) const {
    std::vector<nlohmann::json> out;
    for (const auto& f : AnalyticsSink::Files(AnalyticsSink::Dir(), service)) {
      std::ifstream in(f);
      std::string line;
      while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    }
    return out;
  }

  TempDir dir;
  PrefsStore store;
  Engine engine;
  UserController* user = nullptr;
  int64_t now = 1'750'000'000;
  std::vector<BattleLog::Line> events;

 private:
  std::filesystem::path oldData_;
  Subscription logSub_;
};

}  // namespace fh::test
