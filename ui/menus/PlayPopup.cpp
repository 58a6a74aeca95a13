/*
 * Runs the popup that leads into a level: it shows the two boosters, lets the player select or buy
 * them, then starts the gameplay scene or closes. The selection is kept in the user profile;
 * UpdateUI reads it back, copies it to BoosterChoice and repaints both tiles, so a change goes to
 * the profile first and then through UpdateUI. Play either calls Continue at once or shows an
 * interstitial and leaves it to the ad's events to call Continue. The _done flag makes the popup
 * end once, by play or by close.
 */
#include "ui/menus/PlayPopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "players/PowerUpStock.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/shell/Ads.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/SceneFlow.h"

namespace fh {

void PlayPopup::Awake() {
  _user = ControllerManager::User();
  IAdService& ads = IAdService::Current();
  // Closing and failing to show both lead to Continue, so a failed ad does not strand the player
  // here. The flag makes this popup ignore interstitials it did not ask for.
  _subs += ads.OnInterstitialClosed.Subscribe([this] {
    if (_waitingForInterstitial) Continue();
  });
  _subs += ads.OnInterstitialFailedToShow.Subscribe([this] {
    if (_waitingForInterstitial) Continue();
  });
  UpdateUI();
}

// onComplete receives true when the player goes on to the level and false when they close the
// popup.
void PlayPopup::Init(bool hideClose, bool showInterstitial, std::function<void(bool)> onComplete) {
  _onComplete = std::move(onComplete);
  if (CloseButton) CloseButton->gameObject()->SetActive(!hideClose);
  _showInterstitial = showInterstitial;
}

int PlayPopup::Level() const { return _user ? _user->GetLevel() : 1; }

void PlayPopup::ShowBooster(BoosterView& v, bool selected, int count, bool locked) {
  // The "+" stands where TapBooster would offer a purchase instead of toggling: at a count of 0.
  if (v.CountText) v.CountText->text = count > 0 ? std::to_string(count) : "+";
  if (v.Locked) v.Locked->SetActive(locked);
  if (v.Unlocked) v.Unlocked->SetActive(!locked);
  if (v.Selected) v.Selected->SetActive(selected);
  if (v.NotSelected) v.NotSelected->SetActive(!selected);
  if (v.Background) {
    v.Background->color = selected ? PopupStyle::Green() : Color::Hex(0xe9dcc4);
    v.Background->colorTop = Lerp(v.Background->color, Color::White(), 0.3f);
  }
}

void PlayPopup::UpdateUI() {
  if (!_user) return;
  int lightning = _user->GetBoosterLightningCount();
  int mana = _user->GetManaBoosterCount();
  // A saved selection counts only while there is stock: selected with a count of 0 is drawn
  // unselected and puts false in BoosterChoice. The profile's own flag is not rewritten here.
  _isLightningBoosterSelected = _user->IsLightningBoosterSelected() && lightning > 0;
  _isManaBoosterSelected = _user->IsManaBoosterSelected() && mana > 0;
  BoosterChoice::IsLightningBoosterUsed = _isLightningBoosterSelected;
  BoosterChoice::IsManaBoosterUsed = _isManaBoosterSelected;
  int level = Level();
  if (TitleText) TitleText->text = "Level " + std::to_string(level);
  ShowBooster(Lightning, _isLightningBoosterSelected, lightning, level < kLightningUnlockLevel);
  ShowBooster(Mana, _isManaBoosterSelected, mana, level < kManaUnlockLevel);
}

void PlayPopup::OnLightningBoosterClicked() {
  TapBooster(kLightningUnlockLevel, _isLightningBoosterSelected, &UserController::GetBoosterLightningCount,
             &UserController::SetLightningBoosterSelected, &PopupController::ShowBuyLightningBoosterPopup);
}

void PlayPopup::OnManaBoosterClicked() {
  TapBooster(kManaUnlockLevel, _isManaBoosterSelected, &UserController::GetManaBoosterCount,
             &UserController::SetManaBoosterSelected, &PopupController::ShowBuyManaBoosterPopup);
}

// Both boosters share this; the member pointers pick the count, the setter and the purchase popup.
// Below unlockLevel a tap does nothing, with stock it saves the opposite of the state UpdateUI
// last worked out, and with none it opens the purchase.
void PlayPopup::TapBooster(int unlockLevel, bool selected, int (UserController::*count)() const,
                           void (UserController::*select)(bool),
                           void (PopupController::*buy)(std::function<void(bool)>)) {
  if (!_user || Level() < unlockLevel) return;
  if ((_user->*count)() > 0) {
    AudioController::Click();
    (_user->*select)(!selected);
    UpdateUI();
    return;
  }
  PopupController* p = PopupController::Instance;
  if (!p) return;
  // The purchase popup puts this one aside; a purchase selects the booster.
  (p->*buy)([this, p, select](bool bought) {
    // The purchase may end after this popup has been replaced. The test compares only the pointer,
    // before any member is read, and the selection changes only if this popup is still the hidden
    // or the active one.
    if (!bought || (p->HiddenPopup() != this && p->ActivePopup() != this)) return;
    (_user->*select)(true);
    UpdateUI();
  });
}

void PlayPopup::OnPlayButtonClicked() {
  if (_done || _waitingForInterstitial) return;
  AudioController::Click();
  IAdService& ads = IAdService::Current();
  if (_showInterstitial && _user && !_user->IsNoAdsPurchased() && Level() >= kInterstitialFromLevel &&
      ads.IsInterstitialLoaded()) {
    // Set before ShowInterstitial because the subscriptions in Awake ignore events while it is
    // false; an event raised from inside the call is then still handled. It also blocks a second
    // tap on Play.
    _waitingForInterstitial = true;
    ads.ShowInterstitial();
    return;
  }
  Continue();
}

// Reached from the Play button or from an ad event. If the player closed the popup while the ad
// was pending, _done is already set and the late event starts nothing.
void PlayPopup::Continue() {
  if (_done) return;
  _done = true;
  _waitingForInterstitial = false;
  // The callback runs before the popup closes and the scene changes, and no member is used after
  // it.
  if (_onComplete) _onComplete(true);
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
  SceneFlow::Open(SceneFlow::kGameplayScene, SceneTransition::Black);
}

void PlayPopup::OnCloseButtonClicked() {
  if (_done) return;
  _done = true;
  AudioController::Click();
  if (_onComplete) _onComplete(false);
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
}

namespace {

// Builds one tile and stores in the view the parts that ShowBooster switches. The icon, name,
// count and tick hang under Unlocked, so hiding that node hides them together when Locked is
// shown.
void MakeBooster(PlayPopup::BoosterView& v, GameObject* card, const char* name, float x, const char* label,
                 Color iconColour, int unlockLevel, std::function<void()> onClick) {
  v.Tile = UiFactory::MakeButton(name, card, {0.5f, 0.5f}, {x, 40}, {300, 340}, Color::Hex(0xe9dcc4), "", 40,
                                   std::move(onClick));
  GameObject* b = v.Tile->gameObject();
  v.Background = b->GetComponent<Image>();
  v.Background->cornerRadius = 44;
  v.Background->borderColor = Color::Hex(0xd8b98a);
  v.Background->borderWidth = 6;
  v.Unlocked = UiFactory::Node("Unlocked", b, {0.5f, 0.5f}, {0, 0}, {300, 340});
  GameObject* icon = UiFactory::Panel("Icon", v.Unlocked, {0.5f, 0.5f}, {0, 40}, {170, 170}, iconColour, 85);
  icon->GetComponent<Image>()->colorTop = Lerp(iconColour, Color::White(), 0.4f);
  // The decorations let taps through, so that they land on the tile's button.
  icon->GetComponent<Image>()->raycastTarget = false;
  UiFactory::Label("Name", v.Unlocked, {0.5f, 0}, {0, 50}, {290, 60}, label, 44, PopupStyle::Ink());
  GameObject* count = UiFactory::Panel("Count", v.Unlocked, {1, 1}, {-30, -30}, {96, 96}, PopupStyle::Red(), 48);
  count->GetComponent<Image>()->raycastTarget = false;
  v.CountText = UiFactory::Label("CountText", count, {0.5f, 0.5f}, {0, 0}, {96, 80}, "+", 56);
  v.Selected = UiFactory::Panel("Selected", v.Unlocked, {0, 1}, {36, -36}, {72, 72}, Color::White(), 36);
  UiFactory::Label("Tick", v.Selected, {0.5f, 0.5f}, {0, 0}, {72, 64}, "ON", 34, PopupStyle::Green());
  v.NotSelected = UiFactory::Node("NotSelected", v.Unlocked, {0, 1}, {36, -36}, {72, 72});
  v.Locked = UiFactory::Panel("Locked", b, {0.5f, 0.5f}, {0, 0}, {300, 340}, Color(0.2f, 0.2f, 0.25f, 0.75f), 44);
  v.Locked->GetComponent<Image>()->raycastTarget = false;
  // The fill is fully transparent, so only the 14-unit gold border shows and forms the ring of the
  // padlock.
  GameObject* shackle = UiFactory::Panel("Shackle", v.Locked, {0.5f, 0.5f}, {0, 95}, {76, 90}, Color(0, 0, 0, 0), 38);
  shackle->GetComponent<Image>()->borderColor = PopupStyle::Gold();
  shackle->GetComponent<Image>()->borderWidth = 14;
  UiFactory::Panel("Lock", v.Locked, {0.5f, 0.5f}, {0, 40}, {120, 96}, PopupStyle::Gold(), 16);
  UiFactory::Label("LockText", v.Locked, {0.5f, 0}, {0, 50}, {290, 60}, "Level " + std::to_string(unlockLevel), 46);
}

}  // namespace

PlayPopup* MakePlayPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "PlayPopup");
  auto* p = root->AddComponent<PlayPopup>();
  GameObject* card = MakePopupCard(root, {860, 980}, "Level 1");
  // The title is found by the child's name "Ribbon". If that name changes, TitleText stays null,
  // UpdateUI skips it and the card keeps its initial "Level 1".
  for (Transform* ch : card->transform().Children())
    if (ch->gameObject()->name() == "Ribbon") p->TitleText = ch->gameObject()->GetComponentInChildren<Text>();
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  UiFactory::Label("Hint", card, {0.5f, 1}, {0, -200}, {780, 70}, "Choose your boosters", 50, PopupStyle::Ink());
  // The tiles sit at x -170 and 170 and are 300 wide, which leaves 40 units between them.
  MakeBooster(p->Lightning, card, "LightningBoosterButton", -170, "LIGHTNING", Color::Hex(0x8a6cf0),
              PlayPopup::kLightningUnlockLevel, [p] { p->OnLightningBoosterClicked(); });
  MakeBooster(p->Mana, card, "ManaBoosterButton", 170, "MANA", Color::Hex(0x3bb6f0), PlayPopup::kManaUnlockLevel,
              [p] { p->OnManaBoosterClicked(); });
  p->PlayButton = UiFactory::MakeButton("PlayButton", card, {0.5f, 0}, {0, 150}, {600, 170}, PopupStyle::Green(),
                                        "PLAY", 90, [p] { p->OnPlayButtonClicked(); });
  return p;
}

}  // namespace fh
