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
  ~Impl() { Reset(); }
  void FindLevelPolygons();
  // The tile's ground polygons by cell of a square grid on x/z, each listed
  // in every cell its box touches: a first guess at the polygon under a point.
  float cellMinX = 0, cellMinZ = 0, cellSize = 1;
  int cellsX = 0, cellsZ = 0;
  std::vector<int> cellFirst;  // per cell, where its run of cellPolygons starts (and one past the last)
  std::vector<int> cellPolygons;
  void FindPolygonCells();
  // A polygon of the tile passing the filter and listed in the cell of (x, z):
  // one holding the point by Detour's point-in-polygon test, else the one whose
  // box is nearest; 0 for an empty cell or a point off the grid.
  dtPolyRef PolygonNear(const float* p) const;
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
    cellsX = cellsZ = 0;
    cellFirst.clear();
    cellPolygons.clear();
    keptNearestCount = keptNearestNext = 0;
  }
};

// Detour's search extents (half sizes) around a point.
inline void NavExtents(float horizontal, float vertical, float out[3]) {
  out[0] = horizontal;
  out[1] = vertical;
  out[2] = horizontal;
}

}  // namespace fh
