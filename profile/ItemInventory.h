#pragma once
// Skin parts of a unit model: weapon, outfit, shield and head objects, of
// which the chosen ones are shown. The head list runs parallel to the outfit
// list (outfit i is worn with head i).
#include <vector>

#include "engine/core/Component.h"

namespace fh {

class GameObject;

class ItemInventory : public Component {
 public:
  std::vector<GameObject*> WeaponInventory;
  std::vector<GameObject*> OutfitInventory;
  std::vector<GameObject*> ShieldInventory;
  std::vector<GameObject*> HeadInventory;

  int SelectedWeapon() const { return _weapon; }
  int SelectedOutfit() const { return _outfit; }

  void DisableAllItems();
  // Hides everything, then shows weapon part `id`.
  void SetWeapon(int id);
  // Hides everything, then shows outfit and head part `id` (none for -1).
  void SetOutfit(int id);
  // Hides everything, then shows shield part `id` (none for -1).
  void SetShield(int id);

 protected:
  void Awake() override { DisableAllItems(); }

 private:
  int _weapon = 0;
  int _outfit = 0;
};

}  // namespace fh
