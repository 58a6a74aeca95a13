/*
 * Builds the menu's store page and runs it: prices, purchases, free gifts, the offer's countdown
 * and the page's own purse. MakeStorePage creates the widgets and hands their pointers to a
 * StorePageUI; Start then subscribes to the shelf, the menu and the ads, and Update keeps the
 * timed texts and the purse current. A purchase locks the page through EnableButtons, goes to the
 * shelf, and comes back to a success or failure handler that unlocks it. Gold is credited before
 * CountUp runs, so the coin animation only catches the display up with the user's real total.
 */
#include "ui/menus/StorePage.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "profile/ConfigController.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "services/PurchaseController.h"
#include "ui/menus/MenuScene.h"
#include "ui/shell/Ads.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {


// Pads only; it does not cut. 7 gives "07" and 120 stays "120", so long hour counts survive.
// Expects v >= 0, which GetPrettyTimeText ensures by clamping.
std::string TwoDigits(int v) { return (v <= 9 ? "0" : "") + std::to_string(v); }

}  // namespace

// ---- the page's rules

std::string StorePageUI::GetPrettyTimeText(int seconds) {
  // A deadline that has just passed shows 00:00:00 until its owner sets a new one.
  if (seconds < 0) seconds = 0;
  // Whole hours, however many days the span covers (48:00:00, not 24:00:00).
  int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  // For example 3725 seconds: h = 1, m = 62 % 60 = 2, s = 5, giving "01:02:05".
  return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
}

// Subscribes before the first refresh, so an answer that arrives later still gets through.
// References that are already set are kept; those that cannot be found stay null, and their users
// check for that.
void StorePageUI::Start() {
  _user = ControllerManager::User();
  if (!MainMenuUI) MainMenuUI = fh::MainMenuUI::Instance;
  if (!MenuUI && MainMenuUI && MainMenuUI->MainPage) MenuUI = MainMenuUI->MainPage->gameObject()->GetComponent<fh::MenuUI>();
  Shelf.Connect([this] { OnProductsReady(); }, [this](int gold) { OnPurchaseSuccessful(gold); },
                [this] { OnPurchaseFailed(); });
  // The two directions block each other: a page swipe turns off the list's vertical scroll, and a
  // list drag turns off the menu's swipe.
  if (MainMenuUI) {
    // A page swipe and a scroll of the list never run together.
    _subs += MainMenuUI->OnPageDragBegin.Subscribe([this] {
      if (ScrollRect) ScrollRect->vertical = false;
      EventSystem::CancelPress();  // a swipe that began on a price button buys nothing
    });
    _subs += MainMenuUI->OnPageDragEnd.Subscribe([this] {
      if (ScrollRect) ScrollRect->vertical = true;
    });
  }
  if (ScrollRect) {
    _subs += ScrollRect->OnBeginDrag.Subscribe([this] { AllowPageSwipe(false); });
    _subs += ScrollRect->OnEndDrag.Subscribe([this] { AllowPageSwipe(true); });
  }
  _subs += IAdService::Current().OnRewardedAdLoaded.Subscribe([this] { RefreshRewardedButton(); });

  // The products may have been ready before the subscription above existed, so they are also asked
  // for once here.
  OnProductsReady();
  UpdateUI();
  EnableButtons(true);
  // Hidden bundles free their space only once Relayout has run, so it comes last.
  if (!_user || !_user->GetPowerUpEnabled())
    for (GameObject* go : PowerUpBundles) go->SetActive(false);
  Relayout();
}

void StorePageUI::OnDestroy() {
  // Expires the weak pointers held by the coin and video callbacks, so one that fires after this
  // page is gone returns without touching it.
  _alive.reset();
  Shelf.Disconnect();
  _subs.Clear();
  // Gives the swipe back if the page goes away in the middle of a drag. The menu is compared with
  // the live instance first, because the stored pointer may outlive the menu.
  if (_swipeBlocked && fh::MainMenuUI::Instance == MainMenuUI && MainMenuUI) MainMenuUI->IsDragDisabled = false;
}

// Blocks the swipe only if it was free, and remembers that in _swipeBlocked. If something else had
// already disabled it, the end of a list drag leaves it disabled.
void StorePageUI::AllowPageSwipe(bool allowed) {
  if (!MainMenuUI) return;
  if (!allowed && !MainMenuUI->IsDragDisabled) {
    MainMenuUI->IsDragDisabled = true;
    _swipeBlocked = true;
  } else if (allowed && _swipeBlocked) {
    MainMenuUI->IsDragDisabled = false;
    _swipeBlocked = false;
  }
}

