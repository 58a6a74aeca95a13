/*
 * Shows the sound and vibration switches, the nickname and, for developers, a field to restart at
 * a chosen level. MakeSettingsPopup builds the card and ties each button to a handler; the switch
 * handlers pass the tap to the settings controller, and Redraw reads the resulting state back.
 * Start fills in what depends on the user and on which other popups exist. The handlers that
 * change settings or leave the popup share _closed: once one of them has led away, further taps do
 * nothing.
 */
#include "ui/menus/SettingsPopup.h"

#include <charconv>

#include "battle/BattleLog.h"
#include "battle/CreativeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "profile/SettingsController.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/TextFieldWidget.h"

namespace fh {

namespace {

// Prefers the manager's controller and falls back to the global instance. The result can still be
// null, so callers test it; Redraw then shows both switches as off.
SettingsController* Settings() {
  ControllerManager* cm = ControllerManager::Instance;
  return cm && cm->SettingsController ? cm->SettingsController : SettingsController::Instance;
}
bool DevEnabled() {
  ControllerManager* cm = ControllerManager::Instance;
  return cm && cm->CreativeController && cm->CreativeController->EnableDev;
}
constexpr Color kOff = Color::Hex(0xa8a29a);
// Limits the typed level to 9999.
constexpr int kLevelDigits = 4;

// The two switches share one off position but have their own on positions, hence the knobOn
// parameter.
void Draw(const SettingsSwitch& s, bool on, float knobOn) {
  Color c = on ? PopupStyle::Green() : kOff;
  if (s.Background) {
    s.Background->color = c;
    s.Background->colorTop = Lerp(c, Color::White(), 0.3f);
  }
  if (s.Knob) s.Knob->anchoredPosition.x = on ? knobOn : SettingsPopup::kKnobOff;
  if (s.State) s.State->text = on ? "ON" : "OFF";
}

}  // namespace

void SettingsPopup::Awake() {
  // Hiding the field is not the only guard: OnLevelChanged asks DevEnabled again.
  if (LevelFieldContainer) LevelFieldContainer->SetActive(DevEnabled());
}

void SettingsPopup::Start() {
  Redraw();
  UserController* u = ControllerManager::User();
  if (AbText) {
    AbText->text = u && u->GetAbTestEnabled() ? "AB GROUP: 1" : "AB GROUP: 0";
    AbText->gameObject()->SetActive(DevEnabled());
  }
  if (NicknameText) NicknameText->text = u ? u->GetNickname() : "";
  PopupController* popups = PopupController::Instance;
  // The name and support buttons come with their popups.
  if (NicknameButton) NicknameButton->gameObject()->SetActive(popups && popups->HasTemplate(PopupKind::Nickname));
  if (SupportButton) SupportButton->gameObject()->SetActive(popups && popups->HasTemplate(PopupKind::Support));
  // Without the edit button the name moves from its offset of -110 to the middle of the row. This
  // reads activeSelf, so it has to follow the SetActive call above.
  if (NicknameText && NicknameButton && !NicknameButton->gameObject()->activeSelf())
    NicknameText->GetComponent<RectTransform>()->anchoredPosition.x = 0;
}

void SettingsPopup::Redraw() {
  SettingsController* s = Settings();
  Draw(Sound, s && !s->IsAudioMuted(), kSoundKnobOn);
  Draw(Vibration, s && !s->IsVibrateMuted(), kVibrationKnobOn);
}

void SettingsPopup::OnAudioClicked() {
  if (_closed) return;
  // The click comes before the change, so it is made under the old sound setting.
  AudioController::Click();
  if (SettingsController* s = Settings()) s->MuteAudio();
  Redraw();
}

void SettingsPopup::OnVibrateButtonClicked() {
  if (_closed) return;
  AudioController::Click();
  if (SettingsController* s = Settings()) s->MuteVibrate();
  Redraw();
}

void SettingsPopup::OnNicknameButtonClicked() {
  if (_closed) return;
  AudioController::Click();
  // Set before ShowPopup, since this popup is about to be closed and must not react to another
  // tap. _onComplete is not called on this way out.
  _closed = true;
  // Opening the next popup closes this one first.
  if (PopupController* p = PopupController::Instance) p->ShowPopup(PopupKind::Nickname, nullptr);
}

void SettingsPopup::OnSupportButtonClicked() {
  if (_closed) return;
  _closed = true;
  if (PopupController* p = PopupController::Instance) p->ShowPopup(PopupKind::Support, nullptr);
}

void SettingsPopup::OnCloseButtonClicked() {
  if (_closed) return;
  AudioController::Click();
  Close(true);
}

// With complete set, the callback runs while the popup is still the active one, and only then is
// the popup closed; with false it closes without telling the caller.
void SettingsPopup::Close(bool complete) {
  _closed = true;
  if (complete)
    if (auto done = std::move(_onComplete)) done();
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
}

// Both the end of editing and the RESTART button lead here. The first valid call sets _closed, so
// a second one for the same entry does not restart the game twice.
void SettingsPopup::OnLevelChanged(const std::string& text) {
  if (_closed || !DevEnabled()) return;
  int level = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, level);
  // from_chars stops at the first character that does not fit, so the whole text counts only if
  // ptr reached the end: "12" passes, "12a" and " 5" do not. A number too large for int sets ec,
  // and 0 fails the last test.
  if (text.empty() || ec != std::errc() || ptr != end || level < 1) {
    Log::Info("SettingsPopup: \"", text, "\" is not a level number; nothing changes");
    return;
  }
  UserController* u = ControllerManager::User();
  ControllerManager* cm = ControllerManager::Instance;
  // Returns before _closed is set, so the popup stays usable when there is no user or manager.
  if (!u || !cm) return;
  _closed = true;
  u->SetLevel(level);
  // The level is saved before RestartGame, so the choice is already stored when the restart
  // begins.
  u->SaveCurrentUser(true);
  BattleLog::Emit("developer_level", {{"level", level}});
  cm->RestartGame();
}

