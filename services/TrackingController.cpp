/*
 * Turns game, advertising and purchase events into records for one analytics sink. Awake reads the
 * tokens from the settings and builds the table from level key to event token; Start adds the
 * subscription to ad revenue. Level and ad-count events are written only after the start record
 * has gone out and only when their key has a token.
 */
#include "services/TrackingController.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "services/AdvertisementController.h"
#include "services/AnalyticsController.h"
#include "services/ServiceSettings.h"

namespace fh {

void TrackingController::Awake() {
  Instance = this;
  // These events belong to the classes, so they can be subscribed to before an instance of either
  // controller exists.
  _subs += AdvertisementController::TrackingEnabled.Subscribe([this](bool on) { OnTrackingEnabled(on); });
  _subs += AnalyticsController::InterstitalEvent.Subscribe(
      [this](const std::string& day, int n) { OnInterstitalEvent(day, n); });
  _subs += AnalyticsController::RewardedEvent.Subscribe(
      [this](const std::string& day, int n) { OnRewardedEvent(day, n); });
  _appToken = ServiceSettings::Get<std::string>("attribution", "appToken", "");
  _purchaseToken = ServiceSettings::Get<std::string>("attribution", "purchaseToken", "");
  // Tokens "level1" .. "level60"; a settings object "levelTokens" overrides
  // single keys, otherwise the token is the prefix and the number.
  std::string prefix = ServiceSettings::Get<std::string>("attribution", "levelTokenPrefix", "lv");
  nlohmann::json given = ServiceSettings::Get("attribution", "levelTokens", nlohmann::json::object());
  // With the default prefix "lv", level 7 gets the token "lv0007" and level 60 gets "lv0060". A
  // string under "level7" in the settings replaces the first; a value of another type is ignored.
  for (int i = 1; i <= 60; ++i) {
    std::string key = "level" + std::to_string(i);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", i);
    std::string token = prefix + buf;
    if (given.is_object() && given.contains(key) && given[key].is_string()) token = given[key];
    _eventTokens[key] = token;
  }
}

void TrackingController::Start() {
  // This event belongs to the instance, unlike those taken in Awake. If there is no advertisement
  // controller at this point, ad revenue is not reported through this subscription.
  if (auto* ads = AdvertisementController::Instance)
    _revenueSub = ads->OnAdRevenuePaidEvent.Subscribe([this](const AdInfo& i) { SendAdRevenueEvent(i); });
}

void TrackingController::OnDestroy() {
  // The handlers hold a plain pointer to this object, so both subscriptions have to end before it
  // is gone.
  _subs.Clear();
  _revenueSub.Reset();
  if (Instance == this) Instance = nullptr;
}

void TrackingController::OnTrackingEnabled(bool) {
  // The start record is written once; later calls return here.
  if (_isAdjustInitialized) return;
  Log::Info("Adjust initialization started");
  AnalyticsSink::Get("adjust").Write("start", {{"appToken", _appToken}, {"environment", "production"}});
  _isAdjustInitialized = true;
}

// An unknown key gives an empty string, which the callers take as "send nothing".
std::string TrackingController::GetEventToken(const std::string& key) const {
  auto it = _eventTokens.find(key);
  return it == _eventTokens.end() ? std::string() : it->second;
}

void TrackingController::TrackEvent(const std::string& token, const std::string& key) {
  AnalyticsSink::Get("adjust").Write("event", {{"token", token}, {"key", key}});
}

// Levels reached before the start record are dropped, not queued. Level 61 and above have no entry
// in the table and send nothing.
void TrackingController::SendLevelEvent(int level) {
  if (!_isAdjustInitialized) return;
  std::string key = "level" + std::to_string(level);
  std::string token = GetEventToken(key);
  if (!token.empty()) TrackEvent(token, key);
}

void TrackingController::OnInterstitalEvent(const std::string& day, int count) {
  if (!_isAdjustInitialized) return;
  std::string key = "fs_" + day + "int" + std::to_string(count);
  std::string token = GetEventToken(key);
  if (!token.empty()) TrackEvent(token, key);
}

void TrackingController::OnRewardedEvent(const std::string& day, int count) {
  if (!_isAdjustInitialized) return;
  std::string key = "fs_" + day + "rv" + std::to_string(count);
  std::string token = GetEventToken(key);
  if (!token.empty()) TrackEvent(token, key);
}

void TrackingController::SendAdRevenueEvent(const AdInfo& info) {
  AnalyticsSink::Get("adjust").Write("ad_revenue", {{"source", "applovin_max_sdk"},
                                                    {"revenue", info.Revenue},
                                                    {"currency", "USD"},
                                                    {"network", info.NetworkName},
                                                    {"adUnit", info.AdUnitIdentifier},
                                                    {"placement", info.Placement}});
}

// The price is passed on in the currency of the purchase, without conversion, and the transaction
// id goes with it.
void TrackingController::SendPurchaseEvent(double price, const std::string& currency, const std::string& transactionId) {
  AnalyticsSink::Get("adjust").Write("event", {{"token", _purchaseToken},
                                               {"key", "purchase"},
                                               {"revenue", price},
                                               {"currency", currency},
                                               {"transactionId", transactionId}});
}

}  // namespace fh
