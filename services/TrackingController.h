#pragma once
// Attribution: level milestones by event token, the revenue of every paid
// impression, and delivered purchases, into the sink "adjust". Tokens are
// settings (section "attribution").
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

struct AdInfo;

class TrackingController : public Component {
 public:
  static inline TrackingController* Instance = nullptr;

  bool IsAdjustInitialized() const { return _isAdjustInitialized; }
  void OnTrackingEnabled(bool enabled);
  void SendLevelEvent(int level);
  void SendAdRevenueEvent(const AdInfo& info);
  void SendPurchaseEvent(double price, const std::string& currency, const std::string& transactionId);
  void OnInterstitalEvent(const std::string& day, int count);
  void OnRewardedEvent(const std::string& day, int count);
  std::string GetEventToken(const std::string& key) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void TrackEvent(const std::string& token, const std::string& key);
  std::string _appToken;
  std::string _purchaseToken;
  std::map<std::string, std::string> _eventTokens;
  bool _isAdjustInitialized = false;
  SubscriptionSet _subs;
  Subscription _revenueSub;
};

}  // namespace fh
