/*
 * Builds the main menu and runs it. BuildMenuScene creates the objects and hands their pointers to
 * the components: MainMenuUI slides the store, main and card pages by moving their shared parent,
 * MenuUI runs the main page's buttons and gold label, ArenaUI turns the player's level into a
 * name, colour and bar, and LifeUI counts down to the next life. Awake and Start look up the user
 * and popup controller and subscribe to events; after that Update polls input, gold and lives.
 * MenuUI and the coin animation share the gold label, so a freeze flag keeps MenuUI off it while
 * coins are counted.
 */
#include "ui/menus/MenuScene.h"

#include <algorithm>
#include <cmath>

#include "battle/GameController.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "profile/ConfigController.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "ui/menus/Leaderboard.h"
#include "ui/menus/NicknamePopup.h"
#include "services/AudioController.h"
#include "ui/menus/ShopPage.h"
#include "ui/menus/CardPage.h"
#include "services/PurchaseController.h"
#include "ui/menus/ChestUI.h"
#include "ui/menus/NoGoldPopup.h"
#include "ui/menus/PiggyBank.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/menus/ProfilePictureUI.h"
#include "ui/menus/StorePage.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/Popup.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/SceneFlow.h"
#include "ui/shell/SceneLoadingController.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {

// Prefers the controller held by the manager and falls back to the static instance. The result can
// still be null, so callers test it.
PopupController* Popups() {
  ControllerManager* cm = ControllerManager::Instance;
  return cm && cm->PopupController ? cm->PopupController : PopupController::Instance;
}


// True while a scene switch is running, so a second tap on play cannot start another one. Without
// a manager or a loading controller it answers false.
bool SceneChanging() {
  ControllerManager* cm = ControllerManager::Instance;
  return cm && cm->SceneLoadingController && cm->SceneLoadingController->IsChangingScene();
}

}  // namespace

// ---- MainMenuUI

void MainMenuUI::Awake() {
  Instance = this;
  _userController = ControllerManager::User();
  // The popup controller's store event and the no-gold popup's button both end in the same handler
  // as the store tab, so a popup can send the player to the store page.
  if (PopupController* p = Popups()) _subs += p->OnOpenStoreTriggered.Subscribe([this] { OnStoreButtonClicked(); });
  _subs += NoGoldPopup::StoreButtonClicked.Subscribe([this] { OnStoreButtonClicked(); });
}

void MainMenuUI::Start() {
  _popupController = Popups();
  PlacePages();
  CheckNicknamePopup();
}

void MainMenuUI::OnDestroy() {
  _subs.Clear();
  // Cleared only if it still points here, so a newer menu that has already registered itself keeps
  // its place.
  if (Instance == this) Instance = nullptr;
}

float MainMenuUI::CanvasWidth() const {
  if (!Canvas) return 1080.0f;
  // The class name needs its namespace here because the member Canvas, a RectTransform pointer,
  // hides it.
  if (auto* c = Canvas->gameObject()->GetComponent<fh::Canvas>()) return c->Size().x;
  return Canvas->Size().x;
}

// Lays the pages out in a row inside DragArea, each as large as the canvas. With a width of 1080
// the store sits at x = -1080, the main page at 0 and the cards at 1080. Update calls this every
// frame, so the row follows a change of canvas size.
void MainMenuUI::PlacePages() {
  if (!Canvas) return;
  auto* c = Canvas->gameObject()->GetComponent<fh::Canvas>();
  Vec2 size = c ? c->Size() : Vec2{1080, 1920};
  RectTransform* pages[] = {StorePage, MainPage, CardPage};
  for (int i = 0; i < 3; ++i) {
    if (!pages[i]) continue;
    pages[i]->sizeDelta = size;
    pages[i]->anchoredPosition = {static_cast<float>(i - 1) * size.x, 0};
  }
}

void MainMenuUI::CheckNicknamePopup() { NicknamePopup::OfferOnce(nullptr); }

