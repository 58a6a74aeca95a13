/*
 * Runs the popup that offers a life for a rewarded video. Awake ties it to the ad service's
 * events, and the watch button sets _waiting and starts the ad. The reward, close and failure
 * handlers act only while _waiting is set, so a video started elsewhere doesn't affect this popup.
 * Buttons and ad events all leave through End, which runs the completion callback and closes the
 * popup.
 */
#include "ui/menus/LifePopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/menus/MenuScene.h"
#include "ui/shell/Ads.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

void LifePopup::Awake() {
  _user = ControllerManager::User();
  IAdService& ads = IAdService::Current();
  _subs += ads.OnRewardedAdLoaded.Subscribe([this] { ShowLoaded(true); });
  // Grants the life but leaves the popup open. The closed event ends it and clears _waiting, so a
  // reward counts only when it comes before that event.
  _subs += ads.OnRewardedAdRewarded.Subscribe([this] {
    if (_waiting && _user) Progression::AddLifeFromRewarded(*_user);
  });
  _subs += ads.OnRewardedAdClosed.Subscribe([this] {
    if (_waiting) End();
  });
  _subs += ads.OnRewardedAdFailedToDisplay.Subscribe([this] {
    if (_waiting) End();
  });
  // The loaded event may have fired before this popup subscribed, so the present state is read
  // once as well.
  ShowLoaded(ads.IsRewardedVideoLoaded());
}

void LifePopup::ShowLoaded(bool loaded) {
  _isRewardedVideoLoaded = loaded;
  // While a video is running the button stays disabled, whatever the ad service reports as loaded.
  if (RewardedButton && !_waiting) RewardedButton->interactable = loaded;
  if (StatusText) StatusText->text = loaded ? "Watch a video for a life" : "No video right now";
}

void LifePopup::Update() {
  if (!_user) return;
  if (LifeText) LifeText->text = Progression::LifeCountText(*_user);
  if (TimeText)
    TimeText->text = _user->GetLife() >= Progression::kMaxLife
                         ? "FULL"
                         : LifeUI::GetPrettyTimeText(Progression::LifeRefillSecondsLeft(*_user));
}

void LifePopup::OnWatchButtonClicked() {
  if (_ended || _waiting) return;
  if (RewardedButton) RewardedButton->interactable = false;
  IAdService& ads = IAdService::Current();
  // Asked again at the tap, because the video may be gone by now; without one the popup ends and
  // no life is given.
  if (ads.IsRewardedVideoLoaded()) {
    _waiting = true;
    ads.ShowRewardedVideo(RewardedType::Life);
    return;
  }
  End();
}

void LifePopup::OnCloseButtonClicked() {
  if (_ended) return;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  End();
}

void LifePopup::End() {
  if (_ended) return;
  // Set before the callback runs, so a callback that leads back here returns at once.
  _ended = true;
  _waiting = false;
  if (_onComplete) _onComplete();
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
}

LifePopup* MakeLifePopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "LifePopup");
  auto* p = root->AddComponent<LifePopup>();
  GameObject* card = MakePopupCard(root, {820, 860}, "LIVES");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  GameObject* heart = UiFactory::Panel("Heart", card, {0.5f, 1}, {0, -290}, {200, 200}, PopupStyle::Red(), 100);
  heart->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Red(), Color::White(), 0.3f);
  // The "0/5" here and the "30:00" below are start texts; Update overwrites both when a user was
  // found.
  p->LifeText = UiFactory::Label("LifeText", heart, {0.5f, 0.5f}, {0, 0}, {200, 100}, "0/5", 70);
  p->LifeText->outlineColor = Color(0, 0, 0, 0.4f);
  p->LifeText->outlineWidth = 4;
  UiFactory::Label("NextLife", card, {0.5f, 1}, {0, -440}, {760, 70}, "Next life in", 52, PopupStyle::Ink());
  p->TimeText = UiFactory::Label("TimeText", card, {0.5f, 1}, {0, -520}, {760, 100}, "30:00", 90, PopupStyle::Ink());
  p->StatusText = UiFactory::Label("StatusText", card, {0.5f, 0}, {0, 260}, {760, 60}, "", 44, PopupStyle::Ink());
  p->RewardedButton = UiFactory::MakeButton("WatchButton", card, {0.5f, 0}, {0, 140}, {560, 150}, PopupStyle::Green(),
                                            "WATCH  +1", 72, [p] { p->OnWatchButtonClicked(); });
  return p;
}

}  // namespace fh
