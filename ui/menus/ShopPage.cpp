/*
 * Builds and runs the skin shop, where the player wears owned items, buys a random locked one or
 * earns gold with a video. BuildShopPage creates the whole tree and links the components; the page
 * then stays hidden until OpenPage. The profile holds the truth about gold, owned items and worn
 * items: handlers change it first, then RefreshPage redraws cells, buttons and the dressed figure
 * from it. An unlock takes the gold at once and gives the item when the highlight stops. In
 * between, _isRandomPickStarted blocks closing, changing tabs, wearing and a second unlock.
 */
#include "ui/menus/ShopPage.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/shell/Ads.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"
#include "ui/menus/ShopUnitPreview.h"
#include "units/Companions.h"

namespace fh {

namespace {

AudioController* Sound() { return AudioController::Instance; }
// Moves `t` to the end of its parent's children, so that it draws above its siblings.
void BringToFront(Transform* t) {
  if (!t || !t->Parent()) return;
  Transform* parent = t->Parent();
  // Detaching first makes the next call add it as a new child, which puts it last.
  t->SetParent(nullptr, false);
  t->SetParent(parent, false);
}
bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The position in these tables is the tab number used all through the page: 0 weapons, 1 outfits,
// 2 shields. Sprites, Owns, Wear and StoreItem test the same numbers, so a change of order must be
// made in all of them.
const char* const kTabNames[ShopPage::TOTAL_PAGE_COUNT] = {"WeaponsTab", "OutfitsTab", "ShieldsTab"};
const char* const kTabLabels[ShopPage::TOTAL_PAGE_COUNT] = {"WEAPONS", "OUTFITS", "SHIELDS"};

}  // namespace

// ---- ShopItem

void ShopItem::SetLocked() { ShowLocked(true); }
void ShopItem::SetUnlocked() { ShowLocked(false); }

// Also ends any highlight, since the background is painted anew. A locked cell's button is
// switched off, so its item cannot be chosen by a tap.
void ShopItem::ShowLocked(bool locked) {
  _locked = locked;
  _randomSelected = false;
  if (BackgroundImage) (locked ? LockedSprite : UnlockedSprite).ApplyTo(*BackgroundImage);
  SetShown(ItemImage, !locked);
  SetShown(LockImage, locked);
  if (ItemButton) ItemButton->interactable = !locked;
}

// Taking the highlight off goes back to the background that fits the lock state, so the cell need
// not be told again whether it is locked.
void ShopItem::SetRandomSelected(bool selected) {
  _randomSelected = selected;
  if (!BackgroundImage) return;
  (selected ? RandomSelectedSprite : _locked ? LockedSprite : UnlockedSprite).ApplyTo(*BackgroundImage);
}

void ShopItem::SetWorn(bool worn) { SetShown(WornMark, worn); }

// Pictures are children of ItemImage named after the sprite, and the name decides which one shows.
// Asking for the current name again returns at once, which keeps repeated refreshes cheap.
void ShopItem::SetItemSprite(const std::string& picture) {
  if (!ItemImage || picture == _sprite) return;
  _sprite = picture;
  // Each picture is built once and kept, hidden, for the next time its tab shows.
  GameObject* shown = nullptr;
  for (Transform* ch : ItemImage->transform().Children()) {
    bool match = ch->gameObject()->name() == picture;
    ch->gameObject()->SetActive(match);
    if (match) shown = ch->gameObject();
  }
  if (shown) return;
  static const ShopLook kNoLook;
  // Without a look the empty one is used, and its Item draws the question mark.
  const ShopLook& look = _look ? *_look : kNoLook;
  auto* rt = ItemImage->GetComponent<RectTransform>();
  float size = rt ? std::min(rt->sizeDelta.x, rt->sizeDelta.y) : 100.0f;
  BuildShopItemPicture(ItemImage, picture, {0, 0}, size, look.Item(picture));
}

// ---- ShopTabBar

void ShopTabBar::ShowActive(int index) {
  // An index outside the list paints every tab as not active.
  for (size_t i = 0; i < TabImages.size(); ++i)
    if (TabImages[i]) (static_cast<int>(i) == index ? ActiveSprite : NotActiveSprite).ApplyTo(*TabImages[i]);
}

void ShopTabBar::OnTabClicked(int index) {
  if (ShopPage && ShopPage->IsRandomPickStarted()) return;
  if (index < 0 || index >= static_cast<int>(TabImages.size())) return;
  ShowActive(index);
  // The page switches its tab and redraws its cells in answer to this event, through OnTabChanged.
  TabChanged.Raise(index);
  // The active tab sits over the border, the others under it.
  if (BorderRectTransform) BringToFront(BorderRectTransform->transform());
  // Must come after the border's move: the order is then other tabs, border, active tab.
  if (index < static_cast<int>(TabRectTransforms.size()) && TabRectTransforms[static_cast<size_t>(index)])
    BringToFront(TabRectTransforms[static_cast<size_t>(index)]->transform());
}

// ---- UnlockParticles

void UnlockParticles::Play(const RectTransform& rect) {
  auto* self = GetComponent<RectTransform>();
  if (!self || Sparks.empty()) return;
  // A burst may start while the last one still flies. Its tweens are stopped first, or they would
  // go on moving the same sparks and hide them too early.
  for (TweenHandle& t : _tweens) t.Kill();
  _tweens.clear();
  Rect from = rect.CanvasRect(), origin = self->CanvasRect();
  // The sparks are placed relative to this object's centre, so the cell's centre is converted: a
  // cell at (600, 900) with this object at (540, 960) gives (60, -60).
  Vec2 centre{from.CenterX() - origin.CenterX(), from.CenterY() - origin.CenterY()};
  // A full turn shared out evenly: with 16 sparks each is 22.5 degrees from the next.
  const float step = 6.2831853f / static_cast<float>(Sparks.size());
  _playing = true;
  for (size_t i = 0; i < Sparks.size(); ++i) {
    RectTransform* s = Sparks[i];
    GameObject* go = s->gameObject();
    float a = step * static_cast<float>(i);
    // Every second spark flies only 62 percent as far, which makes two rings.
    float reach = kReach * (i % 2 ? 0.62f : 1.0f);
    s->anchoredPosition = centre;
    go->transform().SetLocalScale({1, 1, 1});
    go->SetActive(true);
    if (auto* g = go->GetComponent<CanvasGroup>()) {
      g->alpha = 1;
      _tweens.push_back(Tween::Fade(g, 0.0f, kSeconds).SetEase(Ease::InQuad).SetTarget(gameObject()));
    }
    _tweens.push_back(Tween::AnchorMove(s, centre + Vec2{std::cos(a), std::sin(a)} * reach, kSeconds)
                          .SetEase(Ease::OutQuad)
                          .SetTarget(gameObject()));
    _tweens.push_back(Tween::Scale(&go->transform(), 0.4f, kSeconds).SetTarget(gameObject()));
  }
  // All tweens last kSeconds, so the end of the last one stands for the end of the burst. The list
  // cannot be empty here, because each spark adds at least a move and a scale.
  _tweens.back().OnComplete([this] {
    _playing = false;
    for (RectTransform* s : Sparks) s->gameObject()->SetActive(false);
  });
}

// ---- ShopPage

void ShopPage::Awake() {
  _user = ControllerManager::User();
  ControllerManager* cm = ControllerManager::Instance;
  _skins = cm ? dynamic_cast<SkinController*>(cm->SkinController) : nullptr;
  // Falls back to a controller on this same object, which is where BuildShopPage puts one when the
  // registry has none.
  if (!_skins) _skins = GetComponent<SkinController>();
  _subs += UserController::GoldUpdated.Subscribe([this](int gold) { OnGoldUpdated(gold); });
  if (ShopTabBar) {
    _subs += ShopTabBar->TabChanged.Subscribe([this](int i) { OnTabChanged(i); });
    ShopTabBar->ShowActive(_currentPageIndex);
  }
  if (PageGroup) PageGroup->alpha = 0;
  if (Canvas) Canvas->SetEnabled(false);
  SetShown(Page, false);
  // Fills the cells and dresses the figure while the page is still hidden.
  RefreshPage(true);
}

void ShopPage::OnDestroy() {
  // Unsubscribing comes first, so that saving an item below cannot call back into a page that is
  // going away.
  _subs.Clear();
  *_alive = false;
  // The gold of a pick still running is paid: the item it would have stopped on is the player's.
  if (_isRandomPickStarted && _pickIndex >= 0) {
    _isRandomPickStarted = false;
    StoreItem(_currentPageIndex, _pickIndex);
  }
}

// Safe to repeat for an owned item: the list gets no duplicate and the item is just worn. The
// inventory is copied, extended and set as a whole, so {0, 3} with item 5 becomes {0, 3, 5}.
void ShopPage::StoreItem(int tab, int index) {
  if (!_user) return;
  if (!Owns(tab, index)) {
    std::vector<int> list = tab == 0 ? _user->GetWeaponInventory() : tab == 1 ? _user->GetOutfitInventory()
                                                                              : _user->GetShieldInventory();
    list.push_back(index);
    if (tab == 0) _user->SetWeaponInventory(list);
    else if (tab == 1) _user->SetOutfitInventory(list);
    else _user->SetShieldInventory(list);
  }
  Wear(tab, index);  // a forced save: the item and the gold are on disk
}

// Without a controller the list is empty, and RefreshPage then gives each cell the unknown
// picture.
const std::vector<std::string>& ShopPage::Sprites(int tab) const {
  static const std::vector<std::string> kNone;
  if (!_skins) return kNone;
  return tab == 0 ? _skins->WeaponSprites : tab == 1 ? _skins->OutfitSprites : _skins->ShieldSprites;
}

// Without a user nothing counts as owned, so all cells show as locked.
bool ShopPage::Owns(int tab, int index) const {
  if (!_user) return false;
  UserController& u = *_user;
  const std::vector<int>& list = tab == 0 ? u.GetWeaponInventory() : tab == 1 ? u.GetOutfitInventory() : u.GetShieldInventory();
  return Contains(list, index);
}

// Does not check ownership. Callers must: ItemSelected asks Owns first, and StoreItem adds the
// item before wearing it.
void ShopPage::Wear(int tab, int index) {
  if (!_user) return;
  if (tab == 0) _user->SetSelectedWeapon(index);
  else if (tab == 1) _user->SetSelectedOutfit(index);
  else _user->SetSelectedShield(index);
}

// Reads the selection from the profile, so a new choice has to go through Wear before it can be
// seen on the figure.
void ShopPage::DressPreview() {
  if (!CharacterInventory || !_user) return;
  CharacterInventory->SetWeapon(_user->GetSelectedWeapon());
  CharacterInventory->SetOutfit(_user->GetSelectedOutfit());
  CharacterInventory->SetShield(_user->GetSelectedShield());
}

void ShopPage::SetUsable(Button* button, bool usable) {
  if (!button) return;
  button->interactable = usable;
  GameObject* go = button->gameObject();
  auto* group = go->GetComponent<CanvasGroup>();
  // The group is added at the first use. It dims the labels and coins on the button together with
  // its background.
  if (!group) group = go->AddComponent<CanvasGroup>();
  group->alpha = usable ? 1.0f : 0.5f;
}

void ShopPage::OnGoldUpdated(int gold) {
  if (GoldText) GoldText->text = std::to_string(gold);
}

// Can be called at any time, also during a pick. The flag says whether the figure is dressed
// again; gold, price and the unlock button are updated in either case.
void ShopPage::RefreshPage(bool updateSelectedSkin) {
  if (updateSelectedSkin) DressPreview();
  const std::vector<std::string>& sprites = Sprites(_currentPageIndex);
  int selected = !_user ? -1
                 : _currentPageIndex == 0 ? _user->GetSelectedWeapon()
                 : _currentPageIndex == 1 ? _user->GetSelectedOutfit()
                                          : _user->GetSelectedShield();
  _lockedItemCount = 0;
  for (size_t i = 0; i < ShopItems.size(); ++i) {
    ShopItem* cell = ShopItems[i];
    int index = static_cast<int>(i);
    // A running pick owns the looks of the cells until it is over.
    if (_isRandomPickStarted) {
      // The cells keep their highlight, but locked ones still have to be counted, because the
      // count was reset above and decides about the unlock button.
      _lockedItemCount += cell->IsLocked();
      continue;
    }
    cell->ItemIndex = index;
    // There may be fewer sprites than cells; the cells left over show the unknown picture.
    cell->SetItemSprite(i < sprites.size() ? sprites[i] : std::string("Skins/Unknown"));
    bool owned = Owns(_currentPageIndex, index);
    if (owned) {
      cell->SetUnlocked();
    } else {
      cell->SetLocked();
      ++_lockedItemCount;
    }
    cell->SetWorn(owned && index == selected);
  }
  if (PriceText) PriceText->text = std::to_string(kUnlockPrice);
  int gold = _user ? _user->GetGold() : 0;
  // Usable only when no pick runs, the gold covers the price and this tab still has a locked cell.
  SetUsable(UnlockRandomButton, !_isRandomPickStarted && gold >= kUnlockPrice && _lockedItemCount > 0);
  OnGoldUpdated(gold);
}

void ShopPage::OpenPage() {
  // Stops a closing fade that still runs, which would otherwise hide the reopened page at its end.
  _fade.Kill();
  if (Canvas) Canvas->SetEnabled(true);
  SetShown(Page, true);
  if (PageGroup) {
    // Closing switched this off, so it has to be switched on again.
    PageGroup->interactable = true;
    PageGroup->alpha = 0;
    _fade = Tween::Fade(PageGroup, 1.0f, kFadeSeconds).SetEase(Ease::OutQuad).SetTarget(gameObject());
  }
  SetShown(ShopContainer, true);
  bool wasOpen = _isPageOpen;
  _isPageOpen = true;
  RefreshPage(true);
  // During the closing fade _isPageOpen is still true. Reopening then finds the earlier routine
  // running, and a second one must not be started beside it.
  if (!wasOpen) StartRoutine(WatchRewardedVideo());
  BattleLog::Emit("shop_opened", {{"tab", _currentPageIndex}});
}

// Asks again at intervals, since a video can become ready while the page is open. The loop ends by
// itself at the first check after the page has closed.
Routine ShopPage::WatchRewardedVideo() {
  while (_isPageOpen) {
    SetUsable(FreeCoinButton, !_isWaitingForVideo && IAdService::Current().IsRewardedVideoLoaded());
    co_await WaitSeconds(kAdCheckSeconds);
  }
}

void ShopPage::OnCloseButtonClicked() {
  // The gold of a running pick is already paid: the page stays until its item is unlocked.
  if (!_isPageOpen || _isRandomPickStarted) return;
  AudioController::Click();
  // Listeners hear of the closing when the fade starts, not when the page is gone.
  PageClosed.Raise();
  if (PageGroup) PageGroup->interactable = false;
  SetShown(ShopContainer, false);
  _fade.Kill();
  auto done = [this] {
    if (Canvas) Canvas->SetEnabled(false);
    SetShown(Page, false);
    // Set only when the page is hidden, so the figure keeps turning through the fade.
    _isPageOpen = false;
  };
  if (!PageGroup) {
    done();
    return;
  }
  _fade = Tween::Fade(PageGroup, 0.0f, kFadeSeconds).SetEase(Ease::OutQuad).SetTarget(gameObject()).OnComplete(done);
}

void ShopPage::Update() {
  if (!_isPageOpen || !CharacterTransform) return;
  // The step is scaled by the frame time, so the speed does not depend on the frame rate. The
  // remainder keeps the angle under a full turn: 359 plus 2 gives 1.
  float yaw = CharacterTransform->LocalEulerAngles().y + kTurntableDegreesPerSecond * Time::DeltaTime();
  CharacterTransform->SetLocalEulerAngles({0, std::fmod(yaw, 360.0f), 0});
}

void ShopPage::OnTabChanged(int index) {
  // The running pick stores its item under _currentPageIndex, so a change of tab now would put the
  // item into the wrong inventory.
  if (_isRandomPickStarted || index < 0 || index >= TOTAL_PAGE_COUNT) return;
  AudioController::Click();
  _currentPageIndex = index;
  RefreshPage(true);
}

// A tap on an item that is not owned changes nothing in the profile. The refresh moves the worn
// mark and dresses the figure.
void ShopPage::ItemSelected(int index) {
  AudioController::Click();
  if (_isRandomPickStarted) return;
  if (Owns(_currentPageIndex, index)) Wear(_currentPageIndex, index);
  RefreshPage(true);
}

// Callers use the result as an index into max entries, so max itself must not come up. After 100
// draws the last number is returned even if it equals the one to avoid, so a range with a single
// value cannot loop forever.
int ShopPage::GetRandomNumberNotEqualTo(int number, int min, int max) {
  int r = Random::Range(min, max);
  for (int tries = 0; r == number && tries < 99; ++tries) r = Random::Range(min, max);
  return r;
}

void ShopPage::OnUnlockRandomButtonClicked() {
  AudioController::Click();
  if (_isRandomPickStarted) return;
  // Collected from what the cells show now, so a pick can land only on items of the open tab.
  std::vector<ShopItem*> locked;
  for (ShopItem* cell : ShopItems)
    if (cell->IsLocked()) locked.push_back(cell);
  // Too little gold, or nothing left to unlock on this tab: nothing is taken.
  if (!_user || _user->GetGold() < kUnlockPrice || locked.empty()) {
    RefreshPage(false);
    return;
  }
  // Raised before the gold is taken, so a refresh caused by the new amount already leaves the
  // cells alone. UnlockCell lowers it again.
  _isRandomPickStarted = true;
  SetUsable(UnlockRandomButton, false);
  _unlockStartTime = Time::GameTime();
  _user->SetGold(_user->GetGold() - kUnlockPrice);
  StartRoutine(RandomPick(std::move(locked)));
}

// The list is taken by value because the routine outlives the click handler that made it.
Routine ShopPage::RandomPick(std::vector<ShopItem*> locked) {
  // With one cell there is nothing to choose and no second number to draw, so it is unlocked after
  // a single highlight's time.
  if (locked.size() == 1) {
    _pickCell = locked[0];
    _pickIndex = _pickCell->ItemIndex;
    co_await WaitSeconds(kHighlightSeconds);
    UnlockCell(locked[0]);
    co_return;
  }
  const int count = static_cast<int>(locked.size());
  while (Time::GameTime() - _unlockStartTime < kPickSeconds) {
    int position = GetRandomNumberNotEqualTo(_previousRandomNumber, 0, count);
    _previousRandomNumber = position;
    _pickCell = locked[static_cast<size_t>(position)];
    // Noted at each step, so that OnDestroy can still hand over the item if the page goes away in
    // mid-pick.
    _pickIndex = _pickCell->ItemIndex;
    // Repaints only the locked cells: the new one lights up, the one before goes dark, and owned
    // cells stay as they are.
    for (ShopItem* cell : locked) cell->SetRandomSelected(cell == _pickCell);
    if (AudioController* a = Sound()) a->PlayRandomItemSelect();
    co_await WaitSeconds(kHighlightSeconds);
  }
  // The cell lit last is the one won; there is no separate draw for the prize.
  UnlockCell(_pickCell);
}

void ShopPage::UnlockCell(ShopItem* cell) {
  cell->SetRandomSelected(false);
  // Comes before BuyItem, whose refresh runs while the pick flag is still up and counts locked
  // cells by their state.
  cell->SetUnlocked();
  if (UnlockParticleSystem) {
    if (auto* rt = cell->GetComponent<RectTransform>()) UnlockParticleSystem->Play(*rt);
  }
  BuyItem(cell->ItemIndex);
  _pickCell = nullptr;
  _pickIndex = -1;
  // Lowered only after the item is stored. The last refresh below can then redraw the cells with
  // the worn mark and make the unlock button usable again.
  _isRandomPickStarted = false;
  BattleLog::Emit("skin_unlocked", {{"tab", _currentPageIndex}, {"item", cell->ItemIndex},
                                     {"seconds", Time::GameTime() - _unlockStartTime}});
  RefreshPage(true);
}

// Takes no gold: the price was paid in OnUnlockRandomButtonClicked when the pick began.
void ShopPage::BuyItem(int index) {
  if (!_user) return;
  StoreItem(_currentPageIndex, index);
  if (AudioController* a = Sound()) a->PlayItemUnlock();
  RefreshPage(true);
}

void ShopPage::FreeCoinButtonClicked() {
  AudioController::Click();
  if (_isWaitingForVideo) return;
  _isRewardedVideoWatched = false;
  // The answer may come after the page is destroyed, so the callback also carries a weak pointer
  // to the page's life flag.
  std::weak_ptr<bool> alive = _alive;
  bool shown = IAdService::Current().ShowRewardedVideo(RewardedType::ShopPage, [this, alive](bool watched) {
    // Paid even when the page went away meanwhile: the video was watched.
    if (watched) {
      // The user is looked up anew instead of read from _user, because the page may no longer
      // exist at this point.
      if (UserController* u = ControllerManager::User()) u->SetGold(u->GetGold() + kFreeCoinGold);
      BattleLog::Emit("shop_free_coins", {{"gold", kFreeCoinGold}});
    }
    // Nothing of the page may be touched before this test. It covers both cases: the flag is gone,
    // or OnDestroy has set it to false.
    if (alive.expired() || !*alive.lock()) return;
    _isRewardedVideoWatched = watched;
    _isWaitingForVideo = false;
    // The new gold may make the unlock button usable. The free coin button is not part of a
    // refresh and is set on its own below.
    RefreshPage(false);
    SetUsable(FreeCoinButton, IAdService::Current().IsRewardedVideoLoaded());
  });
  _isWaitingForVideo = shown;
  SetUsable(FreeCoinButton, false);
}

// ---- building

namespace {


// Decoration with this setting lets touches pass to what lies under it. Only images that exist at
// the call are changed, so children added later keep their own setting.
void UnclickableTree(GameObject* go) {
  std::vector<Image*> images;
  go->GetComponentsInChildren<Image>(images, true);
  for (Image* i : images) i->raycastTarget = false;
}

// The figure of the preview: every part of every item, the chosen ones shown by CharacterInventory.
void BuildFigure(ShopPage* page, GameObject* preview, SkinController& skins, const ShopLook& look) {
  auto* inventory = preview->AddComponent<CharacterInventory>();
  page->CharacterInventory = inventory;
  GameObject* pedestal = UiFactory::Panel("Pedestal", preview, {0.5f, 0}, {0, 40}, {420, 90}, Color::Hex(0x1d3a78), 45);
  pedestal->GetComponent<Image>()->colorTop = Color::Hex(0x4a7fd8);
  pedestal->GetComponent<Image>()->borderColor = Color(1, 1, 1, 0.5f);
  pedestal->GetComponent<Image>()->borderWidth = 4;
  // The figure's measures are all fractions of this. The hand is at (93.6, -86.4). The weapon's
  // box is 280.8 high and centred at -7.8, and its grip lies 78.6 below that centre, so it meets
  // the hand at -86.4.
  const float body = 360;
  // The pedestal is not a child of this node, so Update turns the figure without it.
  GameObject* turntable = UiFactory::Node("CharacterTransform", preview, {0.5f, 0}, {0, 230}, {body, body});
  page->CharacterTransform = &turntable->transform();
  auto parts = [&](const std::vector<std::string>& names, const char* prefix, Vec2 at, float size, bool head,
                   std::vector<GameObject*>& out) {
    for (size_t i = 0; i < names.size(); ++i) {
      const ShopItemLook& item = look.Item(names[i]);
      const auto& shapes = head ? item.Head : item.Shapes;
      GameObject* p = BuildShopPicture(turntable, prefix + std::to_string(i), at, size, shapes);
      p->SetActive(false);
      // Added even when the item has no shapes for this part, such as an outfit without a head.
      // The place in each list thus stays equal to the item's index.
      out.push_back(p);
    }
  };
  // Drawn back to front: the weapon behind the hand, the body, the head, the shield in front.
  // The weapon's grip (at -28 of its box) sits in the right hand (at 26, -24 of the body's box).
  parts(skins.WeaponSprites, "Weapon", {body * 0.26f, body * (-0.24f + 0.28f * 0.78f)}, body * 0.78f, false,
        inventory->WeaponInventory);
  parts(skins.OutfitSprites, "Outfit", {0, 0}, body, false, inventory->OutfitInventory);
  // Heads are a pass of their own after all bodies, with the same centre and size, so the two
  // halves of an outfit fit together.
  parts(skins.OutfitSprites, "Head", {0, 0}, body, true, inventory->HeadInventory);
  // Made after the weapons, so it covers the grip. It is in none of the inventory's lists and
  // stays visible whatever is worn.
  GameObject* hand = UiFactory::Panel("Hand", turntable, {0.5f, 0.5f}, {body * 0.26f, -body * 0.24f},
                                      {body * 0.11f, body * 0.11f}, Color::Hex(0xf2c9a0), body);
  hand->GetComponent<Image>()->raycastTarget = false;
  parts(skins.ShieldSprites, "Shield", {-body * 0.26f, -body * 0.14f}, body * 0.52f, false, inventory->ShieldInventory);
}

}  // namespace

ShopPage* BuildShopPage(Scene& scene) {
  // Has to live until the build is done: components are added first and get their references
  // afterwards, and the page reads those references in Awake.
  Scene::BuildScope scope(scene);
  MenuLook menu = MenuLook::Load();
  std::shared_ptr<const ShopLook> look = ShopLook::Load();

  GameObject* root = UiFactory::CanvasRoot("ShopCanvas", 20);
  // The skin lists, before the page wakes: the registry's, or read here for a page built on its own.
  ControllerManager* cm = ControllerManager::Instance;
  SkinController* skins = cm ? dynamic_cast<SkinController*>(cm->SkinController) : nullptr;
  if (!skins) {
    // Added to the root because the page goes there too and looks for it on its own object.
    skins = root->AddComponent<SkinController>();
    std::string error;
    auto text = Resources::LoadText("units/Skins", &error);
    // A failed read is logged and the build goes on.
    if (!text || !skins->LoadFromJson(*text, "units/Skins", &error)) Log::Error("shop: ", error);
  }

  GameObject* page = UiFactory::Node("ShopPage", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  page->GetComponent<RectTransform>()->Stretch();
  auto* group = page->AddComponent<CanvasGroup>();
  GameObject* back = UiFactory::Panel("Background", page, {0.5f, 0.5f}, {0, 0}, {0, 0}, menu.BackgroundBottom);
  back->GetComponent<RectTransform>()->Stretch();
  back->GetComponent<Image>()->colorTop = menu.BackgroundTop;

  // Top: gold, title, close.
  GameObject* gold = UiFactory::Panel("GoldParent", page, {0, 1}, {205, -120}, {330, 110}, menu.Panel, 55);
  UnclickableTree(gold);
  MakeCoin(gold, {0, 0.5f}, {55, 0}, 96);
  Text* goldText = Outlined(UiFactory::Label("GoldText", gold, {0.5f, 0.5f}, {40, 0}, {230, 100}, "0", 64), menu.Outline, 5);
  GameObject* ribbon = UiFactory::Panel("Ribbon", page, {0.5f, 1}, {20, -120}, {400, 120}, PopupStyle::Ribbon(), 40);
  ribbon->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Ribbon(), Color::White(), 0.3f);
  UnclickableTree(ribbon);
  Outlined(UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {380, 110}, "SHOP", 80), menu.Outline, 6);
  // A node of its own, so that the close button can be moved above the grid at the end.
  GameObject* corner = UiFactory::Node("CloseCorner", page, {1, 1}, {-130, -130}, {180, 180});

