#pragma once
// Build version, network time-outs, the device's stable segment and the A/B
// group drawn from it, and the daily allowance of rewarded advertisements.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "players/CardConfig.h"
#include "profile/User.h"

namespace fh {

class PrefsStore;
class UserController;

class ConfigController : public Component {
 public:
  static constexpr int VERSION = kBuildVersion;
  static constexpr const char* kSegmentKey = "deviceUniqueSegment";
  static constexpr int kRewardedPerDay = 8;

  static inline ConfigController* Instance = nullptr;

  ConfigController();
  ~ConfigController() override;

  // Wiring, before Init. Defaults: Prefs::Store(), the system clock (its
  // milliseconds draw the segment), UserController::Instance (whose clock
  // times the daily allowance).
  void UseStore(PrefsStore* store);
  void SetClock(std::function<int64_t()> epochMilliseconds);
  void SetUser(UserController* user) { user_ = user; }

  int DeviceUniqueSegment = 0;
  int Timeout = 0;            // seconds, whole request
  int ConnectionTimeout = 0;  // seconds
  float RateUsNoThanksShowTime = 0;
  int RateUsRequiredStarCount = 0;
  // The cards in Id order, read from the card data by Init.
  std::vector<CardConfig> CardConfigs;
  const CardConfig* GetCardConfig(int id) const;
  const std::string& CardLoadError() const { return cardLoadError_; }

  void Init();
  // First launch only: group 1 for segments whose remainder by 6 is 3..5.
  // The installation's first launch is the one that created the segment; on
  // any later launch (also with a reset record) nothing is assigned.
  void EnterAvailableAbTests();
  bool IsFirstLaunch() const { return segmentCreated_; }
  static int AbGroupForSegment(int segment) { return segment % 6 > 2 ? 1 : 0; }
  bool IsRewardedAvailableToday() const;
  void ConsumeDailyRewarded();
  // True only in the Android build; a setting, false on this desktop build.
  static bool IsAndroid();
  void SetRemoteConfigDefaults() {}

 protected:
  void Awake() override { Instance = this; }
  void OnDestroy() override;

 private:
  UserController& User() const;
  int NowSeconds() const;
  PrefsStore* store_;
  std::function<int64_t()> clock_;
  UserController* user_ = nullptr;
  std::string cardLoadError_;
  bool segmentCreated_ = false;
};

}  // namespace fh
