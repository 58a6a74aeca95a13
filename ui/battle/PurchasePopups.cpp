/*
 * Sells or grants power-ups during a battle, for gold or for a watched rewarded video, and builds
 * the popups that do so. A stock popup settles on its offer once in Awake, shows it through
 * UpdateUI, and on a click either trades gold for stock at once or starts a video and lets the ad
 * events finish the deal. A watch popup takes the same video path but leaves the reward to its
 * callback. The ad events are shared with other screens, so both kinds act on reward and close
 * events only while their own waiting flag is set.
 */
#include "ui/battle/PurchasePopups.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "players/PowerUpStock.h"
#include "profile/ConfigController.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/menus/StorePopup.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {
namespace {

// Without a user controller this reads as 0, which is below every price used here, so a buy click
// then leads to the store branch.
int Gold() { return UserController::Instance ? UserController::Instance->GetGold() : 0; }
void CloseWithBackdrop() {
  if (PopupController::Instance) PopupController::Instance->CloseActivePopup(true, nullptr);
}

}  // namespace

// ---- StockPurchasePopup

void StockPurchasePopup::Awake() {
  // The handlers capture this, so the subscriptions must not outlive the popup; OnDestroy resets
  // all three.
  IAdService& ads = IAdService::Current();
  _loadedSub = ads.OnRewardedAdLoaded.Subscribe([this] { OnRewardedLoaded(); });
  _rewardedSub = ads.OnRewardedAdRewarded.Subscribe([this] { OnRewarded(); });
  _closedSub = ads.OnRewardedAdClosed.Subscribe([this] { OnRewardedClosed(); });
  // Decided once for the popup's life: UpdateUI and the click handler both read this flag, so the
  // offer shown is the one carried out. The gold freeze and gold army popups pass false for
  // _rewardedAllowed and so get the gold offer whatever the daily allowance says.
  _isRewarded = _rewardedAllowed && ConfigController::Instance && ConfigController::Instance->IsRewardedAvailableToday();
  // A factory assigned before Awake is kept; MakeStorePopup is the fallback.
  if (!StorePopupTemplate) StorePopupTemplate = MakeStorePopup;
  UpdateUI();
}

// Derives everything from _isRewarded and _price, so it can be repeated at will. In video mode the
// button stays disabled until a video is loaded; OnRewardedLoaded enables it if that happens
// later.
void StockPurchasePopup::UpdateUI() {
  if (AdContainer) AdContainer->SetActive(_isRewarded);
  if (GoldContainer) GoldContainer->SetActive(!_isRewarded);
  if (_isRewarded) {
    if (CountText) CountText->text = "x" + std::to_string(kRewardedCount);
    if (BuyButton) BuyButton->interactable = IAdService::Current().IsRewardedVideoLoaded();
  } else {
    if (GoldText) GoldText->text = std::to_string(_price);
    if (CountText) CountText->text = "x" + std::to_string(kGoldCount);
    if (BuyButton) BuyButton->interactable = true;
  }
}

void StockPurchasePopup::OnRewardedLoaded() {
  if (_isRewarded && BuyButton) BuyButton->interactable = true;
}

// A video click only starts the video: stock, callback and closing wait for OnRewardedClosed. A
// gold click does all of it here.
void StockPurchasePopup::OnBuyButtonClicked() {
  IPowerUpStock* stock = PowerUpServices::Current().Stock;
  if (_isRewarded) {
    IAdService& ads = IAdService::Current();
    if (!ads.IsRewardedVideoLoaded()) return;
    _waitingForVideo = true;
    ads.ShowRewardedVideo(_reason);
    return;
  }
  // Exactly the price is enough: at a price of 290, 290 gold buys and leaves 0, while 289 opens
  // the store. A store already open over this popup is reused, so repeated clicks do not stack a
  // second one. This popup stays open underneath and its callback is not run.
  if (Gold() < _price || !stock || !UserController::Instance) {
    StorePopup* store = OpenedStore();
    if (!store && StorePopupTemplate) store = StorePopupTemplate(transform());
    if (store) store->OpenPopup();
    return;
  }
  AddStock(kGoldCount);
  UserController::Instance->SetGold(Gold() - _price);
  if (AudioController::Instance) AudioController::Instance->PlayItemUnlock();
  Finish(true);
  CloseWithBackdrop();
}

// Finds the store among the direct children, which is why the click handler passes this popup's
// transform to the store factory as parent.
StorePopup* StockPurchasePopup::OpenedStore() const {
  // Looked up each time: a closed store popup destroys itself.
  for (Transform* ch : transform()->Children())
    if (auto* store = ch->gameObject()->GetComponent<StorePopup>(); store && !ch->gameObject()->Destroyed())
      return store;
  return nullptr;
}

// Only notes that the video paid out. The stock is granted when the video closes, so this event
// has to arrive before the close event to count.
void StockPurchasePopup::OnRewarded() {
  if (!_waitingForVideo) return;  // a video of another screen
  _isRewardedWatched = true;
  _rewardedSub.Reset();
}

