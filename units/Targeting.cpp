#include "units/Targeting.h"

#include <cmath>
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

// The level's unit list with every unit's position, read once between two
// navigation steps and extended by units appended since.
struct Snapshot {
  uint64_t epoch = 0;
  std::vector<Character*> units;
  std::vector<Vec3> positions;
};

std::unordered_map<const Level*, Snapshot>& Snapshots() {
  static std::unordered_map<const Level*, Snapshot> s;
  return s;
}

// Bumps the epoch after the navigation step has moved the agents.
class UnitPositionSystem : public EngineSystem {
 public:
  int Order() const override { return 60; }
  void Tick(float) override { InvalidateUnitPositions(); }
};

const Snapshot& PositionsOf(const Level& level) {
  Snapshot& s = Snapshots()[&level];
  const auto& list = level.CharacterList;
  bool valid = s.epoch == g_epoch && list.size() >= s.units.size() &&
               (s.units.empty() || (list.front() == s.units.front() && list[s.units.size() - 1] == s.units.back()));
  if (!valid) {
    s.epoch = g_epoch;
    s.units.clear();
    s.positions.clear();
  }
  for (size_t i = s.units.size(); i < list.size(); ++i) {
    s.units.push_back(list[i]);
    s.positions.push_back(list[i]->Position());
  }
  return s;
}

// Short lists are read straight from the transforms.
constexpr size_t kSnapshotMinUnits = 64;

// Calls f(unit, position) for every listed unit in list order; f returns the
// bound the next candidates must be nearer than (it may shrink).
template <typename F>
void EachUnit(const Level& level, Vec3 from, float above, float below, F f) {
  const auto& list = level.CharacterList;
  if (list.size() < kSnapshotMinUnits) {
    for (Character* c : list) {
      Vec3 p = c->Position();
      float d = SqrDistance(from, p);
      if (d > above && d < below) below = f(c, p, d);
    }
    return;
  }
  const Snapshot& s = PositionsOf(level);
  const Vec3* p = s.positions.data();
  for (size_t i = 0, n = s.units.size(); i < n; ++i) {
    float d = SqrDistance(from, p[i]);
    if (d > above && d < below) below = f(s.units[i], p[i], d);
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
  EachUnit(level, q.from, q.above, best.sqrDistance, [&](Character* c, Vec3, float d) {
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
  for (Character* c : level.CharacterList)
    if (IsLiveEnemy(color, *c)) return true;
  return false;
}

Character* FindSecondTarget(const Level& level, TeamColor color, Vec3 from, const Character& first, float below,
                            int claimLimit, float maxAngle) {
  Vec3 toFirst = first.Position() - from;
  Character* best = nullptr;
  float bound = below;
  EachUnit(level, from, -kNoBound, below, [&](Character* c, Vec3 p, float d) {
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
  // A unit spawned again from its pool is listed once more; it is still hit once.
  static uint64_t stamp = 0;
  ++stamp;
  EachUnit(level, point, -kNoBound, radius, [&](Character* c, Vec3, float) {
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