// Without a purchase service or a product collection, the cells are left as they are. Calling it
// again simply writes the prices again.
void StorePageUI::OnProductsReady() {
  PurchaseController* pc = PurchaseController::Instance;
  if (const auto* products = pc ? pc->GetProductCollection() : nullptr) OnProductsInitialized(*products);
}

void StorePageUI::OnProductsInitialized(const std::vector<StoreProduct>& products) { Shelf.FillPrices(products); }

void StorePageUI::UpdateUI() {
  CalculateLimitedTime();
  UpdateFreeGoldText();
  // Owning no-ads hides the special offer as well as the no-ads section. Nothing here shows them
  // again, and the list closes up over the gap.
  if (_user && _user->IsNoAdsPurchased()) {
    if (SpecialOfferParent) SpecialOfferParent->SetActive(false);
    if (NoAdsParent) NoAdsParent->SetActive(false);
    if (NoAdsButton) NoAdsButton->gameObject()->SetActive(false);
    Relayout();
  }
  // Update does nothing before this point, so the countdown is not drawn from the initial
  // _limitedTime of -1.
  _isUIReady = true;
  RefreshRewardedButton();
}

void StorePageUI::Update() {
  if (!_isUIReady || !_user) return;
  int now = _user->Now();
  // The user holds the offer's end as a time on the same clock as Now(). When it is unset (-1) or
  // past, it is renewed before the text below subtracts from it.
  if (_user->GetLimitedTime() == -1 || _user->GetLimitedTime() < now) CalculateLimitedTime();  // the next 48 hours
  if (_limitedTimeText) _limitedTimeText->text = GetPrettyTimeText(_limitedTime - now);
  UpdateFreeGoldText();
  RefreshRewardedButton();
  // While frozen, the text is left to the coin animation; otherwise the full total would appear at
  // once.
  if (GoldText && !IsGoldFrozen()) GoldText->text = std::to_string(_user->GetGold());
}

void StorePageUI::CalculateLimitedTime() {
  if (!_user) return;
  Progression::RefreshLimitedOffer(*_user);
  _limitedTime = _user->GetLimitedTime();
}

// Both the label and the button follow availability: "GET" when the gift is due, otherwise the
// time left until it. The lock is checked too, since Update calls this during purchases and must
// not re-enable the button.
void StorePageUI::UpdateFreeGoldText() {
  if (!_user) return;
  _freeGoldTime = _user->GetFreeGoldTime();
  bool available = Progression::IsFreeGoldAvailable(*_user);
  if (FreeGoldText) FreeGoldText->text = available ? "GET" : GetPrettyTimeText(_freeGoldTime - _user->Now());
  if (FreeGoldButton) FreeGoldButton->interactable = available && !Shelf.Locked();
}

// Ad availability can change at any moment, so this is run from Update as well as from the
// ad-loaded event. _waitingForVideo prevents a second request while one is open.
void StorePageUI::RefreshRewardedButton() {
  if (RewardedGoldButton)
    RewardedGoldButton->interactable =
        !Shelf.Locked() && !_waitingForVideo && IAdService::Current().IsRewardedVideoLoaded();
}

void StorePageUI::EnableButtons(bool enabled) {
  // Only a freeze this page set (its shelf was locked) is lifted, never another screen's (the piggy bank's).
  bool frozeMenuGold = Shelf.Locked();
  // The old lock state has to be read before this line changes it. On the first call from Start
  // the shelf is unlocked, so the menu's purse is not unfrozen.
  Shelf.Lock(!enabled);
  if (LoadingRotate) LoadingRotate->SetActive(!enabled);
  if (MenuUI && !enabled) MenuUI->FreezeGold(true);
  if (MenuUI && enabled && frozeMenuGold) MenuUI->FreezeGold(false);
  // The two gift buttons are also in the shelf's lock list, but they have conditions of their own.
  // Applying those after Lock keeps an unlock from enabling a gift that is not due or a video that
  // is not loaded.
  UpdateFreeGoldText();
  RefreshRewardedButton();
}

// Call it after the gold has been added: the animation starts at the total minus `amount`. With
// 500 in the purse after a gain of 100, it counts from 400 to 500. _counting holds the purse text
// until the animation reports its end.
void StorePageUI::CountUp(int amount) {
  if (!_user) return;
  _counting = true;
  int gold = _user->GetGold();
  if (!CollectCoinUI) {
    // With no animation there is no callback to release the purse, so it is released here. This
    // also ends the hold that the video reward sets in advance.
    _counting = false;
    return;
  }
  std::weak_ptr<int> alive = _alive;
  CollectCoinUI->CollectCoin(gold - amount, amount, [this, alive] {
    if (!alive.expired()) _counting = false;
  });
}

