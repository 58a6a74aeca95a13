/*
 * Loads one player record from a key store into memory, changes it through setters and writes it
 * back. InitUser comes first: it reads the record, stamps a new player and starts the country
 * lookup when a registered player has none. The field setters here then change user_, write the
 * whole record through SaveCurrentUser and, for a few fields, raise an event. Nickname and country
 * go through ProfileNetwork callbacks instead, and their retries share one growing delay. The
 * store, clock, network and flag source can be replaced, which has to happen before InitUser
 * because it already uses them.
 */
#include "profile/UserController.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileNetwork.h"

namespace fh {

namespace {
int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

// The three pointers start at shared defaults, and the wiring methods below put those back for
// nullptr, so the rest of the code calls through them without a null check.
UserController::UserController()
    : store_(&Prefs::Store()),
      clock_(SystemSeconds),
      network_(&OfflineProfileNetwork::Shared()),
      flags_(&AnyCodeCountryFlags::Shared()) {}

// Clears Instance only when it still points here, because another controller's Awake may have
// taken it over. Together with OnDestroy this keeps the static pointer from dangling, also for a
// controller owned outside a scene.
UserController::~UserController() {
  if (Instance == this) Instance = nullptr;
}

void UserController::Awake() { Instance = this; }
void UserController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Redirects later reads and writes only: user_ keeps what it holds until GetUserFromLocalData runs
// again.
void UserController::UseStore(PrefsStore* store) { store_ = store ? store : &Prefs::Store(); }
void UserController::SetClock(std::function<int64_t()> epochSeconds) {
  // Calling an empty std::function throws, so an empty clock is replaced here and Now can call it
  // unchecked.
  clock_ = epochSeconds ? std::move(epochSeconds) : SystemSeconds;
}
void UserController::SetNetwork(ProfileNetwork* network) {
  network_ = network ? network : &OfflineProfileNetwork::Shared();
}
void UserController::SetCountryFlags(CountryFlags* flags) { flags_ = flags ? flags : &AnyCodeCountryFlags::Shared(); }

// The record keeps times as 32-bit ints: 2147483647 is the last second that fits, and the next one
// comes out as -2147483648.
int UserController::Now() const { return static_cast<int32_t>(clock_()); }

void UserController::After(float seconds, std::function<void()> action) {
  if (gameObject()) Delay(seconds, std::move(action));
}

// ---- persistence ----

void UserController::InitUser() {
  GetUserFromLocalData();
  // InitUser does not raise the count itself. Until IncreaseSessionCount has run, each start
  // counts as the first and stamps version and time again; raising the count before InitUser would
  // skip the stamping.
  if (user_.SessionCount == 0) {
    user_.FirstOpenVersion = kBuildVersion;
    user_.IsFirstSession = true;
    user_.RegisterTime = Now();
  } else {
    user_.IsFirstSession = false;
  }
  Log::Info("First Open Version: ", user_.FirstOpenVersion);
  // An unregistered player gets a fresh guest name, even over a stored one, and no country lookup.
  // The forced save also stores the first-session values set above.
  if (!IsUserRegistered()) {
    user_.UserId.clear();
    user_.Nickname = GetRandomNickname();
    SaveCurrentUser(true);
  } else if (!IsUserSetCountry()) {
    FindCountryCode();
  }
  // Covers a registered record with an empty name. The new name is only in memory at this point
  // and reaches the store with the next save.
  if (user_.Nickname.empty()) user_.Nickname = GetRandomNickname();
}

void UserController::GetUserFromLocalData() {
  if (!store_->HasKey(UserStorage::kUserKey)) Log::Info("There is no user in local data.");
  else Log::Info("Getting CurrentUser from local data.");
  lastLoad_ = UserStorage::Load(*store_);
  user_ = lastLoad_.user;
  // Reset on each load, so that the path of an earlier rejected record does not outlive a later
  // good load.
  rejectedCopy_.clear();
  if (lastLoad_.rejected) {
    // The player starts from defaults; the stored text is kept for support.
    std::string err;
    // Done during the load, before InitUser or a setter writes a new record to the same store. A
    // failure is only logged and play goes on; rejectedCopy_ then stays empty although
    // LastLoad().rejected is true.
    auto aside = UserStorage::KeepAside(lastLoad_, rejectedDir_.empty() ? Paths::DataDir() : rejectedDir_, &err);
    if (aside) {
      rejectedCopy_ = *aside;
      Log::Warning("Stored user record rejected (", lastLoad_.reason, "); kept as ", aside->string());
    } else {
      Log::Error("Stored user record rejected (", lastLoad_.reason, ") and could not be kept: ", err);
    }
  }
}

// Puts the whole record into the store, then on a forced save flushes the store to its file. A
// plain save always returns true, and its change goes out with a later flush. After a failed flush
// the record is still in memory, and the next forced save writes and flushes again.
bool UserController::SaveCurrentUser(bool forceSave) {
  Log::Info("CurrentUser save started. Force Save: ", forceSave ? "True" : "False");
  UserStorage::Write(*store_, user_);
  bool ok = true;
  if (forceSave && !store_->File().empty()) {  // a memory-only store has nowhere to flush
    std::string err;
    ok = store_->Flush(&err);
    if (!ok) Log::Error("CurrentUser could not be written: ", err);
  }
  Log::Info("CurrentUser save finished.");
  return ok;
}

void UserController::IncreaseSessionCount() {
  user_.SessionCount += 1;
  Forced();
}

// ---- setters ----

void UserController::SetUserId(const std::string& id) { user_.UserId = id; Forced(); }
// The event comes after the write and carries the new total, not the difference: going from 50 to
// 70 raises 70. It is raised even when the amount is unchanged.
void UserController::SetGold(int gold) {
  user_.Gold = gold;
  Plain();
  GoldUpdated.Raise(gold);
}
void UserController::SetAdsRemoved(bool v) { user_.IsAdsRemoved = v; Forced(); }
// The best score only moves up: with 40 stored, 30 and 40 return without a save and 41 is kept.
void UserController::SetBestScore(int score) {
  if (score <= user_.BestScore) return;
  user_.BestScore = score;
  Forced();
}
void UserController::SetLevel(int level) { user_.Level = level; Forced(); }
void UserController::SetFirstLevelEventSent(bool v) { user_.IsFirstLevelEventSent = v; Plain(); }
void UserController::SetLastPlayedLevel(int level) { user_.LastPlayedLevel = level; Forced(); }
void UserController::SetAbGroup(int group) { user_.AbGroup = group; Forced(); }
void UserController::SetBattleLevel(int level) { user_.BattleLevel = level; Forced(); }
void UserController::SetWeaponInventory(std::vector<int> v) { user_.WeaponInventory = std::move(v); Plain(); }
void UserController::SetOutfitInventory(std::vector<int> v) { user_.OutfitInventory = std::move(v); Plain(); }
void UserController::SetShieldInventory(std::vector<int> v) { user_.ShieldInventory = std::move(v); Plain(); }
// Stores the id without asking HasWeapon, so ownership is the caller's check. The event comes
// last, so that a listener reading the record finds the new choice already saved.
void UserController::SetSelectedWeapon(int id) {
  user_.SelectedWeapon = id;
  Forced();
  SkinUpdated.Raise();
}
void UserController::SetSelectedOutfit(int id) {
  user_.SelectedOutfit = id;
  Forced();
  SkinUpdated.Raise();
}
void UserController::SetSelectedShield(int id) {
  user_.SelectedShield = id;
  Forced();
  SkinUpdated.Raise();
}
void UserController::SetRateUsSubmitted(bool v) { user_.IsRateUsSubmitted = v; Plain(); }
void UserController::SetLastFreeSpinDate(int time) { user_.LastFreeSpinTime = time; Plain(); }
void UserController::SetPowerUpArmyCount(int n) { user_.PowerUpArmyCount = n; Forced(); }
void UserController::SetPowerUpFreezeCount(int n) { user_.PowerUpFreezeCount = n; Forced(); }
void UserController::SetStarChest(int stars) {
  user_.StarChest = stars;
  Forced();
  StarChestUpdated.Raise();
}
void UserController::SetLevelChest(int progress) {
  user_.LevelChest = progress;
  Forced();
  LevelChestUpdated.Raise();
}
void UserController::SetNoAdsPurchased(bool v) { user_.NoAdsPurchased = v; Forced(); }
void UserController::SetSpecialBundlePurchased(bool v) { user_.SpecialBundlePurchased = v; Forced(); }
void UserController::SetLimitedTime(int time) { user_.LimitedTime = time; Plain(); }
void UserController::SetFreeGoldTime(int time) { user_.FreeGoldTime = time; Plain(); }
void UserController::SetUpgradeLevel(int level) { user_.UpgradeLevel = level; Forced(); }
void UserController::SetLastLevelWin(bool won) { user_.IsLastLevelWin = won; Plain(); }
void UserController::SetLastUpgradeLevel(int level) { user_.LastUpgradeLevel = level; Forced(); }
void UserController::SetDifficultyLevel(int level) { user_.DifficultyLevel = level; Plain(); }
void UserController::SetAdRevenue(double v) { user_.AdRevenue = v; Plain(); }
void UserController::SetAdRevenueEventCount(int n) { user_.AdRevenueEventCount = n; Plain(); }
void UserController::SetAdRevenueEventCount10Cent(int n) { user_.AdRevenueEventCount10Cent = n; Plain(); }
// Raises TrackingAllowed on each call with true, even when it was true before, and not for false.
// Here the event precedes the save: listeners see the new value in the record before this call has
// written it to the store.
void UserController::SetIsTrackingAllowed(bool v) {
  user_.IsTrackingAllowed = v;
  if (v) TrackingAllowed.Raise();
  Plain();
}
void UserController::SetHasConsentIOS14(bool v) { user_.HasConsentIOS14 = v; Forced(); }
void UserController::SetLife(int life) { user_.Life = life; Forced(); }
void UserController::SetLostTime(int time) { user_.LostTime = time; Forced(); }
void UserController::SetUserInGame(bool v) { user_.IsUserInGame = v; Forced(); }
void UserController::SetPiggyBankGold(int gold) { user_.PiggyBankGold = gold; Forced(); }
// Taken by value, so passing GetCardInventory() itself hands over a copy and works. Replacing the
// vector invalidates pointers obtained from GetCardWithId.
void UserController::SetCardInventory(std::vector<CardModel> cards) { user_.CardInventory = std::move(cards); Forced(); }
void UserController::SetSelectedCardId(int id) { user_.SelectedCardId = id; Plain(); }
void UserController::SetLastUpgradeRewardedTime(int time) { user_.LastUpgradeRewardedTime = time; Plain(); }
void UserController::SetTimeEventCount(int n) { user_.TimeEventCount = n; Plain(); }
void UserController::SetLightningBoosterCount(int n) { user_.BoosterLightningCount = n; Forced(); }
void UserController::SetBoosterManaCount(int n) { user_.BoosterManaCount = n; Forced(); }
void UserController::SetLightningBoosterSelected(bool v) { user_.IsLightningBoosterSelected = v; Plain(); }
void UserController::SetManaBoosterSelected(bool v) { user_.IsManaBoosterSeleceted = v; Plain(); }
void UserController::SetFirstRewardedTimeInDay(int time) { user_.FirstRewardedTimeInDay = time; Plain(); }
void UserController::SetTotalRewardedInDay(int n) { user_.TotalRewardedInDay = n; Plain(); }
void UserController::SetCountryName(const std::string& name) { user_.CountryName = name; Plain(); }

// ---- rules ----

float UserController::NextRetryWait() {
  // Returns the current delay and stores the next one: 1, 2, 4 and so on to 2048 seconds, then
  // 3600, because 4096 is cut to the cap. A failed nickname request therefore also lengthens the
  // next country wait, and a success of either kind starts both at 1 again.
  float wait = requestWaitTime_;
  requestWaitTime_ = std::min(requestWaitTime_ * 2, kMaxRetryWait);
  return wait;
}

// The record changes only once the request succeeds; until then GetNickname returns the old name.
// The processing flag stays true through failures and waits, and each retry runs this method again
// with its own copy of the name.
void UserController::SetNickname(const std::string& nickname) {
  isSetNicknameProcessing_ = true;
  processingNickname_ = nickname;
  network_->SetNickname(nickname, [this, nickname](bool success) {
    if (success) {
      requestWaitTime_ = 1.0f;
      isSetNicknameProcessing_ = false;
      user_.Nickname = nickname;
      Forced();
      return;
    }
    float wait = NextRetryWait();
    After(wait, [this, nickname] { SetNickname(nickname); });
  });
}

// A missing answer and a status other than "success" are treated alike: wait, then ask again. A
// usable answer is passed on to SetCountryCode, which does the storing.
void UserController::FindCountryCode() {
  Log::Info("Finding Country Code");
  network_->GetLocation([this](std::optional<GeoLocation> answer) {
    if (answer && answer->status == "success") {
      requestWaitTime_ = 1.0f;
      std::string code = answer->countryCode;
      // The lambda takes unsigned char because std::tolower is undefined for negative char values.
      std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
      // A country without a flag is stored as "unknown", which IsUserSetCountry counts as not set,
      // so a registered player is looked up again at the next InitUser.
      if (flags_->HasFlag(code)) SetCountryCode(code, answer->country);
      else SetCountryCode("unknown", "Unknown");
      return;
    }
    float wait = NextRetryWait();
    Log::Info("FindCountryCode fail retrying in ", wait, " seconds");
    After(wait, [this] { FindCountryCode(); });
  });
}

// The country enters the record when the request ends, whatever its result. Only success resets
// the retry delay and raises CountryUpdated.
void UserController::SetCountryCode(const std::string& countryCode, const std::string& country) {
  network_->SetCountry(countryCode, [this, countryCode, country](bool success) {
    user_.Country = countryCode;
    user_.CountryName = country;
    Plain();
    if (success) {
      requestWaitTime_ = 1.0f;
      Log::Info("Country: ", country);
      CountryUpdated.Raise();
    }
  });
}

// Tidies the returned copy only: an empty country gives "unknown" and "US" gives "us", while the
// record keeps its text.
std::string UserController::GetCountryCode() const {
  if (user_.Country.empty()) return "unknown";
  std::string code = user_.Country;
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  return code;
}

bool UserController::IsUserSetCountry() const { return !user_.Country.empty() && user_.Country != "unknown"; }

// Points into the inventory vector, so adding, removing or replacing cards can invalidate the
// result. An edit made through it is not stored until some setter saves the record.
CardModel* UserController::GetCardWithId(int id) {
  for (auto& c : user_.CardInventory)
    if (c.Id == id) return &c;
  return nullptr;
}

// Id 0 counts as owned for all three kinds, whatever the lists hold. A new record's shield list is
// empty, yet HasShield(0) is true.
bool UserController::HasWeapon(int i) const { return i == 0 || Contains(user_.WeaponInventory, i); }
bool UserController::HasOutfit(int i) const { return i == 0 || Contains(user_.OutfitInventory, i); }
bool UserController::HasShield(int i) const { return i == 0 || Contains(user_.ShieldInventory, i); }

// A RegisterTime of 0 means no stamp and gives false. The day is 86400 seconds from registration,
// not a calendar day: registered at 1000000, it holds at 1086399 and ends at 1086400. Widening to
// int64_t keeps the subtraction from overflowing. A clock set back gives a negative difference,
// which still counts as within.
bool UserController::IsWithinDay0() const {
  return user_.RegisterTime != 0 && static_cast<int64_t>(Now()) - user_.RegisterTime < 86400;
}
// 604800 is 7 * 86400, so this is also true throughout day 0.
bool UserController::IsWithinDay7() const {
  return user_.RegisterTime != 0 && static_cast<int64_t>(Now()) - user_.RegisterTime < 604800;
}

// Depends on the build the player first opened, not on the running one: 76 gives true, 77 only
// with group 0, and 78 or later false.
bool UserController::GetPowerUpEnabled() const {
  return user_.FirstOpenVersion < 77 || (user_.FirstOpenVersion == 77 && user_.AbGroup == 0);
}

// A new record's group is -1 and gives false. FirstOpenVersion stays fixed after the first
// session, so a player in group 1 drops out once the build number changes.
bool UserController::GetAbTestEnabled() const {
  return user_.FirstOpenVersion == kBuildVersion && user_.AbGroup == 1;
}

// Gives Guest1000 to Guest9999, without looking for duplicates. It relies on Random::Range leaving
// out its upper bound, since '0' + 10 would be ':'.
std::string UserController::GetRandomNickname() {
  std::string name = "Guest";
  name += static_cast<char>('0' + Random::Range(1, 10));
  for (int i = 0; i < 3; ++i) name += static_cast<char>('0' + Random::Range(0, 10));
  return name;
}

// Gives fifteen digits, the first not 0, which is too long for an int, so the id stays text.
// Nothing is stored here; passing the id to SetUserId is what makes the player registered.
std::string UserController::GetRandomUserId() {
  std::string id;
  id += static_cast<char>('0' + Random::Range(1, 10));
  for (int i = 0; i < 14; ++i) id += static_cast<char>('0' + Random::Range(0, 10));
  return id;
}

}  // namespace fh
