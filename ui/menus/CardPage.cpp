/*
 * Builds and runs the menu's card screens: a scrolling grid of tiles, a popup for one card, and a
 * page that celebrates a new or upgraded card. A tap on an offered tile opens the popup through
 * ShowCardPopup, and the popup changes the player's cards through Progression and the profile. The
 * static signals CardUpgraded and CardSelected tie the screens together: tiles redraw on both, and
 * the upgrade page opens on the first. Sizes and colours come from one shared CardLook. The
 * builders at the end create the widgets and store them in the components' fields, which must be
 * set before the grid's Awake and the popup's Init use them.
 */
#include "ui/menus/CardPage.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "players/CardCatalog.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/menus/MenuScene.h"
#include "ui/shell/Ads.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {

constexpr int kUpgradePageSortingOrder = 110;  // above the popups, below the advertisements


// The manager's controller wins over the static instance. Both can be absent, so the result may be
// null and callers must test it.
PopupController* Popups() {
  ControllerManager* cm = ControllerManager::Instance;
  return cm && cm->PopupController ? cm->PopupController : PopupController::Instance;
}

// Loaded on the first call and kept for the rest of the run, so a later change to the look file
// has no effect until a restart.
const CardLook& Look() {
  static const CardLook look = CardLook::Load();
  return look;
}

std::string Fraction(int x, int of) { return std::to_string(x) + "/" + std::to_string(of); }

// Moves only the x coordinate. A null object, or one without a RectTransform, is left alone, so
// optional containers can be passed directly.
void SetX(GameObject* g, float x) {
  if (auto* rt = g ? g->GetComponent<RectTransform>() : nullptr) rt->anchoredPosition.x = x;
}
// Hands the same label back so that creation, alignment and assignment fit in one expression. The
// label must not be null.
Text* Aligned(Text* t, TextAlign a) {
  t->alignment = a;
  return t;
}
// Derives the top colour from the image's present colour, so call it after that colour is set. The
// object must have an Image. With the default 0.3, a channel of 0.5 becomes 0.65 at the top.
void Gradient(GameObject* g, float towardsWhite = 0.3f) {
  auto* img = g->GetComponent<Image>();
  img->colorTop = Lerp(img->color, Color::White(), towardsWhite);
}

// ---- portraits: a figure on a disc in the card's colours

struct PortraitColours {
  Color disc, body, head, gear;
};

// A locked card ignores its own portrait colours and gets fixed greys. Otherwise the body is the
// disc colour darkened by 0.3, which keeps it visible against the disc.
PortraitColours ColoursOf(const CardLook::Portrait& p, bool locked) {
  if (locked) return {Color::Hex(0x6b7280), Color::Hex(0x4b5260), Color::Hex(0x9aa0aa), Color::Hex(0x80868f)};
  return {p.Colour, Lerp(p.Colour, Color::Black(), 0.3f), Color::Hex(0xf2c9a0), p.Gear};
}

// Offsets and sizes are fractions of `s`, so one drawing serves any size: at 300 the head is 102
// wide and sits 18 above the centre. Parts are added back to front and stay white until
// PaintPortrait, which finds them by the names given here.
GameObject* MakePortrait(GameObject* parent, const std::string& name, Vec2 pos, float s) {
  GameObject* root = UiFactory::Node(name, parent, {0.5f, 0.5f}, pos, {s, s});
  UiFactory::Panel("Disc", root, {0.5f, 0.5f}, {0, 0}, {s, s}, Color::White(), s);
  UiFactory::Panel("Weapon", root, {0.5f, 0.5f}, {s * 0.3f, -s * 0.02f}, {s * 0.07f, s * 0.56f}, Color::White(), s * 0.03f);
  UiFactory::Panel("Body", root, {0.5f, 0.5f}, {0, -s * 0.25f}, {s * 0.56f, s * 0.36f}, Color::White(), s * 0.17f);
  UiFactory::Panel("Head", root, {0.5f, 0.5f}, {0, s * 0.06f}, {s * 0.34f, s * 0.34f}, Color::White(), s);
  UiFactory::Panel("Gear", root, {0.5f, 0.5f}, {0, s * 0.19f}, {s * 0.4f, s * 0.13f}, Color::White(), s * 0.06f);
  // The parts lie over the tile's own button, so they must not take its taps.
  for (Transform* ch : root->transform().Children()) Unclickable(ch->gameObject());
  return root;
}

// Can be called again at any time to repaint the same portrait. A null portrait is ignored.
void PaintPortrait(GameObject* portrait, int cardId, bool locked) {
  if (!portrait) return;
  PortraitColours c = ColoursOf(Look().PortraitOf(cardId), locked);
  for (Transform* ch : portrait->transform().Children()) {
    auto* img = ch->gameObject()->GetComponent<Image>();
    if (!img) continue;
    const std::string& n = ch->gameObject()->name();
    // Chosen by object name; whatever is not the disc, body or head takes the gear colour, which
    // covers both the weapon and the gear. Renaming a part in MakePortrait changes its colour
    // here.
    img->color = n == "Disc" ? c.disc : n == "Body" ? c.body : n == "Head" ? c.head : c.gear;
    img->colorTop = Lerp(img->color, Color::White(), n == "Disc" ? 0.35f : 0.2f);
  }
}

// A bar of `design` size drawn `scale` times larger; returns the fill (pivot at its left).
RectTransform* MakeBar(GameObject* parent, Vec2 pos, Vec2 design, float scale, Text** label, float font) {
  // The outer panel leaves 8 units around the scaled bar on each side: a 100 by 20 design at scale
  // 2 gives 216 by 56.
  MenuLook look = MenuLook::Load();
  Vec2 outer{design.x * scale + 16, design.y * scale + 16};
  GameObject* back = UiFactory::Panel("BarBack", parent, {0.5f, 0.5f}, pos, outer, look.BarBack, outer.y * 0.5f);
  Unclickable(back);
  // The frame hangs from the left edge, so scaling extends it to the right. Because the scale sits
  // on the frame, callers set the fill's sizeDelta in design units and need not know the scale.
  GameObject* frame = UiFactory::Node("BarFrame", back, {0, 0.5f}, {8, 0}, design, {0, 0.5f});
  frame->transform().SetLocalScale({scale, scale, 1});
  GameObject* fill = UiFactory::Panel("ProgressBar", frame, {0, 0.5f}, {0, 0}, {0, design.y}, look.BarFill,
                                      design.y * 0.5f);
  // With the pivot at the left edge a wider fill grows to the right instead of out from its
  // middle.
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  fill->GetComponent<Image>()->colorTop = look.BarFillTop;
  Unclickable(fill);
  // The label is a child of the back panel and not of the scaled frame, so `font` is its real size
  // whatever the bar's scale.
  if (label) *label = Outlined(UiFactory::Label("ProgressText", back, {0.5f, 0.5f}, {0, 0}, outer, "0/10", font));
  return fill->GetComponent<RectTransform>();
}

// A coin and an amount side by side.
Text* MakeAmount(GameObject* parent, const char* name, Vec2 pos, float height, const std::string& amount,
                 Color ink = Color::White()) {
  // Everything is proportional to `height`: at 46 the coin is 36.8 wide and centred 34.5 left of
  // the middle, with the amount centred 20.7 to the right.
  GameObject* holder = UiFactory::Node(name, parent, {0.5f, 0.5f}, pos, {height * 3, height});
  MakeCoin(holder, {0.5f, 0.5f}, {-height * 0.75f, 0}, height * 0.8f);
  Text* t = UiFactory::Label("Amount", holder, {0.5f, 0.5f}, {height * 0.45f, 0}, {height * 2, height}, amount,
                             height * 0.8f, ink);
  // White text gets an outline to stand out on coloured buttons; other inks are left plain.
  return ink == Color::White() ? Outlined(t) : t;
}

}  // namespace

// ---- CardLook

const CardLook::Portrait& CardLook::PortraitOf(int cardId) const {
  // A negative id, or one past the end of the list, gets a shared portrait with the default
  // colours, so a short list in the look file still draws every card.
  static const Portrait fallback;
  if (cardId < 0 || cardId >= static_cast<int>(Portraits.size())) return fallback;
  return Portraits[cardId];
}

