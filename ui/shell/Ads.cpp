#include "ui/shell/Ads.h"

namespace fh {
namespace {
LocalAds& StandIn() {
  static LocalAds local;
  return local;
}
IAdService*& Slot() {
  static IAdService* current = &StandIn();
  return current;
}
}  // namespace

// The names must stay in the order of the enum's values, which index them; values outside 0 to 13
// give "Unknown".
const char* RewardedTypeName(RewardedType type) {
  static const char* const names[] = {"UpgradeButton", "FreeMenuGold", "Army", "Freeze", "LuckySpin",
                                      "MultiplyGold", "PiggyBank", "Life", "ShopPage", "CardUpgrade",
                                      "BuyArmyButton", "BuyFreezeButton", "LightningBooster", "ManaBooster"};
  int i = static_cast<int>(type);
  return i >= 0 && i < 14 ? names[i] : "Unknown";
}

IAdService& IAdService::Current() { return *Slot(); }
void IAdService::Set(IAdService* service) { Slot() = service ? service : &StandIn(); }
bool IAdService::IsStandIn() { return Slot() == &StandIn(); }

// A reward is only noted, and the answer comes at the close: rewarded then closed gives true,
// closed alone gives false.
bool IAdService::ShowRewardedVideo(RewardedType type, std::function<void(bool)> onClosed) {
  if (!IsRewardedVideoLoaded()) return false;
  struct Ask {
    bool paid = false, done = false;
    std::function<void(bool)> onClosed;
    SubscriptionSet subs;
  };
  auto ask = std::make_shared<Ask>();
  ask->onClosed = std::move(onClosed);
  std::weak_ptr<Ask> weak = ask;
  auto finish = [ask]() mutable {
    // The subscriptions hold the only reference; move it out before they go.
    std::shared_ptr<Ask> keep = ask;
    if (keep->done) return;
    keep->done = true;
    auto cb = std::move(keep->onClosed);
    bool paid = keep->paid;
    // Unsubscribing before the callback lets it ask for another video without this request hearing
    // the new one's events.
    keep->subs = SubscriptionSet();
    if (cb) cb(paid);
  };
  ask->subs += OnRewardedAdRewarded.Subscribe([weak] {
    if (auto a = weak.lock()) a->paid = true;
  });
  ask->subs += OnRewardedAdClosed.Subscribe(finish);
  ask->subs += OnRewardedAdFailedToDisplay.Subscribe([ask, finish]() mutable {
    ask->paid = false;
    finish();
  });
  // Comes after the subscriptions, so events raised during the call itself are not missed.
  ShowRewardedVideo(type);
  return true;
}

}  // namespace fh
