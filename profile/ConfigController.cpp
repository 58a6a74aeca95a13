/*
 * Holds start-up settings, assigns the A/B group and counts rewarded advertisements per day. Init
 * must run first: it reads or creates the device segment, and whether it was created decides if
 * EnterAvailableAbTests does anything. The daily allowance lives in the user record and is timed
 * by that record's clock, while the clock set here serves only to draw the segment.
 */
#include "profile/ConfigController.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "profile/UserController.h"

namespace fh {

namespace {
int64_t SystemMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

ConfigController::ConfigController() : store_(&Prefs::Store()), clock_(SystemMilliseconds) {}
ConfigController::~ConfigController() {
  if (Instance == this) Instance = nullptr;
}
void ConfigController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ConfigController::UseStore(PrefsStore* store) { store_ = store ? store : &Prefs::Store(); }
void ConfigController::SetClock(std::function<int64_t()> ms) { clock_ = ms ? std::move(ms) : SystemMilliseconds; }

UserController& ConfigController::User() const {
  // A controller given by SetUser wins over the global instance; with neither, the methods that
  // need the record throw instead of returning defaults.
  UserController* u = user_ ? user_ : UserController::Instance;
  if (!u) throw std::logic_error("ConfigController needs the UserController");
  return *u;
}

int ConfigController::NowSeconds() const { return User().Now(); }

void ConfigController::Init() {
  Timeout = 5;
  ConnectionTimeout = 10;
  segmentCreated_ = !store_->HasKey(kSegmentKey);
  if (!segmentCreated_) {
    DeviceUniqueSegment = store_->GetInt(kSegmentKey);
  } else {
    // The segment is the millisecond part of the clock, 0 to 999. A clock at 1234567 gives 567,
    // and 567 % 6 = 3 puts the device in group 1. A negative clock leaves a negative remainder, so
    // -1 is moved up to 999.
    int64_t ms = clock_() % 1000;
    DeviceUniqueSegment = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    store_->SetInt(kSegmentKey, DeviceUniqueSegment);
  }
  Log::Info("DeviceUniqueSegment: ", DeviceUniqueSegment);
  RateUsNoThanksShowTime = 3;
  RateUsRequiredStarCount = 4;
  cardLoadError_.clear();
  if (auto cards = LoadCardConfigs(&cardLoadError_)) {
    CardConfigs = std::move(*cards);
  } else {
    // A failed load leaves an empty list, so GetCardConfig returns null for every id instead of
    // serving cards from an earlier Init.
    CardConfigs.clear();
    Log::Error("Card data unusable: ", cardLoadError_);
  }
  if (!user_) user_ = UserController::Instance;
}

void ConfigController::EnterAvailableAbTests() {
  Log::Info("EnterAvailableAbTests");
  if (!segmentCreated_) return;
  int group = AbGroupForSegment(DeviceUniqueSegment);
  User().SetAbGroup(group);
  Log::Info("AB STATUS: ", group);
}

bool ConfigController::IsRewardedAvailableToday() const {
  auto& u = User();
  int first = u.GetFirstRewardedTimeInDay();
  // The window is 86400 seconds from the first advertisement, not a calendar day. With a first one
  // at 1000, it still holds at 87399 and is over at 87400. The subtraction is done in 64 bits so
  // that extreme stored times cannot overflow.
  return first == -1 || static_cast<int64_t>(NowSeconds()) - first > 86399 || u.GetTotalRewardedInDay() < kRewardedPerDay;
}

void ConfigController::ConsumeDailyRewarded() {
  auto& u = User();
  int first = u.GetFirstRewardedTimeInDay();
  if (first != -1 && static_cast<int64_t>(NowSeconds()) - first < 86400) {
    u.SetTotalRewardedInDay(u.GetTotalRewardedInDay() + 1);
  } else {
    // The first advertisement, or one after the window has run out, opens a new window and counts
    // as number 1.
    u.SetFirstRewardedTimeInDay(NowSeconds());
    u.SetTotalRewardedInDay(1);
  }
}

const CardConfig* ConfigController::GetCardConfig(int id) const {
  for (const CardConfig& c : CardConfigs)
    if (c.Id == id) return &c;
  return nullptr;
}

bool ConfigController::IsAndroid() { return ProfileSettings::Current().IsAndroid; }

}  // namespace fh
