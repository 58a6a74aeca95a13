#pragma once
// The settings popup of the menu: sound and vibration switches, the player's
// name, and (developer builds) the A/B group and a level field that restarts
// the game at the level typed.
#include <functional>
#include <string>

#include "ui/shell/Popup.h"

namespace fh {

class Button;
class GameObject;
class Image;
class InputField;
class RectTransform;
class Text;
class Transform;

// A switch: a pill with a knob that sits right when on.
struct SettingsSwitch {
  Button* Toggle = nullptr;
  Image* Background = nullptr;
  RectTransform* Knob = nullptr;
  Text* State = nullptr;
};

class SettingsPopup : public Popup {
 public:
  static constexpr float kKnobOff = -43.1f;
  static constexpr float kSoundKnobOn = 43.1f;
  static constexpr float kVibrationKnobOn = 41.1f;

  SettingsSwitch Sound;
  SettingsSwitch Vibration;
  GameObject* LevelFieldContainer = nullptr;
  InputField* LevelField = nullptr;  // typed, or filled by the digit keys
  Text* LevelFieldText = nullptr;
  Text* AbText = nullptr;
  Text* NicknameText = nullptr;
  Button* NicknameButton = nullptr;
  Button* SupportButton = nullptr;
  Button* CloseButton = nullptr;

  void Init(std::function<void()> onComplete) { _onComplete = std::move(onComplete); }
  void OnAudioClicked();
  void OnVibrateButtonClicked();
  void OnNicknameButtonClicked();
  void OnSupportButtonClicked();
  void OnCloseButtonClicked();
  // The developer level field: a whole number sets the level and restarts the game; anything else is ignored.
  void OnLevelChanged(const std::string& text);
  // The field's digit keys: append a digit, remove the last one.
  void TypeDigit(int digit);
  void EraseDigit();
  void Redraw();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void Close(bool complete);

  bool _closed = false;
  std::function<void()> _onComplete;
};

SettingsPopup* MakeSettingsPopup(Transform* parent);

}  // namespace fh