float CardLook::GridHeight(int cards) const {
  // Rounds up to whole rows: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows. The inner max keeps
  // the division valid if Columns is 0.
  int rows = (cards + Columns - 1) / std::max(1, Columns);
  // There is one gap fewer than there are rows. With no cards the max stops that count from going
  // to -1, and just the two paddings remain.
  return TopPadding + BottomPadding + rows * TileHeight + std::max(0, rows - 1) * RowGap;
}

// All or nothing: on any failure the look keeps its previous values and `error`, if given, says
// why. Keys missing from the text keep their present values, so a file may override just a few.
bool CardLook::LoadFromJson(const std::string& text, std::string* error) {
  std::string why;
  auto doc = ParseJsonSafe(text, &why);
  // A parse failure passes on the parser's message; valid JSON of another kind, such as a list,
  // gets its own.
  if (!doc || !doc->is_object()) {
    if (error) *error = doc ? "not a JSON object" : why;
    return false;
  }
  const nlohmann::json& j = *doc;
  // Values go into a copy that replaces this look after the last check, so an error halfway
  // through leaves no mixture of old and new.
  CardLook next = *this;
  std::pair<const char*, float*> numbers[] = {
      {"TileWidth", &next.TileWidth},       {"TileHeight", &next.TileHeight},     {"ColumnGap", &next.ColumnGap},
      {"RowGap", &next.RowGap},             {"TopPadding", &next.TopPadding},     {"BottomPadding", &next.BottomPadding},
      {"HeaderHeight", &next.HeaderHeight}, {"TileBarScale", &next.TileBarScale}, {"PopupBarScale", &next.PopupBarScale},
      {"PopupButtonScale", &next.PopupButtonScale}, {"UpgradeBarScale", &next.UpgradeBarScale},
      {"UpgradeStageScale", &next.UpgradeStageScale}};
  for (auto& [key, dst] : numbers) {
    if (!j.contains(key)) continue;
    // The type test must come first, because get<double>() throws on a value that is not a number.
    // Both 0 and 4000 are accepted.
    if (!j[key].is_number() || j[key].get<double>() < 0 || j[key].get<double>() > 4000) {
      if (error) *error = std::string("\"") + key + "\" must be a number from 0 to 4000";
      return false;
    }
    *dst = j[key].get<float>();
  }
  if (j.contains("Columns")) {
    // A value written as 3.0 is refused, since the parser holds it as a floating-point number. The
    // lower limit of 1 keeps the column arithmetic free of division by zero.
    if (!j["Columns"].is_number_integer() || j["Columns"].get<int>() < 1 || j["Columns"].get<int>() > 9) {
      if (error) *error = "\"Columns\" must be a whole number from 1 to 9";
      return false;
    }
    next.Columns = j["Columns"].get<int>();
  }
  std::pair<const char*, Color*> colours[] = {
      {"TileDefault", &next.TileDefault}, {"TileSelected", &next.TileSelected}, {"TileLocked", &next.TileLocked}};
  // A colour may already be written to its field when a later one fails; that is harmless because
  // the fields belong to the copy.
  for (auto& [key, dst] : colours)
    if (j.contains(key) && !ParseColour(j[key], *dst)) {
      if (error) *error = std::string("\"") + key + "\" is not a colour like \"#rrggbb\"";
      return false;
    }
  if (j.contains("Portraits")) {
    const auto& list = j["Portraits"];
    if (!list.is_array()) {
      if (error) *error = "\"Portraits\" must be a list";
      return false;
    }
    // The list in the file replaces the old one completely and is not merged with it. Its order is
    // the card id: the first entry is card 0. An empty list gives every card the fallback
    // portrait.
    next.Portraits.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      Portrait p;
      const auto& e = list[i];
      // Both colours are optional; an entry without one keeps the default from Portrait. The
      // object test comes first so that the key lookups work on an object.
      if (!e.is_object() || (e.contains("Colour") && !ParseColour(e["Colour"], p.Colour)) ||
          (e.contains("Gear") && !ParseColour(e["Gear"], p.Gear))) {
        // The message counts from 1, so a bad entry at index 0 is reported as entry 1.
        if (error) *error = "\"Portraits\" entry " + std::to_string(i + 1) + " needs colours like \"#rrggbb\"";
        return false;
      }
      next.Portraits.push_back(p);
    }
  }
  *this = next;
  return true;
}

// Gives a usable look in every case: a missing or faulty file costs a warning and the built-in
// values are used.
CardLook CardLook::Load() {
  CardLook look;
  std::string err;
  auto text = Resources::LoadText("ui/Cards", &err);
  if (!text) {
    Log::Warning("card screens: ", err, "; using the built-in look");
    return look;
  }
  // After a failed load `look` still holds the built-in values, since LoadFromJson changes nothing
  // on error.
  if (!look.LoadFromJson(*text, &err)) Log::Warning("card screens: ui/Cards.json: ", err, "; using the built-in look");
  return look;
}

// ---- CardElementUI

void CardElementUI::Awake() {
  _subs += CardPopup::CardUpgraded.Subscribe([this](int) { UpdateUI(); });
  // A new selection changes two tiles, the old choice and the new one. Each tile rereads the
  // profile, so neither has to be told which it is.
  _subs += CardPopup::CardSelected.Subscribe([this] { UpdateUI(); });
}

// The config must be set before UpdateUI, which does nothing without it; that also makes signals
// arriving before Init harmless. The tile keeps the config's address, so the config has to outlive
// it.
void CardElementUI::Init(CardPageUI* cardPage, int cardId) {
  _cardPage = cardPage;
  _cardId = cardId;
  _cardConfig = &CardConfigOf(cardId);
  UpdateUI();
}

// Rebuilds the whole tile from the profile, so it can run after any change. There are three looks:
// locked by level, offered but not bought, and owned, where the selected card has its own
// background.
void CardElementUI::UpdateUI() {
  UserController* u = ControllerManager::User();
  if (!u || !_cardConfig) return;
  const CardConfig& c = *_cardConfig;
  // Fetched again on each update, because buying the card turns a null model into a real one.
  _cardModel = u->GetCardWithId(_cardId);
  // UpdateUI runs many times but the listener must be added once; otherwise one tap would call
  // OnCardClicked several times.
  if (!_isClickHandlerAttached && TileButton) {
    _isClickHandlerAttached = true;
    TileButton->AddListener([this] {
      // A press that turned into a drag must not open the card under the finger.
      if (_cardPage && !_cardPage->GestureMoved()) _cardPage->OnCardClicked(_cardId);
    });
  }
  if (NameText) NameText->text = c.Name;
  if (ManaCostText) ManaCostText->text = std::to_string(c.ManaCost);
  // Start from the coloured portrait, because the branches below switch to the grey one but do not
  // switch back.
  SetShown(Avatar, true);
  SetShown(LockedAvatar, false);
  const CardLook& look = Look();

  // The level test comes before ownership, so a card that is not offered shows the padlock
  // whatever the profile holds for it.
  if (!Progression::IsCardOffered(*u, c)) {
    _state = State::LockedByLevel;
    SetShown(LockedContainer, true);
    SetShown(UnlockedContainer, false);
    SetShown(NotPurchasedContainer, false);
    if (Background) Background->color = look.TileLocked;
    if (UnlockLevelText) UnlockLevelText->text = "Level " + std::to_string(c.UnlocksAtLevel);
    SetShown(Avatar, false);
    SetShown(LockedAvatar, true);
  } else {
    // The upgrade level that the bar shows; it stays 0 for a card not bought yet.
    int x = 0;
    if (_cardModel) {
      SetShown(NotPurchasedContainer, false);
      SetShown(LevelText, true);
      if (LevelText) LevelText->text = "Level " + std::to_string(_cardModel->UpgradeLevel);
      SetShown(UpgradeStatus, true);
      if (UpgradeStatusText) UpgradeStatusText->text = _cardModel->UpgradeLevel >= c.MaxLevel ? "MAX" : "UP";
      x = _cardModel->UpgradeLevel;
    } else {
      SetShown(NotPurchasedContainer, true);
      if (PriceText) PriceText->text = std::to_string(Progression::CardUnlockCost(c.Id));
      SetShown(LevelText, false);
      SetShown(UpgradeStatus, false);
    }
    SetShown(LockedContainer, false);
    SetShown(UnlockedContainer, true);
    if (ProgressText) ProgressText->text = Fraction(x, c.MaxLevel);
    // Level 3 of 10 fills 0.3 of kBarWidth. The max guards against a config whose MaxLevel is 0.
    if (ProgressBar)
      ProgressBar->sizeDelta = {static_cast<float>(x) / static_cast<float>(std::max(1, c.MaxLevel)) * kBarWidth,
                                kBarHeight};
    // Ownership is part of the test, so a selected id in the profile cannot highlight a card the
    // player does not have.
    bool selected = _cardModel && u->GetSelectedCardId() == c.Id;
    _state = !_cardModel ? State::Unlockable : selected ? State::Selected : State::Owned;
    if (Background) Background->color = selected ? look.TileSelected : look.TileDefault;
    // An offered card that is not bought borrows the locked background and grey portrait,
    // replacing the colour just set, but keeps its price and bar in place of the padlock.
    if (!_cardModel) {
      if (Background) Background->color = look.TileLocked;
      SetShown(Avatar, false);
      SetShown(LockedAvatar, true);
    }
  }
  // Done after the branches so that the gradient follows whichever background colour won.
  if (Background) Background->colorTop = Lerp(Background->color, Color::White(), 0.3f);
}

