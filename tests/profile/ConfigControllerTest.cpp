/*
 * Covers the configuration component and the settings behind it: start-up values, the device
 * segment and the A/B group drawn from it, the daily limit on rewarded ads, and the parsing and
 * applying of profile settings. NewConfig joins a component to the fixture's store and user and a
 * fixed clock, then calls Init, so a second call on the same store plays a later launch. The
 * current ProfileSettings are global, so the test that changes them puts the defaults back.
 */
#include <gtest/gtest.h>

#include "battle/CreativeController.h"
#include "profile/ConfigController.h"
#include "tests/profile/ProfileFixture.h"

using namespace fh;

namespace {

class ConfigControllerTest : public test::RecordTest {
 protected:
  ConfigController* NewConfig(int64_t epochMs) {
    auto* c = engine.scene().CreateObject("config")->AddComponent<ConfigController>();
    c->UseStore(&store);
    // Set before Init, which on a first launch derives the device segment from this clock.
    c->SetClock([epochMs] { return epochMs; });
    c->SetUser(user);
    c->Init();
    return c;
  }
};

TEST_F(ConfigControllerTest, InitSetsTimeoutsAndKeepsTheDeviceSegment) {
  auto* c = NewConfig(1'750'000'000'417);
  EXPECT_EQ(ConfigController::VERSION, 200);
  EXPECT_EQ(c->Timeout, 5);
  EXPECT_EQ(c->ConnectionTimeout, 10);
  EXPECT_EQ(c->RateUsNoThanksShowTime, 3.0f);
  EXPECT_EQ(c->RateUsRequiredStarCount, 4);
  // The segment is the millisecond part of the first launch's clock: 1'750'000'000'417 gives 417.
  EXPECT_EQ(c->DeviceUniqueSegment, 417);
  EXPECT_EQ(store.GetInt("deviceUniqueSegment", -1), 417);
  EXPECT_FALSE(ConfigController::IsAndroid());
  ASSERT_EQ(c->CardConfigs.size(), 9u) << c->CardLoadError();
  for (int id = 0; id < 9; ++id) EXPECT_EQ(c->CardConfigs[static_cast<size_t>(id)].Id, id);
  ASSERT_NE(c->GetCardConfig(4), nullptr);
  EXPECT_EQ(c->GetCardConfig(4)->GetUnlockCost(), 500);
  EXPECT_EQ(c->GetCardConfig(9), nullptr);

  // Later launches, and a reset record, keep it.
  user->SetCardInventory({});
  UserStorage::Write(store, User());
  // This clock would give segment 2. The stored 417 wins because it has its own key, which the
  // blank record written above does not touch.
  auto* again = NewConfig(1'750'000'999'002);
  EXPECT_EQ(again->DeviceUniqueSegment, 417);
}

TEST_F(ConfigControllerTest, AbGroupComesFromTheSegment) {
  struct Case {
    int segment, group;
  } cases[] = {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 0}, {999, 1}, {998, 0}, {993, 1}};
  for (auto& c : cases) {
    // Groups alternate in blocks of three segments: segment / 3 in whole numbers, modulo 2. So 5
    // gives 1, 6 gives 2 and thus group 0, and 999 gives 333 and thus group 1.
    EXPECT_EQ(ConfigController::AbGroupForSegment(c.segment), c.group) << c.segment;
    // Without the stored segment the next Init counts as a first launch and takes a new segment
    // from the clock.
    store.DeleteKey("deviceUniqueSegment");
    auto* cfg = NewConfig(1'750'000'000'000 + c.segment);
    EXPECT_TRUE(cfg->IsFirstLaunch());
    // Read after Init, so that only the save made by the assignment is counted.
    int flushes = store.FlushCount();
    cfg->EnterAvailableAbTests();
    EXPECT_EQ(user->GetAbGroup(), c.group) << c.segment;
    EXPECT_EQ(store.FlushCount(), flushes + 1) << "stored with a forced save";
  }
  EXPECT_EQ(User().AbGroup, -1) << "a record never assigned keeps -1";

  // A later launch assigns nothing, even when the record was reset.
  UserStorage::Write(store, User());
  // Loads the blank record just written into `user`, so its group is -1 again.
  user->GetUserFromLocalData();
  ASSERT_EQ(user->GetSessionCount(), 0);
  // As a first launch this clock would give segment 3 and group 1. The segment key left by the
  // loop makes it a later launch, so the group stays -1.
  auto* later = NewConfig(1'750'000'000'003);
  EXPECT_FALSE(later->IsFirstLaunch());
  later->EnterAvailableAbTests();
  EXPECT_EQ(user->GetAbGroup(), -1);
}

