#pragma once
// A dressed unit drawn into a texture and shown by an Image: the skin shop's
// turntable preview and the player's profile picture.
//
// Usage (e.g. on the shop's "CharacterPreview" node, any object with a RectTransform):
//   auto* preview = node->AddComponent<UnitPreview>();
//   preview->SetWeapon(user->GetSelectedWeapon());   // ids of "units/Skins"; as CharacterInventory:
//   preview->SetOutfit(user->GetSelectedOutfit());   //   an outfit of -1 changes nothing,
//   preview->SetShield(user->GetSelectedShield());   //   a shield of -1 shows none
//   preview->SetColor(TeamColor::Blue);
//   preview->turnSpeed = 20;                          // degrees per second: the turntable
// The node gets an Image (or keeps its own) whose texture an offscreen camera
// redraws only when the look or the yaw changed. The camera and model live
// far from everything else on the offscreen layer and go with the component.
#include <memory>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/RenderTexture.h"
#include "ui/battle/UnitFigure.h"

namespace fh {

class Camera;
class Image;
class MeshRenderer;
class PreviewRig;

class UnitPreview : public Component {
 public:
  enum class Framing { FullBody, HeadAndShoulders };

  CharacterType kind = CharacterType::Swordman;
  Framing framing = Framing::FullBody;
  float yaw = 20;        // degrees about the vertical axis; 0 faces the viewer
  float turnSpeed = 0;   // degrees per second
  int textureSize = 512; // pixels on the long side of its own texture (shaped like the node)
  Color background = Color::Clear();

  void SetWeapon(int id);
  void SetOutfit(int id);
  void SetShield(int id);
  void SetSkin(const SkinChoice& skin);
  void SetColor(TeamColor color);
  void EnableSkin(bool isEnabled);
  // Draws into `texture` instead of one of its own (before or after Awake).
  void UseTexture(std::shared_ptr<RenderTexture> texture);
  // Draws again on the next frame even when nothing changed.
  void RequestRender() { _dirty = true; _skipDraw = false; }
  // Sets the look up on the next frame without drawing it (the texture already shows it).
  void SkipDrawing() { _skipDraw = true; }

  const SkinChoice& Skin() const { return _skin; }
  TeamColor GetColor() const { return _color; }
  const std::shared_ptr<RenderTexture>& Texture() const { return _texture; }
  // The figure being drawn (null before Awake); its mesh shows the worn items.
  MeshRenderer* Model() const;
  Camera* PreviewCamera() const;
  Image* GetImage() const { return _image; }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PreviewRig;
  void Apply();

  SkinChoice _skin{0, 0, -1};
  TeamColor _color = TeamColor::Blue;
  bool _skinEnabled = true;
  bool _dirty = true;
  bool _skipDraw = false;
  float _shownYaw = 1e9f;
  std::shared_ptr<RenderTexture> _texture;
  bool _ownTexture = true;
  PreviewRig* _rig = nullptr;
  Image* _image = nullptr;
};

}  // namespace fh
