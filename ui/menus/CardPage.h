#pragma once
// The card screens of the menu: the grid of the nine cards on the right-hand
// page, a card's popup (unlock, upgrade with gold or once a day with a video,
// select), and the full-screen celebration after every unlock or upgrade.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/tween/Tween.h"
#include "profile/Progression.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class CardConfig;
class GameObject;
class Image;
class RectTransform;
class Scene;
class Text;
class Transform;
class UserController;
struct CardModel;

// What the editor would set: the grid, the tiles and each card's portrait (assets/ui/Cards.json).
struct CardLook {
  struct Portrait {
    Color Colour = Color::Hex(0x3b7de0);
    Color Gear = Color::Hex(0x9aa4b0);
  };
  int Columns = 3;
  float TileWidth = 320, TileHeight = 480;
  float ColumnGap = 25, RowGap = 30;
  float TopPadding = 30, BottomPadding = 40;
  float HeaderHeight = 300;
  // The bars keep their design sizes (tile 205 x 58.577, popup 137.6 x 22.53,
  // upgrade page 324 x 50) inside a frame scaled by these.
  float TileBarScale = 1.3f, PopupBarScale = 3.0f, UpgradeBarScale = 1.0f;
  // The upgrade page keeps its design places inside a stage scaled by this.
  float UpgradeStageScale = 1.4f;
  // The popup's buttons sit at x = -110 / 0 / 110 inside a frame scaled by this.
  float PopupButtonScale = 2.0f;
  Color TileDefault = Color::Hex(0xfff6e5);
  Color TileSelected = Color::Hex(0xffd34a);
  Color TileLocked = Color::Hex(0x8d97ad);
  std::vector<Portrait> Portraits;

  const Portrait& PortraitOf(int cardId) const;
  // Content height of a grid of `cards` tiles.
  float GridHeight(int cards) const;
  static CardLook Load();
  // False (and the look unchanged) with `error` naming the key when the text is not a valid look.
  bool LoadFromJson(const std::string& text, std::string* error);
};

class CardPageUI;

// One tile of the grid.
class CardElementUI : public Component {
 public:
  static constexpr float kBarWidth = 205;
  static constexpr float kBarHeight = 58.577f;

  // Visual parts.
  Button* TileButton = nullptr;
  Image* Background = nullptr;
  Text* NameText = nullptr;
  Text* ManaCostText = nullptr;
  Text* LevelText = nullptr;
  Text* ProgressText = nullptr;
  Text* UnlockLevelText = nullptr;
  Text* PriceText = nullptr;
  RectTransform* ProgressBar = nullptr;
  GameObject* Avatar = nullptr;
  GameObject* LockedAvatar = nullptr;
  GameObject* LockedContainer = nullptr;
  GameObject* UnlockedContainer = nullptr;
  GameObject* NotPurchasedContainer = nullptr;
  GameObject* UpgradeStatus = nullptr;
  Text* UpgradeStatusText = nullptr;

  void Init(CardPageUI* cardPage, int cardId);
  void UpdateUI();
  int CardId() const { return _cardId; }
  // What the tile shows: the card locked by level, unlockable, owned (and selected).
  enum class State { LockedByLevel, Unlockable, Owned, Selected };
  State Shown() const { return _state; }

 protected:
  void Awake() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  int _cardId = 0;
  const CardConfig* _cardConfig = nullptr;
  const CardModel* _cardModel = nullptr;
  CardPageUI* _cardPage = nullptr;
  bool _isClickHandlerAttached = false;
  State _state = State::LockedByLevel;
  SubscriptionSet _subs;
};

class CardPageUI : public Component {
 public:
  static inline CardPageUI* Instance = nullptr;
  static constexpr float kLockedStartY = 50;
  static constexpr float kLockedEndY = 130;
  static constexpr float kLockedMoveSeconds = 1.0f;
  static constexpr float kLockedFadeDelay = 0.3f;
  static constexpr float kLockedFadeSeconds = 0.7f;

  // The tile template and the container (the grid's content, moved by the scroll).
  std::function<CardElementUI*(GameObject* content, int index)> TileTemplate;
  RectTransform* Viewport = nullptr;
  RectTransform* Content = nullptr;
  // The locked message: its rectangle moves, its group fades.
  Text* UnlocksAtText = nullptr;
  RectTransform* UnlocksAtRect = nullptr;
  CanvasGroup* UnlocksAtGroup = nullptr;
  Text* GoldText = nullptr;
  std::vector<CardElementUI*> Tiles;

  void OnCardClicked(int i);
  // How far the grid is scrolled up (canvas units, 0 .. MaxScroll()).
  float Scroll() const { return _scroll; }
  float MaxScroll() const;
  void SetScroll(float y);
  bool IsLockedAnimationRunning() const { return _lockedAnimation.IsActive(); }
  // The touch in progress (or the last one) moved: a scroll or a page swipe, not a tap on a tile.
  bool GestureMoved() const { return _scrolledThisGesture || _horizontal; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void HandleScroll();

  UserController* _userController = nullptr;
  Sequence _lockedAnimation;
  float _scroll = 0;
  // The gesture in progress: its start, and whether it became a scroll.
  bool _pressed = false;
  bool _scrolling = false;
  bool _horizontal = false;
  bool _scrolledThisGesture = false;
  Vec2 _start, _last;
};

// The card's detail popup (PopupKind::Card).
class CardPopup : public Popup {
 public:
  static constexpr float kBarWidth = 137.6f;
  static constexpr float kBarHeight = 22.53f;
  static constexpr float kSplitX = 110;

