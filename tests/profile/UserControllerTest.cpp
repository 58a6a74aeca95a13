/*
 * Runs the player record's controller, and at the end the settings controller, against a prefs
 * file in a temporary directory. The fixture stands in for the app process: a launch reads the
 * store back from its file and adds a fresh controller, so a test sees after a launch just what
 * had been flushed before it. Network answers come from scripted queues, retry delays pass by
 * advancing the engine, and the wall clock is a plain field. Settings, log switch and controller
 * events are static, so they outlive a single controller and setup has to put the settings back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/crypto/Crypto.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileNetwork.h"
#include "profile/ProfileSettings.h"
#include "profile/SettingsController.h"
#include "profile/UserController.h"
#include "tests/profile/ProfileTestUtil.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

// The clock's starting value, and so the register time of a record created at the first launch.
constexpr int64_t kStart = 1'750'000'000;

// "Guest" and four digits, the first not 0.
bool IsGuestName(const std::string& s) {
  // Nine characters are five letters plus four digits, and checking the size first keeps the index
  // 5 in range. The search from position 0 can match just at the start, so it is a prefix test.
  // "Guest0123" fails on its first digit.
  if (s.size() != 9 || s.rfind("Guest", 0) != 0 || s[5] < '1' || s[5] > '9') return false;
  for (size_t i = 6; i < 9; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Scripted answers for the record's network requests.
class FakeNetwork : public ProfileNetwork {
 public:
  // Each request takes one answer from the front, so a queue of {false, false, true} means two
  // failures and then a success.
  std::deque<bool> nicknameAnswers, countryAnswers;  // empty: fail
  std::deque<std::optional<GeoLocation>> locations;
  // Game times of the requests, from which the tests measure the delay between retries.
  std::vector<double> nicknameCalls, locationCalls;
  std::vector<std::string> countryCalls;

  // The answer is given before this returns, so a test can check the outcome right after the call
  // without stepping the engine. The callback may start the next step of a chain from inside it.
  void SetNickname(const std::string&, std::function<void(bool)> done) override {
    nicknameCalls.push_back(Time::GameTime());
    done(Next(nicknameAnswers));
  }
  void SetCountry(const std::string& code, std::function<void(bool)> done) override {
    countryCalls.push_back(code);
    done(Next(countryAnswers));
  }
  void GetLocation(std::function<void(std::optional<GeoLocation>)> done) override {
    locationCalls.push_back(Time::GameTime());
    // Stays empty when nothing is queued, which the controller takes as a failed lookup and
    // retries.
    std::optional<GeoLocation> a;
    if (!locations.empty()) {
      a = locations.front();
      locations.pop_front();
    }
    done(a);
  }

 private:
  // An empty queue keeps answering false, so a test that sets no answers plays an offline player.
  static bool Next(std::deque<bool>& q) {
    if (q.empty()) return false;
    bool b = q.front();
    q.pop_front();
    return b;
  }
};

// Holds what a launch needs and what survives it. Controllers of earlier launches stay in the
// scene and point at the same store and network objects as the newest one.
class UserControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are process-wide and one test replaces the salt, so each test begins by putting
    // the defaults back.
    ProfileSettings::Set(ProfileSettings::Defaults());
    Log::SetEnabled(false);
  }
  void TearDown() override { Log::SetEnabled(true); }

  // Reads the record without InitUser. InitUser gives an unregistered player a new guest name and
  // saves it, which would overwrite the stored keys and change the record that a test wants to
  // compare.
  UserController* Load() {
    auto* uc = Launch(false);
    uc->GetUserFromLocalData();
    return uc;
  }

  // A new process: the store read back from its file and a fresh controller.
  UserController* Launch(bool init = true) {
    // Assigning a store newly opened on the file drops values that were set but not flushed, as
    // the end of a process would.
    store = PrefsStore(file);
    auto* uc = engine.scene().CreateObject("services")->AddComponent<UserController>();
    uc->UseStore(&store);
    // Reads the field at each call, so changing `now` later moves the clock of controllers already
    // launched.
    uc->SetClock([this] { return now; });
    uc->SetNetwork(&net);
    // Must come before loading, since a rejected record is copied to this directory while it is
    // being loaded.
    uc->SetRejectedDir(dir.path() / "data");
    if (init) uc->InitUser();
    return uc;
  }

  // The copies set aside for rejected records. With the error code passed in, a directory that
  // does not exist gives an empty list instead of an exception.
  std::vector<fs::path> Rejected() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir.path() / "data", ec))
      if (e.path().filename().string().rfind("current_user.rejected-", 0) == 0) out.push_back(e.path());
    return out;
  }

  // Puts a record straight into the file, to be seen by the next Launch or Load. A missing hash is
  // what marks the text as the older format, so the key has to be deleted if an earlier case left
  // one. The assertion inside leaves just this helper, not the calling test.
  void StoreRaw(const std::string& text, const std::optional<std::string>& hash) {
    PrefsStore s(file);
    s.SetString("current_user", text);
    if (hash) s.SetString("current_user_hash", *hash);
    else s.DeleteKey("current_user_hash");
    ASSERT_TRUE(s.Flush());
  }

  // Declared before `file`, whose initializer uses its path.
  TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  PrefsStore store;
  Engine engine;
  FakeNetwork net;
  int64_t now = kStart;
};

TEST_F(UserControllerTest, FirstLaunchCreatesTheDefaultRecordWithAGuestName) {
  // Fixes the random sequence, so the guest name is the same in each run.
  Random::Seed(7);
  auto* uc = Launch();
  EXPECT_EQ(UserController::Instance, uc);
  EXPECT_EQ(uc->LastLoad().format, StoredFormat::None);
  EXPECT_EQ(uc->GetLevel(), 1);
  EXPECT_EQ(uc->GetLife(), 5);
  EXPECT_EQ(uc->GetLevelChest(), 1);
  ASSERT_EQ(uc->GetCardInventory().size(), 1u);
  EXPECT_EQ(uc->GetCardInventory()[0], CardModel(0, 1));
  EXPECT_EQ(uc->GetCountryCode(), "unknown");
  EXPECT_TRUE(uc->IsFirstSession());
  EXPECT_EQ(uc->GetRegisterTime(), kStart);
  EXPECT_EQ(uc->GetFirstOpenVersion(), 200);
  EXPECT_TRUE(IsGuestName(uc->GetNickname())) << uc->GetNickname();
  EXPECT_EQ(store.FlushCount(), 1) << "an unregistered player is saved with force";
  // This save is forced, so the count of 1 is in the file when the second launch reads it.
  uc->IncreaseSessionCount();
  EXPECT_EQ(uc->GetSessionCount(), 1);
  EXPECT_TRUE(net.locationCalls.empty()) << "no country lookup for an unregistered player";

  // With the clock moved on, a register time still equal to kStart shows that it came from the
  // record and was not taken anew.
  now += 100;
  auto* again = Launch();
  EXPECT_EQ(again->LastLoad().format, StoredFormat::Current);
  EXPECT_FALSE(again->LastLoad().rejected);
  EXPECT_FALSE(again->IsFirstSession());
  EXPECT_EQ(again->GetRegisterTime(), kStart);
  EXPECT_EQ(again->GetSessionCount(), 1);
}

// Unregistered means that no user id was set. The chosen name does reach the file, but the next
// InitUser replaces it with a new guest name.
TEST_F(UserControllerTest, UnregisteredPlayerGetsANewGuestNameAtEveryLaunch) {
  auto* uc = Launch();
  net.nicknameAnswers = {true};
  uc->SetNickname("Ada");
  EXPECT_EQ(uc->GetNickname(), "Ada");
  EXPECT_FALSE(uc->IsSetNicknameProcessing());
  // A second store opened on the file sees what was flushed, not what the fixture's store holds in
  // memory.
  EXPECT_EQ(PrefsStore(file).GetString("current_user").find("\"Nickname\":\"Ada\"") != std::string::npos, true)
      << "stored with a forced save";
  auto* next = Launch();
  EXPECT_TRUE(IsGuestName(next->GetNickname()));
}

TEST_F(UserControllerTest, RegisteredPlayerKeepsNameAndLooksUpTheCountry) {
  auto* uc = Launch();
  // Registers the player: from the next launch on, the name is kept and the country is looked up.
  uc->SetUserId("u-1");
  net.nicknameAnswers = {true};
  uc->SetNickname("Ada");
  int countryEvents = 0;
  // Subscribed before the launch because the fake answers at once, so the whole lookup, event
  // included, is over when Launch returns.
  auto sub = UserController::CountryUpdated.Subscribe([&] { ++countryEvents; });
  net.locations = {GeoLocation{"success", "DE", "Germany"}};
  net.countryAnswers = {true};
  auto* next = Launch();
  EXPECT_EQ(next->GetNickname(), "Ada");
  // The lookup answered "DE"; the code is sent and stored in lower case.
  EXPECT_EQ(net.countryCalls, std::vector<std::string>{"de"});
  EXPECT_EQ(next->GetCountryCode(), "de");
  EXPECT_EQ(next->GetCountryName(), "Germany");
  EXPECT_TRUE(next->IsUserSetCountry());
  EXPECT_EQ(countryEvents, 1);

  // The next launch reads the file again, so a country that was stored but not flushed would be
  // lost and looked up once more.
  ASSERT_TRUE(store.Flush());  // as before every scene change
  net.locationCalls.clear();
  Launch();
  EXPECT_TRUE(net.locationCalls.empty()) << "a set country is not looked up again";
}

TEST_F(UserControllerTest, CountryLookupRetriesWithDoublingDelayAndFallsBackToUnknown) {
  auto* uc = Launch();
  uc->SetUserId("u-1");
  // Three kinds of answer: none at all and a status other than success are both retried, while a
  // success with a code that has no flag ends the retries and is sent as "unknown".
  net.locations = {std::nullopt, GeoLocation{"fail", "", ""}, GeoLocation{"success", "Q1", "Nowhere"}};
  net.countryAnswers = {false};
  int countryEvents = 0;
  auto sub = UserController::CountryUpdated.Subscribe([&] { ++countryEvents; });
  auto* next = Launch();
  EXPECT_EQ(net.locationCalls.size(), 1u);
  // Lookups are due at 0, 1 and 3 s. The four advances stop at 0.9, 1.1, 2.9 and 3.1 s, just
  // before and just after each retry.
  engine.Advance(0.9);
  EXPECT_EQ(net.locationCalls.size(), 1u);
  engine.Advance(0.2);
  EXPECT_EQ(net.locationCalls.size(), 2u) << "first retry after 1 s";
  engine.Advance(1.8);
  EXPECT_EQ(net.locationCalls.size(), 2u);
  engine.Advance(0.2);
  ASSERT_EQ(net.locationCalls.size(), 3u) << "second retry 2 s later";
  EXPECT_EQ(net.countryCalls, std::vector<std::string>{"unknown"}) << "a code without a flag";
  EXPECT_EQ(next->GetCountryCode(), "unknown");
  EXPECT_EQ(next->GetCountryName(), "Unknown");
  EXPECT_EQ(countryEvents, 0) << "a failed set-country stores without the event";
  EXPECT_EQ(next->RequestWaitTime(), 1.0f) << "reset by the successful lookup";
}

// The first launch ran without a user id and looked nothing up, so the calls counted here all
// belong to the second controller.
TEST_F(UserControllerTest, OfflineCountryLookupKeepsRetryingAtACappedDelay) {
  auto* uc = Launch();
  uc->SetUserId("u-1");
  auto* next = Launch();  // every lookup fails: the fake has no answers
  // 1 + 2 + ... + 2048 s, then the delay stops doubling at the cap.
  engine.Advance(4095.5);
  // One call at launch and one after each of the twelve waits 1, 2, 4 up to 2048 s. The waits add
  // up to 4095 s, so 4095.5 s is just past the last of them.
  ASSERT_EQ(net.locationCalls.size(), 13u);
  EXPECT_EQ(next->RequestWaitTime(), UserController::kMaxRetryWait);
  engine.Advance(3 * UserController::kMaxRetryWait);
  // Three more waits of the capped length give 13 + 3 = 16 calls.
  EXPECT_EQ(net.locationCalls.size(), 16u) << "still retrying, once per capped delay";
  EXPECT_NEAR(net.locationCalls[15] - net.locationCalls[14], UserController::kMaxRetryWait, 0.05);
}

TEST_F(UserControllerTest, NicknameRequestRetriesUntilItSucceeds) {
  auto* uc = Launch();
  std::string guest = uc->GetNickname();
  // Two failures and a success put the requests at about 0, 1 and 3 s of game time.
  net.nicknameAnswers = {false, false, true};
  uc->SetNickname("Bo");
  // The first failure was already reported inside SetNickname, yet the request counts as running
  // until an attempt succeeds.
  EXPECT_TRUE(uc->IsSetNicknameProcessing());
  EXPECT_EQ(uc->GetNickname(), guest) << "the record changes only on success";
  engine.Advance(1.05);
  EXPECT_EQ(net.nicknameCalls.size(), 2u);
  engine.Advance(2.0);
  ASSERT_EQ(net.nicknameCalls.size(), 3u);
  EXPECT_NEAR(net.nicknameCalls[2] - net.nicknameCalls[1], 2.0, 0.05);
  EXPECT_EQ(uc->GetNickname(), "Bo");
  EXPECT_FALSE(uc->IsSetNicknameProcessing());
  // Success puts the wait back to 1 s, so a later request does not start with the delay this one
  // had reached.
  EXPECT_EQ(uc->RequestWaitTime(), 1.0f);
}

// Each case stores a text and hash that must be refused for its own reason. The controller then
// holds a default record, leaves the stored keys alone and writes one copy of them aside.
TEST_F(UserControllerTest, RejectedRecordsGiveDefaultsAndAreKeptAside) {
  User good;
  good.Gold = 500;
  good.Level = 9;
  good.SessionCount = 3;
  good.UserId = "u-9";
  std::string json = SerializeUser(good);
  std::string digest = UserStorage::Digest(json);
  std::string edited = json;
  edited[edited.find("500") + 1] = '1';  // one character: 500 -> 510
  ProfileSettings other = ProfileSettings::Defaults();
  other.RecordSalt = "otherSalt";

  // `hash` left empty stores no hash key, which sends the text down the path for the older format.
  // `reason` is a part of the message that the load must report.
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> hash;
    const char* reason;
  } cases[] = {
      {"one character edited", edited, digest, "digest mismatch"},
      {"digest in upper case", json, [&] {
         // The digest is compared exactly, so the same digits with their letters in another case
         // do not match.
         std::string d = digest;
         for (char& c : d) c = static_cast<char>(std::toupper(c));
         return d;
       }(), "digest mismatch"},
      {"digest matches but text is no record", "[1]", UserStorage::Digest("[1]"), "not a JSON object"},
      {"older format that is not Base64", "#garbage#", std::nullopt, "Base64"},
      {"older format under another password", test::OlderFixture("other_older.txt"), std::nullopt, "decrypt"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the copies of the case before, so that exactly one file is expected below.
    fs::remove_all(dir.path() / "data");
    StoreRaw(c.text, c.hash);
    // Load rather than Launch: the default record has no user id, so InitUser would save it over
    // the keys that are checked here.
    auto* uc = Load();
    EXPECT_TRUE(uc->LastLoad().rejected);
    EXPECT_NE(uc->LastLoad().reason.find(c.reason), std::string::npos) << uc->LastLoad().reason;
    EXPECT_EQ(uc->CurrentUser(), User());
    EXPECT_EQ(store.GetString("current_user"), c.text) << "the stored keys are not touched";
    auto aside = Rejected();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0], uc->RejectedCopy());
    // The copy is a JSON object holding the stored strings under their own key names; the hash is
    // checked just for cases that had one.
    auto kept = nlohmann::json::parse(ReadText(aside[0]));
    EXPECT_EQ(kept["current_user"], c.text);
    if (c.hash) {
      EXPECT_EQ(kept["current_user_hash"], *c.hash);
    }
  }
  // The untouched record reads; under another salt the same record is rejected.
  StoreRaw(json, digest);
  // Shows that the cases above failed because of their changes and not because the base record is
  // unreadable.
  EXPECT_EQ(Load()->LastLoad().user, good);
  // The salt goes into the digest, so an unchanged text and hash no longer match once it differs.
  ProfileSettings::Set(other);
  EXPECT_TRUE(Load()->LastLoad().rejected);
}

// Loading, rejecting and saving records log what happened, never a secret.
TEST_F(UserControllerTest, SecretsNeverReachTheLog) {
  std::vector<std::string> lines;
  Log::SetEnabled(true);
  // The lines are copied into strings, since a view handed to the sink need not last beyond the
  // call.
  Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
  const auto& s = ProfileSettings::Current();
  StoreRaw(test::OlderFixture("other_older.txt"), std::nullopt);  // does not decrypt
  Launch();
  StoreRaw("{}", "0000");  // digest mismatch
  // Saving is included as well as loading, because computing the digest handles the prefix and the
  // salt.
  Launch()->SetLevel(3);
  StoreRaw(test::OlderFixture("user_older.txt"), std::nullopt);
  Launch()->SetGold(1);
  // The sink refers to the local `lines`, so it is removed before the first assertion that can
  // leave the test.
  Log::SetSink(nullptr);
  Log::SetEnabled(false);
  // Without enough captured lines the search below would pass without having checked anything.
  ASSERT_GT(lines.size(), 10u);
  // The older format's salt is searched for in hex too, because bytes are often logged in that
  // form.
  for (const std::string& secret :
       {s.DigestPrefix, s.RecordSalt, s.LegacyPassword, s.LegacySalt, crypto::ToHex(s.LegacySalt)})
    for (const std::string& l : lines) EXPECT_EQ(l.find(secret), std::string::npos) << l;
}

// Both fixtures must give the same record. Loading alone is not what converts it: the first save
// writes text and digest in the current format, and a flush carries them to the file.
TEST_F(UserControllerTest, OlderFormatIsReadAndRewrittenInTheCurrentFormat) {
  for (const char* fixture : {"user_older.txt", "user_older_blanks.txt"}) {
    SCOPED_TRACE(fixture);
    StoreRaw(test::OlderFixture(fixture), std::nullopt);
    auto* uc = Launch();
    EXPECT_EQ(uc->LastLoad().format, StoredFormat::Older);
    ASSERT_FALSE(uc->LastLoad().rejected) << uc->LastLoad().reason;
    EXPECT_EQ(uc->GetUserId(), "u-81");
    EXPECT_EQ(uc->GetNickname(), "Zoë ✓ 🏰");
    EXPECT_EQ(uc->GetGold(), 1234);
    EXPECT_EQ(uc->GetLevel(), 42);
    EXPECT_EQ(uc->GetAdRevenue(), 0.125);
    EXPECT_EQ(uc->GetCardWithId(4)->UpgradeLevel, 1);
    EXPECT_EQ(uc->GetLife(), 5) << "missing keys default";
    EXPECT_FALSE(uc->IsFirstSession());
    // A plain save: the new text and digest are in the store, but the file still holds the older
    // format.
    uc->SetGold(1300);
    std::string text = store.GetString("current_user");
    EXPECT_EQ(text, SerializeUser(uc->CurrentUser()));
    EXPECT_EQ(store.GetString("current_user_hash"), UserStorage::Digest(text));
    // Flushes the converted record, gold included, so the next launch finds the current format.
    uc->IncreaseSessionCount();  // forced
    auto* next = Launch();
    EXPECT_EQ(next->LastLoad().format, StoredFormat::Current);
    EXPECT_EQ(next->GetGold(), 1300);
    EXPECT_EQ(next->GetNickname(), "Zoë ✓ 🏰");
  }
}

// None changes the record in memory alone, Plain also writes text and digest to the store, and
// Forced flushes the store to its file as well.
enum class Save { None, Plain, Forced };
enum Ev { kNoEvent, kGold, kSkin, kLevelChest, kStarChest, kTracking };

// Runs one table of setters on a single controller and compares the store before, during and after
// each call. The rows run in order and build on each other: the equal and lower best scores need
// the 5 set before them, and the counters without a save have to come last for the check after the
// loop.
TEST_F(UserControllerTest, EverySetterSavesAsItsKindSaysAndRaisesItsEventAfter) {
  auto* uc = Launch();
  using Fn = std::function<void(UserController&)>;
  struct Case {
    const char* name;
    Fn set;
    Save save;
    Ev event;
    // Closing punctuation or the next key keeps a fragment from matching elsewhere:
    // "UpgradeLevel":2} is the card's field, while the same key followed by "IsLastLevelWin" is
    // the record's own.
    const char* stored;  // what the stored JSON holds afterwards (plain and forced)
  } cases[] = {
      {"SetGold", [](UserController& u) { u.SetGold(70); }, Save::Plain, kGold, "\"Gold\":70,"},
      {"SetLevel", [](UserController& u) { u.SetLevel(4); }, Save::Forced, kNoEvent, "\"Level\":4,"},
      {"SetLife", [](UserController& u) { u.SetLife(2); }, Save::Forced, kNoEvent, "\"Life\":2,"},
      {"SetLostTime", [](UserController& u) { u.SetLostTime(9); }, Save::Forced, kNoEvent, "\"LostTime\":9,"},
      {"SetUserInGame", [](UserController& u) { u.SetUserInGame(true); }, Save::Forced, kNoEvent, "\"IsUserInGame\":true"},
      {"SetPiggyBankGold", [](UserController& u) { u.SetPiggyBankGold(50); }, Save::Forced, kNoEvent, "\"PiggyBankGold\":50"},
      {"SetCardInventory", [](UserController& u) { u.SetCardInventory({{0, 2}}); }, Save::Forced, kNoEvent, "\"UpgradeLevel\":2}"},
      {"SetNoAdsPurchased", [](UserController& u) { u.SetNoAdsPurchased(true); }, Save::Forced, kNoEvent, "\"NoAdsPurchased\":true"},
      {"SetAbGroup", [](UserController& u) { u.SetAbGroup(1); }, Save::Forced, kNoEvent, "\"AbGroup\":1,"},
      {"SetLastPlayedLevel", [](UserController& u) { u.SetLastPlayedLevel(77); }, Save::Forced, kNoEvent, "\"LastPlayedLevel\":77"},
      {"SetPowerUpFreezeCount", [](UserController& u) { u.SetPowerUpFreezeCount(3); }, Save::Forced, kNoEvent, "\"PowerUpFreezeCount\":3"},
      {"SetPowerUpArmyCount", [](UserController& u) { u.SetPowerUpArmyCount(3); }, Save::Forced, kNoEvent, "\"PowerUpArmyCount\":3"},
      {"SetLightningBoosterCount", [](UserController& u) { u.SetLightningBoosterCount(2); }, Save::Forced, kNoEvent, "\"BoosterLightningCount\":2"},
      {"SetBoosterManaCount", [](UserController& u) { u.SetBoosterManaCount(2); }, Save::Forced, kNoEvent, "\"BoosterManaCount\":2"},
      {"SetUpgradeLevel", [](UserController& u) { u.SetUpgradeLevel(2); }, Save::Forced, kNoEvent, "\"UpgradeLevel\":2,\"IsLastLevelWin\""},
      {"SetLastUpgradeLevel", [](UserController& u) { u.SetLastUpgradeLevel(2); }, Save::Forced, kNoEvent, "\"LastUpgradeLevel\":2"},
      {"SetBattleLevel", [](UserController& u) { u.SetBattleLevel(2); }, Save::Forced, kNoEvent, "\"BattleLevel\":2"},
      {"SetAdsRemoved", [](UserController& u) { u.SetAdsRemoved(true); }, Save::Forced, kNoEvent, "\"IsAdsRemoved\":true"},
      {"SetSpecialBundlePurchased", [](UserController& u) { u.SetSpecialBundlePurchased(true); }, Save::Forced, kNoEvent, "\"SpecialBundlePurchased\":true"},
      {"SetHasConsentIOS14", [](UserController& u) { u.SetHasConsentIOS14(false); }, Save::Forced, kNoEvent, "\"HasConsentIOS14\":false"},
      {"SetUserId", [](UserController& u) { u.SetUserId("x"); }, Save::Forced, kNoEvent, "\"UserId\":\"x\""},
      {"SetBestScore higher", [](UserController& u) { u.SetBestScore(5); }, Save::Forced, kNoEvent, "\"BestScore\":5"},
      {"SetBestScore equal", [](UserController& u) { u.SetBestScore(5); }, Save::None, kNoEvent, nullptr},
      {"SetBestScore lower", [](UserController& u) { u.SetBestScore(1); }, Save::None, kNoEvent, nullptr},
      {"IncreaseSessionCount", [](UserController& u) { u.IncreaseSessionCount(); }, Save::Forced, kNoEvent, "\"SessionCount\":1"},
      {"SetStarChest", [](UserController& u) { u.SetStarChest(30); }, Save::Forced, kStarChest, "\"StarChest\":30"},
      {"SetLevelChest", [](UserController& u) { u.SetLevelChest(3); }, Save::Forced, kLevelChest, "\"LevelChest\":3"},
      {"SetSelectedWeapon", [](UserController& u) { u.SetSelectedWeapon(2); }, Save::Forced, kSkin, "\"SelectedWeapon\":2"},
      {"SetSelectedOutfit", [](UserController& u) { u.SetSelectedOutfit(2); }, Save::Forced, kSkin, "\"SelectedOutfit\":2"},
      {"SetSelectedShield", [](UserController& u) { u.SetSelectedShield(2); }, Save::Forced, kSkin, "\"SelectedShield\":2"},
      {"SetIsTrackingAllowed true", [](UserController& u) { u.SetIsTrackingAllowed(true); }, Save::Plain, kTracking, "\"IsTrackingAllowed\":true"},
      {"SetIsTrackingAllowed false", [](UserController& u) { u.SetIsTrackingAllowed(false); }, Save::Plain, kNoEvent, "\"IsTrackingAllowed\":false"},
      {"SetSelectedCardId", [](UserController& u) { u.SetSelectedCardId(3); }, Save::Plain, kNoEvent, "\"SelectedCardId\":3"},
      {"SetLightningBoosterSelected", [](UserController& u) { u.SetLightningBoosterSelected(true); }, Save::Plain, kNoEvent, "\"IsLightningBoosterSelected\":true"},
      {"SetManaBoosterSelected", [](UserController& u) { u.SetManaBoosterSelected(true); }, Save::Plain, kNoEvent, "\"IsManaBoosterSeleceted\":true"},
      {"SetLastLevelWin", [](UserController& u) { u.SetLastLevelWin(false); }, Save::Plain, kNoEvent, "\"IsLastLevelWin\":false"},
      {"SetLimitedTime", [](UserController& u) { u.SetLimitedTime(8); }, Save::Plain, kNoEvent, "\"LimitedTime\":8"},
      {"SetFreeGoldTime", [](UserController& u) { u.SetFreeGoldTime(8); }, Save::Plain, kNoEvent, "\"FreeGoldTime\":8"},
      {"SetDifficultyLevel", [](UserController& u) { u.SetDifficultyLevel(3); }, Save::Plain, kNoEvent, "\"DifficultyLevel\":3"},
      {"SetAdRevenue", [](UserController& u) { u.SetAdRevenue(0.5); }, Save::Plain, kNoEvent, "\"AdRevenue\":0.5"},
      {"SetAdRevenueEventCount", [](UserController& u) { u.SetAdRevenueEventCount(2); }, Save::Plain, kNoEvent, "\"AdRevenueEventCount\":2"},
      {"SetAdRevenueEventCount10Cent", [](UserController& u) { u.SetAdRevenueEventCount10Cent(2); }, Save::Plain, kNoEvent, "\"AdRevenueEventCount10Cent\":2"},
      {"SetRateUsSubmitted", [](UserController& u) { u.SetRateUsSubmitted(true); }, Save::Plain, kNoEvent, "\"IsRateUsSubmitted\":true"},
      {"SetWeaponInventory", [](UserController& u) { u.SetWeaponInventory({0, 4}); }, Save::Plain, kNoEvent, "\"WeaponInventory\":[0,4]"},
      {"SetOutfitInventory", [](UserController& u) { u.SetOutfitInventory({0, 4}); }, Save::Plain, kNoEvent, "\"OutfitInventory\":[0,4]"},
      {"SetShieldInventory", [](UserController& u) { u.SetShieldInventory({1}); }, Save::Plain, kNoEvent, "\"ShieldInventory\":[1]"},
      {"SetLastFreeSpinDate", [](UserController& u) { u.SetLastFreeSpinDate(5); }, Save::Plain, kNoEvent, "\"LastFreeSpinTime\":5"},
      {"SetLastUpgradeRewardedTime", [](UserController& u) { u.SetLastUpgradeRewardedTime(5); }, Save::Plain, kNoEvent, "\"LastUpgradeRewardedTime\":5"},
      {"SetFirstRewardedTimeInDay", [](UserController& u) { u.SetFirstRewardedTimeInDay(5); }, Save::Plain, kNoEvent, "\"FirstRewardedTimeInDay\":5"},
      {"SetTotalRewardedInDay", [](UserController& u) { u.SetTotalRewardedInDay(5); }, Save::Plain, kNoEvent, "\"TotalRewardedInDay\":5"},
      {"SetTimeEventCount", [](UserController& u) { u.SetTimeEventCount(5); }, Save::Plain, kNoEvent, "\"TimeEventCount\":5"},
      {"SetFirstLevelEventSent", [](UserController& u) { u.SetFirstLevelEventSent(true); }, Save::Plain, kNoEvent, "\"IsFirstLevelEventSent\":true"},
      {"SetCountryName", [](UserController& u) { u.SetCountryName("X"); }, Save::Plain, kNoEvent, "\"CountryName\":\"X\""},
      {"SetInterstitialCount", [](UserController& u) { u.SetInterstitialCount(4); }, Save::None, kNoEvent, nullptr},
      {"SetRewardedCount", [](UserController& u) { u.SetRewardedCount(4); }, Save::None, kNoEvent, nullptr},
      {"SetTotalRevenue", [](UserController& u) { u.SetTotalRevenue(4); }, Save::None, kNoEvent, nullptr},
      {"SetIAPRevenue", [](UserController& u) { u.SetIAPRevenue(4); }, Save::None, kNoEvent, nullptr},
  };
  std::vector<Ev> events;
  std::string storedAtEvent;
  // Builds a handler that notes its event and what the store held at that moment, which tells
  // whether the save came before or after. `e` is captured by value because the parameter is gone
  // by the time the handler runs.
  auto on = [&](Ev e) {
    return [&, e] {
      events.push_back(e);
      storedAtEvent = store.GetString("current_user");
    };
  };
  // Declared after the locals its handlers refer to, so it is destroyed before them.
  SubscriptionSet subs;
  // This event carries the amount, which the wrapper drops so that one kind of handler serves all
  // five.
  subs += UserController::GoldUpdated.Subscribe([&](int) { on(kGold)(); });
  subs += UserController::SkinUpdated.Subscribe(on(kSkin));
  subs += UserController::LevelChestUpdated.Subscribe(on(kLevelChest));
  subs += UserController::StarChestUpdated.Subscribe(on(kStarChest));
  subs += UserController::TrackingAllowed.Subscribe(on(kTracking));
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = store.GetString("current_user");
    int flushes = store.FlushCount();
    events.clear();
    c.set(*uc);
    std::string after = store.GetString("current_user");
    // The difference is compared, not the total, because the launch and earlier rows have flushed
    // too.
    EXPECT_EQ(store.FlushCount() - flushes, c.save == Save::Forced ? 1 : 0);
    if (c.save == Save::None) EXPECT_EQ(after, before);
    else EXPECT_EQ(after, SerializeUser(uc->CurrentUser()));
    if (c.stored) {
      EXPECT_NE(after.find(c.stored), std::string::npos) << after;
    }
    // Holds for rows without a save as well: there text and digest are both the old ones, and
    // still a pair.
    EXPECT_EQ(store.GetString("current_user_hash"), UserStorage::Digest(after));
    if (c.event == kNoEvent) {
      EXPECT_TRUE(events.empty());
    } else {
      // Exactly one event and of the right kind; a second one or another kind fails the row.
      ASSERT_EQ(events, std::vector<Ev>{c.event});
      if (c.event == kTracking) EXPECT_EQ(storedAtEvent, before) << "TrackingAllowed is raised before saving";
      else EXPECT_EQ(storedAtEvent, after) << "events follow the save";
    }
  }
  // Counters without a save are stored by the next save of any field.
  EXPECT_EQ(PrefsStore(file).GetString("current_user").find("\"InterstitialCount\":4"), std::string::npos);
  // Each save serializes the whole record, so forcing one through the level also brings the
  // interstitial count into the file.
  uc->SetLevel(5);
  EXPECT_NE(PrefsStore(file).GetString("current_user").find("\"InterstitialCount\":4"), std::string::npos);
}

// The inventory getters return the record's own lists, so a change through them takes effect in
// memory at once but reaches the store with the next save of another field.
TEST_F(UserControllerTest, ListsChangedInPlaceAreStoredByTheNextSave) {
  auto* uc = Launch();
  uc->GetWeaponInventory().push_back(3);
  uc->GetCardInventory().push_back({5, 2});
  EXPECT_EQ(store.GetString("current_user").find("[0,3]"), std::string::npos);
  uc->SetGold(1);
  EXPECT_NE(store.GetString("current_user").find("\"WeaponInventory\":[0,3]"), std::string::npos);
  EXPECT_EQ(uc->GetCardWithId(5)->UpgradeLevel, 2);
  EXPECT_EQ(uc->GetCardWithId(6), nullptr);
}

TEST_F(UserControllerTest, RulesOnTheRecord) {
  auto* uc = Launch();
  EXPECT_TRUE(uc->HasWeapon(0));
  EXPECT_FALSE(uc->HasWeapon(2));
  EXPECT_TRUE(uc->HasShield(0)) << "although no shield is owned";
  EXPECT_FALSE(uc->HasShield(1));
  uc->SetOutfitInventory({0, 2});
  EXPECT_TRUE(uc->HasOutfit(2));

  // The windows count from the register time and exclude their end: second 86399 is still in the
  // first day and 86400 (24 x 3600) is not; seven days end at 604800 in the same way.
  struct Window {
    int64_t after;
    bool day0, day7;
  } windows[] = {{0, true, true}, {86399, true, true}, {86400, false, true}, {604799, false, true}, {604800, false, false}};
  for (auto& w : windows) {
    now = kStart + w.after;
    EXPECT_EQ(uc->IsWithinDay0(), w.day0) << w.after;
    EXPECT_EQ(uc->IsWithinDay7(), w.day7) << w.after;
  }
  User fresh;
  // A register time of 0 lies in neither window.
  fresh.RegisterTime = 0;
  StoreRaw(SerializeUser(fresh), UserStorage::Digest(SerializeUser(fresh)));
  auto* unknown = Load();
  EXPECT_FALSE(unknown->IsWithinDay0());
  EXPECT_FALSE(unknown->IsWithinDay7());

  // In these rows, power-ups are on for version 76 in either group and for 77 in group 0 alone,
  // and off from 78 on. The test needs both version 200 and group 1: 200/0 and 199/1 are off.
  struct Ab {
    int version, group;
    bool powerUps, abTest;
  } abs[] = {{76, -1, true, false}, {76, 1, true, false}, {77, 0, true, false}, {77, 1, false, false},
             {77, -1, false, false}, {78, 0, false, false}, {200, 1, false, true}, {200, 0, false, false},
             {199, 1, false, false}};
  for (auto& a : abs) {
    User r;
    r.FirstOpenVersion = a.version;
    r.AbGroup = a.group;
    r.SessionCount = 1;
    // The digest is made from the same text, so the load accepts the record. Launch then runs
    // InitUser on it, and version and group must come through unchanged for the table to hold.
    StoreRaw(SerializeUser(r), UserStorage::Digest(SerializeUser(r)));
    auto* u = Launch();
    EXPECT_EQ(u->GetPowerUpEnabled(), a.powerUps) << a.version << "/" << a.group;
    EXPECT_EQ(u->GetAbTestEnabled(), a.abTest) << a.version << "/" << a.group;
  }
}

// A process killed at any moment of a forced save leaves a record that loads.
TEST_F(UserControllerTest, KilledDuringForcedSavesLeavesAReadableRecord) {
  auto* uc = Launch();
  // More text for each save to write. No shield is owned at the start, so the list ends with
  // exactly 300 entries, the number checked after each kill.
  for (int i = 0; i < 300; ++i) uc->GetShieldInventory().push_back(i);  // a larger record
  // Puts a complete record in the file first, so even a child killed before its first save leaves
  // something to load.
  ASSERT_TRUE(uc->SaveCurrentUser(true));
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    // The child gets its own copy of controller and store but writes to the same file as the
    // parent.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Has no way out but the signal, so the child cannot go on into the assertions or the
      // cleanup that would delete the parent's directory.
      for (int i = 1;; ++i) uc->SetLevel(i);
    }
    // Waits between 1 and 21 ms, so the kill lands at a different point of the saving in each
    // round.
    usleep(1000 + rng() % 20000);
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so nothing is writing while the file is read.
    waitpid(pid, &status, 0);
    // The parent's own store knows nothing of the child's writes, so the file is opened anew.
    PrefsStore check(file);
    ASSERT_TRUE(check.LoadError().empty()) << "round " << round << ": " << check.LoadError();
    // Loading checks the digest too, so a new text beside an old hash would show up as rejected.
    UserLoad load = UserStorage::Load(check);
    ASSERT_EQ(load.format, StoredFormat::Current);
    ASSERT_FALSE(load.rejected) << "round " << round << ": " << load.reason;
    EXPECT_EQ(load.user.ShieldInventory.size(), 300u);
  }
}

// Settings carry no digest: the hash key holds the word "null" to mark plain JSON, and without
// that mark the text is read as the older format. Text that cannot be read gives the defaults in
// either format.
TEST_F(UserControllerTest, SettingsAreStoredPlainAndReadInBothFormats) {
  PrefsStore s(file);
  auto* sc = engine.scene().CreateObject("settings")->AddComponent<SettingsController>();
  sc->UseStore(&s);
  std::vector<bool> applied;
  sc->SetAudioMute([&](bool m) { applied.push_back(m); });
  engine.Step();  // first frame: load and apply
  // The mute state is applied even with nothing stored, and loading writes no key of its own.
  EXPECT_EQ(applied, std::vector<bool>{false});
  EXPECT_FALSE(s.HasKey("settings"));
  sc->MuteAudio();
  EXPECT_EQ(applied, (std::vector<bool>{false, true}));
  EXPECT_EQ(s.GetString("settings_hash"), "null");
  EXPECT_EQ(s.GetString("settings"), R"({"IsAudioMuted":true,"IsVibrateMuted":false})");
  EXPECT_EQ(s.FlushCount(), 0) << "toggles do not flush";
  // Each call flips the state, so two of them end where they began.
  sc->MuteVibrate();
  sc->MuteVibrate();
  EXPECT_FALSE(sc->IsVibrateMuted());

  struct Stored {
    const char* name;
    std::string text;
    bool plainMark;
    bool audioMuted;
  } stored[] = {{"current", R"({"IsAudioMuted":true,"IsVibrateMuted":false})", true, true},
                {"older", test::OlderFixture("settings_older.txt"), false, true},
                {"older unreadable", "@@", false, false},
                {"current unreadable", "{", true, false}};
  for (auto& c : stored) {
    SCOPED_TRACE(c.name);
    // A store without a file, new for each case, so a hash mark from the case before cannot carry
    // over.
    PrefsStore t;
    t.SetString("settings", c.text);
    if (c.plainMark) t.SetString("settings_hash", "null");
    sc->UseStore(&t);
    applied.clear();
    // The first frame has passed, so loading and applying are called by hand, in that order, and
    // the audio callback must run once with the loaded value.
    sc->GetSettingsFromLocalData();
    sc->InitSettings();
    EXPECT_EQ(sc->IsAudioMuted(), c.audioMuted);
    EXPECT_FALSE(sc->IsVibrateMuted());
    EXPECT_EQ(applied, std::vector<bool>{c.audioMuted});
  }
}

}  // namespace
