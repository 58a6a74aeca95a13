#include "units/Targeting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "battle/Building.h"
#include "battle/Level.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "units/Character.h"

namespace fh {

bool IsLiveEnemy(TeamColor self, const Character& other) {
  return other.Color != self && !other.IsDead && other.State != CharacterState::Idle &&
         other.State != CharacterState::Die;
}

bool WithinClaimLimit(const Character& other, TeamColor color, int claimLimit) {
  return claimLimit == kNoClaimLimit || other.ClaimCount(color) <= claimLimit;
}

Vec3 TargetChoice::Position() const {
  if (character) return character->Position();
  if (building) return building->transform()->Position();
  return {};
}

// --- where the units stand

namespace {

uint64_t g_epoch = 1;

// Where a unit stood and its side, read once per navigation epoch.
struct Spot {
  Vec3 position;
  TeamColor color;
};

// Each listed unit's rank in order of first listing: open addressing over a
// power-of-two table (rebuilt cheaply when a list is read again).
class RankTable {
 public:
  void Clear() {
    std::fill(_slots.begin(), _slots.end(), Slot{});
    _count = 0;
  }
  // The rank of `c`; `next` when it is new, which `added` tells.
  uint32_t Find(const Character* c, uint32_t next, bool& added) {
    if (2 * (_count + 1) > _slots.size()) Grow();
    for (size_t i = Home(c);; i = (i + 1) & (_slots.size() - 1)) {
      Slot& slot = _slots[i];
      if (slot.unit == c) {
        added = false;
        return slot.rank;
      }
      if (!slot.unit) {
        slot = {c, next};
        ++_count;
        added = true;
        return next;
      }
    }
  }

 private:
  struct Slot {
    const Character* unit = nullptr;
    uint32_t rank = 0;
  };
  size_t Home(const Character* c) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(c) * 0x9E3779B97F4A7C15ull) >> _shift);
  }
  void Grow() {
    std::vector<Slot> old = std::move(_slots);
    _slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    _shift = 64 - static_cast<unsigned>(std::countr_zero(_slots.size()));
    _count = 0;
    bool added;
    for (const Slot& slot : old)
      if (slot.unit) Find(slot.unit, slot.rank, added);
  }

  std::vector<Slot> _slots;
  size_t _count = 0;
  unsigned _shift = 64;
};

// The level's unit list as far as it has been read, each listed unit once in
// order of its first listing (a unit spawned again from its pool is listed
// once more, and a later listing is never strictly nearer than the first),
// and the candidates: those of them that may be alive, in that order, with
// their spots as of this epoch. A dead unit is dropped when an epoch begins;
// it comes back to life only through JoinLevel, which lists it again.
struct Snapshot {
  std::vector<Character*> listed;
  RankTable rankOf;
  uint32_t distinct = 0;
  uint64_t epoch = 0;
  std::vector<uint32_t> ranks;
  std::vector<Character*> units;
  std::vector<Spot> spots;

  void Forget() {
    listed.clear();
    rankOf.Clear();
    distinct = 0;
    ranks.clear();
    units.clear();
    spots.clear();
  }
  // A new epoch: the dead leave, the others' spots are read again.
  void Refresh() {
    epoch = g_epoch;
    size_t n = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      Character* c = units[i];
      if (c->IsDead) continue;
      ranks[n] = ranks[i];
      units[n] = c;
      spots[n] = {c->Position(), c->Color};
      ++n;
    }
    ranks.resize(n);
    units.resize(n);
    spots.resize(n);
  }
  void Append(Character* c) {
    listed.push_back(c);
    bool added;
    uint32_t rank = rankOf.Find(c, distinct, added);
    if (added) {
      ++distinct;
      if (!c->IsDead) {
        ranks.push_back(rank);
        units.push_back(c);
        spots.push_back({c->Position(), c->Color});
      }
      return;
    }
    // Listed again (spawned anew, maybe elsewhere and for another side): it
    // is read now and takes the place of its first listing.
    auto at = std::lower_bound(ranks.begin(), ranks.end(), rank);
    auto i = at - ranks.begin();
    if (at != ranks.end() && *at == rank) {
      spots[static_cast<size_t>(i)] = {c->Position(), c->Color};
    } else if (!c->IsDead) {
      ranks.insert(at, rank);
      units.insert(units.begin() + i, c);
      spots.insert(spots.begin() + i, Spot{c->Position(), c->Color});
    }
  }
};

std::unordered_map<const Level*, Snapshot>& Snapshots() {
  static std::unordered_map<const Level*, Snapshot> s;
  return s;
}

// The last level searched and its snapshot (map nodes stay where they are).
const Level* g_lastLevel = nullptr;
Snapshot* g_lastSnapshot = nullptr;

// Bumps the epoch after the navigation step has moved the agents.
class UnitPositionSystem : public EngineSystem {
 public:
  int Order() const override { return 60; }
  void Tick(float) override { InvalidateUnitPositions(); }
};

const Snapshot& PositionsOf(const Level& level) {
  if (g_lastLevel != &level) {
    g_lastLevel = &level;
    g_lastSnapshot = &Snapshots()[&level];
  }
  Snapshot& s = *g_lastSnapshot;
  const auto& list = level.CharacterList;
  const size_t seen = s.listed.size();
  bool fresh = s.epoch != g_epoch;
  // The list only grows; one replaced or cleared is read again from the
  // start. Within an epoch its ends are compared, at the start of one all of it.
  bool same = list.size() >= seen &&
              (seen == 0 || (fresh ? std::equal(s.listed.begin(), s.listed.end(), list.begin())
                                   : list.front() == s.listed.front() && list[seen - 1] == s.listed.back()));
  if (!same) {
    s.Forget();
    fresh = true;
  }
  if (fresh) s.Refresh();
  for (size_t i = s.listed.size(); i < list.size(); ++i) s.Append(list[i]);
  return s;
}

