/*
 * Draws a treasure chest and a round gift symbol by stacking tinted UI panels and text labels
 * under one root object. Sizes and offsets are fractions of the width passed in, so the same code
 * serves the small menu widget and the large popup. The panels ignore taps, which lets a picture
 * sit inside a button, and callers scale or hide the whole picture through the root they get back.
 */
#include "ui/menus/ChestPicture.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Ui.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

namespace {
GameObject* Part(const char* name, GameObject* parent, Vec2 pos, Vec2 size, Color c, float radius, Color top) {
  GameObject* go = UiFactory::Panel(name, parent, {0.5f, 0.5f}, pos, size, c, radius);
  auto* img = go->GetComponent<Image>();
  img->raycastTarget = false;
  img->colorTop = top;
  return go;
}
}  // namespace

GameObject* MakeChestPicture(GameObject* parent, const std::string& name, Vec2 pos, float w, bool star) {
  GameObject* root = UiFactory::Node(name, parent, {0.5f, 0.5f}, pos, {w, w * 0.85f});
  Color wood = star ? Color::Hex(0x3d5fd0) : Color::Hex(0x9a5a2a);
  Color lid = star ? Color::Hex(0x5a7ef0) : Color::Hex(0xc0743a);
  Color band = PopupStyle::Gold();
  Color dark = Color::Hex(0x3a2412, 0.5f);
  // Parts are added back to front, since later siblings draw over earlier ones. With w = 100 the
  // body spans -39 to 11 and the lid 4 to 36; the rim at 1.5 to 8.5 covers most of their overlap.
  Part("Shadow", root, {0, -w * 0.40f}, {w * 0.96f, w * 0.12f}, Color(0, 0, 0, 0.25f), w * 0.06f, Color::Clear());
  Part("Body", root, {0, -w * 0.14f}, {w, w * 0.5f}, wood, w * 0.07f, Lerp(wood, Color::White(), 0.15f));
  Part("Lid", root, {0, w * 0.20f}, {w * 1.04f, w * 0.32f}, lid, w * 0.14f, Lerp(lid, Color::White(), 0.3f));
  Part("Rim", root, {0, w * 0.05f}, {w * 1.06f, w * 0.07f}, band, w * 0.03f, Color::Hex(0xffe487));
  for (float x : {-0.32f, 0.32f}) {
    Part("BandBody", root, {x * w, -w * 0.14f}, {w * 0.1f, w * 0.5f}, band, w * 0.02f, Color::Hex(0xffe487));
    Part("BandLid", root, {x * w, w * 0.20f}, {w * 0.1f, w * 0.31f}, band, w * 0.02f, Color::Hex(0xffe487));
  }
  GameObject* lock = Part("Lock", root, {0, w * 0.0f}, {w * 0.2f, w * 0.24f}, band, w * 0.05f, Color::Hex(0xffe487));
  // The keyhole hangs under the lock, so its offset counts from the lock's centre, not the
  // chest's.
  Part("Keyhole", lock, {0, -w * 0.02f}, {w * 0.05f, w * 0.1f}, dark, w * 0.025f, Color::Clear());
  if (star) {
    Text* s = UiFactory::Label("Star", root, {0.5f, 0.5f}, {0, w * 0.22f}, {w * 0.4f, w * 0.3f}, "\u2605", w * 0.26f,
                               PopupStyle::Gold());
    s->outlineColor = Color::Hex(0x9a5a08);
    s->outlineWidth = w * 0.015f;
  }
  return root;
}

GameObject* MakeGiftIcon(GameObject* parent, const std::string& name, float size, const char* symbol,
                         uint32_t colour) {
  Color c = Color::Hex(colour);
  // A corner radius of at least half the side turns the square into a disc. The face covers 84
  // percent of it, so a size of 170 leaves a darker ring 13.6 wide.
  GameObject* disc = UiFactory::Panel(name, parent, {0.5f, 0.5f}, {0, 0}, {size, size}, Lerp(c, Color::Black(), 0.2f),
                                      size);
  disc->GetComponent<Image>()->raycastTarget = false;
  GameObject* face = UiFactory::Panel("Face", disc, {0.5f, 0.5f}, {0, 0}, {size * 0.84f, size * 0.84f}, c, size);
  face->GetComponent<Image>()->raycastTarget = false;
  face->GetComponent<Image>()->colorTop = Lerp(c, Color::White(), 0.35f);
  Text* t = UiFactory::Label("Symbol", disc, {0.5f, 0.5f}, {0, 0}, {size, size}, symbol, size * 0.6f);
  t->outlineColor = Color(0, 0, 0, 0.35f);
  t->outlineWidth = size * 0.03f;
  return disc;
}

}  // namespace fh