// Settles the video offer. The daily allowance is used up only when the reward was earned, so a
// video broken off early costs the player nothing and reports false to the callback.
void StockPurchasePopup::OnRewardedClosed() {
  if (!_waitingForVideo) return;
  _waitingForVideo = false;
  _closedSub.Reset();
  if (_isRewardedWatched) {
    if (ConfigController::Instance) ConfigController::Instance->ConsumeDailyRewarded();
    AddStock(kRewardedCount);
  }
  // The callback runs while the popup is still open; closing comes last, as in the other handlers
  // that finish a purchase.
  Finish(_isRewardedWatched);
  CloseWithBackdrop();
}

void StockPurchasePopup::OnCloseButtonClicked() {
  AudioController::Click();
  Finish(false);
  CloseWithBackdrop();
}

// Reads and writes one counter through the member pointers given to the constructor, which is how
// a single class serves four kinds of stock. With 2 in stock and n = 3 the setter receives 5.
// Getter and setter must name the same counter.
void StockPurchasePopup::AddStock(int n) {
  if (IPowerUpStock* stock = PowerUpServices::Current().Stock) (stock->*_set)((stock->*_get)() + n);
}

BuyLightningBoosterPopup::BuyLightningBoosterPopup()
    : StockPurchasePopup(290, RewardedType::LightningBooster, true, &IPowerUpStock::GetLightningBoosterCount,
                         &IPowerUpStock::SetLightningBoosterCount) {}
BuyManaBoosterPopup::BuyManaBoosterPopup()
    : StockPurchasePopup(290, RewardedType::ManaBooster, true, &IPowerUpStock::GetManaBoosterCount,
                         &IPowerUpStock::SetManaBoosterCount) {}
BuyGoldFreezePopup::BuyGoldFreezePopup()
    : StockPurchasePopup(100, RewardedType::Freeze, false, &IPowerUpStock::GetFreezeCount,
                         &IPowerUpStock::SetFreezeCount) {}
BuyGoldArmyPopup::BuyGoldArmyPopup()
    : StockPurchasePopup(100, RewardedType::Army, false, &IPowerUpStock::GetArmyCount, &IPowerUpStock::SetArmyCount) {}

// ---- WatchPopup

void WatchPopup::Awake() {
  IAdService& ads = IAdService::Current();
  _subs += ads.OnRewardedAdRewarded.Subscribe([this] {
    if (_waiting) _watched = true;
  });
  // A video closed without a reward still ends the popup, with false.
  _subs += ads.OnRewardedAdClosed.Subscribe([this] {
    if (_waiting) End(_watched);
  });
}

// Polls the ad service every update instead of listening for the loaded event, so the button also
// goes dark again if the video is no longer available.
void WatchPopup::Update() {
  if (WatchButton) WatchButton->interactable = !_waiting && IAdService::Current().IsRewardedVideoLoaded();
}

void WatchPopup::OnWatchButtonClicked() {
  IAdService& ads = IAdService::Current();
  // The button state dates from the last Update, so both conditions are tested again at the click.
  if (_waiting || !ads.IsRewardedVideoLoaded()) return;
  _waiting = true;
  ads.ShowRewardedVideo(_reason);
}

void WatchPopup::OnCloseButtonClicked() {
  AudioController::Click();
  End(false);
}

// Reached from the close button and from the ad's close event. The first call wins: _ended keeps
// the callback from running twice, and clearing _waiting makes later ad events fall through.
void WatchPopup::End(bool watched) {
  if (_ended) return;
  _ended = true;
  _waiting = false;
  if (_onComplete) _onComplete(watched);
  CloseWithBackdrop();
}

// ---- Templates

