#pragma once
// Draws the units of the battle: a low-poly figure per unit in its side's
// colour with procedural run, attack, die and win motion, the ice block of a
// frozen unit, and arrows and catapult stones in flight. A figure is one
// jointed mesh (one draw instance; legs and arms swing on its hinges); the
// player's units wear the skin items selected in the record when the battle
// starts.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "ui/battle/UnitFigure.h"

namespace fh {

class Character;
class GameObject;
class Level;
class MeshRenderer;
class ParticleSystem;
class Transform;

class UnitsView : public Component {
 public:
  // A new level also takes the player's skin selection from the record.
  void SetLevel(Level* level);
  int DressedUnits() const { return static_cast<int>(_units.size()); }
  // The figure of a unit (null until it has been drawn once).
  GameObject* FigureOf(const Character* c) const;
  // The skin items a unit's figure wears (all -1 for a plain look or no figure).
  SkinChoice PartsOf(const Character* c) const;
  // What Blue units wear in this battle (before each kind's wearers rule).
  const SkinChoice& PlayerSkin() const { return _playerSkin; }

 protected:
  void LateUpdate() override;

 private:
  struct Figure {
    Character* unit = nullptr;
    GameObject* root = nullptr;
    MeshRenderer* body = nullptr;  // the whole figure
    SkinChoice worn;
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
  SkinChoice WornBy(const Character* c) const;
  void FindProjectiles();

  Level* _level = nullptr;
  SkinChoice _playerSkin;
  bool _skinLogged = false;  // the first player unit's parts went to the event log
  std::unordered_map<const Character*, size_t> _index;
  std::vector<Figure> _units;
  std::vector<std::pair<Component*, MeshRenderer*>> _projectiles;  // the projectile, its look
  int _scanCountdown = 0;
};

}  // namespace fh
