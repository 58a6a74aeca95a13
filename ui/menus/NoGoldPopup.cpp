/*
 * Builds the popup for a lack of gold and handles its two ways out. Both buttons go through
 * Finish, which accepts the first tap, runs the completion callback and asks the controller to
 * close the popup. The store button additionally raises StoreButtonClicked.
 */
#include "ui/menus/NoGoldPopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "services/AudioController.h"
#include "ui/menus/MenuHelpers.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

// Returns true on the first call and false afterwards, so a double tap runs the callback once. The
// flag is set before the callback, which makes a call back into the popup from there harmless.
bool NoGoldPopup::Finish() {
  if (_done) return false;
  _done = true;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  if (_onComplete) _onComplete();
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
  return true;
}

void NoGoldPopup::OnStoreClicked() {
  // Raised after the callback has run and closing has been requested, so listeners act last; a
  // second tap raises nothing.
  if (Finish()) StoreButtonClicked.Raise();
}

void NoGoldPopup::OnCloseButtonClicked() { Finish(); }

NoGoldPopup* MakeNoGoldPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "NoGoldPopup");
  auto* p = root->AddComponent<NoGoldPopup>();
  GameObject* card = MakePopupCard(root, {780, 780}, "NO GOLD");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  // An empty purse: a coin with a cross.
  GameObject* coin = MakeCoin(card, {0.5f, 1}, {0, -250}, 190);
  GameObject* cross = UiFactory::Panel("Cross", coin, {1, 0}, {-10, 20}, {76, 76}, PopupStyle::Red(), 38);
  cross->GetComponent<Image>()->raycastTarget = false;
  UiFactory::Label("Label", cross, {0.5f, 0.5f}, {0, 0}, {76, 76}, "\u2715", 50);
  UiFactory::Label("MessageText", card, {0.5f, 0.5f}, {0, -20}, {700, 70}, "Not enough gold!", 60, PopupStyle::Ink());
  UiFactory::Label("HintText", card, {0.5f, 0.5f}, {0, -85}, {700, 60}, "Get more in the store.", 48,
                   PopupStyle::Ink())
      ->bold = false;
  p->StoreButton = UiFactory::MakeButton("StoreButton", card, {0.5f, 0}, {0, 120}, {520, 160}, PopupStyle::Green(),
                                         "STORE", 76, [p] { p->OnStoreClicked(); });
  p->StoreButton->gameObject()->GetComponent<Image>()->cornerRadius = 56;
  return p;
}

bool ShowNoGoldPopup(std::function<void()> onComplete) {
  // The callback is captured by copy because the setup function may outlive this call's argument.
  return ShowPopupAs<NoGoldPopup>(PopupKind::NoGold, [onComplete](NoGoldPopup& p) { p.Init(onComplete); });
}

}  // namespace fh
