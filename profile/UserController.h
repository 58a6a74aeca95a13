/*
 * Holds one player record in memory and lets screens and rules read and change it while a key
 * store is kept up to date. Getters read user_ directly; most setters change it and go through
 * Forced or Plain to SaveCurrentUser. Wiring comes first, then InitUser, then the accessors, since
 * a load replaces user_ as a whole. In a scene the controller is reached through Instance and its
 * retries run on the frame loop; one created outside a scene works too, but without retries.
 */
#pragma once
// Owner of the player record: loading, saving, every field accessor, and the
// rules that talk to the network (nickname, country).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/RenderTexture.h"
#include "profile/User.h"
#include "profile/UserStorage.h"

namespace fh {

class PrefsStore;
class ProfileNetwork;
class CountryFlags;

class UserController : public Component {
 public:
  // Not an owner. It is nullptr until a controller wakes and again after that one is destroyed;
  // when several wake, the last one wins.
  static inline UserController* Instance = nullptr;

  // The events are static and do not name their sender, so a setter on a second controller, such
  // as one holding a record read from a file, reaches the same listeners. SkinUpdated stands for
  // weapon, outfit and shield alike.
  static inline Event<> SkinUpdated;
  static inline Event<int> GoldUpdated;
  static inline Event<> LevelChestUpdated;
  static inline Event<> StarChestUpdated;
  static inline Event<> TrackingAllowed;
  // Raised after the back-end has accepted the country, not when the location answer arrives.
  static inline Event<> CountryUpdated;

  UserController();
  ~UserController() override;

  // Wiring, before InitUser. Defaults: Prefs::Store(), the system clock, the
  // offline network, any two-letter code has a flag, rejected records kept in
  // Paths::DataDir().
  void UseStore(PrefsStore* store);
  // Called anew on each Now(), so whatever the function captures has to live as long as the
  // controller. The result is in seconds, not milliseconds.
  void SetClock(std::function<int64_t()> epochSeconds);
  // The network is not owned, and neither are the store and the flag source: each has to outlive
  // the controller or be replaced before it goes. Passing nullptr restores the default.
  void SetNetwork(ProfileNetwork* network);
  void SetCountryFlags(CountryFlags* flags);
  // Read only while a load deals with a rejected record, so setting it after InitUser does nothing
  // for that load. An empty path selects the default folder.
  void SetRejectedDir(std::filesystem::path dir) { rejectedDir_ = std::move(dir); }

  // ---- persistence ----
  void InitUser();
  // Replaces the whole record, so changes that were never saved, such as one made by
  // SetRewardedCount, are dropped.
  void GetUserFromLocalData();
  // False when the record could not be flushed (forced saves only; a
  // memory-only store is not flushed).
  bool SaveCurrentUser(bool forceSave);
  // The latest load as it came from the store. Setters change user_ and not this copy, so the user
  // inside it goes stale with the first change.
  const UserLoad& LastLoad() const { return lastLoad_; }
  // Where a rejected record was kept (empty when none was rejected).
  const std::filesystem::path& RejectedCopy() const { return rejectedCopy_; }
  // A live reference, not a snapshot: later setter calls show through it at once. Copy the User to
  // compare before and after.
  const User& CurrentUser() const { return user_; }
  PrefsStore& Store() const { return *store_; }
  int Now() const;  // epoch seconds, truncated to 32 bits

  // The id alone decides this; a nickname is given to unregistered players too.
  bool IsUserRegistered() const { return !user_.UserId.empty(); }
  // Settled by InitUser for the rest of the run. IncreaseSessionCount does not clear it, so it
  // stays true after the count has gone from 0 to 1.
  bool IsFirstSession() const { return user_.IsFirstSession; }
  int GetFirstOpenVersion() const { return user_.FirstOpenVersion; }
  int GetSessionCount() const { return user_.SessionCount; }
  void IncreaseSessionCount();