// Moves the parent the opposite way to the page's own place: the store lies at -1080, so DragArea
// goes to +1080 to bring it into view. The selection changes at once, before the slide has
// finished, and a release during the slide counts from the new page.
void MainMenuUI::OpenPageAB(MenuPageAB page) {
  _selectedPageAB = page;
  float cw = CanvasWidth();
  Vec2 target{page == MenuPageAB::StorePage ? cw : page == MenuPageAB::CardPage ? -cw : 0.0f, 0};
  // The old slide has to stop first, or two tweens would write the same position.
  _activeTweener.Kill();
  if (!DragArea) return;
  _activeTweener = Tween::AnchorMove(DragArea, target, kPageSeconds).SetEase(Ease::OutCubic);
}

// Decides whether the current press may move the pages. It must have passed the sideways threshold
// first, must not have begun on the bottom bar, and dragging must not be switched off. Update asks
// on every held frame and EndDrag once more on release.
bool MainMenuUI::GestureCounts() const {
  if (!_isDragThresholdReached || _yTresholdReached || _gestureOnBar || IsDragDisabled) return false;
  // A popup blocks the gesture if it is open now or was open at the press; otherwise a swipe begun
  // on a popup that closes midway would go on to turn the page behind it.
  return !(_popupController && _popupController->IsPopupActive()) && !_gestureDuringPopup;
}

// Follows one press from down to up by reading the pointer directly, so it runs whatever button or
// page lies under the finger. Down records the start, held frames move DragArea, and up hands over
// to EndDrag.
void MainMenuUI::Update() {
  PlacePages();
  float sw = static_cast<float>(Screen::Width());
  float sh = static_cast<float>(Screen::Height());
  Vec2 pos = Input::PointerPosition();
  if (Input::GetPointerDown()) {
    _pressed = true;
    _dragStartPos = _lastDragPos = pos;
    _dragStartTime = static_cast<float>(Time::RealTime());
    _isDragThresholdReached = _yTresholdReached = false;
    // Pointer y grows upwards here: the bar is 192 high on a 1920 canvas, which is this same
    // tenth. A change of the bar's height needs a change here as well.
    _gestureOnBar = pos.y < sh / 10.0f;
    _gestureDuringPopup = _popupController && _popupController->IsPopupActive();
  }
  if (_pressed && Input::GetPointer() && !Input::GetPointerUp()) {
    if (!_isDragThresholdReached) {
      // Only the card page gives way to vertical movement. Once the finger has travelled far
      // enough up or down before the sideways threshold is met, the rest of the press no longer
      // turns pages. If both limits are passed in the same frame, vertical wins.
      if (_selectedPageAB == MenuPageAB::CardPage && std::fabs(pos.y - _dragStartPos.y) > kDragThresholdRatio * sw)
        _yTresholdReached = true;
      if (std::fabs(pos.x - _dragStartPos.x) > kDragThresholdRatio * sw) {
        _isDragThresholdReached = true;
        // Restarting from the current point makes the first step zero, so the page does not jump
        // by the threshold distance.
        _lastDragPos = pos;
      }
    }
    if (GestureCounts()) {
      if (!_isPageDragingNow) {
        _isPageDragingNow = true;
        OnPageDragBegin.Raise();
      }
      // A page may still be sliding from the last turn; the finger takes over from wherever it is.
      _activeTweener.Kill();
      // Converts screen pixels to canvas units: on a 540-pixel-wide screen with a 1080 canvas, a
      // move of 10 pixels shifts the pages by 20 units.
      if (DragArea && sw > 0) DragArea->anchoredPosition.x += (pos.x - _lastDragPos.x) / sw * CanvasWidth();
      _lastDragPos = pos;
    }
  }
  if (_pressed && Input::GetPointerUp()) {
    _pressed = false;
    EndDrag(pos);
  }
  // The bottom bar's highlight slides under the icon of the page on show.
  if (SelectImageAB && DragArea) {
    float cw = CanvasWidth();
    float hw = SelectImageAB->sizeDelta.x;
    // The highlight runs against DragArea. With a canvas of 1080 and a highlight of 360, the store
    // page (DragArea at 1080) gives -(540 - 180) * 1 = -360, the centre of the store tab; the
    // cards give +360.
    SelectImageAB->anchoredPosition = {-(cw * 0.5f - hw * 0.5f) * (DragArea->anchoredPosition.x / cw), 0};
  }
}

