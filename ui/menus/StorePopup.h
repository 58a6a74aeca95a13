#pragma once
// The store as a popup over a purchase popup that lacks gold: the gold
// products, sold through the purchase service. Made directly as a child of
// that popup (not through the popup controller).
#include <memory>
#include <string>
#include <vector>

#include "ui/menus/StoreCells.h"
#include "ui/shell/Popup.h"

namespace fh {

class CollectCoinUI;
class Text;
class Transform;
class UserController;

class StorePopup : public Popup {
 public:
  // The gold products the store lists, in shelf order.
  static const std::vector<std::string>& GoldProducts();

  Text* GoldText = nullptr;
  fh::CollectCoinUI* CollectCoinUI = nullptr;
  StoreShelf Shelf;

  void OpenPopup();
  void OnCloseButtonClicked();
  void OnProductButtonClicked(const std::string& productId);
  void OnPurchaseSuccessful(int gold);
  void OnPurchaseEnded();
  bool IsGoldFrozen() const { return Shelf.Locked() || _counting; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  UserController* _user = nullptr;
  bool _counting = false;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

StorePopup* MakeStorePopup(Transform* parent);

}  // namespace fh
