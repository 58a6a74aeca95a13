/*
 * Holds the shared converter and reporter that services call, with offline defaults that answer
 * with an empty result or drop the event. It also turns reported request outcomes into
 * connectivity change events.
 */
#include "services/BackendLink.h"

#include "battle/BattleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace fh {
namespace {

class OfflineConverter : public ICurrencyConverter {
 public:
  void ConvertCurrencyRequest(const std::string& currency, double amount,
                              std::function<void(const ConvertCurrencyResponseDTO&)> onComplete) override {
    Log::Info("ConvertCurrencyRequest: no back-end client; ", amount, " ", currency, " not converted");
    if (BattleLog::Enabled()) BattleLog::Emit("http_request", {{"kind", "convert-currency"}, {"status", 0}});
    // Answer on the next frame, as a request that failed would.
    if (Engine::Exists()) {
      Engine::Current().mainThread().Post([cb = std::move(onComplete)] { cb(ConvertCurrencyResponseDTO{}); });
    } else if (onComplete) {
      // Without an engine there is no main-thread queue, so the answer comes before the call
      // returns.
      onComplete(ConvertCurrencyResponseDTO{});
    }
  }
};

class OfflineReporter : public IRevenueReporter {
 public:
  void SendBannerEvent(double) override {}
  void SendInterstitialEvent(double) override {}
  void SendRewardedEvent(double) override {}
  void SendPurchaseEvent(const std::string&) override {}
};

}  // namespace

// The state starts as connected, so a first success raises nothing. It is stored before the event
// is raised, so handlers that ask IsNetworkConnected see the new value.
void Reachability::Report(bool reached) {
  if (reached == connected_) return;
  connected_ = reached;
  Log::Info("Internet connectivity: ", reached ? "reachable" : "not reachable");
  OnInternetConnectivityChanged.Raise(reached);
}

static OfflineConverter& DefaultConverter() {
  static OfflineConverter c;
  return c;
}
static OfflineReporter& DefaultReporter() {
  static OfflineReporter r;
  return r;
}

BackendLink& BackendLink::Current() {
  static BackendLink link{&DefaultConverter(), &DefaultReporter()};
  return link;
}

// Replaces both pointers: one left null goes back to the default, not to the one installed before.
// The link does not own them, so they must outlive its use.
void BackendLink::Install(BackendLink link) {
  if (!link.Converter) link.Converter = &DefaultConverter();
  if (!link.Reporter) link.Reporter = &DefaultReporter();
  Current() = link;
}

}  // namespace fh
