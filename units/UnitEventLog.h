#pragma once
// Turns the units' life events into JSON records for the battle log:
//   {"t": 1.25, "event": "unit_spawned", "id": 7, "kind": "Card3", "color": "Blue", "x": .., "y": .., "z": ..}
//   {"t": .., "event": "unit_state", "id": 7, "state": "Run"}            (only with states on)
//   {"t": .., "event": "unit_hit", "id": 7, "damage": 5, "by": "Red", "health": 3}   ("by": "none" without side)
//   {"t": .., "event": "unit_died", "id": 7, "kind": "Card3", "color": "Blue", "cause": "fight"}
//   {"t": .., "event": "star", "reason": "card_kill", "victim": 9}
// "cause" is "fight", "building" (spent on a building) or "end_of_level".
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"

namespace fh {

class UnitEventLog {
 public:
  using Sink = std::function<void(const nlohmann::ordered_json&)>;
  explicit UnitEventLog(Sink sink, bool states = false);
  UnitEventLog(const UnitEventLog&) = delete;
  UnitEventLog& operator=(const UnitEventLog&) = delete;

 private:
  Sink _sink;
  int _lastHitId = 0;
  SubscriptionSet _subs;
};

}  // namespace fh
