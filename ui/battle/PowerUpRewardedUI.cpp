/*
 * Offers a power-up in exchange for a rewarded video, as a pulsing bubble. A press raises
 * PowerUpRewardedStarted and shows the video; the ad service's callbacks then lead to
 * PowerUpRewardedEnded with the outcome and the type. Two flags tie these callbacks to this
 * bubble's own video and let the end be reported once.
 */
#include "ui/battle/PowerUpRewardedUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "ui/shell/Ads.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

void PowerUpRewardedUI::Awake() {
  IAdService& ads = IAdService::Current();
  _subs += ads.OnRewardedAdClosed.Subscribe([this] { OnRewardedAdClosed(); });
  _subs += ads.OnRewardedAdRewarded.Subscribe([this] { OnRewardedAdRewarded(); });
  _subs += ads.OnRewardedAdFailedToDisplay.Subscribe([this] { OnRewardedAdFailedToDisplay(); });
}

void PowerUpRewardedUI::SetPowerUpType(PowerUpType type) {
  _powerUpType = type;
  UpdateUI();
}

// Exactly one type matches, so switching the type also hides the other icon.
void PowerUpRewardedUI::UpdateUI() {
  if (FreezeIcon) FreezeIcon->SetActive(_powerUpType == PowerUpType::Freeze);
  if (ArmyIcon) ArmyIcon->SetActive(_powerUpType == PowerUpType::Army);
}

void PowerUpRewardedUI::OnRewardedButtonClicked() {
  IAdService& ads = IAdService::Current();
  // With no video loaded the bubble just fades from view, and no started event is raised.
  if (!ads.IsRewardedVideoLoaded()) {
    if (Group) Group->alpha = 0;
    return;
  }
  PowerUpRewardedStarted.Raise();
  ads.ShowRewardedVideo(_powerUpType == PowerUpType::Army ? RewardedType::Army : RewardedType::Freeze);
  if (Group) Group->alpha = 0;
  // Keeps a second press from requesting another video.
  if (BubbleButton) BubbleButton->interactable = false;
  _isVideoShown = true;
}

void PowerUpRewardedUI::OnRewardedAdClosed() {
  // The ad events are shared, so a video started elsewhere also arrives here; it is ignored unless
  // this bubble showed one. The second flag stops a repeated report if both a failure and a close
  // arrive.
  if (!_isVideoShown || _isEventSent) return;
  _isEventSent = true;
  PowerUpRewardedEnded.Raise(_isRewardedVideoWatched, _powerUpType);
}

void PowerUpRewardedUI::OnRewardedAdFailedToDisplay() {
  if (!_isVideoShown || _isEventSent) return;
  _isEventSent = true;
  // A video that could not be displayed counts as not watched, whatever the watched flag holds.
  PowerUpRewardedEnded.Raise(false, _powerUpType);
}

PowerUpRewardedUI* MakePowerUpRewardedUI(Transform* parent, PowerUpType type) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* go = UiFactory::Node("PowerUpRewarded", parent->gameObject(), {0.5f, 0.5f}, {0, 0}, {230, 230});
  auto* ui = go->AddComponent<PowerUpRewardedUI>();
  ui->Group = go->AddComponent<CanvasGroup>();
  Button* b = UiFactory::MakeButton("Bubble", go, {0.5f, 0.5f}, {0, 0}, {220, 220}, Color::Hex(0xffffff, 0.9f), "", 40,
                                    [ui] { ui->OnRewardedButtonClicked(); });
  // Half of the side of 220, which makes the button round; the icons do the same with 65 on 130.
  b->gameObject()->GetComponent<Image>()->cornerRadius = 110;
  b->gameObject()->GetComponent<Image>()->borderColor = PopupStyle::Gold();
  b->gameObject()->GetComponent<Image>()->borderWidth = 10;
  ui->BubbleButton = b;
  auto icon = [&](const char* name, Color c, const char* glyph) {
    GameObject* i = UiFactory::Panel(name, b->gameObject(), {0.5f, 0.5f}, {0, 10}, {130, 130}, c, 65);
    i->GetComponent<Image>()->raycastTarget = false;
    UiFactory::Label("Glyph", i, {0.5f, 0.5f}, {0, 0}, {130, 130}, glyph, 100);
    return i;
  };
  ui->FreezeIcon = icon("FreezeIcon", Color::Hex(0x5fc8ff), "\u2744");
  ui->ArmyIcon = icon("ArmyIcon", Color::Hex(0x2f7dff), "\u2694");
  // Must follow the two icon assignments, because UpdateUI skips icons that are still null and
  // both would stay as built.
  ui->SetPowerUpType(type);
  Text* ad = UiFactory::Label("AdText", b->gameObject(), {0.5f, 0}, {0, 30}, {200, 50}, "FREE", 40, PopupStyle::Green());
  ad->raycastTarget = false;
  // Yoyo with -1 loops swings the scale between its starting value and 1.1 without end, 0.6
  // seconds each way.
  Tween::Scale(&go->transform(), 1.1f, 0.6f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InSine);
  return ui;
}

}  // namespace fh
