#pragma once
// Dresses the battle's objects for the screen. The battle code keeps its own
// state (owner colours, health, the active tile variant, the view flags of
// buildings); this component gives each object its meshes, labels and
// effects once, and every frame brings them in line with that state. Runs
// headless too (the renderer's data is plain), so tests can read what a
// player would see.
#include <string>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace fh {

class Building;
class Camera;
class Level;
class MeshRenderer;
class ParticleSystem;
class UnitsView;
class WorldText;

class BattleView : public Component {
 public:
  // Visual tower height (world units above the base) for a building's
  // effective health, read back from its body's height.
  static float TowerHeight(float health);

  // The level dressed last (null before the first level).
  Level* DressedLevel() const { return _level; }
  int Environment() const { return _environment; }
  // Texts drawn over buildings, in building order (health figures).
  std::vector<std::string> HealthLabels() const;

 protected:
  void LateUpdate() override;

 private:
  struct BuildingLook {
    Building* building = nullptr;
    MeshRenderer* shaft = nullptr;
    GameObject* top = nullptr;
    MeshRenderer* topRenderer = nullptr;
    GameObject* ice = nullptr;
    WorldText* health = nullptr;
    WorldText* upgrade = nullptr;
    ParticleSystem* hit = nullptr;
    ParticleSystem* upgradeFx = nullptr;
    ParticleSystem* lightningPre = nullptr;
    GameObject* bolt = nullptr;
    TeamColor shownColor = TeamColor::Gray;
    int hitPlays = 0, upgradePlays = 0;
    float height = -1;  // shown shaft height; negative before the first frame
  };

  void Dress(Level* level);
  void DressBuilding(Building* b);
  void SyncBuilding(BuildingLook& look);
  void SyncCamera();
  int ActiveEnvironment() const;

  Level* _level = nullptr;
  int _environment = 0;
  Camera* _camera = nullptr;
  UnitsView* _units = nullptr;
  MeshRenderer* _ground = nullptr;
  float _fieldMinZ = 0, _fieldMaxZ = 0;
  std::vector<BuildingLook> _buildings;
};

}  // namespace fh
