#pragma once
// Events the battle HUD raises for the battle side: its power-up buttons, the
// rewarded power-up bubble, the pause button and the pause popup. The HUD
// classes expose them under their own names (GameplayUI::PowerUpUsed,
// PowerUpUI::..., PowerUpRewardedUI::..., PausePopup::HomeClicked); listeners in the battle only need this header, and
// the sim raises them where a script presses a button.
#include "battle/Types.h"
#include "engine/core/Event.h"

namespace fh {

struct HudEvents {
  // GameplayUI: a power-up button was used (its stock was lowered).
  static inline Event<PowerUpType> PowerUpUsed;
  // GameplayUI: the pause button or the pause popup.
  static inline Event<bool> GamePaused;
  // PowerUpUI: the buttons themselves.
  static inline Event<> PowerUpFreezeClicked;
  static inline Event<> PowerUpArmyClicked;
  // PowerUpRewardedUI: the rewarded offer was tapped and its video started /
  // closed (watched to the end or not) with the offered power-up.
  static inline Event<> PowerUpRewardedStarted;
  static inline Event<bool, PowerUpType> PowerUpRewardedEnded;
  // PausePopup: home was chosen; the battle's controller leaves for the Exit state.
  static inline Event<> HomeClicked;
};

}  // namespace fh
