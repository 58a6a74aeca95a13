#pragma once
// The battlefield's low-poly look, made in code: palettes per side and per
// environment and the meshes of tiles, towers, walls, posts, scenery props,
// clouds, units and projectiles. Meshes are built once and shared; colours
// are baked into their vertices so every piece of one kind and colour is a
// single instanced batch.
#include <string>

#include "battle/Types.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"

namespace fh {

class GameObject;
class MeshRenderer;

// A child object at a local position, and a mesh drawn on an object (with a blob shadow of `shadow` radius).
GameObject* LookChild(GameObject* parent, const char* name, Vec3 local = {});
MeshRenderer* AddLookMesh(GameObject* go, MeshPtr mesh, float shadow = 0);

struct EnvironmentPalette {
  Color sky;          // camera background and fog
  Color ground;       // the plain around the field
  Color groundDark;   // patches and edges
  Color wall;         // wall pieces
  Color wallTrim;     // their caps
  Color post;         // border posts
  Color accent;       // lava glow, water, flowers
};

class BattleLook {
 public:
  // Side colours: the look's own, brighter than the registry's effect tints.
  static Color Side(TeamColor c);
  static Color SideDark(TeamColor c);
  static Color TileColor(TeamColor c);
  static const EnvironmentPalette& Palette(int environment);  // clamps to 0..4

  // Pointy-top hexagon tile (the tile's local scale makes it the field's size).
  static MeshPtr Tile(TeamColor c, float width);
  // Tower: a stone base, a painted shaft of unit height (scaled by health),
  // and a top (battlements, roof and pennant) placed on the shaft.
  static MeshPtr TowerBase();
  static MeshPtr TowerShaft(TeamColor c);
  static MeshPtr TowerTop(TeamColor c);
  static MeshPtr Ice();
  // A unit cube wall piece (centred on its origin) dressed for the environment.
  static MeshPtr Wall(int environment);
  static MeshPtr Post(int environment);
  // A unit-square slab (1 x 0.2 x 1, top at y 0.1) under the tiles, in the plain's darker tone.
  static MeshPtr FieldSlab(int environment);
  // A big ground plane with patches.
  static MeshPtr Ground(int environment);
  // The props of one scenery holder: `top` is the band beyond the field, else the near band.
  static MeshPtr Scenery(int environment, bool top);
  static MeshPtr CloudMesh(int variant);
  // Proportions of a humanoid unit kind (figure units before UnitScale).
  struct UnitFrame {
    float bodyRadius, bodyHeight, headY;  // torso from y 0.18; the head's centre
  };
  static UnitFrame Frame(CharacterType kind);
  // A unit of `kind` in side colour `c`: body only (legs, arms and weapon are
  // separate parts). Without `kindLook` the torso and bare head only, for an outfit to dress.
  static MeshPtr UnitBody(CharacterType kind, TeamColor c, bool kindLook = true);
  static MeshPtr UnitLimb(TeamColor c);
  static MeshPtr UnitWeapon(CharacterType kind);
  static MeshPtr Arrow();
  static MeshPtr Stone();
  // Size factor of a unit kind (kings and catapults are larger).
  static float UnitScale(CharacterType kind);
};

}  // namespace fh
