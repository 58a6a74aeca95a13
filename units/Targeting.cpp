#include "units/Targeting.h"

#include <cmath>

#include "battle/Building.h"
#include "engine/core/Transform.h"
#include "battle/Level.h"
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

TargetChoice FindNearest(const Level& level, const TargetQuery& q) {
  TargetChoice best;
  best.sqrDistance = q.below;
  if (q.buildings)
    for (Building* b : level.BuildingList) {
      if (b->Color == q.color) continue;
      float d = SqrDistance(q.from, b->transform()->Position());
      if (d > q.above && d < best.sqrDistance) {
        best.sqrDistance = d;
        best.building = b;
      }
    }
  if (q.units)
    for (Character* c : level.CharacterList) {
      if (c == q.exclude || !IsLiveEnemy(q.color, *c) || !WithinClaimLimit(*c, q.color, q.claimLimit)) continue;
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

namespace {
float AngleBetween(Vec3 a, Vec3 b) {
  float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
  if (denom < 1e-15f) return 0;
  float cos = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(cos) * kRad2Deg;
}
}  // namespace

Character* FindSecondTarget(const Level& level, TeamColor color, Vec3 from, const Character& first, float below,
                            int claimLimit, float maxAngle) {
  Vec3 toFirst = first.Position() - from;
  Character* best = nullptr;
  float bound = below;
  for (Character* c : level.CharacterList) {
    if (c == &first || !IsLiveEnemy(color, *c) || !WithinClaimLimit(*c, color, claimLimit)) continue;
    Vec3 p = c->Position();
    float d = SqrDistance(from, p);
    if (d >= bound) continue;
    if (AngleBetween(toFirst, p - from) > maxAngle) continue;
    bound = d;
    best = c;
  }
  return best;
}

void UnitsInRadius(const Level& level, TeamColor color, Vec3 point, float radius, std::vector<Character*>& out) {
  out.clear();
  // A unit spawned again from its pool is listed once more; it is still hit once.
  static uint64_t stamp = 0;
  ++stamp;
  for (Character* c : level.CharacterList)
    if (c->_searchStamp != stamp && IsLiveEnemy(color, *c) && SqrDistance(point, c->Position()) < radius) {
      c->_searchStamp = stamp;
      out.push_back(c);
    }
}

void BuildingsInRadius(const Level& level, TeamColor color, Vec3 point, float radius, std::vector<Building*>& out) {
  out.clear();
  for (Building* b : level.BuildingList)
    if (b->Color != color && SqrDistance(point, b->transform()->Position()) < radius) out.push_back(b);
}

}  // namespace fh
