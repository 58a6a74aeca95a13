#pragma once
// The walkable surface, built at run time from ground triangles with wall
// obstacles cut out, and the system that moves every NavMeshAgent each frame
// (after the components' Update, so destinations set this frame count).
// Agents keep their radius from each other: overlapping agents are pushed
// apart (and a little to their right, so that two meeting head-on pass).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/nav/DiscSeparation.h"

namespace fh {

class NavMeshAgent;

struct NavBuildSettings {
  float cellSize = 0.15f;     // voxel edge on x/z
  float cellHeight = 0.05f;   // voxel height
  float agentRadius = 0.3f;   // walls keep agents this far away
  float agentHeight = 1.0f;
  float agentMaxClimb = 0.3f;
  float agentMaxSlope = 45.0f;  // degrees
  float minRegionSize = 2.0f;   // islands smaller than this (in cells, per side) are dropped
  float mergeRegionSize = 10.0f;
  float maxEdgeLength = 12.0f;  // world units
  float maxSimplificationError = 1.3f;
  int maxVertsPerPoly = 6;
  float detailSampleDistance = 6.0f;  // in cells (at least 1); height samples for uneven ground
  float detailSampleMaxError = 1.0f;
};

// A wall: a convex footprint on x/z (any winding) extruded from minY to maxY.
struct NavObstacle {
  std::vector<Vec2> footprint;  // (x, z)
  float minY = 0;
  float maxY = 1;
};

struct NavBuildInput {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three indices each; winding does not matter
  std::vector<NavObstacle> obstacles;

  void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
  // Horizontal rectangle centred on `center`.
  void AddRectangle(Vec3 center, float sizeX, float sizeZ);
  // Horizontal hexagon; `radius` is centre to corner.
  void AddHexagon(Vec3 center, float radius, bool pointyTop = true);
  // A box wall of `size`, rotated by `rotation` about its centre.
  void AddBoxObstacle(Vec3 center, Vec3 size, Quat rotation = Quat::Identity());
  // A wall over the convex hull of `points` (x, z).
  void AddPolygonObstacle(std::vector<Vec2> points, float minY, float maxY);
  // A round post standing on `base`.
  void AddCylinderObstacle(Vec3 base, float radius, float height, int segments = 12);
};

struct NavBuildResult {
  bool ok = false;
  std::string error;  // names the stage that failed
  int polygons = 0;
  double milliseconds = 0;
};

enum class NavPathStatus { Complete, Partial, Invalid };

class NavSystem : public EngineSystem {
 public:
  NavSystem();
  ~NavSystem() override;

  static NavSystem& Get() { return Engine::Current().System<NavSystem>(); }

  int Order() const override { return 50; }
  void Tick(float dt) override;

  // Replaces the current mesh. On failure the old mesh is kept and the result
  // says why; agents re-place themselves on a new mesh.
  NavBuildResult Build(const NavBuildInput& input, const NavBuildSettings& settings = {});
  void Clear();
  bool HasMesh() const;
  int PolygonCount() const;
  uint64_t Version() const { return version_; }  // changes with every mesh
  const NavBuildSettings& Settings() const { return settings_; }

  // Nearest point of the mesh within maxDistance (horizontally) of p.
  bool SamplePosition(Vec3 p, float maxDistance, Vec3& out) const;
  // Straight path corners from `from` to `to` (both projected onto the mesh).
  NavPathStatus CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;
  // Triangles of the mesh's polygons, three points each (debug drawing, tests).
  void GetTriangles(std::vector<Vec3>& out) const;

  size_t AgentCount() const { return agents_.size() - holes_; }
  // Up to this many agents, separation tests every pair; more go through a
  // grid of cells. Both push alike to the bit (tests compare them).
  size_t pairwiseSeparation = 96;

 private:
  friend class NavMeshAgent;
  struct Impl;
  void Add(NavMeshAgent* a);
  void Remove(NavMeshAgent* a);
  void CloseHoles();
  // Makes a mesh of Detour data the current one; false (the old one kept) when it cannot.
  bool Install(const std::vector<unsigned char>& data, int polygons, float minY, float maxY,
               const NavBuildSettings& settings);
  // Agents whose discs (their radius) overlap are pushed apart this frame.
  void SeparateAgents(float dt);

  std::unique_ptr<Impl> impl_;
  std::vector<NavMeshAgent*> agents_;  // removed ones leave a null until the next tick
  size_t holes_ = 0;
  // Reused by SeparateAgents: the pushable agents' discs, and the agents by disc.
  DiscSeparation separation_;
  std::vector<NavMeshAgent*> separated_;
  NavBuildSettings settings_;
  uint64_t version_ = 0;
};

}  // namespace fh
