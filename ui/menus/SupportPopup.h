#pragma once
// The support popup: the player's e-mail and message go to the back-end; the
// popup shows that it is sending, then whether the message arrived, and
// closes a moment after sending whatever the answer.
#include <functional>
#include <memory>

#include "ui/shell/Popup.h"

namespace fh {

class Button;
class GameObject;
class InputField;
class Transform;

class SupportPopup : public Popup {
 public:
  InputField* EmailField = nullptr;
  InputField* MessageField = nullptr;
  GameObject* TypingPart = nullptr;
  GameObject* LoadingPart = nullptr;
  GameObject* SuccessPart = nullptr;
  GameObject* FailurePart = nullptr;
  Button* SendButton = nullptr;
  Button* CloseButton = nullptr;
  double CloseSeconds = 2.0;

  void Init(std::function<void()> onComplete) { _onComplete = std::move(onComplete); }
  void OnSendButtonClicked();
  void OnCloseButtonClicked();
  bool IsSent() const { return _sent; }

 protected:
  void Start() override;
  void OnDestroy() override { *_alive = false; }

 private:
  void ShowPart(GameObject* part);
  void Close();

  bool _sent = false;
  bool _closed = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  std::function<void()> _onComplete;
};

SupportPopup* MakeSupportPopup(Transform* parent);

}  // namespace fh