// ---- CardPageUI

void CardPageUI::Awake() {
  // TileTemplate and Content must be assigned before this runs; without them the page stays empty.
  Instance = this;
  _userController = ControllerManager::User();
  const auto& cards = CardConfigs();
  if (TileTemplate && Content) {
    {
      // The scope closes before the first Init, so the whole grid is built by the time tiles read
      // their state.
      Scene::BuildScope scope(scene());
      for (int i = 0; i < static_cast<int>(cards.size()); ++i)
        if (CardElementUI* tile = TileTemplate(Content->gameObject(), i)) Tiles.push_back(tile);
    }
    // A tile's position in the list is its card id, which is also its index in CardConfigs.
    for (size_t i = 0; i < Tiles.size(); ++i) Tiles[i]->Init(this, static_cast<int>(i));
  }
}

void CardPageUI::OnDestroy() {
  _lockedAnimation.Kill();
  // Cleared only if it still points here, so a newer page that has registered itself stays
  // registered.
  if (Instance == this) Instance = nullptr;
}

// An offered card, bought or not, opens the popup; any other shows the message with the reason it
// is locked. An id outside the card list is ignored.
void CardPageUI::OnCardClicked(int i) {
  const auto& cards = CardConfigs();
  if (i < 0 || i >= static_cast<int>(cards.size()) || !_userController) return;
  const CardConfig& card = cards[i];
  AudioController::Click();
  if (Progression::IsCardOffered(*_userController, card)) {
    if (PopupController* p = Popups()) ShowCardPopup(*p, i, nullptr);
    return;
  }
  if (UnlocksAtText) UnlocksAtText->text = Progression::CardLockedText(card);
  // Stop the previous run before resetting position and alpha, or two tweens would pull on the
  // same message when locked cards are tapped quickly.
  _lockedAnimation.Kill();
  if (!UnlocksAtRect || !UnlocksAtGroup) return;
  UnlocksAtRect->anchoredPosition = {0, kLockedStartY};
  UnlocksAtGroup->alpha = 1;
  _lockedAnimation = Tween::Sequence();
  // The move starts at once and the fade joins after kLockedFadeDelay, so the text is readable
  // before it vanishes.
  _lockedAnimation.Insert(0, Tween::AnchorMoveY(UnlocksAtRect, kLockedEndY, kLockedMoveSeconds))
      .Insert(kLockedFadeDelay, Tween::Fade(UnlocksAtGroup, 0.0f, kLockedFadeSeconds));
}

// The part of the grid that does not fit: content 2600 high in a viewport of 1500 scrolls by up to
// 1100. If it all fits the answer is 0, which also keeps the clamp range in SetScroll valid.
float CardPageUI::MaxScroll() const {
  if (!Viewport || !Content) return 0;
  return std::max(0.0f, Content->sizeDelta.y - Viewport->Size().y);
}

// The grid hangs from its top edge, so a positive offset moves it up and brings lower rows into
// view.
void CardPageUI::SetScroll(float y) {
  _scroll = std::clamp(y, 0.0f, MaxScroll());
  if (Content) Content->anchoredPosition = {0, _scroll};
}

void CardPageUI::Update() {
  // Read each frame, so the amount follows any change of gold without a subscription.
  if (GoldText && _userController) GoldText->text = std::to_string(_userController->GetGold());
  HandleScroll();
}

// Follows one finger through press, move and release. Once a gesture is decided as scroll or
// horizontal it stays so until the next press.
void CardPageUI::HandleScroll() {
  if (!Viewport) return;
  Vec2 pos = Input::PointerPosition();
  float threshold = MainMenuUI::kDragThresholdRatio * static_cast<float>(Screen::Width());
  if (Input::GetPointerDown()) {
    PopupController* popups = Popups();
    bool onPage = !MainMenuUI::Instance || MainMenuUI::Instance->SelectedPage() == MenuPageAB::CardPage;
    // A popup or the upgrade page lies over the grid, so a press that begins there must not scroll
    // the tiles below.
    bool covered = (popups && popups->IsPopupActive()) || (UpgradePageUI::Instance && UpgradePageUI::Instance->IsShown());
    _pressed = onPage && !covered && Viewport->ScreenRect().Contains(pos.x, pos.y);
    // The flags are cleared on press and not on release, so a click handled as the finger lifts
    // can still tell whether the gesture moved.
    _scrolling = _horizontal = _scrolledThisGesture = false;
    _start = _last = pos;
  }
  if (_pressed && Input::GetPointer()) {
    // As the menu decides: a vertical move past the threshold first makes the gesture a scroll.
    if (!_scrolling && !_horizontal) {
      // The vertical test comes first: a diagonal move that passes the threshold both ways in one
      // frame counts as a scroll.
      if (std::fabs(pos.y - _start.y) > threshold) {
        _scrolling = true;
        _last = _start;  // the grid follows the finger from where it went down
      } else if (std::fabs(pos.x - _start.x) > threshold) {
        _horizontal = true;
      }
    }
    if (_scrolling) {
      Canvas* canvas = Viewport->GetCanvas();
      float sf = canvas ? canvas->ScaleFactor() : 1.0f;
      // Converts screen pixels to canvas units so that the grid stays under the finger: 60 pixels
      // at a scale of 1.5 move it by 40. The lower bound avoids dividing by zero.
      SetScroll(_scroll + (pos.y - _last.y) / std::max(0.01f, sf));
      _scrolledThisGesture = true;
    }
    _last = pos;
  }
  if (Input::GetPointerUp()) _pressed = false;
}

// ---- CardPopup

void CardPopup::Awake() {
  _user = ControllerManager::User();
  IAdService& ads = IAdService::Current();
  // A video that finishes loading while the popup is open makes the greyed button usable, provided
  // this popup offers the video and is not already showing one.
  _subs += ads.OnRewardedAdLoaded.Subscribe([this] {
    if (_isUpgradeWithRewarded && !_waitingForVideo) SetUpgradeUsable(true);
  });
  // The reward is just noted here; the upgrade is granted when the video closes. The ad service is
  // shared, so the waiting flag filters out videos started elsewhere.
  _subs += ads.OnRewardedAdRewarded.Subscribe([this] {
    if (_waitingForVideo) _isRewardedVideoWatched = true;
  });
  _subs += ads.OnRewardedAdClosed.Subscribe([this] {
    if (_waitingForVideo) OnRewardedClosed();
  });
  // A video that could not be shown ends like one closed without a reward. The flag is cleared
  // first so that OnRewardedClosed takes that path.
  _subs += ads.OnRewardedAdFailedToDisplay.Subscribe([this] {
    if (!_waitingForVideo) return;
    _isRewardedVideoWatched = false;
    OnRewardedClosed();
  });
}