  // The preview of the dressed unit.
  GameObject* stage = UiFactory::Panel("Stage", page, {0.5f, 0.5f}, {0, 525}, {1000, 510}, menu.Panel, 60);
  UnclickableTree(stage);
  GameObject* preview = UiFactory::Node("CharacterPreview", stage, {0.5f, 0.5f}, {0, 10}, {500, 500});

  // Tabs over the item grid.
  GameObject* tabs = UiFactory::Node("ShopTabBar", page, {0.5f, 0.5f}, {0, 205}, {1000, 130});
  auto* bar = tabs->AddComponent<ShopTabBar>();
  bar->ActiveSprite = look->TabActive;
  bar->NotActiveSprite = look->TabNotActive;
  GameObject* border = UiFactory::Panel("Border", tabs, {0.5f, 0}, {0, 4}, {1000, 12}, look->TabActive.color, 6);
  border->GetComponent<Image>()->raycastTarget = false;
  bar->BorderRectTransform = border->GetComponent<RectTransform>();

  GameObject* container = UiFactory::Panel("ShopContainer", page, {0.5f, 0.5f}, {0, -255}, {1000, 800}, menu.Panel, 40);
  container->GetComponent<Image>()->raycastTarget = false;

  // The bottom row: the random unlock with its price, and free coins for a video.
  GameObject* unlockParent = UiFactory::Node("UnlockRandomParent", page, {0.5f, 0}, {-170, 170}, {600, 180});
  // Made without a handler, since the page it would call does not exist yet; the listener is added
  // further down.
  Button* unlock = UiFactory::MakeButton("UnlockRandomButton", unlockParent, {0.5f, 0.5f}, {0, 0}, {600, 180},
                                         PopupStyle::Green(), "", 60, nullptr);
  Outlined(UiFactory::Label("Label", unlock->gameObject(), {0.5f, 0.5f}, {-95, 24}, {360, 64}, "UNLOCK", 58),
           Color(0, 0, 0, 0.45f), 3);
  Outlined(UiFactory::Label("Label2", unlock->gameObject(), {0.5f, 0.5f}, {-95, -30}, {360, 50}, "RANDOM", 40),
           Color(0, 0, 0, 0.45f), 3);
  GameObject* price = UiFactory::Panel("Price", unlock->gameObject(), {1, 0.5f}, {-120, 0}, {200, 110}, Color(0, 0, 0, 0.25f), 55);
  UnclickableTree(price);
  MakeCoin(price, {0, 0.5f}, {44, 0}, 70);
  // The text is replaced by the real price at the first refresh.
  Text* priceText = Outlined(UiFactory::Label("PriceText", price, {0.5f, 0.5f}, {30, 0}, {130, 100}, "100", 56),
                             Color(0, 0, 0, 0.45f), 3);
  Button* free = UiFactory::MakeButton("FreeCoinButton", page, {0.5f, 0}, {330, 170}, {340, 180}, PopupStyle::Orange(),
                                       "", 60, nullptr);
  MakeCoin(free->gameObject(), {0.5f, 0.5f}, {-80, 10}, 80);
  // This amount is fixed text, not made from kFreeCoinGold, so a change of that constant has to be
  // repeated here.
  Outlined(UiFactory::Label("Label", free->gameObject(), {0.5f, 0.5f}, {45, 10}, {160, 100}, "+50", 62),
           Color(0, 0, 0, 0.45f), 3);
  GameObject* badge = UiFactory::Panel("AdBadge", free->gameObject(), {0.5f, 0}, {0, 26}, {130, 44}, Color(0, 0, 0, 0.3f), 22);
  UnclickableTree(badge);
  UiFactory::Label("Label", badge, {0.5f, 0.5f}, {0, 0}, {130, 44}, "\u25B6 FREE", 30);

