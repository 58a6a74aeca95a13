/*
 * Turns the scene's active, non-trigger colliders into input for the navigation mesh builder.
 * Collection takes each collider's world shape and adds it either as a wall or as a single upward
 * face of ground. Building collects afresh on every call, passes the result to the NavSystem with
 * the settings and keeps the outcome.
 */
#include "engine/nav/NavMeshSurface.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeMath.h"

namespace fh {

namespace {

// The face of a polytope whose outward normal points most upward, as world points.
void AddTopFace(NavBuildInput& in, const phys::WorldShape& s) {
  if (s.kind == ColliderShape::HexPrism) {
    // verts[0..5] are the top ring (local +y); pick the ring that is higher in the world.
    float top = 0, bottom = 0;
    for (int k = 0; k < 6; ++k) {
      top += s.verts[k].y;
      bottom += s.verts[k + 6].y;
    }
    const int base = top >= bottom ? 0 : 6;
    // A fan of four triangles from the ring's first corner covers the hexagon: (0,1,2), (0,2,3),
    // (0,3,4), (0,4,5).
    for (int k = 1; k < 5; ++k) in.AddTriangle(s.verts[base], s.verts[base + k], s.verts[base + k + 1]);
    return;
  }
  // Box corners: bit 0 x, bit 1 y, bit 2 z. Faces as (axis, side).
  int bestAxis = 1, bestSide = 1;
  float bestY = -INFINITY;
  Vec3 centre = s.box.Center();
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      Vec3 sum{};
      for (int i = 0; i < 8; ++i)
        if (((i >> axis) & 1) == side) sum += s.verts[i];
      // Height of the face's middle above the box centre; the largest marks the top face even when
      // the box is tilted or upside down.
      float y = sum.y / 4 - centre.y;
      if (y > bestY) {
        bestY = y;
        bestAxis = axis;
        bestSide = side;
      }
    }
  Vec3 q[4];
  int n = 0;
  const int a1 = (bestAxis + 1) % 3, a2 = (bestAxis + 2) % 3;
  // Walks round the face's edge, so both triangles can share the diagonal q[0]-q[2]. For axis 1,
  // side 1 the corners are 2, 6, 7, 3.
  const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (auto& o : order) {
    int i = (bestSide << bestAxis) | (o[0] << a1) | (o[1] << a2);
    q[n++] = s.verts[i];
  }
  in.AddTriangle(q[0], q[1], q[2]);
  in.AddTriangle(q[0], q[2], q[3]);
}

void AddObstacle(NavBuildInput& in, const phys::WorldShape& s) {
  if (s.kind == ColliderShape::Sphere || s.kind == ColliderShape::Capsule) {
    float minY = s.box.min.y, maxY = s.box.max.y;
    Vec3 base{(s.a.x + s.b.x) * 0.5f, minY, (s.a.z + s.b.z) * 0.5f};
    // Wide enough to cover a lying capsule: radius 0.5 with ends 1 apart horizontally gives 1.0,
    // while an upright one keeps its radius.
    float reach = s.r + 0.5f * std::hypot(s.b.x - s.a.x, s.b.z - s.a.z);
    in.AddCylinderObstacle(base, reach, maxY - minY);
    return;
  }
  // Polytopes: the hull of the projected corners.
  std::vector<Vec2> pts;
  for (int i = 0; i < s.nverts; ++i) pts.push_back({s.verts[i].x, s.verts[i].z});
  in.AddPolygonObstacle(std::move(pts), s.box.min.y, s.box.max.y);
}

}  // namespace

NavBuildInput NavMeshSurface::CollectSources() const {
  NavBuildInput in;
  if (!Engine::Exists()) return in;
  for (Collider* c : PhysicsWorld::Get().Colliders()) {
    if (c->isTrigger || !c->IsActiveAndEnabled()) continue;
    LayerMask bit = LayerBit(c->layer());
    phys::WorldShape s = phys::ComputeShape(*c);
    if (!s.valid) continue;
    bool round = s.kind == ColliderShape::Sphere || s.kind == ColliderShape::Capsule;
    // Obstacles are tested first because walkableLayers defaults to all layers; a collider in both
    // masks becomes a wall. Round shapes have no flat top, so they never become ground.
    if ((obstacleLayers & bit) != 0) {
      AddObstacle(in, s);
    } else if ((walkableLayers & bit) != 0 && !round) {
      AddTopFace(in, s);
    }
  }
  return in;
}

NavBuildResult NavMeshSurface::BuildNavMesh() {
  last_ = NavSystem::Get().Build(CollectSources(), settings);
  if (!last_.ok) Log::Error(last_.error);
  return last_;
}

}  // namespace fh