// `onComplete` runs when the player selects the card or presses the close button. It does not run
// after an unlock or upgrade, nor on the way to the store.
void CardPopup::Init(int cardId, std::function<void()> onComplete) {
  _cardId = cardId;
  _cardConfig = &CardConfigOf(cardId);
  _onComplete = std::move(onComplete);
  UpdateUI();
}

// Chooses between three layouts: owned at the top level, owned with an upgrade left, and not
// owned. Each sets the visibility of the button containers itself, so the popup can be refreshed
// in place.
void CardPopup::UpdateUI() {
  if (!_user || !_cardConfig) return;
  const CardConfig& c = *_cardConfig;
  CardModel* owned = _user->GetCardWithId(_cardId);
  // A card not owned shows the figures of level 1, which is what the player would get, although
  // its progress reads 0.
  int l = owned ? owned->UpgradeLevel : 1;
  int max = std::max(1, c.MaxLevel);
  bool selected = _user->GetSelectedCardId() == c.Id;
  if (TitleText) TitleText->text = "Level " + std::to_string(l) + " " + c.Name;
  if (LevelText) LevelText->text = "Level " + std::to_string(l);
  if (ManaCostText) ManaCostText->text = std::to_string(c.ManaCost);
  PaintPortrait(Avatar, c.Id, false);
  if (DamageText) DamageText->text = std::to_string(c.GetDamage(l));
  if (HitSpeedText) HitSpeedText->text = std::to_string(c.GetHitSpeed(l));
  if (HitPointsText) HitPointsText->text = std::to_string(c.GetHitpoint(l));
  if (TargetText) TargetText->text = c.Target;
  // Hidden first, since only the layout with an upgrade left shows them again.
  for (Text* d : {DamageDeltaText, HitSpeedDeltaText, HitPointsDeltaText}) SetShown(d, false);
  auto progress = [&](int x) {
    if (ProgressText) ProgressText->text = Fraction(x, c.MaxLevel);
    if (ProgressBar) ProgressBar->sizeDelta = {static_cast<float>(x) / static_cast<float>(max) * kBarWidth, kBarHeight};
  };
  // Cleared before the layouts, so that a video loading later has no effect on one without a
  // rewarded upgrade.
  _isUpgradeWithRewarded = false;

  if (owned && l >= c.MaxLevel) {
    SetShown(MaxLevelContainer, true);
    SetShown(UpgradeContainer, false);
    SetShown(UnlockContainer, false);
    SetShown(SelectContainer, !selected);
    // With no upgrade button beside it, SELECT moves to the centre.
    SetX(SelectContainer, 0);
    progress(l);
    return;
  }
  SetShown(MaxLevelContainer, false);
  if (owned) {
    SetShown(UnlockContainer, false);
    SetShown(SelectContainer, !selected);
    // SELECT goes left and UPGRADE right; when the card is already selected, UPGRADE stands alone
    // in the centre.
    SetX(SelectContainer, -kSplitX);
    SetX(UpgradeContainer, selected ? 0 : kSplitX);
    SetShown(UpgradeContainer, true);
    // Shows the gain of the next level: from 40 to 46 reads "+6".
    auto delta = [](Text* t, int now, int next) {
      if (!t) return;
      t->text = "+" + std::to_string(next - now);
      SetShown(t, true);
    };
    // Level l + 1 exists here, because the top level has already returned above.
    delta(DamageDeltaText, c.GetDamage(l), c.GetDamage(l + 1));
    delta(HitSpeedDeltaText, c.GetHitSpeed(l), c.GetHitSpeed(l + 1));
    delta(HitPointsDeltaText, c.GetHitpoint(l), c.GetHitpoint(l + 1));
    progress(l);
    _goldCost = Progression::CardUpgradeCost(l);
    if (UpgradeCostText) UpgradeCostText->text = std::to_string(_goldCost);
    _isUpgradeWithRewarded = Progression::IsRewardedUpgradeOffered(*_user, c);
    SetShown(UpgradeAdPart, _isUpgradeWithRewarded);
    SetShown(UpgradeGoldPart, !_isUpgradeWithRewarded);
    // The gold button stays usable even when the player is short of gold, since that tap leads to
    // the no-gold path. The video button waits until a video is loaded.
    SetUpgradeUsable(!_isUpgradeWithRewarded || IAdService::Current().IsRewardedVideoLoaded());
    return;
  }
  SetShown(SelectContainer, false);
  SetShown(UpgradeContainer, false);
  SetShown(UnlockContainer, true);
  progress(0);
  // OnUnlockButtonClicked compares the player's gold with this stored price, so it must be set
  // whenever the unlock layout is shown.
  _goldCost = Progression::CardUnlockCost(c.Id);
  if (UnlockCostText) UnlockCostText->text = std::to_string(_goldCost);
}

void CardPopup::SetUpgradeUsable(bool on) {
  if (!UpgradeButton) return;
  UpgradeButton->interactable = on;
  if (auto* img = UpgradeButton->gameObject()->GetComponent<Image>()) {
    img->color = on ? PopupStyle::Green() : Color::Hex(0x9aa0aa);
    img->colorTop = Lerp(img->color, Color::White(), 0.25f);
  }
}

void CardPopup::OpenNoGold() {
  PopupController* p = Popups();
  if (!p) return;
  // Set before anything opens or closes, so further taps on this popup do nothing while it goes
  // away.
  _done = true;
  // Opening the no-gold popup closes this one first; without it the store page opens.
  if (p->HasTemplate(PopupKind::NoGold)) {
    p->ShowPopup(PopupKind::NoGold, nullptr);
    return;
  }
  // The store opens from the close callback, after this popup is gone. The callback captures the
  // controller alone and so does not depend on the popup still existing.
  if (p->ActivePopup() == this)
    p->CloseActivePopup(true, [p] { p->TriggerOpenStore(); });
  else
    p->TriggerOpenStore();
}

// Ends the popup after a card was gained or upgraded. If it is not the controller's active popup
// it removes itself and leaves the active one alone.
void CardPopup::Finish() {
  _done = true;
  PopupController* p = Popups();
  if (p && p->ActivePopup() == this)
    p->KillActivePopup();
  else
    Kill();
}

void CardPopup::OnUnlockButtonClicked() {
  if (_done || !_user || !_cardConfig) return;
  AudioController::Click();
  if (_user->GetGold() < _goldCost) {
    OpenNoGold();
    return;
  }
  // The card may already be owned although the popup still shows the price. Then nothing is
  // bought, and the signal alone refreshes the tiles and opens the upgrade page.
  if (!_user->GetCardWithId(_cardId)) {
    // On any other result the popup stays open and _done stays false, so the player can try again.
    if (Progression::UnlockCard(*_user, *_cardConfig) != Progression::CardResult::Done) return;
  } else {
    CardUpgraded.Raise(_cardId);
  }
  Finish();
}

// Ignored while a video is running, so one offer cannot start twice. Ownership and level are read
// again here, because the layout may be older than the profile.
void CardPopup::OnUpgradeButtonClicked() {
  if (_done || _waitingForVideo || !_user || !_cardConfig) return;
  CardModel* owned = _user->GetCardWithId(_cardId);
  if (!owned || owned->UpgradeLevel >= _cardConfig->MaxLevel) return;
  AudioController::Click();
  if (_isUpgradeWithRewarded) {
    IAdService& ads = IAdService::Current();
    if (!ads.IsRewardedVideoLoaded()) return;  // the button waits for a video
    // The daily offer is used up before the video starts, not when it ends.
    Progression::StartRewardedUpgrade(*_user);
    _isRewardedVideoWatched = false;
    // Must be set before the video is shown: the ad handlers ignore signals without it, including
    // one raised during the call itself.
    _waitingForVideo = true;
    SetUpgradeUsable(false);
    ads.ShowRewardedVideo(RewardedType::CardUpgrade);
    return;
  }
  if (_user->GetGold() < Progression::CardUpgradeCost(owned->UpgradeLevel)) {
    OpenNoGold();
    return;
  }
  if (Progression::UpgradeCardWithGold(*_user, *_cardConfig) == Progression::CardResult::Done) Finish();
}

