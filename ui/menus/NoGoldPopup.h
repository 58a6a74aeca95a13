#pragma once
// The small popup that says gold is short and offers the store; its store
// button slides the menu to the store page.
#include <functional>

#include "engine/core/Event.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class Transform;

class NoGoldPopup : public Popup {
 public:
  // The main menu listens and shows its store page.
  static inline Event<> StoreButtonClicked;

  Button* StoreButton = nullptr;
  Button* CloseButton = nullptr;

  void Init(std::function<void()> onComplete) { _onComplete = std::move(onComplete); }
  void OnStoreClicked();
  void OnCloseButtonClicked();

 private:
  bool Finish();
  bool _done = false;
  std::function<void()> _onComplete;
};

NoGoldPopup* MakeNoGoldPopup(Transform* parent);
// Opens it through the popup controller; false without its template.
bool ShowNoGoldPopup(std::function<void()> onComplete);

}  // namespace fh