  // ---- field accessors ----
  const std::string& GetUserId() const { return user_.UserId; }
  void SetUserId(const std::string& id);
  const std::string& GetNickname() const { return user_.Nickname; }
  int GetGold() const { return user_.Gold; }
  // Like the other count setters, it takes the new value and not a change: adding 20 gold is
  // SetGold(GetGold() + 20). The range is not checked here, so the caller keeps the sum within the
  // record's limits.
  void SetGold(int gold);
  bool IsAdsRemoved() const { return user_.IsAdsRemoved; }
  void SetAdsRemoved(bool v);
  int GetBestScore() const { return user_.BestScore; }
  void SetBestScore(int score);
  int GetLevel() const { return user_.Level; }
  void SetLevel(int level);
  bool IsFirstLevelEventSent() const { return user_.IsFirstLevelEventSent; }
  void SetFirstLevelEventSent(bool v);
  int GetLastPlayedLevel() const { return user_.LastPlayedLevel; }
  void SetLastPlayedLevel(int level);
  int GetAbGroup() const { return user_.AbGroup; }
  void SetAbGroup(int group);
  int GetBattleLevel() const { return user_.BattleLevel; }
  void SetBattleLevel(int level);
  // Hands out the record's own list for editing. A change made this way saves nothing by itself;
  // call SetWeaponInventory or another saving setter afterwards. The same holds for the outfit,
  // shield and card lists.
  std::vector<int>& GetWeaponInventory() { return user_.WeaponInventory; }
  void SetWeaponInventory(std::vector<int> v);
  std::vector<int>& GetOutfitInventory() { return user_.OutfitInventory; }
  void SetOutfitInventory(std::vector<int> v);
  std::vector<int>& GetShieldInventory() { return user_.ShieldInventory; }
  void SetShieldInventory(std::vector<int> v);
  int GetSelectedWeapon() const { return user_.SelectedWeapon; }
  void SetSelectedWeapon(int id);
  int GetSelectedOutfit() const { return user_.SelectedOutfit; }
  void SetSelectedOutfit(int id);
  int GetSelectedShield() const { return user_.SelectedShield; }
  void SetSelectedShield(int id);
  bool IsRateUsSubmitted() const { return user_.IsRateUsSubmitted; }
  void SetRateUsSubmitted(bool v);
  // Epoch seconds, despite the name, and 0 in a new record.
  int GetLastFreeSpinDate() const { return user_.LastFreeSpinTime; }
  void SetLastFreeSpinDate(int time);
  int GetPowerUpArmyCount() const { return user_.PowerUpArmyCount; }
  void SetPowerUpArmyCount(int n);
  int GetPowerUpFreezeCount() const { return user_.PowerUpFreezeCount; }
  void SetPowerUpFreezeCount(int n);
  int GetStarChest() const { return user_.StarChest; }
  // Takes the new progress, not the stars to add. Its event carries no value, so listeners read
  // GetStarChest() themselves.
  void SetStarChest(int stars);
  int GetLevelChest() const { return user_.LevelChest; }
  void SetLevelChest(int progress);
  bool IsNoAdsPurchased() const { return user_.NoAdsPurchased; }
  void SetNoAdsPurchased(bool v);
  bool IsSpecialBundlePurchased() const { return user_.SpecialBundlePurchased; }
  void SetSpecialBundlePurchased(bool v);
  int GetLimitedTime() const { return user_.LimitedTime; }
  void SetLimitedTime(int time);
  int GetFreeGoldTime() const { return user_.FreeGoldTime; }
  void SetFreeGoldTime(int time);
  int GetUpgradeLevel() const { return user_.UpgradeLevel; }
  void SetUpgradeLevel(int level);
  bool IsLastLevelWin() const { return user_.IsLastLevelWin; }
  void SetLastLevelWin(bool won);
  int GetLastUpgradeLevel() const { return user_.LastUpgradeLevel; }
  void SetLastUpgradeLevel(int level);
  int GetDifficultyLevel() const { return user_.DifficultyLevel; }
  void SetDifficultyLevel(int level);
  double GetAdRevenue() const { return user_.AdRevenue; }
  void SetAdRevenue(double v);
  int GetAdRevenueEventCount() const { return user_.AdRevenueEventCount; }
  void SetAdRevenueEventCount(int n);
  int GetAdRevenueEventCount10Cent() const { return user_.AdRevenueEventCount10Cent; }
  void SetAdRevenueEventCount10Cent(int n);
  bool IsTrackingAllowed() const { return user_.IsTrackingAllowed; }
  void SetIsTrackingAllowed(bool v);
  bool HasConsentIOS14() const { return user_.HasConsentIOS14; }
  void SetHasConsentIOS14(bool v);
  // Has no setter: InitUser stamps it while the session count is 0, and otherwise it changes only
  // with a load.
  int GetRegisterTime() const { return user_.RegisterTime; }
  int GetLife() const { return user_.Life; }
  // Stores the number as given, without holding it between 0 and Progression::kMaxLife; those
  // bounds are the caller's to keep.
  void SetLife(int life);
  // Epoch seconds from which a life refill is counted, -1 in a new record. With Progression's
  // 1800-second refill, a LostTime of 1000000 makes the next life due at 1001800.
  int GetLostTime() const { return user_.LostTime; }
  void SetLostTime(int time);
  bool IsUserInGame() const { return user_.IsUserInGame; }
  void SetUserInGame(bool v);
  int GetPiggyBankGold() const { return user_.PiggyBankGold; }
  void SetPiggyBankGold(int gold);
  std::vector<CardModel>& GetCardInventory() { return user_.CardInventory; }
  void SetCardInventory(std::vector<CardModel> cards);
  int GetSelectedCardId() const { return user_.SelectedCardId; }
  void SetSelectedCardId(int id);
  int GetLastUpgradeRewardedTime() const { return user_.LastUpgradeRewardedTime; }
  void SetLastUpgradeRewardedTime(int time);
  int GetInterstitialCount() const { return user_.InterstitialCount; }
  // This setter and those for the rewarded count and the two revenue totals change memory only.
  // Their values reach the store when something else saves the record, and are lost if the process
  // ends before that.
  void SetInterstitialCount(int n) { user_.InterstitialCount = n; }
  int GetRewardedCount() const { return user_.RewardedCount; }
  void SetRewardedCount(int n) { user_.RewardedCount = n; }
  double GetTotalRevenue() const { return user_.TotalRevenue; }
  void SetTotalRevenue(double v) { user_.TotalRevenue = v; }
  double GetIAPRevenue() const { return user_.IAPRevenue; }
  void SetIAPRevenue(double v) { user_.IAPRevenue = v; }
  int GetTimeEventCount() const { return user_.TimeEventCount; }
  void SetTimeEventCount(int n);
  int GetBoosterLightningCount() const { return user_.BoosterLightningCount; }
  void SetLightningBoosterCount(int n);
  int GetManaBoosterCount() const { return user_.BoosterManaCount; }
  void SetBoosterManaCount(int n);
  bool IsLightningBoosterSelected() const { return user_.IsLightningBoosterSelected; }
  void SetLightningBoosterSelected(bool v);
  bool IsManaBoosterSelected() const { return user_.IsManaBoosterSeleceted; }
  void SetManaBoosterSelected(bool v);
  int GetFirstRewardedTimeInDay() const { return user_.FirstRewardedTimeInDay; }
  void SetFirstRewardedTimeInDay(int time);
  int GetTotalRewardedInDay() const { return user_.TotalRewardedInDay; }
  void SetTotalRewardedInDay(int n);
  // Has no setter: the value is the default -1 or what the stored record held.
  int GetDrawAreaAbStatus() const { return user_.DrawAreaAbStatus; }
  void SetCountryName(const std::string& name);

