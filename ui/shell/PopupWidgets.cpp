/*
 * Builds the shared parts of popups from UiFactory panels and labels. A popup is put together from
 * the outside in: a full-size root, a card on it, then a close button or coins on the card, each
 * function returning the object that the next parts attach to.
 */
#include "ui/shell/PopupWidgets.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"

namespace fh {

GameObject* MakePopupRoot(Transform* parent, const std::string& name) {
  GameObject* root = Scene::Current().CreateObject(name, parent);
  root->AddComponent<RectTransform>()->Stretch();
  // Popup::Group finds this group and fades the whole popup through it.
  root->AddComponent<CanvasGroup>();
  return root;
}

GameObject* MakePopupCard(GameObject* root, Vec2 size, const std::string& title) {
  GameObject* shadow = UiFactory::Panel("Shadow", root, {0.5f, 0.5f}, {0, -14}, size, Color(0, 0, 0, 0.3f), 60);
  // The shadow is decoration and must not catch taps.
  shadow->GetComponent<Image>()->raycastTarget = false;
  GameObject* card = UiFactory::Panel("Card", root, {0.5f, 0.5f}, {0, 0}, size, PopupStyle::Card(), 60);
  auto* img = card->GetComponent<Image>();
  img->colorTop = PopupStyle::CardTop();
  img->borderColor = Color::Hex(0xd8b98a);
  img->borderWidth = 8;
  // Sizes follow the card: at a width of 800 the ribbon is 624 wide and the title box 600, which
  // leaves 12 units on each side.
  GameObject* ribbon = UiFactory::Panel("Ribbon", card, {0.5f, 1}, {0, 0}, {size.x * 0.78f, 150}, PopupStyle::Ribbon(), 40);
  ribbon->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Ribbon(), Color::White(), 0.3f);
  Text* t = UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {size.x * 0.75f, 140}, title, 78);
  t->outlineColor = Color(0.05f, 0.15f, 0.35f, 0.9f);
  t->outlineWidth = 6;
  return card;
}

Button* MakeCloseButton(GameObject* card, std::function<void()> onClick) {
  Button* b = UiFactory::MakeButton("CloseButton", card, {1, 1}, {-30, -30}, {120, 120}, PopupStyle::Red(), "X", 64,
                                    std::move(onClick));
  // Half of the 120-unit side, which rounds the square into a circle.
  b->gameObject()->GetComponent<Image>()->cornerRadius = 60;
  return b;
}

GameObject* MakeCoin(GameObject* parent, Vec2 anchor, Vec2 pos, float size) {
  GameObject* coin = UiFactory::Panel("Coin", parent, anchor, pos, {size, size}, Color::Hex(0xe8a317), size);
  auto* rim = coin->GetComponent<Image>();
  rim->raycastTarget = false;
  // The face covers 74 percent of the disc, so a coin of 100 shows a rim 13 units wide.
  GameObject* face = UiFactory::Panel("Face", coin, {0.5f, 0.5f}, {0, 0}, {size * 0.74f, size * 0.74f},
                                      PopupStyle::Gold(), size);
  face->GetComponent<Image>()->colorTop = Color::Hex(0xffe487);
  face->GetComponent<Image>()->raycastTarget = false;
  return coin;
}

}  // namespace fh
