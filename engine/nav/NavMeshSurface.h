#pragma once
// Builds the navigation mesh from the scene's colliders: the upward faces of
// colliders on `walkableLayers` are ground, colliders on `obstacleLayers` are
// walls cut out of it. Triggers take no part.
#include <string>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"

namespace fh {

class NavMeshSurface : public Component {
 public:
  LayerMask walkableLayers = kAllLayers;
  LayerMask obstacleLayers = 0;
  NavBuildSettings settings;

  // Gathers the sources and builds now; on failure logs and returns the error.
  NavBuildResult BuildNavMesh();
  // What BuildNavMesh would feed the builder (for tools and tests).
  NavBuildInput CollectSources() const;
  const NavBuildResult& LastResult() const { return last_; }

 private:
  NavBuildResult last_;
};

}  // namespace fh
