/*
 * Builds each event line with its time and name first, then merges in the caller's fields and
 * raises it to the attached sinks.
 */
#include "battle/BattleLog.h"

#include <cmath>

#include "engine/core/Time.h"

namespace fh {

double BattleLog::Stamp() { return std::round(Time::GameTime() * 1000.0) / 1000.0; }

void BattleLog::Emit(const char* event, const Line& fields) {
  if (!Enabled()) return;
  Line line;
  line["t"] = Stamp();
  line["event"] = event;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  Sinks().Raise(line);
}

}  // namespace fh
