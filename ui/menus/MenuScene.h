/*
 * Declares the components behind the menu: one keeps the selected page and the state of a drag
 * gesture, one holds the gold display and the menu buttons, and two smaller ones show the arena
 * and the lives. Their widget pointers start null and are public, so whoever builds the scene
 * fills them in. Page changes asked for by the three page buttons all pass through OpenPageAB.
 * BuildMenuScene is the entry point that puts the objects into a scene.
 */
#pragma once
// "MenuScene": three swipeable pages (store, main, cards) over a bottom bar;
// the main page shows the gold, the arena, the lives and the play button.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class CollectCoinUI;
class GameObject;
class Image;
class PopupController;
class RectTransform;
class Scene;
class ShopPage;
class Text;
class UserController;

// Marks the menu scene.
class MenuSceneController : public Component {};

// The values follow the swipe order with the main page at zero, so a difference is a distance in
// pages: from StorePage to CardPage is 1 - (-1) = 2.
enum class MenuPageAB : int { StorePage = -1, MainPage = 0, CardPage = 1 };

// Outside code reads the selected page and the drag state through getters, but may write
// IsDragDisabled directly.
class MainMenuUI : public Component {
 public:
  // Null until an instance is stored here, so test it before use.
  static inline MainMenuUI* Instance = nullptr;
  static constexpr float kDragThresholdRatio = 0.05f;
  static constexpr float kFlickSeconds = 0.2f;
  static constexpr float kFlickTurn = 0.1f;
  static constexpr float kSlowTurn = 0.5f;
  static constexpr float kPageSeconds = 0.5f;

  // Scene references.
  RectTransform* DragArea = nullptr;
  // These three share their names with the enumerators; the scoped enum keeps them apart, which is
  // why the handlers below must write MenuPageAB:: in front.
  RectTransform* StorePage = nullptr;
  RectTransform* MainPage = nullptr;
  RectTransform* CardPage = nullptr;
  // Inside this class the member hides the class Canvas, so the type would have to be written
  // fh::Canvas here.
  RectTransform* Canvas = nullptr;
  RectTransform* SelectImageAB = nullptr;

  Event<> OnPageDragBegin;
  Event<> OnPageDragEnd;
  Event<> LeaderboardPageOpened;  // the leaderboard button
  bool IsPageDragingNow() const { return _isPageDragingNow; }
  bool IsDragDisabled = false;
  MenuPageAB SelectedPage() const { return _selectedPageAB; }

  void OpenPageAB(MenuPageAB page);
  // The three button handlers only choose a page; a change to how pages open belongs in
  // OpenPageAB.
  void OnStoreButtonClicked() { OpenPageAB(MenuPageAB::StorePage); }
  void OnMainPageButtonClicked() { OpenPageAB(MenuPageAB::MainPage); }
  void OnCardPageButtonClicked() { OpenPageAB(MenuPageAB::CardPage); }
  void CheckNicknamePopup();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  float CanvasWidth() const;
  bool GestureCounts() const;
  void EndDrag(Vec2 pos);
  void PlacePages();

  MenuPageAB _selectedPageAB = MenuPageAB::MainPage;
  TweenHandle _activeTweener;
  Vec2 _dragStartPos, _lastDragPos;
  float _dragStartTime = 0;
  bool _isDragThresholdReached = false;
  bool _yTresholdReached = false;
  bool _isPageDragingNow = false;
  bool _gestureOnBar = false;
  bool _gestureDuringPopup = false;
  bool _pressed = false;
  PopupController* _popupController = nullptr;
  UserController* _userController = nullptr;
  SubscriptionSet _subs;
};

class MenuUI : public Component {
 public:
  Text* GoldText = nullptr;
  GameObject* GoldParent = nullptr;
  CanvasGroup* PageGroup = nullptr;
  Button* ShopButton = nullptr;
  Button* PlayButton = nullptr;
  Button* SettingsButton = nullptr;
  Button* PiggyBankButton = nullptr;
  GameObject* LoadingRotate = nullptr;
  // Qualified because the member has the same name as its type.
  fh::ShopPage* ShopPage = nullptr;
  CollectCoinUI* CollectCoin = nullptr;

  void EnableMenu(bool on);
  void OnTapToPlayClicked();
  void OnSettingsButtonClicked();
  void OnPiggyBankButtonClicked();
  void OnShopButtonClicked();
  void OnShopPageClosed();
  void OnGoldUpdated(int gold);
  // Only flips the flag: lifting the freeze does not redraw the gold by itself.
  void FreezeGold(bool on) { _isGoldFreezed = on; }
  bool IsGoldFreezed() const { return _isGoldFreezed; }
  // The piggy bank pays out (a video): the coins count the gold up.
  void OnCollectCoin(int gold);
  // A piggy-bank purchase started: the gold waits, the spinner turns.
  void OnPurchaseButtonClicked();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  // Subscriptions go first so that no event reaches a dying menu; dropping the token then makes
  // weak pointers to it expire.
  void OnDestroy() override {
    _subs.Clear();
    _alive.reset();
  }

 private:
  void OnPiggyPurchaseEnded(bool paid, int gold);
  bool _isTapToPlayClicked = false;
  bool _isGoldFreezed = false;
  TweenHandle _shopFade;
  bool _piggyPurchase = false;
  // A lifetime token: a callback holding a weak_ptr to it can tell whether the menu still exists.
  // The number inside has no meaning.
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
  UserController* _userController = nullptr;
  SubscriptionSet _subs;
};

// Keeps no state beyond its widgets: Show is given the level, and the static helpers work without
// a component.
class ArenaUI : public Component {
 public:
  static constexpr float kBarWidth = 431.01f;
  static constexpr float kBarHeight = 29.095f;

  Text* ArenaText = nullptr;
  Text* FillText = nullptr;
  RectTransform* FillBarRectTransform = nullptr;
  Image* ArenaImage = nullptr;

  // The arena of a player's level: 0..4 by level mod 50 in bands of ten.
  static int ArenaIndex(int level);
  static const char* ArenaName(int level);
  static std::string FillTextFor(int level);
  void Show(int level);

 protected:
  void Awake() override;
};

// Has no subscription set and no OnDestroy, so an event subscription added here needs its own
// clearing, as in MenuUI.
class LifeUI : public Component {
 public:
  Text* LifeText = nullptr;
  Text* TimeText = nullptr;
  Text* FullText = nullptr;
  Button* AddLifeButton = nullptr;

  void UpdateUI();
  void OnAddLifeButtonClicked();
  void HandleLife();
  static std::string GetPrettyTimeText(int seconds);

 protected:
  void Start() override;
  void Update() override;

 private:
  int _lostTime = 0;
  bool _isLifeFull = false;
  UserController* _userController = nullptr;
};

// Builds the menu scene's objects.
void BuildMenuScene(Scene& scene);

}  // namespace fh
