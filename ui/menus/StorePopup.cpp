/*
 * Shows the player's gold above a two-column shelf of gold packs. MakeStorePopup builds one cell
 * for each id in GoldProducts, Start fills in the gold count, OpenPopup fades the group in, and
 * the close button leaves through Hide.
 */
#include "ui/menus/StorePopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

// Built on the first call and kept, so the returned reference stays valid.
const std::vector<std::string>& StorePopup::GoldProducts() {
  static const std::vector<std::string> ids = {"forthold.gold1", "forthold.gold2", "forthold.gold3",
                                               "forthold.gold4", "forthold.gold5", "forthold.gold6"};
  return ids;
}

void StorePopup::Start() {
  // Read once, when the popup starts; without a user it shows 0.
  if (GoldText) GoldText->text = std::to_string(UserController::Instance ? UserController::Instance->GetGold() : 0);
}

void StorePopup::OpenPopup() {
  CanvasGroup* g = Group();
  // Zeroed first so that the fade runs from fully transparent.
  g->alpha = 0;
  Tween::Fade(g, 1.0f, kShowSeconds).SetEase(Ease::OutQuad);
}

void StorePopup::OnCloseButtonClicked() {
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  Hide(nullptr, true);
}

StorePopup* MakeStorePopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "StorePopup");
  root->AddComponent<Image>()->color = Color(0, 0, 0, 0.55f);  // blocks the popup beneath
  auto* p = root->AddComponent<StorePopup>();
  GameObject* card = MakePopupCard(root, {900, 1300}, "STORE");
  MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  GameObject* purse = UiFactory::Panel("Purse", card, {0.5f, 1}, {0, -200}, {420, 110}, Color::Hex(0x5a4632, 0.85f), 55);
  MakeCoin(purse, {0, 0.5f}, {60, 0}, 90);
  p->GoldText = UiFactory::Label("GoldText", purse, {0.5f, 0.5f}, {40, 0}, {300, 100}, "0", 64);
  const auto& ids = StorePopup::GoldProducts();
  for (size_t i = 0; i < ids.size(); ++i) {
    // The row comes from integer division, so it must happen before the cast: i = 3 gives x 200
    // and y -680. Rows 260 apart leave 30 between cells 230 high.
    float x = (i % 2 == 0) ? -200.0f : 200.0f, y = -420.0f - 260.0f * static_cast<float>(i / 2);
    GameObject* cell = UiFactory::Panel("Product" + std::to_string(i + 1), card, {0.5f, 1}, {x, y}, {360, 230},
                                        Color::Hex(0xffe9b8), 36);
    cell->GetComponent<Image>()->borderColor = Color::Hex(0xd8b98a);
    cell->GetComponent<Image>()->borderWidth = 5;
    // The pile grows with the pack and stops at four coins: pack 1 has one, packs 4 to 6 have
    // four. Each coin sits 30 right of and 8 above the last.
    for (size_t c = 0; c <= i && c < 4; ++c)
      MakeCoin(cell, {0.5f, 0.5f}, {-45.0f + 30.0f * static_cast<float>(c), 30.0f + 8.0f * static_cast<float>(c)}, 80);
    UiFactory::Label("Name", cell, {0.5f, 0}, {0, 45}, {340, 60}, "GOLD PACK " + std::to_string(i + 1), 40,
                     PopupStyle::Ink());
  }
  return p;
}

}  // namespace fh
