#pragma once
// World-space shape data shared by the collider queries and the contact pass.
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace fh::phys {

// A collider's shape placed in the world. Spheres and capsules are a core
// (point or segment) with a radius; boxes and prisms are convex polytopes kept
// both as world vertices and as an affine frame for exact ray clipping.
struct WorldShape {
  ColliderShape kind = ColliderShape::Sphere;
  bool valid = false;  // false for a degenerate (zero-scale) shape
  Bounds box;
  // Sphere / capsule core.
  Vec3 a, b;
  float r = 0;
  // Polytope frame: world = origin + rot * (scale * local).
  Vec3 origin;
  Quat rot;
  Vec3 scale{1, 1, 1};
  Vec3 lcenter;          // the collider's centre, local
  Vec3 half;             // box half size, or (hex radius, half height, -)
  Vec3 wcenter, whalf;   // boxes: the centre in the world, and the half size scaled (not turned)
  bool pointyTop = true;
  Vec3 verts[12];
  int nverts = 0;
};

// Without `corners`, boxes and prisms get their frame only (enough for ray
// tests and point tests, not for overlaps or bounds).
WorldShape ComputeShape(const Collider& c, bool corners = true);
// The same, written over `s`: a default shape, or one this collider's shape
// of the same `corners` was last written to (the same fields are written).
void ComputeShapeInto(const Collider& c, bool corners, WorldShape& s);
struct ShapeCache {
  // What a sphere's or capsule's turn and size came from: while the
  // parent's world pose and the local scale stay, its size stands and a move
  // of the collider's own transform only shifts the kept core (a turn of it
  // turns the core's parts).
  struct Turn {
    bool ok = false;
    const Transform* parent = nullptr;
    uint64_t parentVersion = 0;
    uint32_t rotation[4] = {}, scale[3] = {};  // local, as bits
    Vec3 offset;                                // centre from the origin, world
    Vec3 half;                                  // centre to a core end, world
    int axis = 0;                               // a capsule's, with its core's half length
    float halfLength = 0;
    // The centre and the core lie on the local y axis, so that a turn about
    // y alone leaves offset and half as they are (a unit's capsule); and the
    // kept ones came from such a turn.
    bool upright = false, aboutY = false;
  };
  // The turn before the shape: what a shift reads lies in a few lines
  // (the shape's own fields that it reads come first in WorldShape).
  struct Slot {
    bool valid = false;
    ShapeKey key;
    Turn turn;
    WorldShape shape;
  };
  Slot slots[2];  // without and with corners
};

// Reads the key of a collider's world shape now.
void ReadShapeKey(ShapeKey& k, const Collider& c);
// Whether the collider's own fields (centre, sizes) are still those of `k`.
bool SameSettings(const ShapeKey& k, const Collider& c);
// The same shape, kept with the collider and computed again only when the
// collider's settings or the world pose of its object may have changed since
// the last call.
const WorldShape& CachedShape(const Collider& c, bool corners = true);
bool RaycastShape(const WorldShape& s, Vec3 origin, Vec3 dirUnit, float maxDistance, float& t, Vec3& normal);
// Cheap reject: whether the ray's segment passes the shape's bounding sphere.
bool RayMayHit(const WorldShape& s, Vec3 origin, Vec3 dirUnit, float maxDistance);
bool OverlapShapes(const WorldShape& a, const WorldShape& b);
bool ContainsPoint(const WorldShape& s, Vec3 p);
WorldShape MakeSphere(Vec3 center, float radius);
float SegmentSegmentSqrDistance(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);
float PointSegmentSqrDistance(Vec3 p, Vec3 a, Vec3 b);

}  // namespace fh::phys