// Runs only while a video is awaited, which OnUpgradeButtonClicked starts after checking the user
// and config; that is why neither is tested again. The upgrade needs both the noted reward and a
// card still owned.
void CardPopup::OnRewardedClosed() {
  _waitingForVideo = false;
  if (!_isRewardedVideoWatched || !_user->GetCardWithId(_cardId)) {
    // The day's video upgrade is spent all the same: the gold price shows again.
    UpdateUI();
    return;
  }
  Progression::CompleteRewardedUpgrade(*_user, *_cardConfig);
  Finish();
}

void CardPopup::OnSelectButtonClicked() {
  if (_done || !_user) return;
  _done = true;
  AudioController::Click();
  // The profile changes before the signal goes out, because the tiles read the selected id from it
  // when they redraw.
  _user->SetSelectedCardId(_cardId);
  CardSelected.Raise();
  if (_onComplete) _onComplete();
  if (PopupController* p = Popups(); p && p->ActivePopup() == this) p->CloseActivePopup(true, nullptr);
}

// Leaves the profile untouched. _done makes a second tap, or one on another button during the
// close, do nothing.
void CardPopup::OnCloseButtonClicked() {
  if (_done) return;
  _done = true;
  AudioController::Click();
  if (_onComplete) _onComplete();
  if (PopupController* p = Popups(); p && p->ActivePopup() == this) p->CloseActivePopup(true, nullptr);
}

bool ShowCardPopup(PopupController& popups, int cardId, std::function<void()> onComplete) {
  // The popup is filled from the controller's callback, which gets the new instance. Id and
  // callback are captured by value, so they stay valid whenever it runs.
  return popups.ShowPopup(PopupKind::Card, [cardId, onComplete](Popup& p) {
    if (auto* card = dynamic_cast<CardPopup*>(&p))
      card->Init(cardId, onComplete);
    else
      Log::Error("card popup: the template made another kind of popup");
  });
}

// ---- SparkleBurst

void SparkleBurst::Play() {
  // Calling this while the sparkles run starts the motion again from time zero.
  _playing = true;
  _startTime = Time::GameTime();
  gameObject()->SetActive(true);
}

void SparkleBurst::Stop() {
  _playing = false;
  gameObject()->SetActive(false);
}

// Positions are computed from the elapsed time alone and nothing accumulates, so the motion does
// not depend on the frame rate.
void SparkleBurst::Update() {
  if (!_playing || Sparks.empty()) return;
  float t = static_cast<float>(Time::GameTime() - _startTime);
  int n = static_cast<int>(Sparks.size());
  for (int i = 0; i < n; ++i) {
    // One flight lasts 1 / 0.7, about 1.43 seconds. The sparks form three groups a third of a
    // flight apart, so they do not all start together.
    float phase = std::fmod(t * 0.7f + static_cast<float>(i % 3) / 3.0f, 1.0f);
    // Spreads the sparks evenly round the circle, 20 degrees apart for 18 of them, while the whole
    // ring turns slowly.
    float angle = static_cast<float>(i) * 6.2831853f / static_cast<float>(n) + t * 0.4f;
    float r = 140 + phase * Radius;
    Sparks[i]->anchoredPosition = {std::cos(angle) * r, std::sin(angle) * r};
    // The size goes from 0.6 up to 1.4 halfway and back to 0.6.
    float s = 0.6f + 0.8f * std::sin(phase * 3.1415926f);
    Sparks[i]->transform()->SetLocalScale({s, s, 1});
    // Fully faded at the end of the flight, which hides the jump back to the start.
    if (auto* img = Sparks[i]->gameObject()->GetComponent<Image>()) img->color.a = 1 - phase;
  }
}

// ---- UpgradePageUI

void UpgradePageUI::Awake() {
  Instance = this;
  _subs += CardPopup::CardUpgraded.Subscribe([this](int id) { ShowUpgradePage(id); });
}

void UpgradePageUI::OnDestroy() {
  _subs.Clear();
  _sequence.Kill();
  _closing.Kill();
  // Gives menu dragging back only if this page took it.
  if (_disabledDrag && MainMenuUI::Instance) MainMenuUI::Instance->IsDragDisabled = false;
  if (Instance == this) Instance = nullptr;
}

// Already false while the page fades out, so a second close is ignored and the grid below accepts
// presses again.
bool UpgradePageUI::IsShown() const { return PageCanvas && PageCanvas->enabled() && !_closing.IsActive(); }

// Expects the profile to hold the new level already. It first shows the level before and then
// animates to the new one: reaching level 4 of 10 starts at "Level 3" and 3/10 and ends at "Level
// 4" and 4/10.
void UpgradePageUI::ShowUpgradePage(int cardId) {
  UserController* u = ControllerManager::User();
  if (!u || !PageCanvas || !PageGroup) return;
  const CardConfig& c = CardConfigOf(cardId);
  const CardModel* m = u->GetCardWithId(cardId);
  int level = m ? m->UpgradeLevel : 1;
  float max = static_cast<float>(std::max(1, c.MaxLevel));
  // A closing fade still running must stop too, or its end would switch off the page that is being
  // shown again.
  _sequence.Kill();
  _closing.Kill();

  // 1. On screen, the card and title transparent at their starting places.
  PageCanvas->SetEnabled(true);
  // The last close left the alpha at 0 and the group not interactable.
  PageGroup->alpha = 1;
  PageGroup->interactable = true;
  if (CardGroup) CardGroup->alpha = 0;
  if (TitleGroup) TitleGroup->alpha = 0;
  if (CardRect) {
    CardRect->anchoredPosition = kCardFrom;
    // A punch stopped halfway by the Kill above could have left the card at another scale.
    CardRect->transform()->SetLocalScale({1, 1, 1});
  }
  if (TitleRect) TitleRect->anchoredPosition = kTitleFrom;
  // Taken only when dragging is still allowed, so closing this page does not release a block set
  // by someone else.
  if (MainMenuUI::Instance && !MainMenuUI::Instance->IsDragDisabled) {
    MainMenuUI::Instance->IsDragDisabled = true;
    _disabledDrag = true;
  }

  // 2. The card as it was.
  if (TitleText) TitleText->text = level > 1 ? "UPGRADED!" : "NEW CARD!";
  if (NameText) NameText->text = c.Name;
  if (ManaText) ManaText->text = std::to_string(c.ManaCost);
  PaintPortrait(CardImage, c.Id, false);
  // A new card has no earlier level, so the label stays hidden instead of reading "Level 0" until
  // the animation reaches level 1.
  SetShown(LevelText, level > 1);
  if (LevelText) LevelText->text = "Level " + std::to_string(level - 1);
  if (FillBar) FillBar->sizeDelta = {static_cast<float>(level - 1) / max * kUpgradeFillWidth, kBarHeight};
  if (ProgressText) ProgressText->text = Fraction(level - 1, c.MaxLevel);

  // 3. Sparkles and the sound.
  if (Particles) Particles->Play();
  if (AudioController::Instance) AudioController::Instance->PlayUpgradeCard();

  // 4. The card and title fly in, the labels turn to the new level and the bar fills.
  _sequence = Tween::Sequence();
  // Times are in seconds from the start: card 0.2 to 0.5, title 0.5 to 0.8, punch and new labels
  // at 1.0, bar 1.2 to 1.8. A missing widget drops its own step and the others keep their times.
  if (CardRect && CardGroup)
    _sequence.Insert(0.2f, Tween::AnchorMove(CardRect, kCardTo, 0.3f).SetEase(Ease::OutQuad))
        .Insert(0.2f, Tween::Fade(CardGroup, 1.0f, 0.3f).SetEase(Ease::InQuad));
  if (TitleRect && TitleGroup)
    _sequence.Insert(0.5f, Tween::AnchorMove(TitleRect, kTitleTo, 0.3f).SetEase(Ease::OutQuad))
        .Insert(0.5f, Tween::Fade(TitleGroup, 1.0f, 0.3f).SetEase(Ease::InQuad));
  if (CardRect) _sequence.Insert(1.0f, Tween::PunchScale(CardRect->transform(), {0.05f, 0.05f, 0}, 0.2f));
  // The level is copied and `c` holds the address of the config itself, not of this function's
  // local reference, so both are valid when the callback runs later.
  _sequence.InsertCallback(1.0f, [this, level, c = &c] {
    SetShown(LevelText, true);
    if (LevelText) LevelText->text = "Level " + std::to_string(level);
    if (ProgressText) ProgressText->text = Fraction(level, c->MaxLevel);
  });
  if (FillBar) {
    RectTransform* bar = FillBar;
    // Animates width and height together: the bar ends at kBarHeightAfter, having started at
    // kBarHeight.
    _sequence.Insert(1.2f, Tween::To<Vec2>(
                               bar->gameObject(), [bar] { return bar->sizeDelta; },
                               [bar](Vec2 v) { bar->sizeDelta = v; },
                               Vec2{static_cast<float>(level) / max * kUpgradeFillWidth, kBarHeightAfter}, 0.6f));
  }
}

