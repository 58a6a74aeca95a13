#include "units/Targeting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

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

// Reads the positions of many units in turn, walking up their parents once
// for each run of units that share them (nothing is written meanwhile).
class PositionReader {
 public:
  Vec3 operator()(const Component& c) { return operator()(c.transform()); }
  Vec3 operator()(const Transform* t) {
    if (t->Parent() != _parent) {
      _parent = t->Parent();
      _parents = t->ParentVersion();
    }
    return t->PositionAt(t->VersionOver(_parents));
  }

 private:
  const Transform* _parent = nullptr;  // without a parent the version of the parents is 0
  uint64_t _parents = 0;
};

// Each listed unit's rank in order of first listing: open addressing over a
// power-of-two table (rebuilt cheaply when a list is read again).
class RankTable {
 public:
  void Clear() {
    if (_count == 0) return;  // forgotten again before it was read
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
// A grid over a snapshot's spots, so that a nearest search looks at the
// cells around its point, nearest ring first, instead of at every unit. Made
// for the spots as they were; spots appended since are read one by one, and
// any other change to the snapshot makes it again on the next search.
struct SpotGrid {
  bool made = false;
  uint64_t epoch = 0, changes = 0;
  size_t size = 0;  // the spots it covers: [0, size)
  float minX = 0, minZ = 0, cell = 1, perCell = 1;
  int nx = 0, nz = 0;
  std::vector<uint32_t> start;  // cell -> its first place in `items`
  std::vector<uint32_t> items;  // spot indices, ascending within a cell
  std::vector<uint32_t> loose;  // spots off the grid (not finite)
  std::vector<uint32_t> cellOf, fill;  // the making's buffers, kept for the next
};

struct Snapshot {
  std::vector<Character*> listed;
  RankTable rankOf;
  uint32_t distinct = 0;
  uint64_t epoch = 0;
  uint64_t changes = 0;  // moves and insertions of spots (not appends)
  std::vector<uint32_t> ranks;
  std::vector<Character*> units;
  std::vector<Spot> spots;
  mutable SpotGrid grid;

  void Forget() {
    ++changes;
    listed.clear();
    rankOf.Clear();
    distinct = 0;
    ranks.clear();
    units.clear();
    spots.clear();
  }
  // A new epoch: the dead leave, the others' spots are read again.
  void Refresh() {
    ++changes;
    epoch = g_epoch;
    size_t n = 0;
    PositionReader read;
    for (size_t i = 0; i < units.size(); ++i) {
      Character* c = units[i];
      if (c->IsDead) continue;
      ranks[n] = ranks[i];
      units[n] = c;
      spots[n] = {read(*c), c->Color};
      ++n;
    }
    ranks.resize(n);
    units.resize(n);
    spots.resize(n);
  }
  void Append(Character* c, PositionReader& read) {
    listed.push_back(c);
    bool added;
    uint32_t rank = rankOf.Find(c, distinct, added);
    if (added) {
      ++distinct;
      if (!c->IsDead) {
        ranks.push_back(rank);
        units.push_back(c);
        spots.push_back({read(*c), c->Color});
      }
      return;
    }
    Reread(c, rank);
  }
  // Listed again (spawned anew, maybe elsewhere and for another side): it
  // is read now and takes the place of its first listing.
  void Reread(Character* c, uint32_t rank) {
    auto at = std::lower_bound(ranks.begin(), ranks.end(), rank);
    auto i = at - ranks.begin();
    if (at != ranks.end() && *at == rank) {
      spots[static_cast<size_t>(i)] = {c->Position(), c->Color};
      ++changes;
    } else if (!c->IsDead) {
      ++changes;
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
  PositionReader read;
  for (size_t i = s.listed.size(); i < list.size(); ++i) s.Append(list[i], read);
  return s;
}

// Short lists are read straight from the transforms.
constexpr size_t kSnapshotMinUnits = 64;

// Searches over this many spots or more use the grid.
constexpr size_t kGridMinUnits = 192;

void MakeGrid(const Snapshot& s) {
  SpotGrid& g = s.grid;
  g.made = true;
  g.epoch = s.epoch;
  g.changes = s.changes;
  g.size = s.spots.size();
  g.loose.clear();
  float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY;
  for (const Spot& p : s.spots)
    if (std::isfinite(p.position.x) && std::isfinite(p.position.z)) {
      minX = std::min(minX, p.position.x), maxX = std::max(maxX, p.position.x);
      minZ = std::min(minZ, p.position.z), maxZ = std::max(maxZ, p.position.z);
    }
  if (!(minX <= maxX)) minX = maxX = minZ = maxZ = 0;
  // About four spots to a cell.
  const float area = std::max((maxX - minX) * (maxZ - minZ), 1.0f);
  g.cell = std::max({0.5f, std::sqrt(area * 4 / static_cast<float>(std::max<size_t>(g.size, 1))),
                     (maxX - minX) / 1000, (maxZ - minZ) / 1000});
  g.perCell = 1 / g.cell;
  g.minX = minX, g.minZ = minZ;
  g.nx = static_cast<int>((maxX - minX) * g.perCell) + 1;
  g.nz = static_cast<int>((maxZ - minZ) * g.perCell) + 1;
  const size_t cells = static_cast<size_t>(g.nx) * static_cast<size_t>(g.nz);
  g.start.assign(cells + 1, 0);
  std::vector<uint32_t>& cellOf = g.cellOf;
  cellOf.resize(g.size);
  auto cellIndex = [&](Vec3 p) {
    const int x = std::clamp(static_cast<int>((p.x - g.minX) * g.perCell), 0, g.nx - 1);
    const int z = std::clamp(static_cast<int>((p.z - g.minZ) * g.perCell), 0, g.nz - 1);
    return static_cast<uint32_t>(z * g.nx + x);
  };
  constexpr uint32_t kLoose = UINT32_MAX;
  for (size_t i = 0; i < g.size; ++i) {
    const Vec3 p = s.spots[i].position;
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) {
      cellOf[i] = kLoose;
      g.loose.push_back(static_cast<uint32_t>(i));
      continue;
    }
    cellOf[i] = cellIndex(p);
    ++g.start[cellOf[i] + 1];
  }
  for (size_t c = 1; c <= cells; ++c) g.start[c] += g.start[c - 1];
  g.items.resize(g.start[cells]);
  g.fill.assign(g.start.begin(), g.start.end() - 1);
  for (size_t i = 0; i < g.size; ++i)
    if (cellOf[i] != kLoose) g.items[g.fill[cellOf[i]]++] = static_cast<uint32_t>(i);
}

// The grid of a snapshot, made again if the snapshot changed since.
const SpotGrid& GridOf(const Snapshot& s) {
  const SpotGrid& g = s.grid;
  if (!g.made || g.epoch != s.epoch || g.changes != s.changes || g.size > s.spots.size()) MakeGrid(s);
  return g;
}

// Every spot that may lie nearer than sqrt(sqrBound) to `from`, ascending
// (with the loose ones and those appended since the grid was made); null
// when the grid does not pay (few spots, no finite bound, or a disc over
// much of the field): then every spot is read.
const std::vector<uint32_t>* SpotsWithin(const Snapshot& s, Vec3 from, float sqrBound) {
  if (s.spots.size() < kGridMinUnits || !(sqrBound < kNoBound) || !std::isfinite(from.x) || !std::isfinite(from.z))
    return nullptr;
  const SpotGrid& g = GridOf(s);
  // The covered cells, a cell wider on each side so that rounding never leaves a spot out.
  const float reach = std::sqrt(std::max(sqrBound, 0.0f)) * 1.0001f + 1e-4f;
  auto cellAt = [&g](float v, int count) {
    return static_cast<int>(std::clamp(std::floor(v * g.perCell), -1.0f, static_cast<float>(count)));
  };
  const int x0 = std::max(0, cellAt(from.x - reach - g.minX, g.nx) - 1);
  const int x1 = std::min(g.nx - 1, cellAt(from.x + reach - g.minX, g.nx) + 1);
  const int z0 = std::max(0, cellAt(from.z - reach - g.minZ, g.nz) - 1);
  const int z1 = std::min(g.nz - 1, cellAt(from.z + reach - g.minZ, g.nz) + 1);
  static std::vector<uint32_t> near;
  // The spots found, as bits by spot index, read out in ascending order.
  static std::vector<uint64_t> found;
  near.clear();
  const size_t n = s.spots.size();
  found.resize((n + 63) / 64);
  auto mark = [](uint32_t i) { found[i >> 6] |= uint64_t{1} << (i & 63); };
  if (x0 <= x1 && z0 <= z1) {
    const size_t cells = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1);
    if (4 * cells > static_cast<size_t>(g.nx) * static_cast<size_t>(g.nz)) return nullptr;
    for (int z = z0; z <= z1; ++z) {
      const size_t row = static_cast<size_t>(z) * static_cast<size_t>(g.nx);
      for (uint32_t k = g.start[row + static_cast<size_t>(x0)], e = g.start[row + static_cast<size_t>(x1) + 1]; k < e; ++k)
        mark(g.items[k]);
    }
  }
  for (uint32_t i : g.loose) mark(i);
  for (size_t i = g.size; i < n; ++i) mark(static_cast<uint32_t>(i));
  for (size_t w = 0; w < found.size(); ++w)
    for (uint64_t bits = std::exchange(found[w], 0); bits; bits &= bits - 1)
      near.push_back(static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
  return &near;
}

// Within (above, below) and of another side: the three tests taken together,
// one branch (mostly not taken) instead of three that the spots' colours and
// distances make hard to foresee.
inline bool Candidate(float d, float above, float below, bool otherSide) {
  return static_cast<bool>(static_cast<int>(d > above) & static_cast<int>(d < below) & static_cast<int>(otherSide));
}

// Calls f(unit, position, sqrDistance) for the units that may be live enemies
// of `color` (other sides, not dead), each once, in order of first listing
// (short lists: every listing in list order); f returns the bound the next
// candidates must be nearer than (it may shrink).
template <typename F>
void EachUnit(const Level& level, TeamColor color, Vec3 from, float above, float below, F f) {
  const auto& list = level.CharacterList;
  if (list.size() < kSnapshotMinUnits) {
    PositionReader read;
    for (Character* c : list) {
      if (c->Color == color) continue;
      Vec3 p = read(*c);
      float d = SqrDistance(from, p);
      if (d > above && d < below) below = f(c, p, d);
    }
    return;
  }
  const Snapshot& s = PositionsOf(level);
  const Spot* spot = s.spots.data();
  Character* const* units = s.units.data();
  // A bounded search over many spots reads the grid cells its disc covers,
  // the spots found there in spot order: the same calls as the full pass.
  if (const std::vector<uint32_t>* near = SpotsWithin(s, from, below)) {
    for (uint32_t i : *near) {
      float d = SqrDistance(from, spot[i].position);
      if (Candidate(d, above, below, spot[i].color != color)) below = f(units[i], spot[i].position, d);
    }
    return;
  }
  for (size_t i = 0, n = s.spots.size(); i < n; ++i) {
    float d = SqrDistance(from, spot[i].position);
    if (Candidate(d, above, below, spot[i].color != color)) below = f(units[i], spot[i].position, d);
  }
}

// The nearest acceptable unit as the plain pass in spot order finds it: the
// least distance, and of equal ones the earliest spot; `bestD` starts as the
// bound (a building's distance, which a unit must beat outright).
template <typename Accept>
void NearestOnGrid(const Snapshot& s, TeamColor color, Vec3 from, float above, float& bestD, Character*& best,
                   Accept accept) {
  const SpotGrid& g = s.grid;
  uint32_t bestAt = UINT32_MAX;  // none yet: ties with the bound lose
  auto consider = [&](uint32_t i) {
    const Spot& p = s.spots[i];
    const float d = SqrDistance(from, p.position);
    if (!(d > above) || p.color == color) return;
    if (!(d < bestD) && !(d == bestD && bestAt != UINT32_MAX && i < bestAt)) return;
    if (!accept(s.units[i], p.position)) return;
    bestD = d, bestAt = i, best = s.units[i];
  };
  for (uint32_t i : g.loose) consider(i);
  for (size_t i = g.size; i < s.spots.size(); ++i) consider(static_cast<uint32_t>(i));
  // A cell can hold nothing nearer than its rectangle (taken a little short
  // of it, so that rounding never leaves a candidate out).
  auto gapTo = [&](float lo, float at) {
    const float slack = 1e-5f * (std::fabs(at) + std::fabs(lo) + g.cell) + 1e-6f;
    return std::max({0.0f, lo - at - slack, at - (lo + g.cell) - slack});
  };
  auto lowerBound = [&](int x, int z) {
    const float dx = gapTo(g.minX + static_cast<float>(x) * g.cell, from.x);
    const float dz = gapTo(g.minZ + static_cast<float>(z) * g.cell, from.z);
    return (dx * dx + dz * dz) * 0.999f;
  };
  auto cellAt = [](float v, int count) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(count - 1))); };
  const int qx = cellAt((from.x - g.minX) * g.perCell, g.nx), qz = cellAt((from.z - g.minZ) * g.perCell, g.nz);
  auto visit = [&](int x, int z) {
    if (x < 0 || z < 0 || x >= g.nx || z >= g.nz) return false;
    if (lowerBound(x, z) > bestD) return false;
    const size_t c = static_cast<size_t>(z) * static_cast<size_t>(g.nx) + static_cast<size_t>(x);
    for (uint32_t k = g.start[c]; k < g.start[c + 1]; ++k) consider(g.items[k]);
    return true;
  };
  // Rings of cells around the point's cell: once a whole ring is too far, so is every later one.
  const int rings = std::max(g.nx, g.nz);
  for (int r = 0; r <= rings; ++r) {
    bool any = false;
    if (r == 0) {
      any = visit(qx, qz);
    } else {
      for (int x = qx - r; x <= qx + r; ++x) any |= visit(x, qz - r), any |= visit(x, qz + r);
      for (int z = qz - r + 1; z <= qz + r - 1; ++z) any |= visit(qx - r, z), any |= visit(qx + r, z);
    }
    if (!any && r > 0) {
      // Nothing of this ring was near enough (or it lies off the grid); a
      // later ring is no nearer, but one beyond the grid's edge may still
      // reach inside it: stop only once the ring's nearest side is too far.
      const float gap = static_cast<float>(r - 1) * g.cell;
      if (gap * gap * 0.999f > bestD) break;
    }
  }
}

}  // namespace