void SettingsPopup::TypeDigit(int digit) {
  // The range test keeps '0' + digit within the characters '0' to '9'.
  if (!LevelField || digit < 0 || digit > 9) return;
  LevelField->Type(std::string(1, static_cast<char>('0' + digit)));
}

void SettingsPopup::EraseDigit() {
  // Sends a backspace through the same Type call that the digits use.
  if (LevelField) LevelField->Type("\b");
}

namespace {

// The look set here, green with "ON", is provisional; Redraw sets the real state from Start. Both
// switches begin with the sound knob's position for the same reason.
SettingsSwitch MakeSwitch(GameObject* card, const std::string& name, const std::string& label, float y,
                          std::function<void()> onClick) {
  SettingsSwitch s;
  UiFactory::Label(name + "Label", card, {0.5f, 1}, {-170, y}, {420, 100}, label, 60, PopupStyle::Ink())->alignment =
      TextAlign::Left;
  s.Toggle = UiFactory::MakeButton(name, card, {0.5f, 1}, {210, y}, {180, 90}, PopupStyle::Green(), "", 40,
                                   std::move(onClick));
  s.Background = s.Toggle->gameObject()->GetComponent<Image>();
  // Half the button's height of 90, which rounds its ends fully.
  s.Background->cornerRadius = 45;
  GameObject* knob = UiFactory::Panel("Knob", s.Toggle->gameObject(), {0.5f, 0.5f}, {SettingsPopup::kSoundKnobOn, 0}, {78, 78},
                                      Color::White(), 39);
  knob->GetComponent<Image>()->colorTop = Color::Hex(0xf0f0f0);
  // The knob lies on the button and must not catch the tap meant for it.
  knob->GetComponent<Image>()->raycastTarget = false;
  s.Knob = knob->GetComponent<RectTransform>();
  s.State = UiFactory::Label("State", card, {0.5f, 1}, {360, y}, {110, 60}, "ON", 38, PopupStyle::Ink());
  return s;
}

}  // namespace

SettingsPopup* MakeSettingsPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "SettingsPopup");
  auto* p = root->AddComponent<SettingsPopup>();
  // The developer controls make the card taller.
  GameObject* card = MakePopupCard(root, {880, DevEnabled() ? 1120.0f : 800.0f}, "SETTINGS");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  p->Sound = MakeSwitch(card, "SoundToggle", "Sound", -240, [p] { p->OnAudioClicked(); });
  p->Vibration = MakeSwitch(card, "VibrationToggle", "Vibration", -370, [p] { p->OnVibrateButtonClicked(); });

  GameObject* nameRow = UiFactory::Panel("NameRow", card, {0.5f, 1}, {0, -500}, {760, 100}, Color::Hex(0xf6e2b8), 30);
  nameRow->GetComponent<Image>()->raycastTarget = false;
  p->NicknameText = UiFactory::Label("NicknameText", nameRow, {0.5f, 0.5f}, {-110, 0}, {500, 90}, "", 50, PopupStyle::Ink());
  p->NicknameButton = UiFactory::MakeButton("NicknameButton", nameRow, {1, 0.5f}, {-110, 0}, {200, 80},
                                            PopupStyle::Ribbon(), "EDIT", 40, [p] { p->OnNicknameButtonClicked(); });
  p->SupportButton = UiFactory::MakeButton("SupportButton", card, {0.5f, 1}, {0, -620}, {420, 100}, PopupStyle::Orange(),
                                           "SUPPORT", 50, [p] { p->OnSupportButtonClicked(); });

  // Developer controls.
  p->LevelFieldContainer = UiFactory::Node("LevelField", card, {0.5f, 0}, {0, 240}, {780, 320});
  for (int d = 0; d < 10; ++d)
    UiFactory::MakeButton("Digit" + std::to_string(d), p->LevelFieldContainer, {0.5f, 0}, {(d - 4.5f) * 76.0f, 200},
                          {70, 80}, PopupStyle::Ribbon(), std::to_string(d), 44, [p, d] { p->TypeDigit(d); });
  UiFactory::Label("Caption", p->LevelFieldContainer, {0.5f, 1}, {0, -25}, {780, 50}, "DEVELOPER: START AT LEVEL", 36,
                   PopupStyle::Ink());
  p->LevelField = MakeTextField("LevelInput", p->LevelFieldContainer, {0.5f, 0}, {-230, 65}, {240, 100}, "level", 56);
  p->LevelField->characterLimit = kLevelDigits;
  p->LevelField->OnEndEdit = [p](const std::string& text) { p->OnLevelChanged(text); };
  p->LevelFieldText = p->LevelField->TextComponent;
  UiFactory::MakeButton("LevelEraseButton", p->LevelFieldContainer, {0.5f, 0}, {-50, 65}, {100, 100}, PopupStyle::Red(),
                        "<", 56, [p] { p->EraseDigit(); });
  // The text is read when the button is pressed, so it includes digits entered with the keys
  // above.
  UiFactory::MakeButton("LevelGoButton", p->LevelFieldContainer, {0.5f, 0}, {200, 65}, {280, 100}, PopupStyle::Green(),
                        "RESTART", 46, [p] { p->OnLevelChanged(p->LevelField ? p->LevelField->GetText() : ""); });
  p->AbText = UiFactory::Label("AbText", card, {0.5f, 0}, {0, 70}, {600, 60}, "AB GROUP: 0", 38,
                               Lerp(PopupStyle::Ink(), Color::White(), 0.3f));
  return p;
}

}  // namespace fh