void UpgradePageUI::CloseUpgradePage() {
  if (!IsShown()) return;
  if (Particles) Particles->Stop();
  // Taps are refused from the start of the fade, while the canvas is switched off only at its end.
  PageGroup->interactable = false;
  _closing = Tween::Fade(PageGroup, 0.0f, kCloseSeconds).OnComplete([this] {
    _sequence.Kill();
    if (PageCanvas) PageCanvas->SetEnabled(false);
  });
  // Dragging returns at once and does not wait for the fade.
  if (_disabledDrag && MainMenuUI::Instance) MainMenuUI::Instance->IsDragDisabled = false;
  _disabledDrag = false;
}

// ---- templates

namespace {

CardElementUI* MakeTile(GameObject* content, int index) {
  const CardLook& look = Look();
  // Tiles fill row by row: index 4 with 3 columns is column 1, row 1, counted from 0.
  int col = index % std::max(1, look.Columns), row = index / std::max(1, look.Columns);
  // Centres the columns on the content: three columns lie at -1, 0 and 1 steps, two at -0.5 and
  // 0.5.
  float x = (static_cast<float>(col) - static_cast<float>(look.Columns - 1) * 0.5f) * (look.TileWidth + look.ColumnGap);
  // Measured down from the content's top edge to the tile's centre. The terms match GridHeight, so
  // the last row ends exactly BottomPadding above the content's end; change the two together.
  float y = -(look.TopPadding + static_cast<float>(row) * (look.TileHeight + look.RowGap) + look.TileHeight * 0.5f);
  float w = look.TileWidth, h = look.TileHeight;
  // Created without a handler, because the tile adds its own listener in its first UpdateUI.
  Button* b = UiFactory::MakeButton("Card" + std::to_string(index), content, {0.5f, 1}, {x, y}, {w, h},
                                    look.TileDefault, "", 40, nullptr);
  GameObject* tile = b->gameObject();
  auto* e = tile->AddComponent<CardElementUI>();
  e->TileButton = b;
  e->Background = tile->GetComponent<Image>();
  e->Background->cornerRadius = 36;
  e->Background->borderColor = Color::Hex(0xd8b98a);
  e->Background->borderWidth = 6;

  e->NameText = UiFactory::Label("NameText", tile, {0.5f, 1}, {0, -42}, {w - 20, 60}, "", 42, PopupStyle::Ink());
  float avatar = w * 0.6f;
  // Places the portrait's top edge 80 below the tile's top, leaving room for the name.
  float avatarY = h * 0.5f - 80 - avatar * 0.5f;
  // Two portraits share one place and are painted once here; UpdateUI then just switches between
  // them.
  e->Avatar = MakePortrait(tile, "Avatar", {0, avatarY}, avatar);
  e->LockedAvatar = MakePortrait(tile, "LockedAvatar", {0, avatarY}, avatar);
  PaintPortrait(e->Avatar, index, false);
  PaintPortrait(e->LockedAvatar, index, true);

  // Mana cost, bottom left of the portrait.
  GameObject* mana = UiFactory::Panel("ManaCost", tile, {0.5f, 0.5f}, {-w * 0.3f, avatarY - avatar * 0.42f}, {120, 58},
                                      Color(0.08f, 0.12f, 0.3f, 0.85f), 29);
  Unclickable(mana);
  MakeCoin(mana, {0, 0.5f}, {28, 0}, 44);
  e->ManaCostText = Outlined(UiFactory::Label("ManaCostText", mana, {0.5f, 0.5f}, {18, 0}, {80, 56}, "", 40));

  // Owned or offered.
  e->UnlockedContainer = UiFactory::Node("Unlocked", tile, {0.5f, 0.5f}, {0, 0}, {w, h});
  e->UpgradeStatus = UiFactory::Panel("UpgradeStatus", e->UnlockedContainer, {0.5f, 0.5f},
                                      {w * 0.3f, avatarY - avatar * 0.42f}, {110, 58}, PopupStyle::Green(), 29);
  Unclickable(e->UpgradeStatus);
  e->UpgradeStatusText = Outlined(UiFactory::Label("UpgradeStatusText", e->UpgradeStatus, {0.5f, 0.5f}, {0, 0},
                                                   {110, 56}, "UP", 36));
  e->LevelText = UiFactory::Label("LevelText", e->UnlockedContainer, {0.5f, 0}, {0, 150}, {w - 20, 56}, "Level 1", 44,
                                  PopupStyle::Ink());
  // Takes the same place as the level label; UpdateUI shows one of the two.
  e->NotPurchasedContainer = UiFactory::Node("NotPurchased", e->UnlockedContainer, {0.5f, 0}, {0, 150}, {w - 20, 60});
  e->PriceText = MakeAmount(e->NotPurchasedContainer, "Price", {0, 0}, 54, "100", PopupStyle::Ink());
  e->ProgressBar = MakeBar(e->UnlockedContainer, {0, -h * 0.5f + 58},
                           {CardElementUI::kBarWidth, CardElementUI::kBarHeight}, look.TileBarScale, &e->ProgressText,
                           42);

  // Locked by level: a padlock over the portrait and the level that opens it.
  e->LockedContainer = UiFactory::Node("Locked", tile, {0.5f, 0.5f}, {0, 0}, {w, h});
  GameObject* shackle = UiFactory::Panel("Shackle", e->LockedContainer, {0.5f, 0.5f}, {0, avatarY + 34}, {74, 90},
                                         PopupStyle::Gold(), 37);
  Unclickable(shackle);
  // Painted in the locked disc's colour, so the shackle looks open and the portrait seems to show
  // through.
  Unclickable(UiFactory::Panel("Hole", shackle, {0.5f, 0.5f}, {0, -4}, {44, 62},
                               ColoursOf(look.PortraitOf(index), true).disc, 22));
  // Added after the shackle so that it covers the shackle's lower end.
  GameObject* lock = UiFactory::Panel("Padlock", e->LockedContainer, {0.5f, 0.5f}, {0, avatarY - 16}, {110, 90},
                                      PopupStyle::Gold(), 16);
  Gradient(lock);
  Unclickable(lock);
  Unclickable(UiFactory::Panel("Keyhole", lock, {0.5f, 0.5f}, {0, 4}, {18, 36}, Color::Hex(0x9a5a08), 9));
  e->UnlockLevelText = Outlined(UiFactory::Label("UnlockLevelText", e->LockedContainer, {0.5f, 0}, {0, 90},
                                                 {w - 20, 80}, "Level 1", 56));
  return e;
}

void MakeCardPopupButtons(CardPopup* p, GameObject* card, const CardLook& look) {
  GameObject* frame = UiFactory::Node("Buttons", card, {0.5f, 0}, {0, 200}, {440, 150});
  // The button row is laid out in design units and enlarged as a whole, so kSplitX and the sizes
  // below are before scaling.
  frame->transform().SetLocalScale({look.PopupButtonScale, look.PopupButtonScale, 1});

  p->SelectContainer = UiFactory::Node("SelectContainer", frame, {0.5f, 0.5f}, {-CardPopup::kSplitX, 0}, {200, 120});
  p->SelectButton = UiFactory::MakeButton("SelectButton", p->SelectContainer, {0.5f, 0.5f}, {0, -10}, {200, 80},
                                          PopupStyle::Ribbon(), "SELECT", 38, [p] { p->OnSelectButtonClicked(); });

  p->UpgradeContainer = UiFactory::Node("UpgradeContainer", frame, {0.5f, 0.5f}, {CardPopup::kSplitX, 0}, {200, 120});
  UiFactory::Label("Caption", p->UpgradeContainer, {0.5f, 0.5f}, {0, 48}, {200, 36}, "UPGRADE", 28, PopupStyle::Ink());
  p->UpgradeButton = UiFactory::MakeButton("UpgradeButton", p->UpgradeContainer, {0.5f, 0.5f}, {0, -10}, {200, 80},
                                           PopupStyle::Green(), "", 36, [p] { p->OnUpgradeButtonClicked(); });
  GameObject* ub = p->UpgradeButton->gameObject();
  // The gold price and the video offer lie on the same button; UpdateUI shows one and hides the
  // other.
  p->UpgradeGoldPart = UiFactory::Node("GoldPart", ub, {0.5f, 0.5f}, {0, 0}, {200, 80});
  p->UpgradeCostText = MakeAmount(p->UpgradeGoldPart, "Cost", {0, 0}, 46, "80");
  p->UpgradeAdPart = UiFactory::Node("AdPart", ub, {0.5f, 0.5f}, {0, 0}, {200, 80});
  GameObject* play = UiFactory::Panel("AdIcon", p->UpgradeAdPart, {0.5f, 0.5f}, {-56, 0}, {56, 42}, Color::White(), 10);
  Unclickable(play);
  UiFactory::Label("AdIconText", play, {0.5f, 0.5f}, {0, 0}, {56, 40}, "AD", 26, PopupStyle::Green());
  Outlined(UiFactory::Label("AdText", p->UpgradeAdPart, {0.5f, 0.5f}, {26, 0}, {120, 70}, "FREE", 40));

  p->UnlockContainer = UiFactory::Node("UnlockContainer", frame, {0.5f, 0.5f}, {0, 0}, {240, 120});
  UiFactory::Label("Caption", p->UnlockContainer, {0.5f, 0.5f}, {0, 48}, {240, 36}, "UNLOCK", 28, PopupStyle::Ink());
  p->UnlockButton = UiFactory::MakeButton("UnlockButton", p->UnlockContainer, {0.5f, 0.5f}, {0, -10}, {240, 80},
                                          PopupStyle::Orange(), "", 36, [p] { p->OnUnlockButtonClicked(); });
  p->UnlockCostText = MakeAmount(p->UnlockButton->gameObject(), "Cost", {0, 0}, 46, "100");

  p->MaxLevelContainer = UiFactory::Node("MaxLevel", frame, {0.5f, 0.5f}, {0, 62}, {300, 50});
  Outlined(UiFactory::Label("MaxLevelText", p->MaxLevelContainer, {0.5f, 0.5f}, {0, 0}, {300, 50}, "MAX LEVEL", 40,
                            PopupStyle::Gold()),
           Color::Hex(0x9a5a08), 3);
}

}  // namespace

