#pragma once
// The store as a popup over a purchase popup that lacks gold. Made directly
// as a child of that popup (not through the popup controller).
#include <string>
#include <vector>

#include "ui/shell/Popup.h"

namespace fh {

class Text;
class Transform;

class StorePopup : public Popup {
 public:
  // The gold products the store lists, in shelf order.
  static const std::vector<std::string>& GoldProducts();

  Text* GoldText = nullptr;
  void OpenPopup();
  void OnCloseButtonClicked();

 protected:
  void Start() override;
};

StorePopup* MakeStorePopup(Transform* parent);

}  // namespace fh
