#pragma once
// The skin shop: a full-screen page over the menu with three tabs (weapons,
// outfits, shields) of nine items each. Owned items are worn by a tap; a
// random unlock for 100 gold runs a highlight over the tab's locked items
// for 3 s and unlocks (and dresses) the one it stops on; a rewarded video
// gives 50 gold. The dressed figure on top turns on a turntable.
//
// Named for scripts and tests: "ShopPage/WeaponsTab", "OutfitsTab",
// "ShieldsTab", "Item0".."Item8", "UnlockRandomButton", "FreeCoinButton",
// "CloseButton", "GoldText", "PriceText", "CharacterPreview".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "ui/menus/ShopLook.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class CharacterInventory;
class GameObject;
class Image;
class RectTransform;
class Scene;
class ShopPage;
class SkinController;
class Text;
class Transform;
class UserController;

class ShopItem : public Component {
 public:
  Image* BackgroundImage = nullptr;
  GameObject* ItemImage = nullptr;  // holds the item's picture
  GameObject* LockImage = nullptr;  // the padlock of the locked look
  GameObject* WornMark = nullptr;   // the tick on the item being worn
  ShopSprite LockedSprite, UnlockedSprite, RandomSelectedSprite;
  Button* ItemButton = nullptr;
  int ItemIndex = 0;

  void SetLocked();
  void SetUnlocked();
  // Shows the picture of the item named `picture` (a sprite name of the skin lists).
  void SetItemSprite(const std::string& picture);
  void SetRandomSelected(bool selected);
  void SetWorn(bool worn);

  bool IsLocked() const { return _locked; }
  bool IsRandomSelected() const { return _randomSelected; }
  const std::string& ItemSprite() const { return _sprite; }
  void UseLook(std::shared_ptr<const ShopLook> look) { _look = std::move(look); }

 private:
  void ShowLocked(bool locked);
  std::shared_ptr<const ShopLook> _look;
  std::string _sprite;
  bool _locked = false;
  bool _randomSelected = false;
};

class ShopTabBar : public Component {
 public:
  Event<int> TabChanged;
  std::vector<RectTransform*> TabRectTransforms;
  std::vector<Image*> TabImages;
  RectTransform* BorderRectTransform = nullptr;
  ShopSprite ActiveSprite, NotActiveSprite;
  fh::ShopPage* ShopPage = nullptr;

  void OnTabClicked(int index);
  void ShowActive(int index);
};

// The unlock's burst of sparks from a cell: a fixed set of dots that fly out and fade.
class UnlockParticles : public Component {
 public:
  static constexpr float kSeconds = 0.7f;
  static constexpr float kReach = 230;
  std::vector<RectTransform*> Sparks;
  // Starts a burst centred on `rect` (a rectangle of the same canvas).
  void Play(const RectTransform& rect);
  bool IsPlaying() const { return _playing; }

 private:
  std::vector<TweenHandle> _tweens;
  bool _playing = false;
};

class ShopPage : public Component {
 public:
  static constexpr int TOTAL_PAGE_COUNT = 3;  // 0 weapons, 1 outfits, 2 shields
  static constexpr int ITEM_PER_PAGE = 9;
  static constexpr int kUnlockPrice = 100;
  static constexpr int kFreeCoinGold = 50;
  static constexpr float kPickSeconds = 3.0f;
  static constexpr float kHighlightSeconds = 0.2f;
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr float kTurntableDegreesPerSecond = 20.0f;
  static constexpr float kAdCheckSeconds = 1.0f;

  static inline Event<> PageClosed;

  // Scene references.
  fh::ShopTabBar* ShopTabBar = nullptr;
  std::vector<ShopItem*> ShopItems;
  CanvasGroup* PageGroup = nullptr;
  fh::Canvas* Canvas = nullptr;
  GameObject* Page = nullptr;  // "ShopPage", active while open
  GameObject* UnlockRandomParent = nullptr;
  Button* UnlockRandomButton = nullptr;
  Button* FreeCoinButton = nullptr;
  Button* CloseButton = nullptr;
  fh::CharacterInventory* CharacterInventory = nullptr;
  Text* PriceText = nullptr;
  UnlockParticles* UnlockParticleSystem = nullptr;
  GameObject* ShopContainer = nullptr;
  Text* GoldText = nullptr;
  Transform* CharacterTransform = nullptr;

  void OpenPage();
  void OnCloseButtonClicked();
  void ItemSelected(int index);
  void OnTabChanged(int index);
  void RefreshPage(bool updateSelectedSkin);
  void OnUnlockRandomButtonClicked();
  void BuyItem(int index);
  void FreeCoinButtonClicked();
  // A number of [min, max) other than `number` (redrawn up to 99 times).
  static int GetRandomNumberNotEqualTo(int number, int min, int max);

  bool IsRandomPickStarted() const { return _isRandomPickStarted; }
  bool IsPageOpen() const { return _isPageOpen; }
  int CurrentPageIndex() const { return _currentPageIndex; }
  int LockedItemCount() const { return _lockedItemCount; }
  int PreviousRandomNumber() const { return _previousRandomNumber; }
  bool IsRewardedVideoWatched() const { return _isRewardedVideoWatched; }
  // The sprite names of tab `tab` (empty without a skin list).
  const std::vector<std::string>& Sprites(int tab) const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine RandomPick(std::vector<ShopItem*> locked);
  Routine WatchRewardedVideo();
  void UnlockCell(ShopItem* cell);
  void DressPreview();
  bool Owns(int tab, int index) const;
  void Wear(int tab, int index);
  // Adds the item to the tab's inventory (when new) and wears it.
  void StoreItem(int tab, int index);
  void OnGoldUpdated(int gold);
  void SetUsable(Button* button, bool usable);

  UserController* _user = nullptr;
  SkinController* _skins = nullptr;
  int _currentPageIndex = 0;
  int _lockedItemCount = 0;
  double _unlockStartTime = 0;
  bool _isPageOpen = false;
  bool _isRandomPickStarted = false;
  bool _isRewardedVideoWatched = false;
  bool _isWaitingForVideo = false;
  int _previousRandomNumber = -1;
  ShopItem* _pickCell = nullptr;  // the cell the running pick would unlock now
  int _pickIndex = -1;            // and its item
  TweenHandle _fade;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  SubscriptionSet _subs;
};

// Builds the shop's canvas (closed) in the current scene and returns its page.
ShopPage* BuildShopPage(Scene& scene);

}  // namespace fh