  // The sparks of an unlock, above everything but the close button.
  GameObject* sparks = UiFactory::Node("UnlockParticleSystem", page, {0.5f, 0.5f}, {0, 0}, {0, 0});
  sparks->GetComponent<RectTransform>()->Stretch();
  auto* burst = sparks->AddComponent<UnlockParticles>();
  for (int i = 0; i < 16; ++i) {
    // Colours go round in threes and sizes in twos: spark 4 is gold and large. The small, odd
    // sparks are the ones that Play sends less far.
    Color c = i % 3 == 0 ? Color::White() : i % 3 == 1 ? PopupStyle::Gold() : PopupStyle::Orange();
    GameObject* s = UiFactory::Panel("Spark" + std::to_string(i), sparks, {0.5f, 0.5f}, {0, 0},
                                     {i % 2 ? 30.0f : 44.0f, i % 2 ? 30.0f : 44.0f}, c, 44);
    s->GetComponent<Image>()->raycastTarget = false;
    s->GetComponent<Image>()->borderColor = Color::Hex(0xe8a317);
    s->GetComponent<Image>()->borderWidth = 4;
    // Play fades a spark through this group; without it the spark would move and shrink but not
    // fade.
    s->AddComponent<CanvasGroup>();
    s->SetActive(false);
    burst->Sparks.push_back(s->GetComponent<RectTransform>());
  }

