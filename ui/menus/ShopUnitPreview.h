#pragma once
// The skin shop's dressed unit drawn in 3D over its "CharacterPreview" node:
// a UnitPreview on a child of the node ("UnitPreview") that follows the ids
// of the node's CharacterInventory and the yaw of its CharacterTransform.
// The flat stand-in figure (the CharacterTransform's object) is hidden once
// the preview's texture has been drawn; without a window it never is, and
// the stand-in stays.
#include "engine/core/Component.h"

namespace fh {

class CharacterInventory;
class GameObject;
class Transform;
class UnitPreview;

class ShopUnitPreview : public Component {
 public:
  fh::CharacterInventory* Inventory = nullptr;
  Transform* Turntable = nullptr;  // its local yaw turns the preview; its object is the stand-in
  UnitPreview* Preview = nullptr;

  bool StandInHidden() const { return _standInHidden; }

 protected:
  void LateUpdate() override;

 private:
  bool _standInHidden = false;
};

// Adds the preview on top of `node`'s children (after the stand-in is built).
ShopUnitPreview* AddShopUnitPreview(GameObject* node, CharacterInventory* inventory, Transform* turntable);

}  // namespace fh
