#pragma once
// Target searches of the unit states. Distances are squared; buildings are
// tried before units, in list order, and a candidate replaces the best only
// when strictly nearer, so ties keep the earlier entry.
#include <limits>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Math.h"

namespace fh {

class Building;
class Character;
class Level;

constexpr int kNoClaimLimit = std::numeric_limits<int>::max();
constexpr float kNoBound = std::numeric_limits<float>::infinity();

// A unit of another colour that is not dead and neither idle nor dying.
bool IsLiveEnemy(TeamColor self, const Character& other);
// Skips units that more than `claimLimit` attackers of `color` have claimed.
bool WithinClaimLimit(const Character& other, TeamColor color, int claimLimit);

struct TargetChoice {
  Building* building = nullptr;
  Character* character = nullptr;
  float sqrDistance = kNoBound;
  bool Found() const { return building || character; }
  bool IsUnit() const { return character != nullptr; }
  Vec3 Position() const;
};

// What a search looks for.
struct TargetQuery {
  TeamColor color = TeamColor::Gray;  // the searching unit's side
  Vec3 from;
  bool buildings = true;
  bool units = true;
  int claimLimit = kNoClaimLimit;
  float above = -kNoBound;  // candidates must be farther than this ...
  float below = kNoBound;   // ... and nearer than this (the bound the best starts from)
  const Character* exclude = nullptr;
};

// Reads the units' positions from the level's position snapshot (below).
TargetChoice FindNearest(const Level& level, const TargetQuery& q);
// The same search reading every unit's transform: the reference the snapshot
// search must agree with.
TargetChoice FindNearestPlain(const Level& level, const TargetQuery& q);
// Searches over long unit lists read positions from a snapshot of the list
// taken once between two navigation steps: the step is the only thing that
// moves units, and spawns are appended (read when they appear) and idle, so
// not yet targets. The snapshot holds each unit once, in order of its first
// listing, with its side, and leaves out units dead when it was taken: only
// JoinLevel gives a unit a new life and side (a unit already listed is not
// listed again: its level's snapshot is read anew, ForgetUnitPositions).
// Code that moves units by hand between two searches of one frame, or edits
// a unit list other than by appending, calls InvalidateUnitPositions(); short
// lists are always read live.
void InvalidateUnitPositions();
// Makes the engine invalidate the snapshots after every navigation step.
void WatchUnitPositions();
// Forgets every snapshot (units are being destroyed).
void DropUnitPositions();
// Forgets the level's snapshot: the next search reads its list again.
void ForgetUnitPositions(const Level& level);
// A unit already listed was spawned again (maybe elsewhere, for another side):
// the snapshot reads it now instead of reading the whole list again.
void RelistUnitPosition(const Level& level, const Character& unit);

// Calls stop(unit) on the listings of a unit list in order until it returns
// true (then true), asking for the units a few listings ahead: a long battle
// lists thousands of spawns, each unit elsewhere on the heap.
template <typename List, typename F>
bool EachListing(const List& list, F stop) {
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) {
      __builtin_prefetch(list[i + 8]);
      __builtin_prefetch(reinterpret_cast<const char*>(list[i + 8]) + 64);
    }
    if (stop(list[i])) return true;
  }
  return false;
}

// An enemy building exists, or a live enemy unit.
bool HasTarget(const Level& level, TeamColor color);
// The double archer's second target: the nearest live enemy unit other than
// `first`, nearer than `below`, within `maxAngle` degrees of the direction to `first`.
Character* FindSecondTarget(const Level& level, TeamColor color, Vec3 from, const Character& first, float below,
                            int claimLimit, float maxAngle = 60.0f);
// Every live enemy unit nearer to `point` than `radius` (squared), in list order.
void UnitsInRadius(const Level& level, TeamColor color, Vec3 point, float radius, std::vector<Character*>& out);
// Every building of another colour (Gray included) nearer than `radius`, in list order.
void BuildingsInRadius(const Level& level, TeamColor color, Vec3 point, float radius, std::vector<Building*>& out);

}  // namespace fh
