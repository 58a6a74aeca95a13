/*
 * Keeps the player's avatar texture in step with the selected skin while drawing it as seldom as
 * possible. The texture is held by UserController and outlives this component, so Start reuses it
 * and asks for a draw only when it is new, still empty or drawn in another skin. Later skin
 * changes go through Dress, which also records the skin drawn.
 */
#include "ui/menus/ProfilePictureUI.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "ui/menus/UnitPreview.h"
#include "ui/shell/MenuLook.h"

namespace fh {

namespace {

// The skin each picture texture was last drawn in (textures live per process).
std::map<uint64_t, SkinChoice>& DrawnSkins() {
  static std::map<uint64_t, SkinChoice> drawn;
  return drawn;
}

SkinChoice SelectedSkin(const UserController& u) {
  return {u.GetSelectedWeapon(), u.GetSelectedOutfit(), u.GetSelectedShield()};
}

}  // namespace

void ProfilePictureUI::Start() {
  _preview = GetComponent<UnitPreview>();
  UserController* u = UserController::Instance;
  if (!_preview || !u) return;
  bool fresh = !u->ProfilePicture;
  if (fresh) u->ProfilePicture = std::make_shared<RenderTexture>(kTextureSize, kTextureSize, "ProfilePicture");
  // Must come before Dress, which files the skin under the id of the preview's texture.
  _preview->UseTexture(u->ProfilePicture);
  auto drawn = DrawnSkins().find(u->ProfilePicture->Id());
  // A request taken by no frame (the menu left before one was drawn) drew nothing.
  bool empty = u->ProfilePicture->RenderCount() == 0;
  Dress(fresh || empty || drawn == DrawnSkins().end() || drawn->second != SelectedSkin(*u));
  _skinUpdated = UserController::SkinUpdated.Subscribe([this] { Dress(true); });
}

void ProfilePictureUI::Dress(bool draw) {
  UserController* u = UserController::Instance;
  if (!u || !_preview) return;
  SkinChoice skin = SelectedSkin(*u);
  // The outfit is always shown (-1 would keep the previous one).
  _preview->SetSkin({skin.weapon, skin.outfit < 0 ? 0 : skin.outfit, skin.shield});
  if (draw) {
    _preview->RequestRender();
    // Stores the choice as selected, even an outfit of -1, because Start compares it with
    // SelectedSkin. Storing the substituted 0 would never match -1 and would force a redraw at
    // each Start.
    DrawnSkins()[_preview->Texture()->Id()] = skin;
  } else {
    _preview->SkipDrawing();
  }
}

GameObject* AddProfilePicture(GameObject* parent, Vec2 anchor, Vec2 pos, float size) {
  MenuLook look = MenuLook::Load();
  GameObject* node = UiFactory::Node("ProfilePicture", parent, anchor, pos, {size, size});
  auto* image = node->AddComponent<Image>();
  image->color = Color::White();
  // Half the size as radius makes a circle: a size of 200 gives radius 100 and a rim of 10.
  image->cornerRadius = size * 0.5f;
  image->borderColor = Color::White();
  image->borderWidth = size * 0.05f;
  image->raycastTarget = false;
  auto* preview = node->AddComponent<UnitPreview>();
  preview->framing = UnitPreview::Framing::HeadAndShoulders;
  preview->yaw = 25;
  preview->background = Lerp(look.BackgroundTop, Color::White(), 0.35f);
  node->AddComponent<ProfilePictureUI>();
  return node;
}

}  // namespace fh
