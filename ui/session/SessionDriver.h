#pragma once
// The whole game headless: start-up, menu, play popup, battle, end of level,
// back to the menu, for a number of battles, on the player record of the
// data directory. The screens are operated only by taps at their buttons'
// screen points (the screen pilot, or a session script); the autoplayer
// plays the battles. Used by `forthold session` and the tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/BattleLog.h"

namespace fh {

class Engine;
class SessionScript;

struct SessionOptions {
  int battles = 1;          // with the pilot: battles to play before stopping at the menu
  uint32_t seed = 1;        // the random generator's seed (the start-up would take the clock's)
  bool autoplay = false;    // the autoplayer plays, the pilot taps through the screens
  const SessionScript* script = nullptr;  // runs first; the pilot takes over after it with autoplay
  // Every event of the log (scene changes, popups, rewards, record changes, battle events).
  std::function<void(const BattleLog::Line&)> events;
  // The record's wall clock at the start (epoch seconds); it runs with game time. Default: now.
  std::optional<int64_t> startClock;
  // Game seconds one battle, or one stretch of screens without a battle, may last before the session fails.
  double battleLimit = 1800;
  double screenLimit = 900;
};

struct SessionBattle {
  int level = 0;
  std::string result;  // "Win", "Fail", or "Left" (the battle's scene was left before its end)
  int gold = 0;        // paid at the end of the level, multiplier included
  int stars = 0;
  double seconds = 0;  // game seconds in the battle's scene
};

struct SessionResult {
  bool ok = false;
  std::string error;  // what stopped the session, naming the screen or the script step
  std::vector<SessionBattle> battles;
  std::vector<std::string> scenes;  // every scene activated, in order
  nlohmann::ordered_json record;    // the record's fields at the end
  double gameSeconds = 0;
  int taps = 0;
  nlohmann::ordered_json ToJson() const;
};

// Runs in `engine`, which must be fresh (headless: fixed 1/60 s steps).
SessionResult RunSession(Engine& engine, const SessionOptions& options);

}  // namespace fh
