/*
 * Pins down the JSON text of the player record and of the settings, in both directions. Writing
 * has to give one exact form, with fixed key order, no blanks and shortest numbers, because the
 * stored digest is taken over that text. Reading is lenient about missing and unknown keys but
 * refuses the whole text when a known key has the wrong type.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "profile/User.h"
#include "tests/profile/ProfileTestUtil.h"

using namespace fh;

namespace {

// Order and spelling are both part of the stored form, IsManaBoosterSeleceted included: a renamed
// key would be ignored as unknown in records already saved, and its field would fall back to the
// default.
const std::vector<std::string> kStoredOrder = {
    "UserId", "Nickname", "Gold", "SessionCount", "IsAdsRemoved", "BestScore", "Level", "IsFirstLevelEventSent",
    "IsFirstSession", "FirstOpenVersion", "LastPlayedLevel", "AbGroup", "BattleLevel", "WeaponInventory",
    "OutfitInventory", "ShieldInventory", "SelectedWeapon", "SelectedOutfit", "SelectedShield", "IsRateUsSubmitted",
    "LastFreeSpinTime", "PowerUpArmyCount", "PowerUpFreezeCount", "StarChest", "LevelChest", "NoAdsPurchased",
    "SpecialBundlePurchased", "LimitedTime", "FreeGoldTime", "UpgradeLevel", "IsLastLevelWin", "LastUpgradeLevel",
    "DifficultyLevel", "AdRevenue", "AdRevenueEventCount", "AdRevenueEventCount10Cent", "IsTrackingAllowed",
    "HasConsentIOS14", "RegisterTime", "Life", "LostTime", "IsUserInGame", "Country", "CountryName", "PiggyBankGold",
    "CardInventory", "SelectedCardId", "LastUpgradeRewardedTime", "InterstitialCount", "RewardedCount",
    "TotalRevenue", "IAPRevenue", "TimeEventCount", "BoosterLightningCount", "BoosterManaCount",
    "IsLightningBoosterSelected", "IsManaBoosterSeleceted", "FirstRewardedTimeInDay", "TotalRewardedInDay",
    "DrawAreaAbStatus"};

TEST(UserRecordTest, DefaultRecordHasEveryFieldInStoredOrderCompact) {
  std::string text = SerializeUser(User());
  // No default value contains a blank, so one found here could only come from formatting.
  EXPECT_EQ(text.find(' '), std::string::npos) << "compact";
  // The ordered variant keeps the keys as they stand in the text; plain nlohmann::json sorts them
  // and would hide a wrong order.
  auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, kStoredOrder);
  EXPECT_EQ(j["Level"], 1);
  EXPECT_EQ(j["Life"], 5);
  EXPECT_EQ(j["LevelChest"], 1);
  EXPECT_EQ(j["FirstOpenVersion"], 200);
  EXPECT_EQ(j["Country"], "unknown");
  EXPECT_EQ(j["CountryName"], "Unknown");
  EXPECT_EQ(j["UserId"], "");
  EXPECT_EQ(j["SelectedShield"], -1);
  EXPECT_EQ(j["HasConsentIOS14"], true);
  EXPECT_EQ(j["IsLastLevelWin"], true);
  EXPECT_EQ(j["WeaponInventory"].dump(), "[0]");
  EXPECT_EQ(j["ShieldInventory"].dump(), "[]");
  EXPECT_NE(text.find("\"CardInventory\":[{\"Id\":0,\"UpgradeLevel\":1}]"), std::string::npos);
  EXPECT_NE(text.find("\"AdRevenue\":0,"), std::string::npos) << "doubles in shortest form";
}

// A third needs 16 digits, 100 has neither fraction nor exponent, and 5e-324 is the smallest
// positive double. The comma in the search ends the number, so "0.1" cannot match the start of
// "0.12".
TEST(UserRecordTest, DoublesUseTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {2.5, "2.5"}, {100, "100"},
               {1e21, "1e+21"}, {-0.015, "-0.015"}, {5e-324, "5e-324"}};
  for (auto& c : cases) {
    User u;
    u.AdRevenue = c.value;
    std::string text = SerializeUser(u);
    EXPECT_NE(text.find(std::string("\"AdRevenue\":") + c.text + ","), std::string::npos) << c.text;
    auto back = ParseUser(text);
    ASSERT_TRUE(back.has_value());
    // Exact equality is intended: the text must lead back to the very same double.
    EXPECT_EQ(back->AdRevenue, c.value);
  }
  User u;
  u.TotalRevenue = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(SerializeUser(u).find("\"TotalRevenue\":0,"), std::string::npos) << "JSON has no NaN";
}

TEST(UserRecordTest, FullRecordRoundTripsExactly) {
  User u;
  u.UserId = "abc\"\\\n";
  u.Nickname = "Zoë ✓ 🏰";
  u.Gold = -5;
  u.Level = 151;
  // The sum is 0.30000000000000004 and not 0.3, so it needs all 17 digits to survive.
  u.AdRevenue = 0.1 + 0.2;
  u.CardInventory = {{0, 10}, {8, 3}};
  // Out of numeric order on purpose of the check: a list must come back in the order it was
  // written.
  u.ShieldInventory = {2, 1};
  u.IsManaBoosterSeleceted = true;
  u.RegisterTime = std::numeric_limits<int>::min();
  u.LostTime = std::numeric_limits<int>::max();
  auto back = ParseUser(SerializeUser(u));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, u);
  EXPECT_EQ(SerializeUser(*back), SerializeUser(u));
}

TEST(UserRecordTest, MissingKeysDefaultUnknownKeysAreIgnored) {
  // Null counts as missing, a card without UpgradeLevel gets 1, and 7.0 is accepted for an int
  // because it has no fraction.
  auto u = ParseUser(R"({"Gold":30,"Whatever":{"x":[1]},"Nickname":null,"CardInventory":[{"Id":3}],"Level":7.0})");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->Gold, 30);
  EXPECT_EQ(u->Level, 7);
  EXPECT_EQ(u->Life, 5);
  EXPECT_EQ(u->Nickname, "");
  ASSERT_EQ(u->CardInventory.size(), 1u);
  EXPECT_EQ(u->CardInventory[0], CardModel(3, 1));
  auto empty = ParseUser("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, User());
}

TEST(UserRecordTest, WrongTypesAndBrokenTextAreRejectedNamingTheKey) {
  // The int cases mark the limits: 2147483648 is one more than the largest 32-bit int, and 1.5 has
  // a fraction. Types are not converted, so "10" is no number and 1 is no bool.
  struct Case {
    const char* text;
    // Part of the expected message. For a bad value inside a list or a card it is the outer key
    // that is named.
    const char* mentions;
  } cases[] = {
      {"", "not valid JSON"},
      {"{\"Gold\":1", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"Gold":"10"})", "\"Gold\""},
      {R"({"Gold":2147483648})", "32-bit"},
      {R"({"Level":1.5})", "\"Level\""},
      {R"({"IsAdsRemoved":1})", "\"IsAdsRemoved\""},
      {R"({"Nickname":5})", "\"Nickname\""},
      {R"({"AdRevenue":"x"})", "\"AdRevenue\""},
      {R"({"WeaponInventory":[0,"a"]})", "\"WeaponInventory\""},
      {R"({"CardInventory":[{"Id":"x"}]})", "\"CardInventory\""},
      {R"({"CardInventory":[3]})", "\"CardInventory\""},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(ParseUser(c.text, &err).has_value()) << c.text;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << c.text << " -> " << err;
  }
}

// Follows the same rules as the record: a missing key takes its default, while a wrong type
// rejects the whole text.
TEST(UserRecordTest, ViveSettingsFormat) {
  EXPECT_EQ(SerializeViveSettings({}), R"({"IsAudioMuted":false,"IsVibrateMuted":false})");
  auto s = ParseViveSettings(R"({"IsAudioMuted":true})");
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->IsAudioMuted);
  EXPECT_FALSE(s->IsVibrateMuted);
  EXPECT_FALSE(ParseViveSettings(R"({"IsAudioMuted":"yes"})").has_value());
}

}  // namespace
