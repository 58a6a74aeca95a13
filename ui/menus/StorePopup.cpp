/*
 * Sells the gold products and keeps the gold counter in step with the purse. Awake hands the shelf
 * its callbacks and fills the prices; a tap on a product locks the shelf and starts the purchase,
 * and the success and end callbacks unlock it again. While the shelf is locked or the coins are
 * being counted, Update leaves the counter alone, so that the coin animation can drive it.
 * MakeStorePopup builds the nodes and fills in the public pointers that these methods use.
 */
#include "ui/menus/StorePopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "services/PurchaseController.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

const std::vector<std::string>& StorePopup::GoldProducts() {
  static const std::vector<std::string> ids = {PurchaseController::GOLD_ID1, PurchaseController::GOLD_ID2,
                                               PurchaseController::GOLD_ID3, PurchaseController::GOLD_ID4,
                                               PurchaseController::GOLD_ID5, PurchaseController::GOLD_ID6};
  return ids;
}

void StorePopup::Awake() {
  _user = ControllerManager::User();
  if (GoldText && _user) GoldText->text = std::to_string(_user->GetGold());
  Shelf.Connect([this] { Shelf.FillPricesFromService(); }, [this](int gold) { OnPurchaseSuccessful(gold); },
                [this] { OnPurchaseEnded(); });
  Shelf.FillPricesFromService();
  Shelf.Lock(false);
}

void StorePopup::OnDestroy() {
  // Dropping the one strong reference expires the weak copy held by a running coin count, which
  // then leaves this popup's fields alone.
  _alive.reset();
  Shelf.Disconnect();
}

void StorePopup::Update() {
  if (GoldText && _user && !IsGoldFrozen()) GoldText->text = std::to_string(_user->GetGold());
}

void StorePopup::OpenPopup() {
  CanvasGroup* g = Group();
  g->alpha = 0;
  g->interactable = true;
  Tween::Fade(g, 1.0f, kShowSeconds).SetEase(Ease::OutQuad);
}

void StorePopup::OnCloseButtonClicked() {
  if (IsHiding()) return;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  Hide(nullptr, true);
}

void StorePopup::OnProductButtonClicked(const std::string& productId) {
  if (Shelf.Locked() || IsHiding() || !StoreShelf::CanSell()) return;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  Shelf.Lock(true);
  Shelf.StartPurchase(productId);
}

void StorePopup::OnPurchaseSuccessful(int gold) {
  // Unlocked before the early returns, or a purchase that brings no gold would leave the buttons
  // dead.
  Shelf.Lock(false);
  if (gold <= 0 || !_user) return;
  StoreShelf::ApplyGoldPurchase(*_user);
  if (!CollectCoinUI) return;
  _counting = true;
  std::weak_ptr<int> alive = _alive;
  // The first argument is the balance without the purchase: with 500 bought and 1200 in the purse
  // afterwards, it is 700. The purchase must therefore be applied to the user first.
  CollectCoinUI->CollectCoin(_user->GetGold() - gold, gold, [this, alive] {
    if (!alive.expired()) _counting = false;
  });
}

void StorePopup::OnPurchaseEnded() { Shelf.Lock(false); }

StorePopup* MakeStorePopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  StoreLook look = StoreLook::Load();
  GameObject* root = MakePopupRoot(parent, "StorePopup");
  root->AddComponent<Image>()->color = Color(0, 0, 0, 0.55f);  // blocks the popup beneath
  auto* p = root->AddComponent<StorePopup>();
  GameObject* card = MakePopupCard(root, {960, 1560}, "STORE");
  MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  GameObject* purse = UiFactory::Panel("Purse", card, {0.5f, 1}, {0, -200}, {420, 110}, Color::Hex(0x5a4632, 0.85f), 55);
  GameObject* coin = MakeCoin(purse, {0, 0.5f}, {60, 0}, 90);
  p->GoldText = UiFactory::Label("GoldText", purse, {0.5f, 0.5f}, {40, 0}, {300, 100}, "0", 64);
  auto buy = [p](const std::string& id) { p->OnProductButtonClicked(id); };
  const auto& ids = StorePopup::GoldProducts();
  for (size_t i = 0; i < ids.size(); ++i) {
    // Two columns, the row being i / 2: index 3 sits at x 215, y -870, and index 4 starts the
    // third row at x -215, y -1260.
    float x = (i % 2 == 0) ? -215.0f : 215.0f, y = -480.0f - 390.0f * static_cast<float>(i / 2);
    MakeGoldCell(card, p->Shelf, look, ids[i], static_cast<int>(i), {x, y}, {410, 370}, buy);
  }
  p->CollectCoinUI = MakeCollectCoinUI(card, coin->GetComponent<RectTransform>(), p->GoldText, 8);
  p->Shelf.Spinner = MakeStoreSpinner(card, {0.5f, 0.5f}, {0, -60}, 220);
  return p;
}

}  // namespace fh