// Settles the pages after a release. A gesture that counts always ends in OpenPageAB, with the old
// page if the swipe was too short, so DragArea never rests between two pages after it. The end
// event is raised for plain taps too, so listeners may get it without a begin event.
void MainMenuUI::EndDrag(Vec2 pos) {
  if (GestureCounts()) {
    float sw = static_cast<float>(std::max(1, Screen::Width()));
    float dx = (pos.x - _dragStartPos.x) / sw;
    float seconds = static_cast<float>(Time::RealTime()) - _dragStartTime;
    // The distance is a fraction of the screen width, and quick and slow swipes are measured
    // against separate limits.
    bool turn = seconds < kFlickSeconds ? std::fabs(dx) > kFlickTurn : std::fabs(dx) > kSlowTurn;
    int index = static_cast<int>(_selectedPageAB);
    // Pages are numbered -1, 0, 1 from store to cards. A swipe to the right on the main page gives
    // 0 - 1 = -1, the store; the same swipe on the store gives -2, which the clamp brings back to
    // -1. The enum's values must stay in this order.
    if (turn) index += dx > 0 ? -1 : 1;
    OpenPageAB(static_cast<MenuPageAB>(std::clamp(index, -1, 1)));
  }
  _isDragThresholdReached = _yTresholdReached = false;
  _isPageDragingNow = false;
  OnPageDragEnd.Raise();
}

// ---- MenuUI

void MenuUI::Awake() {
  _userController = ControllerManager::User();
  _subs += UserController::GoldUpdated.Subscribe([this](int gold) { OnGoldUpdated(gold); });
  _subs += fh::ShopPage::PageClosed.Subscribe([this] { OnShopPageClosed(); });
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int) {
    // Only the start of a battle's loading hides the menu; other states leave it as it is.
    if (s == GameState::Loading) EnableMenu(false);
  });
  _subs += PiggyBankPopup::PurchaseButtonClicked.Subscribe([this] { OnPurchaseButtonClicked(); });
  _subs += PiggyBankPopup::CollectCoin.Subscribe([this](int gold) { OnCollectCoin(gold); });
  _subs += PurchaseController::PurchaseSuccessful.Subscribe([this](int gold) { OnPiggyPurchaseEnded(true, gold); });
  _subs += PurchaseController::PurchaseFailed.Subscribe([this] { OnPiggyPurchaseEnded(false, 0); });
  // Shows the balance at once, since the event arrives only when gold changes.
  if (_userController) OnGoldUpdated(_userController->GetGold());
  EnableMenu(true);
  // The phone build has no piggy bank on the main page.
  if (PiggyBankButton && ConfigController::IsAndroid()) PiggyBankButton->gameObject()->SetActive(false);
}

void MenuUI::Start() { BattleServices::Current().Ads->HideBanner(); }

// Reads the balance every frame, which also puts the right number back on the first frame after a
// freeze ends.
void MenuUI::Update() {
  if (_userController && !_isGoldFreezed && GoldText) GoldText->text = std::to_string(_userController->GetGold());
}

void MenuUI::EnableMenu(bool on) {
  if (auto* c = gameObject()->GetComponent<fh::Canvas>()) c->SetEnabled(on);
  if (PageGroup) Tween::Fade(PageGroup, on ? 1.0f : 0.0f, 0.15f);
  if (PlayButton) PlayButton->gameObject()->SetActive(on);
  if (SettingsButton) SettingsButton->gameObject()->SetActive(on);
}

