#pragma once
// The player's round avatar on the main menu ("ProfilePicture"): their
// dressed unit, head and shoulders, drawn through a UnitPreview into
// UserController::ProfilePicture once per launch and again when the skin
// changes (UserController::SkinUpdated). Other screens may show the same
// texture in an Image.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class GameObject;
class UnitPreview;

class ProfilePictureUI : public Component {
 public:
  static constexpr int kTextureSize = 256;
  UnitPreview* Preview() const { return _preview; }

 protected:
  void Start() override;

 private:
  void Dress(bool draw);
  UnitPreview* _preview = nullptr;
  Subscription _skinUpdated;
};

// The avatar under `parent`: a round picture of `size` canvas units with a white rim.
GameObject* AddProfilePicture(GameObject* parent, Vec2 anchor, Vec2 pos, float size);

}  // namespace fh
