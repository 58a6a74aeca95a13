#pragma once
// The popups that sell power-up and booster stock for gold or for watching a
// rewarded video, and the two watch-only popups.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "players/PowerUpStock.h"
#include "ui/shell/Ads.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class GameObject;

class StorePopup;
class Text;
class Transform;

// Gold and stock of one purchase: 3 for the price in gold, or 1 for a video.
class StockPurchasePopup : public Popup {
 public:
  static constexpr int kGoldCount = 3;
  static constexpr int kRewardedCount = 1;

  Text* GoldText = nullptr;
  Text* CountText = nullptr;
  GameObject* AdContainer = nullptr;
  GameObject* GoldContainer = nullptr;
  Button* BuyButton = nullptr;
  std::function<StorePopup*(Transform* parent)> StorePopupTemplate;

  void UpdateUI();
  void OnBuyButtonClicked();
  void OnCloseButtonClicked();
  bool IsRewardedOffered() const { return _isRewarded; }
  // The store popup open over this one, if any.
  StorePopup* OpenedStore() const;
  int Price() const { return _price; }

 protected:
  using StockGetter = int (IPowerUpStock::*)() const;
  using StockSetter = void (IPowerUpStock::*)(int);
  StockPurchasePopup(int price, RewardedType reason, bool rewardedAllowed, StockGetter get, StockSetter set)
      : _price(price), _reason(reason), _rewardedAllowed(rewardedAllowed), _get(get), _set(set) {}
  void SetCallback(std::function<void(bool)> onComplete) { _onComplete = std::move(onComplete); }
  static std::function<void(bool)> Unvalued(std::function<void()> f) {
    if (!f) return nullptr;
    return [f = std::move(f)](bool) { f(); };
  }
  void Awake() override;
  void OnDestroy() override {
    _loadedSub.Reset();
    _rewardedSub.Reset();
    _closedSub.Reset();
  }

 private:
  void OnRewardedLoaded();
  void OnRewarded();
  void OnRewardedClosed();
  void Finish(bool bought) {
    if (_onComplete) _onComplete(bought);
  }
  void AddStock(int n);
  int _price;
  RewardedType _reason;
  bool _rewardedAllowed;
  StockGetter _get;
  StockSetter _set;
  std::function<void(bool)> _onComplete;
  bool _isRewarded = false;
  bool _isRewardedWatched = false;
  bool _waitingForVideo = false;
  Subscription _loadedSub, _rewardedSub, _closedSub;
};

// The kinds: their price, stock and video reason; the gold-only ones call back without a value.
class BuyLightningBoosterPopup : public StockPurchasePopup {
 public:
  BuyLightningBoosterPopup();
  void Init(std::function<void(bool)> onComplete) { SetCallback(std::move(onComplete)); }
};

class BuyManaBoosterPopup : public StockPurchasePopup {
 public:
  BuyManaBoosterPopup();
  void Init(std::function<void(bool)> onComplete) { SetCallback(std::move(onComplete)); }
};

class BuyGoldFreezePopup : public StockPurchasePopup {
 public:
  BuyGoldFreezePopup();
  void Init(std::function<void()> onComplete) { SetCallback(Unvalued(std::move(onComplete))); }
};

class BuyGoldArmyPopup : public StockPurchasePopup {
 public:
  BuyGoldArmyPopup();
  void Init(std::function<void()> onComplete) { SetCallback(Unvalued(std::move(onComplete))); }
};

// Watch a video; the callback hears whether it paid out. Grants nothing itself.
class WatchPopup : public Popup {
 public:
  Button* WatchButton = nullptr;
  void Init(std::function<void(bool)> onComplete) { _onComplete = std::move(onComplete); }
  void OnWatchButtonClicked();
  void OnCloseButtonClicked();

 protected:
  explicit WatchPopup(RewardedType reason) : _reason(reason) {}
  void Awake() override;
  void Update() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  void End(bool watched);
  RewardedType _reason;
  std::function<void(bool)> _onComplete;
  bool _watched = false, _waiting = false, _ended = false;
  SubscriptionSet _subs;
};

class BuyFreezePopup : public WatchPopup {
 public:
  BuyFreezePopup() : WatchPopup(RewardedType::BuyFreezeButton) {}
};

class BuyArmyPopup : public WatchPopup {
 public:
  BuyArmyPopup() : WatchPopup(RewardedType::Army) {}
};

// Templates: the card with the offer, the price and the buy button.
BuyGoldFreezePopup* MakeBuyGoldFreezePopup(Transform* parent);
BuyGoldArmyPopup* MakeBuyGoldArmyPopup(Transform* parent);
BuyLightningBoosterPopup* MakeBuyLightningBoosterPopup(Transform* parent);
BuyManaBoosterPopup* MakeBuyManaBoosterPopup(Transform* parent);
BuyFreezePopup* MakeBuyFreezePopup(Transform* parent);
BuyArmyPopup* MakeBuyArmyPopup(Transform* parent);

}  // namespace fh