namespace {

// The picture of what is sold: a snowflake crystal, a banner of soldiers, a bolt or a potion.
void Emblem(GameObject* card, const std::string& kind) {
  GameObject* disc = UiFactory::Panel("Emblem", card, {0.5f, 1}, {0, -330}, {300, 300}, Color::Hex(0xfbe3b0), 150);
  disc->GetComponent<Image>()->borderColor = Color::Hex(0xd8b98a);
  disc->GetComponent<Image>()->borderWidth = 8;
  // Kinds are matched by plain string here and again for the glyph; whatever is not freeze, army
  // or lightning takes the last colour and glyph, which is how "mana" gets its look.
  Color c = kind == "freeze" ? Color::Hex(0x5fc8ff)
            : kind == "army" ? Color::Hex(0x2f7dff)
            : kind == "lightning" ? Color::Hex(0xffd23f)
                                  : Color::Hex(0xb05cff);
  GameObject* gem = UiFactory::Panel("Gem", disc, {0.5f, 0.5f}, {0, 0}, {190, 190}, c, 50);
  gem->GetComponent<Image>()->colorTop = Lerp(c, Color::White(), 0.45f);
  const char* glyph = kind == "freeze"      ? "\u2744"
                      : kind == "army"      ? "\u2694"
                      : kind == "lightning" ? "\u26a1"
                                            : "\u2726";
  Text* t = UiFactory::Label("Glyph", disc, {0.5f, 0.5f}, {0, 0}, {200, 200}, glyph, 140);
  t->outlineColor = Color(0, 0, 0, 0.4f);
  t->outlineWidth = 6;
}

// P needs a default constructor and the widget fields of StockPurchasePopup. The completion
// callback is not set here; the caller passes it through Init on the returned popup.
template <typename P>
P* MakeStockPopup(Transform* parent, const char* name, const std::string& title, const std::string& kind,
                  const std::string& blurb) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, name);
  auto* p = root->AddComponent<P>();
  GameObject* card = MakePopupCard(root, {860, 1100}, title);
  // The button handlers hold a bare pointer to p, which works because buttons and popup belong to
  // the same root and share its lifetime.
  MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  Emblem(card, kind);
  UiFactory::Label("Blurb", card, {0.5f, 1}, {0, -560}, {760, 90}, blurb, 46, PopupStyle::Ink());
  p->CountText = UiFactory::Label("CountText", card, {0.5f, 1}, {0, -660}, {400, 110}, "x3", 90, PopupStyle::Ink());
  // The button's own label is empty because the gold and the video face are laid over it at the
  // same place and size; UpdateUI activates one and hides the other.
  p->BuyButton = UiFactory::MakeButton("BuyButton", card, {0.5f, 0}, {0, 180}, {560, 170}, PopupStyle::Green(), "", 60,
                                       [p] { p->OnBuyButtonClicked(); });
  p->GoldContainer = UiFactory::Node("GoldContainer", p->BuyButton->gameObject(), {0.5f, 0.5f}, {0, 0}, {560, 170});
  MakeCoin(p->GoldContainer, {0.5f, 0.5f}, {-110, 0}, 100);
  // The "100" is just a starting text; UpdateUI writes the real price when the gold offer is
  // shown.
  p->GoldText = UiFactory::Label("GoldText", p->GoldContainer, {0.5f, 0.5f}, {50, 0}, {260, 120}, "100", 80);
  p->GoldText->outlineColor = Color(0, 0.2f, 0, 0.6f);
  p->GoldText->outlineWidth = 5;
  p->AdContainer = UiFactory::Node("AdContainer", p->BuyButton->gameObject(), {0.5f, 0.5f}, {0, 0}, {560, 170});
  GameObject* play = UiFactory::Panel("PlayIcon", p->AdContainer, {0.5f, 0.5f}, {-150, 0}, {110, 80}, Color::White(), 20);
  UiFactory::Label("Triangle", play, {0.5f, 0.5f}, {4, 0}, {100, 80}, ">", 70, PopupStyle::Green());
  Text* free = UiFactory::Label("FreeText", p->AdContainer, {0.5f, 0.5f}, {60, 0}, {300, 120}, "FREE", 76);
  free->outlineColor = Color(0, 0.2f, 0, 0.6f);
  free->outlineWidth = 5;
  return p;
}

// The counterpart for watch popups: one fixed label on the button, no price or count, and so
// nothing to refresh but the button state, which WatchPopup::Update handles.
template <typename P>
P* MakeWatch(Transform* parent, const char* name, const std::string& title, const std::string& kind) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, name);
  auto* p = root->AddComponent<P>();
  GameObject* card = MakePopupCard(root, {860, 1000}, title);
  MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  Emblem(card, kind);
  UiFactory::Label("Blurb", card, {0.5f, 1}, {0, -580}, {760, 90}, "Watch a video to get one", 46, PopupStyle::Ink());
  p->WatchButton = UiFactory::MakeButton("WatchButton", card, {0.5f, 0}, {0, 170}, {560, 170}, PopupStyle::Green(),
                                         "WATCH", 72, [p] { p->OnWatchButtonClicked(); });
  return p;
}

}  // namespace

BuyGoldFreezePopup* MakeBuyGoldFreezePopup(Transform* parent) {
  return MakeStockPopup<BuyGoldFreezePopup>(parent, "BuyGoldFreezePopup", "FREEZE", "freeze", "Stops every enemy for a while");
}
BuyGoldArmyPopup* MakeBuyGoldArmyPopup(Transform* parent) {
  return MakeStockPopup<BuyGoldArmyPopup>(parent, "BuyGoldArmyPopup", "SUPPORT ARMY", "army", "A squad where you tap your ground");
}
BuyLightningBoosterPopup* MakeBuyLightningBoosterPopup(Transform* parent) {
  return MakeStockPopup<BuyLightningBoosterPopup>(parent, "BuyLightningBoosterPopup", "LIGHTNING", "lightning",
                                                  "Strikes a tower for you at the start");
}
BuyManaBoosterPopup* MakeBuyManaBoosterPopup(Transform* parent) {
  return MakeStockPopup<BuyManaBoosterPopup>(parent, "BuyManaBoosterPopup", "MANA", "mana", "Extra gold at the start");
}
BuyFreezePopup* MakeBuyFreezePopup(Transform* parent) {
  return MakeWatch<BuyFreezePopup>(parent, "BuyFreezePopup", "FREEZE", "freeze");
}
BuyArmyPopup* MakeBuyArmyPopup(Transform* parent) {
  return MakeWatch<BuyArmyPopup>(parent, "BuyArmyPopup", "SUPPORT ARMY", "army");
}

}  // namespace fh
