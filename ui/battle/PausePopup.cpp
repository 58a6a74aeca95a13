/*
 * Runs the pause card: two settings switches and the ways out of a paused battle. MakePausePopup
 * builds the widgets and wires their taps to the handlers; Start then draws the switches from the
 * current settings and listens for interstitials ending. Continue, home and restart each report a
 * PauseState through Complete and ask PopupController to close the popup. Home may put an
 * interstitial in between; the scene change then waits for OnInterstitialEnded, which reads the
 * clicked flags to know where to go.
 */
#include "ui/battle/PausePopup.h"

#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "players/PowerUpStock.h"
#include "profile/SettingsController.h"
#include "services/AudioController.h"
#include "ui/menus/StarChestUI.h"
#include "ui/shell/Ads.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/SceneFlow.h"

namespace fh {
namespace {


void PlaceKnob(RectTransform* knob, float x) {
  if (knob) knob->anchoredPosition.x = x;
}

// The background's upper colour is its base colour blended a quarter of the way to white, so it
// has to be worked out after the base is set.
void Paint(Image* toggle, Image* background, bool on) {
  if (toggle) toggle->color = on ? Color::White() : Color::Hex(0xd0d0d0);
  if (background) {
    background->color = on ? PopupStyle::Green() : Color::Hex(0x9a9a9a);
    background->colorTop = Lerp(background->color, Color::White(), 0.25f);
  }
}

}  // namespace

int PausePopup::L() const { return BattleServices::Current().Progress->GetLevel(); }

void PausePopup::Start() {
  IAdService& ads = IAdService::Current();
  // Closing and failing to show share one handler, so an ad that cannot be displayed still lets
  // the player leave.
  _subs += ads.OnInterstitialClosed.Subscribe([this] { OnInterstitialEnded(); });
  _subs += ads.OnInterstitialFailedToShow.Subscribe([this] { OnInterstitialEnded(); });
  UpdateSoundToggle();
  UpdateVibrationToggle();
}

void PausePopup::UpdateSoundToggle() {
  // Without a settings controller the sound counts as on, and the switch is drawn that way.
  bool muted = SettingsController::Instance && SettingsController::Instance->IsAudioMuted();
  Paint(SoundToggleImage, SoundToggleBackground, !muted);
  PlaceKnob(SoundKnob, muted ? kKnobOff : kKnobOn);
}

void PausePopup::UpdateVibrationToggle() {
  bool muted = SettingsController::Instance && SettingsController::Instance->IsVibrateMuted();
  Paint(VibrationToggleImage, VibrationToggleBackground, !muted);
  PlaceKnob(VibrationKnob, muted ? kKnobOff : kVibrationKnobOn);
}

void PausePopup::OnAudioClicked() {
  AudioController::Click();
  if (SettingsController::Instance) SettingsController::Instance->MuteAudio();
  // The switch is redrawn from the setting itself rather than flipped here, so the two cannot
  // drift apart.
  UpdateSoundToggle();
}

void PausePopup::OnVibrateButtonClicked() {
  AudioController::Click();
  if (SettingsController::Instance) SettingsController::Instance->MuteVibrate();
  UpdateVibrationToggle();
}

void PausePopup::OnContinueButtonClicked() {
  // A second Escape or tap while the popup is closing changes nothing.
  if (_isContinueClicked) return;
  _isContinueClicked = true;
  Complete(PauseState::Play);
  if (PopupController::Instance) PopupController::Instance->CloseActivePopup(true, nullptr);
}

void PausePopup::OnCloseButtonClicked() {
  AudioController::Click();
  OnContinueButtonClicked();
}

void PausePopup::OnHomeButtonClicked() {
  StarChestUI::CollectedStar = 0;
  HomeClicked.Raise();
  Complete(PauseState::Home);
  // Set before the ad is requested, because OnInterstitialEnded ignores the event unless a clicked
  // flag is up.
  _isHomeClicked = true;
  TryShowInterstitial();
  // With an interstitial on screen, OnInterstitialEnded opens the menu and closes the popup
  // instead.
  if (!_isInterstitialShown) {
    SceneFlow::Open(SceneFlow::kMenuScene, SceneTransition::Black);
    if (PopupController::Instance) PopupController::Instance->CloseActivePopup(true, nullptr);
  }
}

void PausePopup::OnRestartButtonClicked() {
  BattleServices::Current().Reporter->SendLevelEvent(L(), false);
  _isRestartClicked = true;
  IAdService& ads = IAdService::Current();
  // Decided before the popup closes and handed on to the play popup. Level 2 gives no ad, level 3
  // can, the same limit as in TryShowInterstitial.
  bool showInterstitial = !BattleServices::Current().Progress->IsNoAdsPurchased() && L() >= 3 && ads.IsInterstitialLoaded();
  Complete(PauseState::Restart);
  PopupController* popups = PopupController::Instance;
  if (popups) popups->CloseActivePopup(true, nullptr);
  IPowerUpStock* stock = PowerUpServices::Current().Stock;
  bool powerUps = stock && stock->GetPowerUpEnabled();
  if (!powerUps || !popups || !popups->HasTemplate(PopupKind::Play)) {
    // Without power-ups (or without the menu's popups) the battle restarts at once.
    SceneFlow::Open(SceneFlow::kGameplayScene, SceneTransition::Black);
    return;
  }
  // Opens once this popup's close has finished; play there opens the battle again.
  popups->ShowPlayPopup(true, showInterstitial, [](bool) {});
}

void PausePopup::TryShowInterstitial() {
  IAdService& ads = IAdService::Current();
  if (!BattleServices::Current().Progress->IsNoAdsPurchased() && L() > 2 && ads.IsInterstitialLoaded()) {
    ads.ShowInterstitial();
    _isInterstitialShown = true;
  }
}

void PausePopup::OnInterstitialEnded() {
  // Home is tested first, so it wins if both flags are set.
  if (_isHomeClicked)
    SceneFlow::Open(SceneFlow::kMenuScene, SceneTransition::Black);
  else if (_isRestartClicked)
    SceneFlow::Open(SceneFlow::kGameplayScene, SceneTransition::Black);
  else
    return;  // an interstitial of another screen
  if (PopupController::Instance) PopupController::Instance->CloseActivePopup(true, nullptr);
}

PausePopup* MakePausePopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "PausePopup");
  auto* p = root->AddComponent<PausePopup>();
  GameObject* card = MakePopupCard(root, {860, 1000}, "PAUSED");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  // Builds one switch row and stores its parts in the popup's fields through the reference
  // parameters. The "image" is the knob's own picture, while the "background" is the button that
  // takes the tap.
  auto toggle = [&](const char* name, float y, Image*& image, Image*& background, RectTransform*& knob,
                    std::function<void()> onClick) {
    Text* label = UiFactory::Label(std::string(name) + "Label", card, {0.5f, 1}, {-150, y}, {360, 100}, name, 60,
                                   PopupStyle::Ink());
    label->alignment = TextAlign::Left;
    Button* b = UiFactory::MakeButton(std::string(name) + "Toggle", card, {0.5f, 1}, {170, y}, {200, 96},
                                      PopupStyle::Green(), "", 40, std::move(onClick));
    background = b->gameObject()->GetComponent<Image>();
    // Half the 96 height, which gives fully rounded ends; the 84 knob gets 42 and becomes a
    // circle.
    background->cornerRadius = 48;
    GameObject* k = UiFactory::Panel("Knob", b->gameObject(), {0.5f, 0.5f}, {PausePopup::kKnobOn, 0}, {84, 84}, Color::White(), 42);
    image = k->GetComponent<Image>();
    // Lets a tap on the knob reach the button beneath it.
    image->raycastTarget = false;
    knob = k->GetComponent<RectTransform>();
  };
  toggle("SOUND", -230, p->SoundToggleImage, p->SoundToggleBackground, p->SoundKnob, [p] { p->OnAudioClicked(); });
  toggle("VIBRATION", -360, p->VibrationToggleImage, p->VibrationToggleBackground, p->VibrationKnob,
         [p] { p->OnVibrateButtonClicked(); });
  UiFactory::MakeButton("ContinueButton", card, {0.5f, 0}, {0, 420}, {620, 150}, PopupStyle::Green(), "CONTINUE", 70,
                        [p] { p->OnContinueButtonClicked(); });
  // Restart and home are 320 apart and 300 wide, leaving a gap of 20 and together matching the 620
  // of the continue button.
  UiFactory::MakeButton("RestartButton", card, {0.5f, 0}, {-160, 200}, {300, 140}, PopupStyle::Orange(), "RESTART",
                        50, [p] { p->OnRestartButtonClicked(); });
  UiFactory::MakeButton("HomeButton", card, {0.5f, 0}, {160, 200}, {300, 140}, PopupStyle::Ribbon(), "HOME", 54,
                        [p] { p->OnHomeButtonClicked(); });
  return p;
}

}  // namespace fh