// Returns a popup with placeholder texts. Init must follow to bind it to a card.
CardPopup* MakeCardPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  const CardLook& look = Look();
  GameObject* root = MakePopupRoot(parent, "CardPopup");
  auto* p = root->AddComponent<CardPopup>();
  GameObject* card = MakePopupCard(root, {900, 1360}, "Level 1");
  // The title label belongs to the shared popup card and is found through the child named
  // "Ribbon". Without that child TitleText stays null and the title is skipped.
  for (Transform* ch : card->transform().Children())
    if (ch->gameObject()->name() == "Ribbon") p->TitleText = ch->gameObject()->GetComponentInChildren<Text>();
  if (p->TitleText) p->TitleText->fontSize = 64;
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });

  // Portrait, level, mana cost and progress.
  p->Avatar = MakePortrait(card, "Avatar", {-230, 390}, 300);
  p->LevelText = UiFactory::Label("LevelText", card, {0.5f, 0.5f}, {160, 480}, {420, 80}, "Level 1", 66,
                                  PopupStyle::Ink());
  GameObject* mana = UiFactory::Panel("ManaCost", card, {0.5f, 0.5f}, {160, 390}, {220, 76},
                                      Color(0.08f, 0.12f, 0.3f, 0.85f), 38);
  Unclickable(mana);
  MakeCoin(mana, {0, 0.5f}, {40, 0}, 60);
  p->ManaCostText = Outlined(UiFactory::Label("ManaCostText", mana, {0.5f, 0.5f}, {30, 0}, {150, 70}, "10", 54));
  p->ProgressBar = MakeBar(card, {160, 295}, {CardPopup::kBarWidth, CardPopup::kBarHeight}, look.PopupBarScale,
                           &p->ProgressText, 46);

  // The statistics of this level and what the next one adds.
  GameObject* stats = UiFactory::Panel("Stats", card, {0.5f, 0.5f}, {0, 0}, {800, 440}, Color::Hex(0xf1e4cc), 36);
  Unclickable(stats);
  // Each row carries the addresses of two popup fields, so the loop below stores the labels it
  // creates directly in the popup.
  struct Row {
    const char* name;
    const char* label;
    Text** value;
    Text** delta;
  } rows[] = {{"Damage", "Damage", &p->DamageText, &p->DamageDeltaText},
              {"HitSpeed", "Hit speed", &p->HitSpeedText, &p->HitSpeedDeltaText},
              {"HitPoints", "Hit points", &p->HitPointsText, &p->HitPointsDeltaText}};
  // Rows step down by 100: 150, 50 and -50, which leaves -150 for the target row after the loop.
  float y = 150;
  for (const Row& r : rows) {
    Aligned(UiFactory::Label(std::string(r.name) + "Label", stats, {0.5f, 0.5f}, {-180, y}, {380, 80}, r.label, 50,
                             PopupStyle::Ink()),
            TextAlign::Left);
    *r.value = Aligned(UiFactory::Label(std::string(r.name) + "Text", stats, {0.5f, 0.5f}, {120, y}, {200, 80}, "0", 56,
                                        PopupStyle::Ink()),
                       TextAlign::Right);
    *r.delta = Aligned(UiFactory::Label(std::string(r.name) + "DeltaText", stats, {0.5f, 0.5f}, {300, y}, {150, 80},
                                        "+0", 52, PopupStyle::Green()),
                       TextAlign::Left);
    y -= 100;
  }
  Aligned(UiFactory::Label("TargetLabel", stats, {0.5f, 0.5f}, {-180, y}, {380, 80}, "Targets", 50, PopupStyle::Ink()),
          TextAlign::Left);
  p->TargetText = Aligned(UiFactory::Label("TargetText", stats, {0.5f, 0.5f}, {155, y}, {440, 80}, "", 40,
                                           PopupStyle::Ink()),
                          TextAlign::Right);

  MakeCardPopupButtons(p, card, look);
  return p;
}

