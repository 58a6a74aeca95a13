#pragma once
// The rewarded power-up bubble: offers a free freeze or army for watching a
// rewarded video, at most once per level.
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "players/HudEvents.h"

namespace fh {

class Button;
class CanvasGroup;
class GameObject;
class Transform;

class PowerUpRewardedUI : public Component {
 public:
  static inline Event<>& PowerUpRewardedStarted = HudEvents::PowerUpRewardedStarted;
  static inline Event<bool, PowerUpType>& PowerUpRewardedEnded = HudEvents::PowerUpRewardedEnded;

  GameObject* FreezeIcon = nullptr;
  GameObject* ArmyIcon = nullptr;
  CanvasGroup* Group = nullptr;
  Button* BubbleButton = nullptr;

  // Shows the offer of `type` (decided once, by PowerUpController::ChooseOfferType).
  void SetPowerUpType(PowerUpType type);
  void UpdateUI();
  void OnRewardedButtonClicked();
  PowerUpType Offered() const { return _powerUpType; }

 protected:
  void Awake() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  void OnRewardedAdRewarded() { _isRewardedVideoWatched = true; }
  void OnRewardedAdClosed();
  void OnRewardedAdFailedToDisplay();

  PowerUpType _powerUpType = PowerUpType::Freeze;
  bool _isVideoShown = false;
  bool _isRewardedVideoWatched = false;
  bool _isEventSent = false;
  SubscriptionSet _subs;
};

// The bubble's template offering `type`, centred under `parent`.
PowerUpRewardedUI* MakePowerUpRewardedUI(Transform* parent, PowerUpType type);

}  // namespace fh