// Checks in order: a known user, no scene change, no open popup, then a life to spend. Only then
// does the player go to battle, directly or through the play popup.
void MenuUI::OnTapToPlayClicked() {
  UserController* u = _userController;
  if (!u || SceneChanging()) return;
  PopupController* popups = Popups();
  if (popups && popups->IsPopupActive()) return;
  if (!_isTapToPlayClicked) AudioController::Click();
  // The flag only keeps later taps silent; it does not stop them from being handled.
  _isTapToPlayClicked = true;
  // No lives: no battle until the refill clock has given one back.
  if (u->GetLife() <= 0) {
    // The refill time may have passed without a refill being applied yet, so it is applied here
    // and the lives are read again before the player is turned away.
    if (Progression::IsRefillDue(*u)) Progression::RefillLives(*u);
    if (u->GetLife() <= 0) {
      if (popups) popups->ShowLifePopup(nullptr);
      return;
    }
  }
  u->SetUserInGame(true);
  // The play popup appears only when power-ups are enabled; otherwise, or with no popup
  // controller, the battle scene opens straight away.
  if (!u->GetPowerUpEnabled() || !popups) {
    SceneFlow::Open(SceneFlow::kGameplayScene, SceneTransition::Black);
    return;
  }
  popups->ShowPlayPopup(false, false, nullptr);
}

void MenuUI::OnSettingsButtonClicked() {
  AudioController::Click();
  if (PopupController* p = Popups(); p && p->HasTemplate(PopupKind::Settings)) p->ShowPopup(PopupKind::Settings, nullptr);
}

void MenuUI::OnPiggyBankButtonClicked() {
  // Closed with a purchase still awaiting payment: the gold shows again.
  std::weak_ptr<int> alive = _alive;
  ShowPiggyBankPopup([this, alive] {
    if (!alive.expired() && _piggyPurchase) OnPiggyPurchaseEnded(false, 0);
  });
}

// Counts the label up from the balance as it stands now. The freeze comes first so that Update
// does not overwrite the running number, and it is lifted by the animation's callback, or at once
// when there is no animation.
void MenuUI::OnCollectCoin(int gold) {
  FreezeGold(true);
  int from = _userController ? _userController->GetGold() : 0;
  if (!CollectCoin) return FreezeGold(false);
  CollectCoin->CollectCoin(from, gold, [this] { FreezeGold(false); });
}

void MenuUI::OnPurchaseButtonClicked() {
  // Purchase events carry no sender, so this flag is what ties the next result to the piggy bank.
  _piggyPurchase = true;
  FreezeGold(true);
  if (LoadingRotate) LoadingRotate->SetActive(true);
}

void MenuUI::OnPiggyPurchaseEnded(bool paid, int gold) {
  if (!_piggyPurchase) return;  // another screen's purchase
  // Cleared before anything else, so one purchase is settled once. If the popup was closed first,
  // a late success finds the flag down and is ignored here, and Update shows the new balance.
  _piggyPurchase = false;
  if (LoadingRotate) LoadingRotate->SetActive(false);
  if (!paid || gold <= 0 || !CollectCoin || !_userController) return FreezeGold(false);
  // Delivered already: count up to it.
  CollectCoin->CollectCoin(_userController->GetGold() - gold, gold, [this] { FreezeGold(false); });
}

// Opens the shop and fades the main page out, switching its canvas off only when the fade is
// complete. OnShopPageClosed undoes each of these steps.
void MenuUI::OnShopButtonClicked() {
  AudioController::Click();
  if (!ShopPage) return;
  if (ShopButton) ShopButton->gameObject()->SetActive(false);
  ShopPage->OpenPage();
  // MainMenuUI reads the pointer itself, so without this a swipe in the shop would turn the pages
  // behind it.
  if (MainMenuUI::Instance) MainMenuUI::Instance->IsDragDisabled = true;
  fh::Canvas* canvas = PageGroup ? PageGroup->GetComponent<RectTransform>()->GetCanvas() : nullptr;
  _shopFade.Kill();
  if (PageGroup)
    _shopFade = Tween::Fade(PageGroup, 0.0f, 0.3f).SetTarget(gameObject()).OnComplete([canvas] {
      if (canvas) canvas->SetEnabled(false);
    });
}

