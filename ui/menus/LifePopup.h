/*
 * Holds the popup's widgets as plain pointers that MakeLifePopup fills in, with private flags that
 * follow one run from the watch tap to its end.
 */
#pragma once
// The life popup: the time to the next life and a rewarded video for one.
#include <functional>

#include "engine/core/Event.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class Text;
class Transform;
class UserController;

class LifePopup : public Popup {
 public:
  Text* TimeText = nullptr;
  Text* LifeText = nullptr;
  Text* StatusText = nullptr;
  Button* RewardedButton = nullptr;
  Button* CloseButton = nullptr;

  void Init(std::function<void()> onComplete) { _onComplete = std::move(onComplete); }
  void OnWatchButtonClicked();
  void OnCloseButtonClicked();
  bool IsRewardedVideoLoaded() const { return _isRewardedVideoLoaded; }

 protected:
  void Awake() override;
  void Update() override;
  // The handlers capture this, so they must not outlive the popup.
  void OnDestroy() override { _subs.Clear(); }

 private:
  void End();
  void ShowLoaded(bool loaded);

  UserController* _user = nullptr;
  bool _isRewardedVideoLoaded = false;
  // True from the start of the video until End.
  bool _waiting = false;
  bool _ended = false;
  std::function<void()> _onComplete;
  SubscriptionSet _subs;
};

LifePopup* MakeLifePopup(Transform* parent);

}  // namespace fh
