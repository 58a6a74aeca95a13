/*
 * Declares the popup with its widget references, its click handlers and the state behind them. The
 * widget pointers are public so that MakePlayPopup can fill them in, and the methods check most of
 * them for null before use. Init supplies the options and the completion callback, which the click
 * handlers read later, so it belongs before the first click.
 */
#pragma once
// The play popup: the level, the two pre-battle boosters (locked until levels
// 15 and 20, bought through their purchase popups when none is left) and play.
#include <functional>

#include "engine/core/Event.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class GameObject;
class Image;
class Text;
class Transform;
class UserController;
class PopupController;

class PlayPopup : public Popup {
 public:
  static constexpr int kLightningUnlockLevel = 15;
  static constexpr int kManaUnlockLevel = 20;
  // Inclusive: level 3 is the first at which Play may show an ad.
  static constexpr int kInterstitialFromLevel = 3;

  // One booster tile's references.
  struct BoosterView {
    fh::Button* Tile = nullptr;
    Text* CountText = nullptr;
    GameObject* Selected = nullptr;
    GameObject* NotSelected = nullptr;
    GameObject* Locked = nullptr;
    GameObject* Unlocked = nullptr;
    Image* Background = nullptr;
  };

  Text* TitleText = nullptr;
  BoosterView Lightning, Mana;
  Button* CloseButton = nullptr;
  Button* PlayButton = nullptr;

  void Init(bool hideClose, bool showInterstitial, std::function<void(bool)> onComplete);
  void UpdateUI();
  void OnLightningBoosterClicked();
  void OnManaBoosterClicked();
  void OnPlayButtonClicked();
  void OnCloseButtonClicked();

  // Reports the selection as shown, which is false when the stock is empty even if the user record
  // still has the booster selected.
  bool IsLightningBoosterSelected() const { return _isLightningBoosterSelected; }
  bool IsManaBoosterSelected() const { return _isManaBoosterSelected; }
  bool ShowsInterstitial() const { return _showInterstitial; }
  bool WaitsForInterstitial() const { return _waitingForInterstitial; }

 protected:
  void Awake() override;
  // The ad handlers capture this popup, so they must be dropped before it goes.
  void OnDestroy() override { _subs.Clear(); }

 private:
  void Continue();
  void TapBooster(int unlockLevel, bool selected, int (UserController::*count)() const,
                  void (UserController::*select)(bool), void (PopupController::*buy)(std::function<void(bool)>));
  void ShowBooster(BoosterView& view, bool selected, int count, bool locked);
  int Level() const;

  UserController* _user = nullptr;
  bool _isLightningBoosterSelected = false;
  bool _isManaBoosterSelected = false;
  bool _showInterstitial = false;
  // True from the moment Play asks for the ad until Continue runs; it also blocks further Play
  // taps.
  bool _waitingForInterstitial = false;
  // Set once by Continue or by the close button and not reset, so one popup instance reports one
  // result.
  bool _done = false;
  std::function<void(bool)> _onComplete;
  SubscriptionSet _subs;
};

PlayPopup* MakePlayPopup(Transform* parent);

}  // namespace fh