void InvalidateUnitPositions() { ++g_epoch; }

void WatchUnitPositions() {
  if (Engine::Exists()) Engine::Current().System<UnitPositionSystem>();
}

void ForgetUnitPositions(const Level& level) {
  auto& all = Snapshots();
  if (auto it = all.find(&level); it != all.end()) it->second.Forget();
}

void RelistUnitPosition(const Level& level, const Character& unit) {
  auto& all = Snapshots();
  auto it = all.find(&level);
  if (it == all.end()) return;  // the next search reads the list
  Snapshot& s = it->second;
  // Not read yet: it is read with the rest of the list.
  if (unit.ListedIn != &level || unit.ListedAt >= s.listed.size() || s.listed[unit.ListedAt] != &unit) return;
  bool added;
  const uint32_t rank = s.rankOf.Find(&unit, s.distinct, added);
  if (added) {
    s.Forget();  // read, yet without a rank: read the list again
    return;
  }
  s.Reread(const_cast<Character*>(&unit), rank);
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
  PositionReader read;
  for (Building* b : level.BuildingList) {
    if (b->Color == q.color) continue;
    float d = SqrDistance(q.from, read(*b));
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
  if (level.CharacterList.size() >= kSnapshotMinUnits) {
    const Snapshot& s = PositionsOf(level);
    if (s.spots.size() >= kGridMinUnits && std::isfinite(q.from.x) && std::isfinite(q.from.z)) {
      GridOf(s);
      Character* unit = nullptr;
      float d = best.sqrDistance;
      NearestOnGrid(s, q.color, q.from, q.above, d, unit, [&](const Character* c, Vec3) { return Acceptable(q, *c); });
      if (unit) {
        best.sqrDistance = d;
        best.character = unit;
        best.building = nullptr;
      }
      return best;
    }
  }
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
  if (level.CharacterList.size() >= kSnapshotMinUnits && std::isfinite(from.x) && std::isfinite(from.z)) {
    // The nearest acceptable one, as the pass below finds it.
    const Snapshot& s = PositionsOf(level);
    if (s.spots.size() >= kGridMinUnits) {
      GridOf(s);
      NearestOnGrid(s, color, from, -kNoBound, bound, best, [&](const Character* c, Vec3 p) {
        return c != &first && IsLiveEnemy(color, *c) && WithinClaimLimit(*c, color, claimLimit) &&
               !(AngleBetween(toFirst, p - from) > maxAngle);
      });
      return best;
    }
  }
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
  PositionReader read;
  for (Building* b : level.BuildingList)
    if (b->Color != color && SqrDistance(point, read(*b)) < radius) out.push_back(b);
}

}  // namespace fh
