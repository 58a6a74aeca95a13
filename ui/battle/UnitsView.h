#pragma once
// Draws the units of the battle: a low-poly figure per unit in its side's
// colour with procedural run, attack, die and win motion, the ice block of a
// frozen unit, and arrows and catapult stones in flight.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace fh {

class Character;
class GameObject;
class Level;
class MeshRenderer;
class ParticleSystem;
class Transform;

class UnitsView : public Component {
 public:
  void SetLevel(Level* level);
  int DressedUnits() const { return static_cast<int>(_units.size()); }
  // The figure of a unit (null until it has been drawn once).
  GameObject* FigureOf(const Character* c) const;

 protected:
  void LateUpdate() override;

 private:
  struct Figure {
    Character* unit = nullptr;
    GameObject* root = nullptr;
    MeshRenderer* body = nullptr;
    Transform* legs[2] = {nullptr, nullptr};
    Transform* arms[2] = {nullptr, nullptr};
    MeshRenderer* limbs[4] = {nullptr, nullptr, nullptr, nullptr};
    MeshRenderer* weapon = nullptr;
    GameObject* ice = nullptr;
    ParticleSystem* dust = nullptr;
    CharacterType type = CharacterType::Swordman;
    TeamColor color = TeamColor::Gray;
    CharacterState state = CharacterState::Idle;
    double stateSince = 0;
    float phase = 0;
    Vec3 lastPos{};
    int64_t frame = -1;
  };
  Figure& Dress(Character* c);
  void Animate(Figure& f, float dt);
  void Recolor(Figure& f);
  void FindProjectiles();

  Level* _level = nullptr;
  std::unordered_map<const Character*, size_t> _index;
  std::vector<Figure> _units;
  std::vector<std::pair<Component*, MeshRenderer*>> _projectiles;  // the projectile, its look
  int _scanCountdown = 0;
};

}  // namespace fh