  // On unlock CardUnlocked then CardUpgraded, on every upgrade CardUpgraded
  // (the same events as the progression rules raise); CardSelected on a choice.
  static inline Event<int>& CardUnlocked = Progression::CardUnlocked;
  static inline Event<int>& CardUpgraded = Progression::CardUpgraded;
  static inline Event<> CardSelected;

  Text* TitleText = nullptr;
  Text* ManaCostText = nullptr;
  Text* LevelText = nullptr;
  Text* ProgressText = nullptr;
  RectTransform* ProgressBar = nullptr;
  Text* DamageText = nullptr;
  Text* HitSpeedText = nullptr;
  Text* HitPointsText = nullptr;
  Text* TargetText = nullptr;
  Text* DamageDeltaText = nullptr;
  Text* HitSpeedDeltaText = nullptr;
  Text* HitPointsDeltaText = nullptr;
  Text* UnlockCostText = nullptr;
  Text* UpgradeCostText = nullptr;
  GameObject* Avatar = nullptr;
  GameObject* UpgradeContainer = nullptr;
  GameObject* UpgradeAdPart = nullptr;
  GameObject* UpgradeGoldPart = nullptr;
  GameObject* UnlockContainer = nullptr;
  GameObject* MaxLevelContainer = nullptr;
  GameObject* SelectContainer = nullptr;
  Button* UpgradeButton = nullptr;
  Button* UnlockButton = nullptr;
  Button* SelectButton = nullptr;
  Button* CloseButton = nullptr;
  // Fills the portrait of a card into `Avatar` (set by the template).
  std::function<void(int cardId)> DrawAvatar;

  void Init(int cardId, std::function<void()> onComplete);
  void UpdateUI();
  void OnUnlockButtonClicked();
  void OnUpgradeButtonClicked();
  void OnSelectButtonClicked();
  void OnCloseButtonClicked();

  int CardId() const { return _cardId; }
  int GoldCost() const { return _goldCost; }
  bool IsUpgradeWithRewarded() const { return _isUpgradeWithRewarded; }
  bool IsWaitingForVideo() const { return _waitingForVideo; }

 protected:
  void Awake() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  void OpenNoGold();
  void OnRewardedClosed();
  // Usable or not, and greyed out when not.
  void SetUpgradeUsable(bool on);
  void Finish();

  int _cardId = 0;
  const CardConfig* _cardConfig = nullptr;
  int _goldCost = 0;
  bool _isUpgradeWithRewarded = false;
  bool _isRewardedVideoWatched = false;
  bool _waitingForVideo = false;
  bool _done = false;
  std::function<void()> _onComplete;
  UserController* _user = nullptr;
  SubscriptionSet _subs;
};

// A little burst of sparkles around the upgraded card.
class SparkleBurst : public Component {
 public:
  std::vector<RectTransform*> Sparks;
  float Radius = 300;
  void Play();
  void Stop();
  bool IsPlaying() const { return _playing; }

 protected:
  void Update() override;

 private:
  bool _playing = false;
  double _startTime = 0;
};

// The full-screen celebration after every unlock and upgrade; a tap closes it.
class UpgradePageUI : public Component {
 public:
  static inline UpgradePageUI* Instance = nullptr;
  static constexpr float kUpgradeFillWidth = 324;
  static constexpr float kBarHeight = 50;
  static constexpr float kBarHeightAfter = 58.57f;
  static constexpr Vec2 kCardFrom{-118, 56};
  static constexpr Vec2 kCardTo{0, 137.64f};
  static constexpr Vec2 kTitleFrom{0, 328};
  static constexpr Vec2 kTitleTo{0, 442.64f};
  static constexpr float kCloseSeconds = 0.2f;

  Canvas* PageCanvas = nullptr;
  CanvasGroup* PageGroup = nullptr;
  RectTransform* CardRect = nullptr;
  CanvasGroup* CardGroup = nullptr;
  RectTransform* TitleRect = nullptr;
  CanvasGroup* TitleGroup = nullptr;
  Text* TitleText = nullptr;
  Text* NameText = nullptr;
  Text* LevelText = nullptr;
  Text* ManaText = nullptr;
  Text* ProgressText = nullptr;
  GameObject* CardImage = nullptr;
  RectTransform* FillBar = nullptr;
  SparkleBurst* Particles = nullptr;
  std::function<void(int cardId)> DrawAvatar;

  void ShowUpgradePage(int cardId);
  void CloseUpgradePage();
  void OnUserTouched() { CloseUpgradePage(); }
  bool IsShown() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Sequence _sequence;
  TweenHandle _closing;
  bool _disabledDrag = false;
  SubscriptionSet _subs;
};

// Opens the card popup for a card; false when the popup has no template.
bool ShowCardPopup(PopupController& popups, int cardId, std::function<void()> onComplete);
// The popup's template.
CardPopup* MakeCardPopup(Transform* parent);
// The card page's content under `page` (the menu's right-hand page, 1080 x 1920)
// and the upgrade page on its own canvas.
CardPageUI* BuildCardPage(GameObject* page);

}  // namespace fh
