#pragma once
// Small companions of the units: the dressed-up preview model of the skin
// shop, a unit template's colour-coded particle sets, the two pool references
// of the battle scene and the sprite lists of the skin items.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"

namespace fh {

class GameObject;
class ObjectPool;
class UnitEffect;

// The preview model of the skin shop: one part object per skin item.
class CharacterInventory : public Component {
 public:
  std::vector<GameObject*> WeaponInventory;
  std::vector<GameObject*> OutfitInventory;
  std::vector<GameObject*> ShieldInventory;
  std::vector<GameObject*> HeadInventory;

  void SetWeapon(int id);
  void SetOutfit(int id);
  void SetShield(int id);
  void SetColor(TeamColor color);
  void EnableSkin(bool isEnabled);

  int WeaponId() const { return _weaponId; }
  int OutfitId() const { return _outfitId; }
  int ShieldId() const { return _shieldId; }

 private:
  int _weaponId = 0;
  int _outfitId = 0;
  int _shieldId = -1;
};

// Particle sets of a unit template, one list per side.
class StickmanEffects : public Component {
 public:
  UnitEffect* _deadParticleSystem = nullptr;
  std::vector<GameObject*> _redParticleSystems;
  std::vector<GameObject*> _greenParticleSystems;
  std::vector<GameObject*> _yellowParticleSystems;
  std::vector<GameObject*> _blueParticleSystems;

  // Shows the list of `color` only; Gray shows none.
  void SetColor(TeamColor color);
  void PlayDeadParticleSystem();
  static void EnableParticleSystems(const std::vector<GameObject*>& particleSystems, bool isEnabled);
};

// Two pool references of the battle scene; the spawners keep their own pools.
class PoolController : public Component {
 public:
  ObjectPool* SwordmanPool = nullptr;
  ObjectPool* ArmyPool = nullptr;
};

// Sprite names of the skin items, indexed by item id (resource "units/Skins").
class SkinController : public Component {
 public:
  std::vector<std::string> WeaponSprites;
  std::vector<std::string> OutfitSprites;
  std::vector<std::string> ShieldSprites;

  // Replaces the lists from JSON text; false with `error` naming the key.
  bool LoadFromJson(const std::string& text, const std::string& source, std::string* error);

 protected:
  // Reads "units/Skins"; a missing or broken resource is logged and leaves the lists empty.
  void Awake() override;
};

}  // namespace fh
