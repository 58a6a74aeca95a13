#pragma once
// What the services need of the back-end client: the currency conversion,
// the revenue reports and the reachability notifier. The back-end client
// installs its own; until then the defaults answer as a request that could
// not be sent does (conversion: success false, result 0; reports: dropped;
// reachability: taken from the last answers the HTTP layer reported).
#include <functional>
#include <string>

#include "backend/Messages.h"
#include "engine/core/Event.h"

namespace fh {

class ICurrencyConverter {
 public:
  virtual ~ICurrencyConverter() = default;
  // Always calls back (on the main thread), with a default answer on failure.
  virtual void ConvertCurrencyRequest(const std::string& currency, double amount,
                                      std::function<void(const ConvertCurrencyResponseDTO&)> onComplete) = 0;
};

// The back-end's revenue and purchase events.
class IRevenueReporter {
 public:
  virtual ~IRevenueReporter() = default;
  virtual void SendBannerEvent(double revenue) = 0;
  virtual void SendInterstitialEvent(double revenue) = 0;
  virtual void SendRewardedEvent(double revenue) = 0;
  virtual void SendPurchaseEvent(const std::string& productId) = 0;
};

// The internet-reachability notifier. The HTTP layer reports each request's
// transport outcome; a change raises OnInternetConnectivityChanged.
class Reachability {
 public:
  static bool IsNetworkConnected() { return connected_; }
  static void Report(bool reached);
  static inline Event<bool> OnInternetConnectivityChanged;

 private:
  static inline bool connected_ = true;
};

struct BackendLink {
  ICurrencyConverter* Converter = nullptr;
  IRevenueReporter* Reporter = nullptr;
  // The current set; empty pointers are filled with the defaults.
  static BackendLink& Current();
  static void Install(BackendLink link);
};

}  // namespace fh
