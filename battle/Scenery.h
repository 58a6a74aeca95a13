#pragma once
// The battlefield's look: walls and posts, the two scenery holders, clouds,
// building flags and the name-based material lookup.
#include <map>
#include <string>
#include <vector>

#include "battle/GameMaterials.h"
#include "battle/Types.h"
#include "engine/core/Component.h"

namespace fh {

class CreativeController;

// One scenery variant per EnvironmentMode, indexed by its value.
class EnvironmentParent : public Component {
 public:
  std::vector<GameObject*> Environments;
  void SetEnvironmentMode(EnvironmentMode mode);
  void SetEnvironmentMode(int mode) { SetEnvironmentMode(static_cast<EnvironmentMode>(mode)); }
};

// A wall piece; its mesh follows the environment.
class Border : public Component {
 public:
  MeshData Mesh{"BorderMesh"};  // the template's mesh
  const std::string& Key() const { return _key; }
  // 0 Forest, 1 Winter, 2 Lava, 3 Desert, 4 Beach; other values keep the mesh.
  void UpdateEnvironmentSkin(int environmentIndex);

 private:
  std::string _key = "Border";
};

// Marks a border post.
class BorderCylinder : public Component {};

// Marks the level's editing plane (hidden during play).
class Plane : public Component {};

// Drifts left and wraps around at the creative settings' respawn distance.
class Cloud : public Component {
 public:
  float Speed() const { return _speed; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  float _speed = 0;
  CreativeController* _creativeController = nullptr;
};

// A building's flag (capture-mode footage only).
class Flag : public Component {
 public:
  struct Cloth {
    bool Enabled = true;
    MaterialData Material;
  };
  std::vector<Cloth> MeshRenderers{Cloth{}};
  int DeployTriggers = 0;  // times the "Deploy" animation was triggered

  void SetColor(TeamColor color, bool delay);
  void PlayDeployAnimation();
  void EnableFlag(bool on);
  void UpdateColor();
  TeamColor Color() const { return _color; }
  bool FlagsEnabled() const { return _isFlagsEnabled; }

 protected:
  void Awake() override;

 private:
  TeamColor _color = TeamColor::Gray;
  bool _isFlagsEnabled = false;
  CreativeController* _creativeController = nullptr;
};

enum class MaterialEnum : int {
  Empty = 0, Alpha = 1, BelizeHole = 2, Black = 3, Bomb = 4, Brown = 5, Clouds = 6, Emerald = 7,
  Green = 8, Orange = 9, PeterRiver = 10, Pomegranate = 11, Pumpkin = 12, Red = 13, SunFlower = 14
};
const char* ToString(MaterialEnum m);

class MaterialController : public Component {
 public:
  std::vector<MaterialData> Materials;
  std::map<std::string, MaterialData> MaterialDictionary;

  // nullptr (and the error "Material could not be found") when no material has the name.
  const MaterialData* GetMaterial(const std::string& materialName) const;
  const MaterialData* GetMaterialForBlocks(MaterialEnum value) const;
};

}  // namespace fh
