#pragma once
// What a unit shows, as plain data: the on-screen drawing maps renderers to
// meshes and materials and plays effects; headless runs only keep the data.
#include <string>

#include "battle/GameMaterials.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace fh {

// One visible part; shown while the component is enabled.
class UnitRenderer : public Component {
 public:
  UnitRenderer() = default;
  UnitRenderer(std::string mesh, MaterialData material, Vec3 size = {1, 1, 1})
      : MeshName(std::move(mesh)), Material(std::move(material)), Size(size) {}
  std::string MeshName;
  MaterialData Material;
  Vec3 Size{1, 1, 1};  // extent of the part in its object's space
};

// A particle effect; Play() counts and remembers where it was played.
class UnitEffect : public Component {
 public:
  explicit UnitEffect(std::string name = {}) : Name(std::move(name)) {}
  std::string Name;
  int Plays = 0;
  Vec3 LastPlayPosition;
  void Play();
};

}  // namespace fh