  // ---- rules on the record ----
  void SetNickname(const std::string& nickname);
  // InitUser calls this only for a registered player. One who registers during the run gets no
  // lookup until this is called or a later InitUser finds the id.
  void FindCountryCode();
  void SetCountryCode(const std::string& countryCode, const std::string& country);
  std::string GetCountryCode() const;
  bool IsUserSetCountry() const;
  const std::string& GetCountryName() const { return user_.CountryName; }
  // The owned card, or nullptr when it is not unlocked.
  CardModel* GetCardWithId(int id);
  bool HasWeapon(int i) const;
  bool HasOutfit(int i) const;
  bool HasShield(int i) const;
  bool IsWithinDay0() const;
  bool IsWithinDay7() const;
  bool GetPowerUpEnabled() const;
  bool GetAbTestEnabled() const;

  static std::string GetRandomNickname();
  static std::string GetRandomUserId();

  // ---- per-process state, never stored ----
  bool IsNicknameRequestedCurrentSession = false;
  // Starts false in each process, unlike IsLastLevelWin, which is part of the stored record.
  bool IsLastPlayedLevelFailed = false;
  bool IsRateUsRequestedCurrentSession = false;
  int PlayedGameInSession = 0;
  bool IsUserLoggedIn = false;
  // The player's dressed unit as a picture, made by the menu once per launch.
  std::shared_ptr<RenderTexture> ProfilePicture;
  bool IsSetNicknameProcessing() const { return isSetNicknameProcessing_; }
  // The wait the next failure will use, not the one now running: after a first failure, which
  // waits 1 second, this returns 2.
  float RequestWaitTime() const { return requestWaitTime_; }
  // Failed nickname and country requests retry after a delay that doubles up to this.
  static constexpr float kMaxRetryWait = 3600.0f;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Drops the result, so a failed flush shows only in the log. Call SaveCurrentUser(true) directly
  // where the caller has to react.
  void Forced() { SaveCurrentUser(true); }
  // Updates the store without flushing it, so the change can be lost if the process ends before
  // the store is next flushed. In return, frequent changes cost no file write here.
  void Plain() { SaveCurrentUser(false); }
  // Runs `action` after `seconds`: on the frame loop when the controller
  // lives in a scene, otherwise not at all (nothing would drive the timer).
  void After(float seconds, std::function<void()> action);

  // Starts with User's defaults, so getters give usable values, such as level 1 and 5 lives, even
  // before InitUser.
  User user_;
  UserLoad lastLoad_;
  std::filesystem::path rejectedCopy_;
  std::filesystem::path rejectedDir_;
  PrefsStore* store_;
  std::function<int64_t()> clock_;
  ProfileNetwork* network_;
  CountryFlags* flags_;
  // In seconds and never stored, so each launch begins again at 1.
  float requestWaitTime_ = 1.0f;
  // The current delay; the next one doubles, capped at kMaxRetryWait.
  float NextRetryWait();
  bool isSetNicknameProcessing_ = false;
  std::string processingNickname_;
};

}  // namespace fh
