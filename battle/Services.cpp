/*
 * Holds the one set of services that battle objects look up, backed by process-wide defaults. Both
 * are function-local statics built on first use, so they work whatever the start-up order. Install
 * replaces the whole set: a pointer left empty goes back to the default, not to the service
 * installed before.
 */
#include "battle/Services.h"

#include <algorithm>

#include "battle/CreativeController.h"
#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "engine/core/Log.h"
#include "players/GameConfig.h"

namespace fh {

size_t LocalServices::Count(const std::string& call) const {
  // Whole lines are compared, so "audio: EnableGameplayAudio" does not match a line ending in
  // "(true)".
  return static_cast<size_t>(std::count(Calls.begin(), Calls.end(), call));
}

void LocalServices::Note(std::string line) {
  // Logging comes first because the move gives the text away.
  Log::Info(line);
  Calls.push_back(std::move(line));
}

namespace {
struct Defaults {
  InMemoryPlayerProgress progress;
  GameConfig config;
  CreativeController creative;
  RemoteConfigHolder remote;
  LocalServices local;
};
Defaults& TheDefaults() {
  static Defaults d;
  return d;
}
BattleServices& Slot() {
  static BattleServices s = [] {
    BattleServices b;
    auto& d = TheDefaults();
    b.Progress = &d.progress, b.Config = &d.config, b.Creative = &d.creative, b.Remote = &d.remote;
    // One object serves all five interfaces, so its Calls list keeps their calls in a single
    // order.
    b.Ads = &d.local, b.Audio = &d.local, b.Notifications = &d.local, b.Popups = &d.local, b.Reporter = &d.local;
    return b;
  }();
  return s;
}
}  // namespace

BattleServices& BattleServices::Current() { return Slot(); }

void BattleServices::Install(BattleServices s) {
  auto& d = TheDefaults();
  if (!s.Progress) s.Progress = &d.progress;
  if (!s.Config) s.Config = &d.config;
  if (!s.Creative) s.Creative = &d.creative;
  if (!s.Remote) s.Remote = &d.remote;
  if (!s.Ads) s.Ads = &d.local;
  if (!s.Audio) s.Audio = &d.local;
  if (!s.Notifications) s.Notifications = &d.local;
  if (!s.Popups) s.Popups = &d.local;
  if (!s.Reporter) s.Reporter = &d.local;
  Slot() = s;
}

}  // namespace fh
