/*
 * Declares a popup that turns button presses into a PauseState for whoever called Init, and keeps
 * flags that let a later ad callback finish the chosen exit. Init should come before the first
 * press, since a choice made without a callback is not reported.
 */
#pragma once
// The battle's pause popup: continue, restart, home, and the sound and
// vibration switches.
#include <functional>

#include "engine/core/Event.h"
#include "players/HudEvents.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class Image;
class RectTransform;
class Transform;

class PausePopup : public Popup {
 public:
  // A reference to the HudEvents event, so subscribing through either name reaches the same event.
  static inline Event<>& HomeClicked = HudEvents::HomeClicked;
  // Knob positions are x offsets from the switch's centre; the vibration knob has its own "on"
  // value but shares the "off" one.
  static constexpr float kKnobOn = 43.1f;
  static constexpr float kVibrationKnobOn = 41.1f;
  static constexpr float kKnobOff = -43.1f;

  // Scene references (set by the template).
  Image* SoundToggleImage = nullptr;
  Image* SoundToggleBackground = nullptr;
  RectTransform* SoundKnob = nullptr;
  Image* VibrationToggleImage = nullptr;
  Image* VibrationToggleBackground = nullptr;
  RectTransform* VibrationKnob = nullptr;
  Button* CloseButton = nullptr;

  void Init(std::function<void(PauseState)> onComplete) { _onComplete = std::move(onComplete); }
  void OnContinueButtonClicked();
  void OnCloseButtonClicked();
  void OnRestartButtonClicked();
  void OnHomeButtonClicked();
  void OnAudioClicked();
  void OnVibrateButtonClicked();

  bool IsInterstitialShown() const { return _isInterstitialShown; }

 protected:
  void Start() override;
  // The ad subscriptions capture this popup, so they must not outlive it.
  void OnDestroy() override { _subs.Clear(); }

 private:
  void Complete(PauseState state) {
    if (_onComplete) _onComplete(state);
  }
  void UpdateSoundToggle();
  void UpdateVibrationToggle();
  void TryShowInterstitial();
  void OnInterstitialEnded();
  int L() const;

  std::function<void(PauseState)> _onComplete;
  // Nothing in the class sets these flags back to false; after one continue, for example, further
  // continue presses on the same popup do nothing.
  bool _isRestartClicked = false;
  bool _isHomeClicked = false;
  bool _isContinueClicked = false;
  bool _isInterstitialShown = false;
  SubscriptionSet _subs;
};

// The template: the card with its three buttons and two switches.
PausePopup* MakePausePopup(Transform* parent);

}  // namespace fh
