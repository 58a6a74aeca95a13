// The level's rules over units.
#include "battle/Level.h"

namespace fh {

// One table shared by the whole program, created empty on the first call; callers test an entry
// before using it.
UnitOps& UnitOps::Current() {
  static UnitOps ops;
  return ops;
}

Level::SpawnsByUnit& Level::SpawnHistoryByUnit() const {
  SpawnsByUnit& s = _spawnsByUnit;
  const auto& history = SpawnHistory;
  // Cleared or replaced since: read it again.
  if (history.size() < s.seen || (s.seen > 0 && history.front() != s.units.front())) s = SpawnsByUnit{};
  for (; s.seen < history.size(); ++s.seen) {
    Character* c = history[s.seen];
    // A new unit's number is the current size of units, and the per-unit vectors grow together, so
    // that number indexes them all. History A, B, A gives units {A, B}, spawns {2, 1} and unitAt
    // {0, 1, 0}.
    auto [at, added] = s.index.try_emplace(c, static_cast<uint32_t>(s.units.size()));
    const uint32_t unit = at->second;
    if (added) {
      s.units.push_back(c);
      s.spawns.push_back(0);
      s.isMaybeAlive.push_back(0);
    }
    ++s.spawns[unit];
    s.unitAt.push_back(unit);
    // The flag keeps a respawned unit from being listed twice.
    if (!s.isMaybeAlive[unit]) {
      s.isMaybeAlive[unit] = 1;
      s.maybeAlive.push_back(unit);
    }
  }
  return s;
}

void Level::KillAllOtherStickmans(TeamColor color) {
  const UnitOps& ops = UnitOps::Current();
  // Without IsDead, every unit counts as alive.
  if (!ops.ColorOf || !ops.Kill) return;
  for (Character* c : CharacterList)
    if (c && ops.ColorOf(c) != color && !(ops.IsDead && ops.IsDead(c))) ops.Kill(c);
}

void Level::FreezeCharacters() {
  const UnitOps& ops = UnitOps::Current();
  if (!ops.ColorOf || !ops.Freeze) return;
  for (Character* c : CharacterList)
    if (c && ops.ColorOf(c) != TeamColor::Blue && !(ops.IsDead && ops.IsDead(c))) ops.Freeze(c);
}

}  // namespace fh