  // Now the page: its references are set before it wakes.
  auto* shop = root->AddComponent<ShopPage>();
  shop->Canvas = root->GetComponent<Canvas>();
  shop->Page = page;
  shop->PageGroup = group;
  shop->GoldText = goldText;
  shop->PriceText = priceText;
  shop->ShopContainer = container;
  shop->UnlockRandomParent = unlockParent;
  shop->UnlockRandomButton = unlock;
  shop->FreeCoinButton = free;
  shop->UnlockParticleSystem = burst;
  shop->ShopTabBar = bar;
  // The link goes both ways: the page listens to the bar, and the bar asks the page whether a pick
  // is running.
  bar->ShopPage = shop;
  unlock->AddListener([shop] { shop->OnUnlockRandomButtonClicked(); });
  free->AddListener([shop] { shop->FreeCoinButtonClicked(); });
  shop->CloseButton = MakeCloseButton(corner, [shop] { shop->OnCloseButtonClicked(); });
  BuildFigure(shop, preview, *skins, *look);
  // Has to follow BuildFigure, which sets the inventory and the transform passed here.
  AddShopUnitPreview(preview, shop->CharacterInventory, shop->CharacterTransform);

  for (int i = 0; i < ShopPage::TOTAL_PAGE_COUNT; ++i) {
    // The tabs stand at -330, 0 and 330 and are 320 wide, which leaves gaps of 10. They are added
    // to the bar in tab order, as OnTabClicked uses the same index for both lists.
    Button* tab = UiFactory::MakeButton(kTabNames[i], tabs, {0.5f, 0}, {(i - 1) * 330.0f, 62}, {320, 120},
                                        look->TabNotActive.color, kTabLabels[i], 50, [bar, i] {
                                          bar->OnTabClicked(i);
                                        });
    bar->TabRectTransforms.push_back(tab->gameObject()->GetComponent<RectTransform>());
    bar->TabImages.push_back(tab->gameObject()->GetComponent<Image>());
  }
  // The border was made before the tabs and would lie under all of them.
  BringToFront(&border->transform());