void StorePageUI::OnProductButtonClicked(const std::string& productId) {
  if (Shelf.Locked()) return;
  AudioController::Click();
  if (!StoreShelf::CanSell()) return;  // nothing to sell yet: nothing locks
  // Locking comes before the request, as StartPurchase expects. The unlock comes from
  // OnPurchaseSuccessful or OnPurchaseFailed.
  EnableButtons(false);
  Shelf.StartPurchase(productId);
}

void StorePageUI::OnPurchaseSuccessful(int gold) {
  // Unlocking and CountUp happen in the same call, so _counting takes over the freeze before
  // Update can draw the new total. A purchase that reports no gold skips the animation, but
  // UpdateUI still applies what it changed, such as no-ads.
  EnableButtons(true);
  if (gold > 0 && _user) {
    StoreShelf::ApplyGoldPurchase(*_user);
    CountUp(gold);
  }
  UpdateUI();
}

void StorePageUI::OnPurchaseFailed() {
  EnableButtons(true);
  UpdateUI();
}

void StorePageUI::FreeGoldButtonClicked() {
  // Availability is checked again at the tap, because the button's state dates from the last
  // refresh.
  if (!_user || Shelf.Locked() || !Progression::IsFreeGoldAvailable(*_user)) return;
  AudioController::Click();
  EnableButtons(false);
  if (Progression::TakeFreeGold(*_user)) CountUp(Progression::kFreeGold);
  // Unlocking also refreshes the label, so it changes from "GET" to the countdown straight away.
  EnableButtons(true);
}

void StorePageUI::RewardedGoldButtonClicked() {
  IAdService& ads = IAdService::Current();
  if (!_user || Shelf.Locked() || _waitingForVideo || !ads.IsRewardedVideoLoaded()) return;
  AudioController::Click();
  EnableButtons(false);
  _isRewardedWatched = false;
  // Set before the request, so that a callback running inside ShowRewardedVideo can clear it
  // without being overwritten.
  _waitingForVideo = true;
  std::weak_ptr<int> alive = _alive;
  bool shown = ads.ShowRewardedVideo(RewardedType::FreeMenuGold, [this, alive](bool paidOut) {
    if (alive.expired()) return;
    _waitingForVideo = false;
    _isRewardedWatched = paidOut;
    if (paidOut && _user) {
      // The gold is added now but the coins start kRewardedCoinDelay later. Without this flag, the
      // unlock below would let the purse jump to the new total during that gap.
      _counting = true;  // the purse waits for the coins
      _user->SetGold(_user->GetGold() + Progression::kFreeGold);
      if (ConfigController::Instance) ConfigController::Instance->ConsumeDailyRewarded();
      Delay(kRewardedCoinDelay, [this] { CountUp(Progression::kFreeGold); });
    }
    EnableButtons(true);
  });
  // When no video opens, the lock is undone here instead of in the callback.
  if (!shown) {
    _waitingForVideo = false;
    EnableButtons(true);
  }
}

// Walks down from the top edge, where y is negative, and places each section by its centre. With a
// gap of 36, y starts at -27; a 380-high section is centred at -217 and the next one starts at
// -443. Inactive sections take no space, and a section whose name is missing from SectionOrder
// keeps its old position.
void StorePageUI::Relayout() {
  if (!Content) return;
  float y = -SectionGap * 0.75f;
  for (const std::string& name : SectionOrder)
    for (auto& [key, section] : Sections) {
      if (key != name || !section || !section->activeSelf()) continue;
      auto* rt = section->GetComponent<RectTransform>();
      rt->anchoredPosition = {0, y - rt->sizeDelta.y * 0.5f};
      y -= rt->sizeDelta.y + SectionGap;
    }
  Content->sizeDelta.y = -y + 60;
}

// ---- building

