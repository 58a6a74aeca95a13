#pragma once
// A unit's whole look as one jointed mesh: the body, both legs and arms on
// hinges (so one draw instance swings them) and the weapon and shield in the
// hands, optionally dressed in the skin items whose looks are data
// ("units/SkinLooks"). The battle's units and the skin previews share it.
#include <string>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"

namespace fh {

// Skin item ids (the order of "units/Skins"); -1 leaves the slot plain.
struct SkinChoice {
  int weapon = -1;
  int outfit = -1;
  int shield = -1;
  bool operator==(const SkinChoice&) const = default;
};

// Hinges of a figure mesh (MeshRenderer::jointAngles[hinge - 1]).
enum FigureJoint : int { kLegLeft = 1, kLegRight = 2, kArmLeft = 3, kArmRight = 4 };

class SkinLooks {
 public:
  struct Shape {
    enum class Kind { Box, Prism, Cone, Sphere } kind = Kind::Box;
    bool torso = false;  // outfits: torso space, else head space
    Vec3 at{}, rotate{}, scale{1, 1, 1}, size{0.1f, 0.1f, 0.1f};
    float radius = 0.1f, top = 0.1f, height = 0.1f, start = 0;
    int sides = 6, detail = 1;
    std::string color = "Side";  // #rrggbb, Side, SideDark or Skin
  };
  struct Item {
    std::string name;
    bool keepKindLook = false;
    std::vector<Shape> shapes;
  };
  std::vector<Item> Weapons, Outfits, Shields;

  // Replaces the looks from JSON text; false with `error` naming the place.
  bool LoadFromJson(const std::string& text, const std::string& source, std::string* error);
  // The shipped looks, read once; a broken resource is logged and leaves every unit plain.
  static const SkinLooks& Get();

  // What a unit of `kind` wears of `choice`: ids without a look and slots the kind does not wear become -1.
  SkinChoice WornBy(CharacterType kind, const SkinChoice& choice) const;

 private:
  uint32_t wearers_[3] = {0, 0, 0};  // weapon, outfit, shield: bit per CharacterType
};

class UnitFigure {
 public:
  // Built once per kind, colour and worn items; `worn` as WornBy gives it.
  static MeshPtr Mesh(CharacterType kind, TeamColor color, const SkinChoice& worn);
  // Adds the shapes of a skin item to `b` in a part's space (origin `at`, turned by `turn`).
  static void AddShapes(MeshBuilder& b, const std::vector<SkinLooks::Shape>& shapes, Vec3 at, Quat turn,
                        TeamColor color, bool torsoShapes);
};

}  // namespace fh