  // Nine cells, three by three.
  for (int i = 0; i < ShopPage::ITEM_PER_PAGE; ++i) {
    // Counts from the top left, row by row: cell 5 has column 2 and row 1, so it sits at (315, 0),
    // on the right of the middle row.
    Vec2 at{(i % 3 - 1) * 315.0f, (1 - i / 3) * 255.0f};
    Button* b = UiFactory::MakeButton("Item" + std::to_string(i), container, {0.5f, 0.5f}, at, {290, 235},
                                      look->Locked.color, "", 40, [shop, i] { shop->ItemSelected(i); });
    GameObject* go = b->gameObject();
    auto* cell = go->AddComponent<ShopItem>();
    // Must be set before the first picture is asked for. A question mark drawn without it would be
    // kept under the item's name and shown again.
    cell->UseLook(look);
    cell->BackgroundImage = go->GetComponent<Image>();
    cell->BackgroundImage->cornerRadius = 36;
    cell->LockedSprite = look->Locked;
    cell->UnlockedSprite = look->Unlocked;
    cell->RandomSelectedSprite = look->Highlight;
    cell->ItemButton = b;
    cell->ItemIndex = i;
    // An empty holder: SetItemSprite puts the pictures under it and fits them to its size of 200.
    cell->ItemImage = UiFactory::Node("ItemImage", go, {0.5f, 0.5f}, {0, 0}, {200, 200});
    cell->LockImage = BuildShopPicture(go, "LockImage", {0, 0}, 150, look->Lock);
    GameObject* worn = UiFactory::Panel("WornMark", go, {1, 1}, {-30, -30}, {64, 64}, look->Worn, 32);
    worn->GetComponent<Image>()->borderColor = Color::White();
    worn->GetComponent<Image>()->borderWidth = 4;
    UiFactory::Label("Tick", worn, {0.5f, 0.5f}, {0, 0}, {64, 64}, "\u2713", 46);
    UnclickableTree(worn);
    // Hidden until a refresh finds that this item is owned and worn.
    worn->SetActive(false);
    cell->WornMark = worn;
    shop->ShopItems.push_back(cell);
  }
  // The tabs, the sparks and the close button draw over the grid.
  BringToFront(&tabs->transform());
  BringToFront(&sparks->transform());
  BringToFront(&corner->transform());
  // The caller still has to call OpenPage, since Awake leaves the page hidden.
  return shop;
}

}  // namespace fh