void MenuUI::OnShopPageClosed() {
  AudioController::Click();
  if (ShopButton) ShopButton->gameObject()->SetActive(true);
  if (MainMenuUI::Instance) MainMenuUI::Instance->IsDragDisabled = false;
  if (PageGroup) {
    if (fh::Canvas* canvas = PageGroup->GetComponent<RectTransform>()->GetCanvas()) canvas->SetEnabled(true);
    // If the shop is closed within the 0.3 seconds of the fade-out, that fade must be stopped, or
    // its completion would switch the canvas off again.
    _shopFade.Kill();
    _shopFade = Tween::Fade(PageGroup, 1.0f, 0.3f).SetTarget(gameObject());
  }
}

void MenuUI::OnGoldUpdated(int gold) {
  if (!_isGoldFreezed && GoldText) GoldText->text = std::to_string(gold);
}

// ---- ArenaUI

int ArenaUI::ArenaIndex(int level) { return (((level % 50) + 50) % 50) / 10; }

const char* ArenaUI::ArenaName(int level) {
  static const char* kNames[] = {"Wild Forest", "Cold Winter", "Volcanic Hills", "Nomad", "Seaside"};
  return kNames[ArenaIndex(level)];
}

// The goal is the next multiple of ten above the level: 37 gives "37/40", and 40 gives "40/50",
// not "40/40".
std::string ArenaUI::FillTextFor(int level) {
  return std::to_string(level) + "/" + std::to_string(level - level % 10 + 10);
}

void ArenaUI::Show(int level) {
  if (FillText) FillText->text = FillTextFor(level);
  // The bar shows the last digit of the level: 37 fills seven tenths, and 40 starts empty.
  if (FillBarRectTransform) FillBarRectTransform->sizeDelta = {static_cast<float>(level % 10) / 10.0f * kBarWidth, kBarHeight};
  if (ArenaText) ArenaText->text = ArenaName(level);
  if (ArenaImage) {
    MenuLook look = MenuLook::Load();
    ArenaImage->color = look.ArenaColours[ArenaIndex(level)];
    ArenaImage->colorTop = Lerp(ArenaImage->color, Color::White(), 0.35f);
  }
}

// The level is read once here; a later change of level needs another call to Show.
void ArenaUI::Awake() {
  if (UserController* u = ControllerManager::User()) Show(u->GetLevel());
}

// ---- LifeUI

std::string LifeUI::GetPrettyTimeText(int seconds) {
  if (seconds < 0) seconds = 0;
  int m = seconds / 60, s = seconds % 60;
  return (m <= 9 ? "0" : "") + std::to_string(m) + ":" + (s <= 9 ? "0" : "") + std::to_string(s);
}

void LifeUI::Start() {
  _userController = ControllerManager::User();
  UpdateUI();
}

// Switches between the two looks of the panel: the count, the timer and the plus button while
// lives are missing, or the full label alone.
void LifeUI::UpdateUI() {
  if (!_userController) return;
  int lives = _userController->GetLife();
  _isLifeFull = lives >= Progression::kMaxLife;
  if (LifeText) {
    LifeText->gameObject()->SetActive(!_isLifeFull);
    LifeText->text = std::to_string(lives) + "/" + std::to_string(Progression::kMaxLife);
  }
  if (TimeText) TimeText->gameObject()->SetActive(!_isLifeFull);
  if (FullText) FullText->gameObject()->SetActive(_isLifeFull);
  if (AddLifeButton) AddLifeButton->gameObject()->SetActive(!_isLifeFull);
}

void LifeUI::Update() {
  if (!_userController) return;
  // Lives can change elsewhere, so crossing the full mark in either direction triggers a redraw.
  // With full lives there is nothing to count and the method stops below.
  if (_isLifeFull != (_userController->GetLife() >= Progression::kMaxLife)) UpdateUI();
  if (_isLifeFull) return;
  // Holds the moment the next life is due, not the moment one was lost. It is worked out anew each
  // frame because a refill or another loss can move the starting time.
  _lostTime = _userController->GetLostTime() + Progression::kLifeRefillSeconds;
  int now = _userController->Now();
  if (TimeText) TimeText->text = GetPrettyTimeText(_lostTime - now);
  if (now >= _lostTime) {
    HandleLife();
    UpdateUI();
  }
}

void LifeUI::HandleLife() {
  if (_userController) Progression::RefillLives(*_userController);
}

