#pragma once
#include <memory>
#include <string>

#include "engine/render/Color.h"

namespace fh {

// How a surface is shaded. The colour multiplies the mesh's vertex colours.
struct Material {
  std::string name;
  Color color = Color::White();
  bool unlit = false;        // no lighting: glowing parts, effects
  float emission = 0.0f;     // added brightness 0..1
  bool operator==(const Material&) const = default;
};

using MaterialPtr = std::shared_ptr<const Material>;

}  // namespace fh