TEST_F(ConfigControllerTest, EightRewardedAdsPerTwentyFourHourWindow) {
  auto* c = NewConfig(0);
  // The window is timed by the fixture's `now`, in seconds; the clock handed to NewConfig stays at
  // 0.
  int64_t first = now;
  EXPECT_TRUE(c->IsRewardedAvailableToday());
  for (int i = 1; i <= 8; ++i) {
    ASSERT_TRUE(c->IsRewardedAvailableToday()) << i;
    c->ConsumeDailyRewarded();
    EXPECT_EQ(user->GetTotalRewardedInDay(), i);
    EXPECT_EQ(user->GetFirstRewardedTimeInDay(), first) << "the window starts at its first ad";
    now += 3600;
  }
  EXPECT_FALSE(c->IsRewardedAvailableToday());
  // The window lasts 86400 s from its first ad, not from the latest one: one second earlier the
  // ninth ad is still refused.
  now = first + 86399;
  EXPECT_FALSE(c->IsRewardedAvailableToday());
  now = first + 86400;
  EXPECT_TRUE(c->IsRewardedAvailableToday());
  c->ConsumeDailyRewarded();
  // The first ad after the window has passed opens a new one, with the count back at 1 and a new
  // start time.
  EXPECT_EQ(user->GetTotalRewardedInDay(), 1);
  EXPECT_EQ(user->GetFirstRewardedTimeInDay(), now);
}

TEST(ProfileSettingsTest, ShippedDefaultsFileMatchesTheCompiledDefaults) {
  std::string err;
  auto shipped = ProfileSettings::LoadFile(std::filesystem::path(FORTHOLD_ASSET_DIR) / "settings" / "profile.json", &err);
  ASSERT_TRUE(shipped.has_value()) << err;
  // Ties the asset file to the compiled defaults: a change to one without the other fails here.
  EXPECT_TRUE(*shipped == ProfileSettings::Defaults());
  EXPECT_FALSE(shipped->IsAndroid);
}

TEST(ProfileSettingsTest, FileOverridesKeysAndBadValuesAreNamed) {
  // The unknown key "x" is ignored, and keys left out keep their defaults.
  auto s = ProfileSettings::Parse(R"({"isAndroid":true,"x":1})");
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->IsAndroid);
  EXPECT_EQ(s->RecordSalt, ProfileSettings::Defaults().RecordSalt);
  auto r = ProfileSettings::Parse(R"({"record":{"recordSalt":"123456789","legacySaltHex":"00112233445566778899aabbcc"}})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->RecordSalt, "123456789");
  // 26 hex digits make 13 bytes. The length is passed because the first byte is zero and would end
  // a plain C string.
  EXPECT_EQ(r->LegacySalt, std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc", 13));

  struct Case {
    const char* text;
    const char* mentions;
  } cases[] = {{"nope", "not a JSON object"},
               {R"({"isAndroid":"yes"})", "\"isAndroid\""},
               {R"({"record":{"recordSalt":"short"}})", "record.recordSalt"},
               {R"({"record":{"digestPrefix":7}})", "record.digestPrefix"},
               {R"({"record":{"legacySaltHex":"zz"}})", "legacySaltHex"},
               {R"({"record":"x"})", "\"record\" must be an object"},
               {R"({"creative":{"ActiveColor":9}})", "ActiveColor"},
               {R"({"creative":{"CloudSpeedMin":"fast"}})", "CloudSpeedMin"}};
  // A rejected text must yield no settings at all and a message that names the offending key.
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(ProfileSettings::Parse(c.text, &err).has_value()) << c.text;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << c.text << " -> " << err;
    EXPECT_EQ(err.find("r3c0Rd"), std::string::npos) << "no secret in messages";
  }
}

TEST_F(ConfigControllerTest, CreativeSectionSwitchesTheCaptureMode) {
  CreativeController normal;
  ASSERT_TRUE(ApplyCreativeSettings(normal)) << "no section: nothing to apply";
  EXPECT_FALSE(normal.IsEnabled);
  user->SetGold(40);
  ApplyCreativeMenuGold(normal, *user);
  EXPECT_EQ(user->GetGold(), 40) << "a normal game keeps its gold";

  auto s = ProfileSettings::Parse(R"({"creative":{"IsEnabled":true,"MenuGold":5000,"GameGold":900,"NoGrid":true}})");
  ASSERT_TRUE(s.has_value());
  // ApplyCreativeSettings takes no settings argument but reads the current ones, so the parsed
  // settings have to be made current first.
  ProfileSettings::Set(*s);
  CreativeController capture;
  std::string err;
  ASSERT_TRUE(ApplyCreativeSettings(capture, &err)) << err;
  EXPECT_TRUE(capture.IsEnabled);
  EXPECT_EQ(capture.GameGold, 900);
  EXPECT_TRUE(capture.NoGrid);
  EXPECT_FALSE(capture.SpamEnabled);
  ApplyCreativeMenuGold(capture, *user);
  EXPECT_EQ(user->GetGold(), 5000);
  ProfileSettings::Set(ProfileSettings::Defaults());
}

}  // namespace