CardPageUI* BuildCardPage(GameObject* page) {
  const CardLook& look = Look();
  MenuLook menu = MenuLook::Load();
  constexpr float kBottomBar = 192;

  // The scrolling grid first, so that the header draws (and takes taps) over it.
  GameObject* viewport = UiFactory::Node("CardViewport", page, {0.5f, 0}, {0, kBottomBar}, {0, 0}, {0.5f, 0});
  auto* vrt = viewport->GetComponent<RectTransform>();
  vrt->anchorMin = {0, 0};
  vrt->anchorMax = {1, 1};
  // On a stretched rect the size is relative to the parent: a page 1920 high with a header of 240
  // leaves 1920 - 432 = 1488, starting 192 above the bottom edge.
  vrt->sizeDelta = {0, -(kBottomBar + look.HeaderHeight)};
  GameObject* content = UiFactory::Node("CardGrid", viewport, {0.5f, 1}, {0, 0},
                                        {1080, look.GridHeight(kCardCount)}, {0.5f, 1});

  // The header continues the menu's background gradient, opaque over the scrolled tiles.
  GameObject* header = UiFactory::Panel("CardHeader", page, {0.5f, 1}, {0, -look.HeaderHeight * 0.5f},
                                        {1080, look.HeaderHeight},
                                        Lerp(menu.BackgroundBottom, menu.BackgroundTop, 1 - look.HeaderHeight / 1920));
  // The panel colour above is the menu gradient taken at the header's lower edge, 0.875 of the way
  // to the top colour for a header of 240 on 1920, so no seam shows.
  header->GetComponent<Image>()->colorTop = menu.BackgroundTop;
  auto* hrt = header->GetComponent<RectTransform>();
  hrt->anchorMin = {0, 1};
  hrt->anchorMax = {1, 1};
  hrt->sizeDelta = {0, look.HeaderHeight};
  GameObject* ribbon = UiFactory::Panel("Ribbon", header, {0.5f, 0.5f}, {90, -10}, {620, 150}, PopupStyle::Ribbon(), 44);
  Gradient(ribbon);
  Unclickable(ribbon);
  Outlined(UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {600, 140}, "CARDS", 90),
           Color(0.05f, 0.15f, 0.35f, 0.9f), 6);
  GameObject* gold = UiFactory::Panel("CardGoldParent", header, {0, 0.5f}, {175, -10}, {290, 110}, menu.Panel, 55);
  Unclickable(gold);
  MakeCoin(gold, {0, 0.5f}, {55, 0}, 90);
  Text* goldText = Outlined(UiFactory::Label("CardGoldText", gold, {0.5f, 0.5f}, {35, 0}, {200, 100}, "0", 60),
                            menu.Outline, 5);

  auto* ui = page->AddComponent<CardPageUI>();
  ui->Viewport = vrt;
  ui->Content = content->GetComponent<RectTransform>();
  ui->GoldText = goldText;
  // Awake builds the grid through this function and Content, so both must be in place before it
  // runs.
  ui->TileTemplate = MakeTile;

  // The locked message over the grid.
  GameObject* message = UiFactory::Panel("LockedMessage", page, {0.5f, 0.5f}, {0, CardPageUI::kLockedStartY},
                                         {900, 120}, Color(0.05f, 0.08f, 0.2f, 0.9f), 60);
  Unclickable(message);
  ui->UnlocksAtRect = message->GetComponent<RectTransform>();
  ui->UnlocksAtGroup = message->AddComponent<CanvasGroup>();
  ui->UnlocksAtGroup->alpha = 0;
  // The message lies over the grid even when invisible, so it must let taps through to the tiles.
  ui->UnlocksAtGroup->blocksRaycasts = false;
  ui->UnlocksAtText = Outlined(UiFactory::Label("UnlocksAtText", message, {0.5f, 0.5f}, {0, 0}, {880, 110}, "", 52));

  // The upgrade page, on its own canvas above the popups.
  GameObject* canvasRoot = UiFactory::CanvasRoot("UpgradePageCanvas", kUpgradePageSortingOrder);
  GameObject* root = UiFactory::Panel("UpgradePageUI", canvasRoot, {0.5f, 0.5f}, {0, 0}, {0, 0},
                                      Color(0.02f, 0.03f, 0.1f, 0.94f));
  root->GetComponent<RectTransform>()->Stretch();
  auto* upgrade = root->AddComponent<UpgradePageUI>();
  upgrade->PageCanvas = canvasRoot->GetComponent<Canvas>();
  upgrade->PageGroup = root->AddComponent<CanvasGroup>();
  // The whole page is one button, so the player need not hit a particular spot to continue.
  root->AddComponent<Button>()->AddListener([upgrade] { upgrade->OnUserTouched(); });
  // The page's design places are kept inside a scaled stage.
  GameObject* stage = UiFactory::Node("Stage", root, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  stage->transform().SetLocalScale({look.UpgradeStageScale, look.UpgradeStageScale, 1});
  // Three discs from large to small; their transparent layers add up, which makes the glow
  // strongest behind the card.
  for (auto [r, a] : {std::pair{860.0f, 0.10f}, std::pair{620.0f, 0.16f}, std::pair{400.0f, 0.22f}})
    Unclickable(UiFactory::Panel("Glow", stage, {0.5f, 0.5f}, UpgradePageUI::kCardTo, {r, r}, Color::Hex(0xffd54a, a), r));
  GameObject* sparks = UiFactory::Node("Particles", stage, {0.5f, 0.5f}, UpgradePageUI::kCardTo, {0, 0});
  auto* burst = sparks->AddComponent<SparkleBurst>();
  for (int i = 0; i < 18; ++i) {
    GameObject* s = UiFactory::Panel("Spark", sparks, {0.5f, 0.5f}, {0, 0}, {20, 20}, Color::Hex(0xffe487), 10);
    Unclickable(s);
    burst->Sparks.push_back(s->GetComponent<RectTransform>());
  }
  // Stays inactive until Play switches it on.
  sparks->SetActive(false);
  upgrade->Particles = burst;

  GameObject* title = UiFactory::Node("Title", stage, {0.5f, 0.5f}, UpgradePageUI::kTitleFrom, {560, 110});
  upgrade->TitleRect = title->GetComponent<RectTransform>();
  upgrade->TitleGroup = title->AddComponent<CanvasGroup>();
  GameObject* tribbon = UiFactory::Panel("Ribbon", title, {0.5f, 0.5f}, {0, 0}, {560, 110}, PopupStyle::Ribbon(), 36);
  Gradient(tribbon);
  upgrade->TitleText = Outlined(UiFactory::Label("TitleText", tribbon, {0.5f, 0.5f}, {0, 0}, {540, 100}, "UPGRADED!", 64),
                                Color(0.05f, 0.15f, 0.35f, 0.9f), 5);

  GameObject* cardNode = UiFactory::Node("Card", stage, {0.5f, 0.5f}, UpgradePageUI::kCardFrom, {400, 460});
  upgrade->CardRect = cardNode->GetComponent<RectTransform>();
  upgrade->CardGroup = cardNode->AddComponent<CanvasGroup>();
  GameObject* face = UiFactory::Panel("Face", cardNode, {0.5f, 0.5f}, {0, 0}, {400, 460}, look.TileDefault, 36);
  face->GetComponent<Image>()->borderColor = PopupStyle::Gold();
  face->GetComponent<Image>()->borderWidth = 8;
  Gradient(face);
  upgrade->NameText = UiFactory::Label("NameText", face, {0.5f, 1}, {0, -40}, {380, 60}, "", 46, PopupStyle::Ink());
  upgrade->CardImage = MakePortrait(face, "CardImage", {0, 55}, 210);
  GameObject* umana = UiFactory::Panel("ManaCost", face, {0.5f, 0.5f}, {-125, -40}, {120, 50},
                                       Color(0.08f, 0.12f, 0.3f, 0.85f), 25);
  MakeCoin(umana, {0, 0.5f}, {26, 0}, 38);
  upgrade->ManaText = Outlined(UiFactory::Label("ManaText", umana, {0.5f, 0.5f}, {16, 0}, {80, 46}, "10", 36));
  upgrade->LevelText = UiFactory::Label("LevelText", face, {0.5f, 0}, {0, 130}, {380, 60}, "Level 1", 44,
                                        PopupStyle::Ink());
  // The bar is built for its final height; ShowUpgradePage starts the fill at kBarHeight and lets
  // it change to this one.
  upgrade->FillBar = MakeBar(face, {0, -175}, {UpgradePageUI::kUpgradeFillWidth, UpgradePageUI::kBarHeightAfter},
                             look.UpgradeBarScale, &upgrade->ProgressText, 40);
  Outlined(UiFactory::Label("TapText", root, {0.5f, 0}, {0, 260}, {900, 80}, "Tap to continue", 52, menu.Pale));
  // The page waits hidden, and IsShown is false, until a CardUpgraded signal opens it.
  upgrade->PageCanvas->SetEnabled(false);
  return ui;
}

}  // namespace fh