namespace {

// Anchored to the top of the content, with its centre half its height below, so its top edge
// starts at the content's top. Relayout later moves it and relies on the height stored in
// sizeDelta.
GameObject* Section(const char* name, GameObject* content, float height) {
  return UiFactory::Node(name, content, {0.5f, 1}, {0, -height * 0.5f}, {1080, height});
}

// Fills the top 90 units of the section, the same 90 that the gold and bundle heights and cell
// offsets allow for.
void SectionTitle(GameObject* section, const std::string& text, const MenuLook& look) {
  Outlined(UiFactory::Label("SectionTitle", section, {0.5f, 1}, {0, -45}, {1000, 90}, text, 64), look, 6);
}

// The gift cells: free gold every few hours, and gold for a video.
GameObject* Gifts(StorePageUI* page, GameObject* content, const StoreLook& store, const MenuLook& look) {
  GameObject* gifts = Section("Gifts", content, 380);
  // The shared part of both gift cells. At x = -255 and 255, cells 490 wide span -500 to -10 and
  // 10 to 500, leaving a gap of 20.
  auto cell = [&](const char* name, float x, const char* title) {
    GameObject* c = MakeCellPanel(name, gifts, {x, -190}, {490, 370}, store.Cell, store.CellTop, store.Border);
    UiFactory::Label("Title", c, {0.5f, 1}, {0, -50}, {470, 70}, title, 48, PopupStyle::Ink());
    MakeCoinPile(c, {-75, 35}, 2, 70);
    Outlined(UiFactory::Label("AmountText", c, {0.5f, 0.5f}, {95, 25}, {160, 90}, "+" + std::to_string(Progression::kFreeGold),
                              68, PopupStyle::Gold()),
             look, 5)
        ->outlineColor = Color::Hex(0x8a5a10);
    return c;
  };
  GameObject* free = cell("FreeGoldCell", -255, "FREE GIFT");
  page->FreeGoldButton = UiFactory::MakeButton("FreeGoldButton", free, {0.5f, 0}, {0, 80}, {400, 120},
                                               PopupStyle::Green(), "", 56, [page] { page->FreeGoldButtonClicked(); });
  page->FreeGoldButton->gameObject()->GetComponent<Image>()->cornerRadius = 48;
  page->FreeGoldText = UiFactory::Label("FreeGoldText", page->FreeGoldButton->gameObject(), {0.5f, 0.5f}, {0, 0},
                                        {390, 110}, "GET", 60);
  page->FreeGoldText->outlineColor = Color(0, 0.2f, 0, 0.6f);
  page->FreeGoldText->outlineWidth = 4;

  GameObject* video = cell("RewardedGoldCell", 255, "FREE GOLD");
  page->RewardedGoldButton =
      UiFactory::MakeButton("RewardedGoldButton", video, {0.5f, 0}, {0, 80}, {400, 120}, PopupStyle::Orange(),
                            "\u25b6 WATCH", 52, [page] { page->RewardedGoldButtonClicked(); });
  page->RewardedGoldButton->gameObject()->GetComponent<Image>()->cornerRadius = 48;
  for (Button* b : {page->FreeGoldButton, page->RewardedGoldButton}) {
    DimWhenUnusable(b);
    // Joining the shelf's list makes a running purchase lock the gifts too.
    page->Shelf.PurchaseButtons.push_back(b);
  }
  return gifts;
}

}  // namespace

