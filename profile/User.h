#pragma once
// The persistent player record and its JSON form. Field order is the stored
// key order.
#include <optional>
#include <string>
#include <vector>

#include "players/CardModel.h"

namespace fh {

// This build's version number (the build sets it; 200).
constexpr int kBuildVersion = FORTHOLD_VERSION_NUMBER;

// What a record read from outside may hold (docs/profile.md): gold, stocks
// and levels within plus or minus a billion, so that rewards added to them
// and differences between them never overflow; a "Level" of at least 1; a
// difficulty of 0..4.
inline constexpr int kRecordMaxCount = 1'000'000'000;
inline constexpr int kRecordMaxDifficulty = 4;

struct User {
  std::string UserId;
  std::string Nickname;
  int Gold = 0;
  int SessionCount = 0;
  bool IsAdsRemoved = false;
  int BestScore = 0;
  int Level = 1;
  bool IsFirstLevelEventSent = false;
  bool IsFirstSession = false;
  int FirstOpenVersion = kBuildVersion;
  int LastPlayedLevel = -1;
  int AbGroup = -1;
  int BattleLevel = 1;
  std::vector<int> WeaponInventory{0};
  std::vector<int> OutfitInventory{0};
  std::vector<int> ShieldInventory;
  int SelectedWeapon = 0;
  int SelectedOutfit = 0;
  int SelectedShield = -1;
  bool IsRateUsSubmitted = false;
  int LastFreeSpinTime = 0;
  int PowerUpArmyCount = 0;
  int PowerUpFreezeCount = 0;
  int StarChest = 0;
  int LevelChest = 1;
  bool NoAdsPurchased = false;
  bool SpecialBundlePurchased = false;
  int LimitedTime = -1;
  int FreeGoldTime = -1;
  int UpgradeLevel = 1;
  bool IsLastLevelWin = true;
  int LastUpgradeLevel = 1;
  int DifficultyLevel = 0;
  double AdRevenue = 0;
  int AdRevenueEventCount = 0;
  int AdRevenueEventCount10Cent = 0;
  bool IsTrackingAllowed = false;
  bool HasConsentIOS14 = true;
  int RegisterTime = 0;
  int Life = 5;
  int LostTime = -1;
  bool IsUserInGame = false;
  std::string Country = "unknown";
  std::string CountryName = "Unknown";
  int PiggyBankGold = 0;
  std::vector<CardModel> CardInventory{CardModel(0, 1)};
  int SelectedCardId = 0;
  int LastUpgradeRewardedTime = 0;
  int InterstitialCount = 0;
  int RewardedCount = 0;
  double TotalRevenue = 0;
  double IAPRevenue = 0;
  int TimeEventCount = 0;
  int BoosterLightningCount = 0;
  int BoosterManaCount = 0;
  bool IsLightningBoosterSelected = false;
  bool IsManaBoosterSeleceted = false;
  int FirstRewardedTimeInDay = -1;
  int TotalRewardedInDay = 0;
  int DrawAreaAbStatus = -1;

  bool operator==(const User&) const = default;
};

// Compact JSON, keys in field order, doubles in shortest round-trip form.
std::string SerializeUser(const User& user);
// Reads a record: absent keys keep their defaults, unknown keys are ignored.
// Nothing (with `error` naming the key) when the text is not a JSON object or
// a known key holds a value of the wrong type or range. Values beyond the
// record's limits are brought to the nearest limit (ClampUser).
std::optional<User> ParseUser(const std::string& text, std::string* error = nullptr);

// Brings gold, stocks, chests, "Level", "LastUpgradeLevel" and
// "DifficultyLevel" into the record's limits; true when something changed.
bool ClampUser(User& user);

struct ViveSettings {
  bool IsAudioMuted = false;
  bool IsVibrateMuted = false;
  bool operator==(const ViveSettings&) const = default;
};

std::string SerializeViveSettings(const ViveSettings& settings);
std::optional<ViveSettings> ParseViveSettings(const std::string& text, std::string* error = nullptr);

}  // namespace fh
