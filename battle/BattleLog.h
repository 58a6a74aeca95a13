#pragma once
// The battle's event log: one JSON object per event that crosses subsystems,
// stamped with the game time. Anything in a battle may emit; the sim (and
// tests) attach a sink. Nothing is built while no sink listens.
//
//   if (BattleLog::Enabled())
//     BattleLog::Emit("unit_died", {{"unit", id}, {"color", ToString(color)}});
//
// Every line reads {"t": seconds, "event": name, ...fields}. Event names and
// fields are an interface (docs/sim.md lists them): add, never rename.
#include <functional>

#include <nlohmann/json.hpp>

#include "battle/Types.h"
#include "engine/core/Event.h"

namespace fh {

class BattleLog {
 public:
  using Line = nlohmann::ordered_json;

  static bool Enabled() { return Sinks().ListenerCount() != 0; }
  // `fields` must be an object (or null for none).
  static void Emit(const char* event, const Line& fields = Line());
  [[nodiscard]] static Subscription Attach(std::function<void(const Line&)> sink) {
    return Sinks().Subscribe(std::move(sink));
  }
  // Game time as written in the log: seconds rounded to the millisecond.
  static double Stamp();

 private:
  static Event<const Line&>& Sinks() {
    static Event<const Line&> sinks;
    return sinks;
  }
};

}  // namespace fh
