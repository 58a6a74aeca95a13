#pragma once
// The menu's left page: a scrolling list of the store's products with their
// prices, a free gold gift every 4 hours, gold for a rewarded video and a
// special offer with a 48-hour countdown.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "services/StoreProvider.h"
#include "ui/menus/StoreCells.h"

namespace fh {

class Button;
class CollectCoinUI;
class GameObject;
class MainMenuUI;
class MenuUI;
class RectTransform;
class ScrollRect;
class Text;
class UserController;

class StorePageUI : public Component {
 public:
  static constexpr float kRewardedCoinDelay = 0.3f;

  // Scene references.
  fh::MainMenuUI* MainMenuUI = nullptr;
  fh::MenuUI* MenuUI = nullptr;
  fh::ScrollRect* ScrollRect = nullptr;
  RectTransform* Content = nullptr;
  Text* _limitedTimeText = nullptr;
  Text* FreeGoldText = nullptr;
  Text* GoldText = nullptr;  // the page's own purse
  GameObject* SpecialOfferParent = nullptr;
  GameObject* NoAdsParent = nullptr;
  GameObject* LoadingRotate = nullptr;
  fh::CollectCoinUI* CollectCoinUI = nullptr;
  Button* RewardedGoldButton = nullptr;
  Button* FreeGoldButton = nullptr;
  Button* NoAdsButton = nullptr;
  std::vector<GameObject*> PowerUpBundles;
  // The list's sections, by name ("gifts", "special", ...), stacked in the look's order.
  std::vector<std::pair<std::string, GameObject*>> Sections;
  std::vector<std::string> SectionOrder;
  float SectionGap = 36;
  StoreShelf Shelf;

  // Handlers.
  void OnProductButtonClicked(const std::string& productId);
  void FreeGoldButtonClicked();
  void RewardedGoldButtonClicked();
  void OnProductsReady();
  void OnProductsInitialized(const std::vector<StoreProduct>& products);
  void OnPurchaseSuccessful(int gold);
  void OnPurchaseFailed();
  void EnableButtons(bool enabled);
  void UpdateUI();
  void CalculateLimitedTime();
  void UpdateFreeGoldText();
  static std::string GetPrettyTimeText(int seconds);

  bool IsUIReady() const { return _isUIReady; }
  // The page's purse holds still while a purchase runs or coins count up.
  bool IsGoldFrozen() const { return Shelf.Locked() || _counting; }
  // Stacks the shown sections and sizes the list to them.
  void Relayout();

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void RefreshRewardedButton();
  void CountUp(int amount);
  void AllowPageSwipe(bool allowed);

  int _limitedTime = -1;
  int _freeGoldTime = -1;
  bool _isUIReady = false;
  bool _isRewardedWatched = false;
  bool _waitingForVideo = false;
  bool _counting = false;
  bool _swipeBlocked = false;  // this page switched the menu's swipe off
  UserController* _user = nullptr;
  SubscriptionSet _subs;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Builds the store page under the menu's drag area; returns the page ("StorePage").
GameObject* MakeStorePage(GameObject* dragArea);

}  // namespace fh
