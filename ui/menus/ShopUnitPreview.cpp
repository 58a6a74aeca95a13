/*
 * Keeps a rendered unit in step with the shop's inventory and turntable, and lets it replace the
 * flat figure. AddShopUnitPreview builds the picture node and wires a follower to it, whose
 * LateUpdate copies ids and yaw across. The replacement goes one way: nothing here shows the flat
 * figure again.
 */
#include "ui/menus/ShopUnitPreview.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Ui.h"
#include "ui/menus/UnitPreview.h"
#include "units/Companions.h"

namespace fh {

void ShopUnitPreview::LateUpdate() {
  if (!Preview) return;
  if (Inventory) Preview->SetSkin({Inventory->WeaponId(), Inventory->OutfitId(), Inventory->ShieldId()});
  if (Turntable) Preview->yaw = Turntable->LocalEulerAngles().y;
  // The stand-in goes once the figure is really on screen (a window draws the texture).
  const auto& texture = Preview->Texture();
  // The texture may exist before it has been drawn, so testing the pointer alone could leave the
  // node empty for a while.
  if (!_standInHidden && Turntable && texture && texture->RenderCount() > 0 && !texture->ContentLost()) {
    Turntable->gameObject()->SetActive(false);
    _standInHidden = true;
  }
}

ShopUnitPreview* AddShopUnitPreview(GameObject* node, CharacterInventory* inventory, Transform* turntable) {
  auto* rect = node->GetComponent<RectTransform>();
  Vec2 size = rect ? rect->Size() : Vec2{500, 500};
  GameObject* view = UiFactory::Node("UnitPreview", node, {0.5f, 0.5f}, {0, 0}, size);
  auto* image = view->AddComponent<Image>();
  image->color = Color::White();
  image->raycastTarget = false;
  auto* preview = view->AddComponent<UnitPreview>();
  auto* follow = node->AddComponent<ShopUnitPreview>();
  follow->Inventory = inventory;
  follow->Turntable = turntable;
  follow->Preview = preview;
  return follow;
}

}  // namespace fh
