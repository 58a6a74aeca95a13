#pragma once
// Writes the units' life to the battle log (BattleLog) while a sink listens:
//   {"t": 1.25, "event": "unit_spawned", "unit": 7, "kind": "Card3", "color": "Blue", "x": .., "y": .., "z": ..}
//   {"t": .., "event": "unit_state", "unit": 7, "state": "Run"}
//   {"t": .., "event": "unit_hit", "unit": 7, "damage": 5, "by": "Red", "health": 3}      ("by": "none" without side)
//   {"t": .., "event": "unit_died", "unit": 7, "kind": "Card3", "color": "Blue", "cause": "fight"}
//   {"t": .., "event": "unit_star", "unit": 9}                  (a Blue card blow killed card unit 9)
// "cause" is "fight", "building" (spent on a building) or "end_of_level";
// "health" is what the blow leaves (it may go below 0).
namespace fh {

// Installs the bridge once for the process; idempotent.
void LogUnitEvents();

}  // namespace fh