// Short lists are read straight from the transforms.
constexpr size_t kSnapshotMinUnits = 64;

// Calls f(unit, position, sqrDistance) for the units that may be live enemies
// of `color` (other sides, not dead), each once, in order of first listing
// (short lists: every listing in list order); f returns the bound the next
// candidates must be nearer than (it may shrink).
template <typename F>
void EachUnit(const Level& level, TeamColor color, Vec3 from, float above, float below, F f) {
  const auto& list = level.CharacterList;
  if (list.size() < kSnapshotMinUnits) {
    for (Character* c : list) {
      if (c->Color == color) continue;
      Vec3 p = c->Position();
      float d = SqrDistance(from, p);
      if (d > above && d < below) below = f(c, p, d);
    }
    return;
  }
  const Snapshot& s = PositionsOf(level);
  const Spot* spot = s.spots.data();
  Character* const* units = s.units.data();
  for (size_t i = 0, n = s.spots.size(); i < n; ++i) {
    float d = SqrDistance(from, spot[i].position);
    if (d > above && d < below && spot[i].color != color) below = f(units[i], spot[i].position, d);
  }
}

}  // namespace

void InvalidateUnitPositions() { ++g_epoch; }

void WatchUnitPositions() {
  if (Engine::Exists()) Engine::Current().System<UnitPositionSystem>();
}

void DropUnitPositions() {
  ++g_epoch;
  Snapshots().clear();
  g_lastLevel = nullptr;
  g_lastSnapshot = nullptr;
}

// --- searches

namespace {

void NearestBuilding(const Level& level, const TargetQuery& q, TargetChoice& best) {
  for (Building* b : level.BuildingList) {
    if (b->Color == q.color) continue;
    float d = SqrDistance(q.from, b->transform()->Position());
    if (d > q.above && d < best.sqrDistance) {
      best.sqrDistance = d;
      best.building = b;
    }
  }
}

bool Acceptable(const TargetQuery& q, const Character& c) {
  return &c != q.exclude && IsLiveEnemy(q.color, c) && WithinClaimLimit(c, q.color, q.claimLimit);
}

float AngleBetween(Vec3 a, Vec3 b) {
  float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
  if (denom < 1e-15f) return 0;
  float cos = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(cos) * kRad2Deg;
}

}  // namespace

TargetChoice FindNearest(const Level& level, const TargetQuery& q) {
  TargetChoice best;
  best.sqrDistance = q.below;
  if (q.buildings) NearestBuilding(level, q, best);
  if (!q.units) return best;
  // The bound shrinks as better candidates are found, as in the plain pass.
  EachUnit(level, q.color, q.from, q.above, best.sqrDistance, [&](Character* c, Vec3, float d) {
    if (!Acceptable(q, *c)) return best.sqrDistance;
    best.sqrDistance = d;
    best.character = c;
    best.building = nullptr;
    return d;
  });
  return best;
}

TargetChoice FindNearestPlain(const Level& level, const TargetQuery& q) {
  TargetChoice best;
  best.sqrDistance = q.below;
  if (q.buildings) NearestBuilding(level, q, best);
  if (q.units)
    for (Character* c : level.CharacterList) {
      if (!Acceptable(q, *c)) continue;
      float d = SqrDistance(q.from, c->Position());
      if (d > q.above && d < best.sqrDistance) {
        best.sqrDistance = d;
        best.character = c;
        best.building = nullptr;
      }
    }
  return best;
}

bool HasTarget(const Level& level, TeamColor color) {
  for (Building* b : level.BuildingList)
    if (b->Color != color) return true;
  return EachListing(level.CharacterList, [color](const Character* c) { return IsLiveEnemy(color, *c); });
}

Character* FindSecondTarget(const Level& level, TeamColor color, Vec3 from, const Character& first, float below,
                            int claimLimit, float maxAngle) {
  Vec3 toFirst = first.Position() - from;
  Character* best = nullptr;
  float bound = below;
  EachUnit(level, color, from, -kNoBound, below, [&](Character* c, Vec3 p, float d) {
    if (c == &first || !IsLiveEnemy(color, *c) || !WithinClaimLimit(*c, color, claimLimit)) return bound;
    if (AngleBetween(toFirst, p - from) > maxAngle) return bound;
    bound = d;
    best = c;
    return d;
  });
  return best;
}

void UnitsInRadius(const Level& level, TeamColor color, Vec3 point, float radius, std::vector<Character*>& out) {
  out.clear();
  // A unit spawned again from its pool is listed once more; it is still hit
  // once (the snapshot holds it once, a short list is read as listed).
  static uint64_t stamp = 0;
  ++stamp;
  EachUnit(level, color, point, -kNoBound, radius, [&](Character* c, Vec3, float) {
    if (c->_searchStamp != stamp && IsLiveEnemy(color, *c)) {
      c->_searchStamp = stamp;
      out.push_back(c);
    }
    return radius;
  });
}

void BuildingsInRadius(const Level& level, TeamColor color, Vec3 point, float radius, std::vector<Building*>& out) {
  out.clear();
  for (Building* b : level.BuildingList)
    if (b->Color != color && SqrDistance(point, b->transform()->Position()) < radius) out.push_back(b);
}

}  // namespace fh
