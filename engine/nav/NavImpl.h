#pragma once
// Detour objects behind NavSystem (only the nav sources include this).
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "engine/nav/NavMesh.h"

namespace fh {

struct NavSystem::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  int polygons = 0;
  float minY = 0, maxY = 0;  // the mesh's height range
  // The mesh's one tile, and per polygon of it the height of a level polygon
  // (every corner and detail point at one height), NaN for a sloped one.
  const dtMeshTile* tile = nullptr;
  std::vector<float> levelHeight;
  // Per polygon of the tile, its edge lines as the agents keep them (found
  // by the first agent entering it): 0 not yet, 1 found, -1 not convex.
  std::vector<signed char> edgeLinesKnown;
  std::vector<float> edgeLines;  // DT_VERTS_PER_POLYGON lines of three a polygon
  ~Impl() { Reset(); }
  void FindLevelPolygons();
  // The tile's ground polygons by cell of a square grid on x/z, each listed
  // in every cell its box touches: a first guess at the polygon under a point.
  float cellMinX = 0, cellMinZ = 0, cellSize = 1;
  int cellsX = 0, cellsZ = 0;
  std::vector<int> cellFirst;  // per cell, where its run of cellPolygons starts (and one past the last)
  std::vector<int> cellPolygons;
  std::vector<float> polygonBoxes;  // per polygon min x, max x, min z, max z
  void FindPolygonCells();
  // A polygon of the tile passing the filter and listed in the cell of (x, z):
  // one holding the point by Detour's point-in-polygon test, else the one whose
  // box is nearest (`holds` false); 0 for an empty cell or a point off the grid.
  dtPolyRef PolygonNear(const float* p, bool& holds) const;
  // findNearestPoly's answer to the bit, the same polygons tried in the same
  // order; those that cannot come nearer than the nearest so far are not measured.
  dtStatus NearestPoly(const float* center, const float* halfExtents, dtPolyRef* ref, float* nearest) const;
  // The last answers of NearestPoly (many agents ask for the same target).
  struct KeptNearest {
    float center[3], halfExtents[3];
    dtPolyRef ref;
    float point[3];
  };
  static constexpr int kKeptNearest = 16;
  mutable KeptNearest keptNearest[kKeptNearest];
  mutable int keptNearestCount = 0, keptNearestNext = 0;
  void Reset() {
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    polygons = 0;
    tile = nullptr;
    levelHeight.clear();
    edgeLinesKnown.clear();
    edgeLines.clear();
    cellsX = cellsZ = 0;
    cellFirst.clear();
    cellPolygons.clear();
    polygonBoxes.clear();
    keptNearestCount = keptNearestNext = 0;
  }
};

// The point-to-segment distance and crossing test Detour answers with
// (dtDistancePtSegSqr2D, dtPointInPolygon), the same operations in
// the same order (to the bit), inline: the agents' steps call them often.
inline float NavDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t) {
  const float pqx = q[0] - p[0], pqz = q[2] - p[2];
  float dx = pt[0] - p[0], dz = pt[2] - p[2];
  const float d = pqx * pqx + pqz * pqz;
  t = pqx * dx + pqz * dz;
  if (d > 0) t /= d;
  if (t < 0)
    t = 0;
  else if (t > 1)
    t = 1;
  dx = p[0] + t * pqx - pt[0];
  dz = p[2] + t * pqz - pt[2];
  return dx * dx + dz * dz;
}
inline bool NavPointInPolygon(const float* pt, const float* verts, int nverts) {
  bool c = false;
  for (int i = 0, j = nverts - 1; i < nverts; j = i++) {
    const float* vi = &verts[i * 3];
    const float* vj = &verts[j * 3];
    if (((vi[2] > pt[2]) != (vj[2] > pt[2])) && (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
      c = !c;
  }
  return c;
}

// Detour's search extents (half sizes) around a point.
inline void NavExtents(float horizontal, float vertical, float out[3]) {
  out[0] = horizontal;
  out[1] = vertical;
  out[2] = horizontal;
}

}  // namespace fh