void LifeUI::OnAddLifeButtonClicked() {
  // Lives are checked again because they may have filled up since the button was last drawn.
  if (!_userController || _userController->GetLife() >= Progression::kMaxLife) return;
  if (PopupController* p = Popups()) p->ShowLifePopup(nullptr);
}

// ---- the scene

namespace {

Button* RoundButton(const char* name, GameObject* parent, Vec2 anchor, Vec2 pos, float size, Color colour,
                    const std::string& label, float font, std::function<void()> onClick) {
  Button* b = UiFactory::MakeButton(name, parent, anchor, pos, {size, size}, colour, label, font, std::move(onClick));
  b->gameObject()->GetComponent<Image>()->cornerRadius = size;
  return b;
}

}  // namespace

// Creates the whole menu in code and wires the pointers the components use. Many fields are set
// only after AddComponent, and Awake reads some of them (PageGroup, PiggyBankButton, ArenaImage),
// so Awake has to run after this wiring; a field that is still null is skipped without a message.
void BuildMenuScene(Scene& scene) {
  Scene::BuildScope scope(scene);
  MenuLook look = MenuLook::Load();
  scene.CreateObject("MenuSceneController")->AddComponent<MenuSceneController>();

  GameObject* root = UiFactory::CanvasRoot("MainMenuUI", 0);
  auto* menu = root->AddComponent<MainMenuUI>();
  menu->Canvas = root->GetComponent<RectTransform>();
  GameObject* bg = UiFactory::Node("Background", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  bg->GetComponent<RectTransform>()->Stretch();
  auto* bgImage = bg->AddComponent<Image>();
  bgImage->color = look.BackgroundBottom;
  bgImage->colorTop = look.BackgroundTop;
  bgImage->raycastTarget = false;

  GameObject* drag = UiFactory::Node("DragArea", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  drag->GetComponent<RectTransform>()->Stretch();
  menu->DragArea = drag->GetComponent<RectTransform>();
  menu->StorePage = MakeStorePage(drag)->GetComponent<RectTransform>();
  GameObject* cardPage = UiFactory::Node("CardPage", drag, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  BuildCardPage(cardPage);
  menu->CardPage = cardPage->GetComponent<RectTransform>();

  // The main page.
  GameObject* main = UiFactory::Node("MainPage", drag, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  menu->MainPage = main->GetComponent<RectTransform>();
  main->AddComponent<CanvasGroup>();
  auto* ui = main->AddComponent<MenuUI>();
  ui->PageGroup = main->GetComponent<CanvasGroup>();

  // Gold, top left.
  GameObject* gold = UiFactory::Panel("GoldParent", main, {0, 1}, {190, -120}, {300, 110}, look.Panel, 55);
  ui->GoldParent = gold;
  GameObject* goldIcon = MakeCoin(gold, {0, 0.5f}, {55, 0}, 96);
  Text* goldText = Outlined(UiFactory::Label("GoldText", gold, {0.5f, 0.5f}, {40, 0}, {210, 100}, "0", 64), look);
  ui->GoldText = goldText;

  // Lives, top centre.
  GameObject* lives = UiFactory::Panel("LifeParent", main, {0.5f, 1}, {-15, -120}, {310, 110}, look.Panel, 55);
  auto* life = lives->AddComponent<LifeUI>();
  GameObject* heart = UiFactory::Panel("Heart", lives, {0, 0.5f}, {50, 0}, {104, 104}, look.LifeHeart, 52);
  heart->GetComponent<Image>()->colorTop = Lerp(look.LifeHeart, Color::White(), 0.3f);
  life->LifeText = Outlined(UiFactory::Label("LifeText", heart, {0.5f, 0.5f}, {0, 0}, {104, 80}, "5/5", 36), look, 3);
  life->TimeText = Outlined(UiFactory::Label("TimeText", lives, {0.5f, 0.5f}, {30, 0}, {170, 90}, "30:00", 54), look);
  life->FullText = Outlined(UiFactory::Label("FullText", lives, {0.5f, 0.5f}, {40, 0}, {200, 90}, "FULL", 60), look);
  life->AddLifeButton = RoundButton("AddLifeButton", lives, {1, 0.5f}, {0, 0}, 84, PopupStyle::Green(), "+", 64,
                                    [life] { life->OnAddLifeButtonClicked(); });

  // Settings, top right: three bars on a round button.
  ui->SettingsButton = RoundButton("SettingsButton", main, {1, 1}, {-105, -120}, 124, PopupStyle::Ribbon(), "", 40,
                                   [ui] { ui->OnSettingsButtonClicked(); });
  for (int i = 0; i < 3; ++i) {
    GameObject* bar = UiFactory::Panel("Bar", ui->SettingsButton->gameObject(), {0.5f, 0.5f}, {0, 22.0f - 22.0f * i},
                                       {62, 12}, Color::White(), 6);
    // The bars are decoration and must not catch the tap meant for the button beneath them.
    bar->GetComponent<Image>()->raycastTarget = false;
  }

  AddProfilePicture(main, {1, 1}, {-262, -120}, 150);

  // The arena: name, picture and progress to the next tenth level.
  GameObject* arena = UiFactory::Node("ArenaUI", main, {0.5f, 0.5f}, {0, 230}, {760, 900});
  auto* arenaUi = arena->AddComponent<ArenaUI>();
  arenaUi->ArenaText =
      Outlined(UiFactory::Label("ArenaText", arena, {0.5f, 1}, {0, -60}, {900, 130}, "Wild Forest", 100), look, 8);
  GameObject* picture = UiFactory::Panel("ArenaImage", arena, {0.5f, 0.5f}, {0, 10}, {600, 560}, look.ArenaColours[0], 90);
  arenaUi->ArenaImage = picture->GetComponent<Image>();
  arenaUi->ArenaImage->borderColor = Color::Hex(0xffffff, 0.85f);
  arenaUi->ArenaImage->borderWidth = 10;
  // A keep on a hill: the arena's emblem.
  UiFactory::Panel("Hill", picture, {0.5f, 0}, {0, 150}, {480, 150}, Color(0, 0, 0, 0.18f), 75);
  GameObject* keep = UiFactory::Panel("Keep", picture, {0.5f, 0}, {0, 240}, {170, 250}, Color::Hex(0xd9d2c5), 14);
  keep->GetComponent<Image>()->colorTop = Color::Hex(0xf4efe6);
  UiFactory::Panel("Roof", keep, {0.5f, 1}, {0, 20}, {220, 70}, PopupStyle::Ribbon(), 20);
  UiFactory::Panel("Gate", keep, {0.5f, 0}, {0, 45}, {70, 90}, Color::Hex(0x6b4a2e), 35);
  UiFactory::Panel("Flag", keep, {0.5f, 1}, {40, 120}, {70, 44}, PopupStyle::Gold(), 6);
  UiFactory::Panel("Pole", keep, {0.5f, 1}, {0, 110}, {8, 90}, Color::Hex(0x4a3a2a), 4);
  for (auto* node : {picture}) node->GetComponent<Image>()->raycastTarget = false;
  // The bar inside is drawn at 1.6 times its size, so the back is 1.6 times as wide plus 10 units
  // of margin on each side.
  GameObject* barBack = UiFactory::Panel("FillBarBack", arena, {0.5f, 0}, {0, 120}, {ArenaUI::kBarWidth * 1.6f + 20, 70},
                                         look.BarBack, 35);
  GameObject* barFrame = UiFactory::Node("FillBarFrame", barBack, {0, 0.5f}, {10, 0},
                                         {ArenaUI::kBarWidth, ArenaUI::kBarHeight}, {0, 0.5f});
  // Scaling the frame lets ArenaUI::Show go on setting widths in plain kBarWidth units.
  barFrame->transform().SetLocalScale({1.6f, 1.6f, 1});
  GameObject* fill = UiFactory::Panel("FillBar", barFrame, {0, 0.5f}, {0, 0}, {0, ArenaUI::kBarHeight}, look.BarFill, 14);
  // Pinned at its left edge, so a wider fill grows to the right.
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  fill->GetComponent<Image>()->colorTop = look.BarFillTop;
  arenaUi->FillBarRectTransform = fill->GetComponent<RectTransform>();
  arenaUi->FillText = Outlined(UiFactory::Label("FillText", barBack, {0.5f, 0.5f}, {0, 0}, {400, 64}, "1/10", 50), look);

  // The big play button.
  ui->PlayButton = UiFactory::MakeButton("PlayButton", main, {0.5f, 0}, {0, 560}, {640, 230}, PopupStyle::Green(),
                                         "PLAY", 120, [ui] { ui->OnTapToPlayClicked(); });
  ui->PlayButton->gameObject()->GetComponent<Image>()->cornerRadius = 80;
  ui->PlayButton->gameObject()->GetComponent<Image>()->borderColor = Color::Hex(0x1f7a2a);
  ui->PlayButton->gameObject()->GetComponent<Image>()->borderWidth = 10;

  // Shop and piggy bank on the sides.
  ui->ShopButton = RoundButton("ShopButton", main, {0, 0}, {120, 900}, 150, PopupStyle::Orange(), "SHOP", 40,
                               [ui] { ui->OnShopButtonClicked(); });
  ui->PiggyBankButton = RoundButton("PiggyBankButton", main, {1, 0}, {-120, 900}, 150, Color::Hex(0xf08cb0), "PIGGY",
                                    36, [ui] { ui->OnPiggyBankButtonClicked(); });
  RoundButton("LeaderboardButton", main, {0, 0}, {120, 1100}, 150, PopupStyle::Ribbon(), "RANKS", 36,
                              [menu] { AudioController::Click(); menu->LeaderboardPageOpened.Raise(); });
  GameObject* spinner = UiFactory::Panel("LoadingRotate", main, {0.5f, 0.5f}, {0, 0}, {120, 120}, Color(1, 1, 1, 0.8f), 60);
  spinner->SetActive(false);
  ui->LoadingRotate = spinner;
  ui->ShopPage = BuildShopPage(scene);
  MakeMenuChests(main);
  // The coins' node has the same anchor and offset as the piggy bank button, so moving that button
  // means moving this node too. The gold icon and label are handed over for the animation to use.
  ui->CollectCoin = MakeCollectCoinUI(UiFactory::Node("PiggyCoins", main, {1, 0}, {-120, 900}, {0, 0}),
                                      goldIcon->GetComponent<RectTransform>(), goldText, 10);

  // The bottom bar (the lowest tenth of the screen) with its sliding highlight.
  GameObject* bottom = UiFactory::Panel("BottomBar", root, {0.5f, 0}, {0, 96}, {1080, 192}, look.BottomBar, 0);
  bottom->GetComponent<Image>()->colorTop = look.BottomBarTop;
  GameObject* select = UiFactory::Panel("SelectImageAB", bottom, {0.5f, 0.5f}, {0, 0}, {360, 192}, look.Highlight, 30);
  select->GetComponent<Image>()->colorTop = Lerp(look.Highlight, Color::White(), 0.35f);
  select->GetComponent<Image>()->raycastTarget = false;
  menu->SelectImageAB = select->GetComponent<RectTransform>();
  // Three tabs of 360 fill the 1080-wide bar. Both gradient colours have zero alpha, so the
  // sliding highlight stays visible behind the label.
  auto tab = [&](const char* name, float x, const char* label, std::function<void()> onClick) {
    Button* b = UiFactory::MakeButton(name, bottom, {0.5f, 0.5f}, {x, 0}, {360, 192}, Color(1, 1, 1, 0), label, 54,
                                      std::move(onClick));
    b->gameObject()->GetComponent<Image>()->colorTop = Color(1, 1, 1, 0);
  };
  tab("StoreTabButton", -360, "STORE", [menu] { AudioController::Click(); menu->OnStoreButtonClicked(); });
  tab("MainTabButton", 0, "BATTLE", [menu] { AudioController::Click(); menu->OnMainPageButtonClicked(); });
  tab("CardTabButton", 360, "CARDS", [menu] { AudioController::Click(); menu->OnCardPageButtonClicked(); });
  BuildLeaderboardPage(root);
}

}  // namespace fh