GameObject* MakeStorePage(GameObject* dragArea) {
  Scene::BuildScope scope(dragArea->scene());
  MenuLook look = MenuLook::Load();
  StoreLook store = StoreLook::Load();
  GameObject* page = UiFactory::Node("StorePage", dragArea, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  auto* ui = page->AddComponent<StorePageUI>();
  ui->SectionOrder = store.Sections;
  ui->SectionGap = store.SectionGap;
  // Each product cell gets this handler, so they all go through the same lock and availability
  // checks.
  auto buy = [ui](const std::string& id) { ui->OnProductButtonClicked(id); };

  // Header: the purse and the title, above the list.
  GameObject* purse = UiFactory::Panel("StoreGoldParent", page, {0, 1}, {205, -120}, {330, 110}, look.Panel, 55);
  GameObject* coin = MakeCoin(purse, {0, 0.5f}, {55, 0}, 96);
  ui->GoldText = Outlined(UiFactory::Label("StoreGoldText", purse, {0.5f, 0.5f}, {40, 0}, {230, 100}, "0", 64), look);
  GameObject* ribbon = UiFactory::Panel("Ribbon", page, {0.5f, 1}, {150, -120}, {520, 130}, PopupStyle::Ribbon(), 44);
  ribbon->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Ribbon(), Color::White(), 0.3f);
  Outlined(UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {500, 120}, "STORE", 88), look, 7);

  // The list: between the header and the bottom bar, clipped, scrolled by a drag.
  GameObject* view = UiFactory::Node("ScrollView", page, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* viewRect = view->GetComponent<RectTransform>();
  viewRect->anchorMin = {0, 0};
  viewRect->anchorMax = {1, 1};
  // The anchors stretch with the page, so a negative size is an inset: 442 in all. Shifting the
  // centre by -29 splits it into 192 at the bottom and 250 at the top; a page 1920 high leaves a
  // view of 1478.
  viewRect->sizeDelta = {0, -(192.0f + 250.0f)};
  viewRect->anchoredPosition = {0, (192.0f - 250.0f) * 0.5f};
  view->AddComponent<Image>()->color = Color(0, 0, 0, 0);  // catches drags between the cells
  view->AddComponent<RectMask2D>();
  ui->ScrollRect = view->AddComponent<ScrollRect>();
  // The pivot is at the top, so when Relayout replaces the provisional height of 2000, the list
  // grows or shrinks at its lower end.
  GameObject* content = UiFactory::Node("Content", view, {0.5f, 1}, {0, 0}, {1080, 2000}, {0.5f, 1});
  ui->Content = content->GetComponent<RectTransform>();
  ui->ScrollRect->content = ui->Content;
  ui->ScrollRect->viewport = viewRect;

  // The names given to Sections must match those in the look's section order, since Relayout pairs
  // them by string.
  ui->Sections.push_back({"gifts", Gifts(ui, content, store, look)});

  GameObject* special = Section("SpecialOfferParent", content, 440);
  // The countdown text is stored in the page here, and Update writes to it.
  MakeSpecialOfferCell(special, ui->Shelf, store, {0, -220}, {1000, 430}, buy, &ui->_limitedTimeText);
  ui->SpecialOfferParent = special;
  ui->Sections.push_back({"special", special});

  const char* goldIds[] = {PurchaseController::GOLD_ID1, PurchaseController::GOLD_ID2, PurchaseController::GOLD_ID3,
                           PurchaseController::GOLD_ID4, PurchaseController::GOLD_ID5, PurchaseController::GOLD_ID6};
  // Title, three rows of 400 and two gaps of 20: 1330. The cell positions below use the same
  // numbers.
  GameObject* gold = Section("GoldSection", content, 90 + 3 * 400 + 2 * 20);
  SectionTitle(gold, "GOLD", look);
  // Two columns, with i / 2 as the row and 420 as the row step. Cell 3 is in the right column of
  // row 1, centred at -90 - 420 - 200 = -710.
  for (int i = 0; i < 6; ++i)
    MakeGoldCell(gold, ui->Shelf, store, goldIds[i], i, {i % 2 == 0 ? -255.0f : 255.0f, -90.0f - 420.0f * (i / 2) - 200},
                 {490, 400}, buy);
  ui->Sections.push_back({"gold", gold});

  const char* bundleIds[] = {PurchaseController::BUNDLE_ID1, PurchaseController::BUNDLE_ID2,
                             PurchaseController::BUNDLE_ID3, PurchaseController::BUNDLE_ID4,
                             PurchaseController::BUNDLE_ID5};
  GameObject* bundles = Section("PowerUpBundles", content, 90 + 5 * 300 + 4 * 20);
  SectionTitle(bundles, "BUNDLES", look);
  // One bundle per row, 320 apart. The last is centred at -1520 and ends at -1670, exactly the
  // section's height.
  for (int i = 0; i < 5; ++i)
    MakeBundleCell(bundles, ui->Shelf, store, bundleIds[i], {0, -90.0f - 320.0f * i - 150}, {1000, 300}, buy);
  // Start hides this whole section, title included, when power-ups are not enabled for the user.
  ui->PowerUpBundles.push_back(bundles);
  ui->Sections.push_back({"bundles", bundles});

  GameObject* noAds = Section("NoAdsParent", content, 250);
  MakeNoAdsCell(noAds, ui->Shelf, store, {0, -125}, {1000, 240}, buy);
  ui->NoAdsParent = noAds;
  // MakeNoAdsCell must have registered its cell before this lookup. The button pointer is kept
  // rather than the Cell pointer, because Cells is a vector and its elements can move as it grows.
  ui->NoAdsButton = ui->Shelf.Find(PurchaseController::NOADS_ID)->Buy;
  ui->Sections.push_back({"noads", noAds});

  ui->Relayout();

  // Above the list: the coins that fly to the purse, and the spinner of a purchase.
  ui->CollectCoinUI = MakeCollectCoinUI(page, coin->GetComponent<RectTransform>(), ui->GoldText, 10);
  ui->LoadingRotate = MakeStoreSpinner(page, {0.5f, 0.5f}, {0, 300}, 220);  // above a purchase sheet
  // The shelf and EnableButtons both switch this one object, on while locked and off otherwise.
  ui->Shelf.Spinner = ui->LoadingRotate;
  return page;
}

}  // namespace fh
