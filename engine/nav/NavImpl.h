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
  // findNearestPoly's answer to the bit, the same polygons tried in the same
  // order; those that cannot come nearer than the nearest so far are not measured.
  dtStatus NearestPoly(const float* center, const float* halfExtents, dtPolyRef* ref, float* nearest) const;
  void Reset() {
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    polygons = 0;
    tile = nullptr;
    levelHeight.clear();
  }
};

// Detour's search extents (half sizes) around a point.
inline void NavExtents(float horizontal, float vertical, float out[3]) {
  out[0] = horizontal;
  out[1] = vertical;
  out[2] = horizontal;
}

}  // namespace fh
