/*
 * Shows the parts of one choice on a unit model by hiding all four lists and then activating the
 * chosen index.
 */
#include "profile/ItemInventory.h"

#include "engine/core/GameObject.h"

namespace fh {

namespace {
void Show(const std::vector<GameObject*>& parts, int id) {
  // An index outside the list, such as -1, or an empty slot shows nothing, so the model stays with
  // all parts hidden.
  if (id < 0 || static_cast<size_t>(id) >= parts.size() || !parts[static_cast<size_t>(id)]) return;
  parts[static_cast<size_t>(id)]->SetActive(true);
}
}  // namespace

void ItemInventory::DisableAllItems() {
  for (auto* list : {&WeaponInventory, &OutfitInventory, &ShieldInventory, &HeadInventory})
    for (GameObject* part : *list)
      if (part) part->SetActive(false);
}

void ItemInventory::SetWeapon(int id) {
  DisableAllItems();
  // The id is recorded even when no part exists for it.
  _weapon = id;
  Show(WeaponInventory, id);
}

void ItemInventory::SetOutfit(int id) {
  DisableAllItems();
  _outfit = id;
  Show(OutfitInventory, id);
  Show(HeadInventory, id);
}

void ItemInventory::SetShield(int id) {
  DisableAllItems();
  Show(ShieldInventory, id);
}

}  // namespace fh
