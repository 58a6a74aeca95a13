// The battle reads the stored record, and a fetched remote configuration
// reaches the balance tables and the level loader.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "battle/BattleSim.h"
#include "profile/ProfileSettings.h"
#include "profile/RecordFile.h"
#include "profile/RemoteConfigAnswer.h"
#include "profile/UserController.h"
#include "profile/UserPowerUpStock.h"
#include "profile/UserProgress.h"
#include "profile/UserStorage.h"
#include "tests/battle/BattleFixture.h"
#include "tests/profile/ProfileFixture.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

// Puts a stored player record behind the battle fixture. The battle code reaches it through
// `BattleServices`, which holds a plain pointer to `record`, while the tests change the same data
// through `user` and read the file back with `Stored`.
class RecordInBattleTest : public BattleTest {
 protected:
  void SetUp() override {
    user = test::StartRecord(engine, store, dir, [] { return 1'750'000'000; });
    // The adapter needs a user to refer to, and that exists only after StartRecord; hence the
    // optional, filled here.
    record.emplace(*user);
    BattleServices::Current().Progress = &*record;
  }
  void TearDown() override { Log::SetEnabled(true); }

  // The record as a new process would read it from disk.
  User Stored() {
    PrefsStore disk(dir.path() / "prefs.json");
    UserLoad load = UserStorage::Load(disk);
    EXPECT_FALSE(load.rejected) << load.reason;
    return load.user;
  }

  TempDir dir;
  PrefsStore store;
  UserController* user = nullptr;
  std::optional<UserProgress> record;
};

// Builds an answer with one level in each variant and different values in A and B, so a test can
// tell which was applied. `extraA` goes in before the closing brace of variant A and has to begin
// with a comma. A key given there is a repetition if A already has it, as with `stickmanCost`.
std::string Answer(int idA, int idB, const std::string& extraA = "") {
  auto level = [](int id) {
    std::string l = LevelWith({{0, 0, 0, -2}, {1, 0, 0, 2}});
    // Cuts the level text at its first comma and puts a new id in front, which relies on LevelWith
    // writing the id as the first member.
    return "{\"LevelId\":" + std::to_string(id) + l.substr(l.find(','));
  };
  return R"({"success":true,"isUserRegistered":true,"userId":"u1","remoteConfigA":{"levels":[)" + level(idA) +
         R"(],"buildingUpgradeCosts":[1,2,3,4,5],"buildingGoldIncomes":[6,7,8,9,10],"buildingHealth":[11,12,13,14,15],)"
         R"("buildingCooldownTimes":[1,1,1,1,1],"stickmanCost":7,"upgradeCostMultiplier":1.5,)"
         R"("levelRewardMultiplier":2,"healthMultiplier":3,"adFrequency":45)" + extraA +
         R"(},"remoteConfigB":{"levels":[)" + level(idB) + R"(],"stickmanCost":8,"adFrequency":60}})";
}

TEST_F(RecordInBattleTest, LevelChoiceAndDifficultyComeFromTheStoredRecord) {
  user->SetLevel(3);
  EXPECT_EQ(Controller()->ChooseLevelNumber(), 3);

  // Beyond the stored levels a drawn number is kept in the record, on disk.
  user->SetLevel(200);
  int drawn = Controller()->ChooseLevelNumber();
  EXPECT_GE(drawn, LevelController::FIRST_REPLAY_LEVEL);
  EXPECT_LE(drawn, LevelController::MAX_LEVEL);
  EXPECT_EQ(user->GetLastPlayedLevel(), drawn);
  // Read from the file without a flush by the test, so choosing a level has to save the number
  // itself.
  EXPECT_EQ(Stored().LastPlayedLevel, drawn);
  // A failed battle replays the same number.
  user->IsLastPlayedLevelFailed = true;
  EXPECT_TRUE(record->IsLastPlayedLevelFailed());
  // The failed flag makes the choice return the kept number; without it a level of 200 would draw
  // again.
  EXPECT_EQ(Controller()->ChooseLevelNumber(), drawn);

  user->SetDifficultyLevel(3);
  Level* l = LoadFixture("two_sides.json");
  ASSERT_TRUE(l);
  // Each difficulty step multiplies the rate by 1.1, so step 3 gives 1.331.
  EXPECT_FLOAT_EQ(l->CheatRate, std::pow(1.1f, 3.0f));

  user->SetCardInventory({{0, 4}, {5, 2}});
  user->SetSelectedCardId(5);
  user->SetNoAdsPurchased(true);
  EXPECT_EQ(record->GetCards(), (std::vector<OwnedCard>{{0, 4}, {5, 2}}));
  EXPECT_EQ(record->GetSelectedCardId(), 5);
  EXPECT_TRUE(record->IsNoAdsPurchased());
  EXPECT_EQ(record->GetLastUpgradeLevel(), 1);
}

// `forthold play --level N`: the chosen number is shown and loaded, the rest is the stored record.
TEST_F(RecordInBattleTest, ChosenLevelOverTheStoredRecordChangesOnlyTheLevel) {
  user->SetLevel(3);
  user->SetDifficultyLevel(2);
  user->SetCardInventory({{0, 2}, {4, 1}});
  // The wrapper answers 200 for the level and passes the rest on to `record`, whose own level
  // stays 3.
  ChosenLevelProgress chosen(*record, 200);
  // Replaces the pointer set in SetUp, so the battle code below sees the wrapper.
  BattleServices::Current().Progress = &chosen;
  EXPECT_EQ(chosen.GetCards(), (std::vector<OwnedCard>{{0, 2}, {4, 1}}));
  Level* l = LoadFixture("two_sides.json");
  ASSERT_TRUE(l);
  EXPECT_FLOAT_EQ(l->CheatRate, std::pow(1.1f, 2.0f)) << "the record's difficulty";

  // Beyond the stored levels the drawn number lands in the record on disk.
  int drawn = Controller()->ChooseLevelNumber();
  EXPECT_GE(drawn, LevelController::FIRST_REPLAY_LEVEL);
  EXPECT_EQ(Stored().LastPlayedLevel, drawn);
  chosen.SetLastPlayedLevelFailed(true);
  // The flag was set on the wrapper and arrives in the user, which is why the next choice repeats
  // the drawn number.
  EXPECT_TRUE(user->IsLastPlayedLevelFailed);
  EXPECT_EQ(Controller()->ChooseLevelNumber(), drawn);
  EXPECT_EQ(Stored().Level, 3) << "the record's own level is left alone";
}

TEST_F(RecordInBattleTest, PowerUpStocksAreTheRecordsAndEveryChangeReachesTheDisk) {
  UserPowerUpStock stock(*user);
  EXPECT_FALSE(stock.GetPowerUpEnabled()) << "a record first opened by this version plays without power-ups";
  // Pointers to setter, getter and stored field let one loop test the four stocks alike.
  struct Case {
    const char* name;
    void (IPowerUpStock::*set)(int);
    int (IPowerUpStock::*get)() const;
    int User::*stored;
  } cases[] = {
      {"freeze", &IPowerUpStock::SetFreezeCount, &IPowerUpStock::GetFreezeCount, &User::PowerUpFreezeCount},
      {"army", &IPowerUpStock::SetArmyCount, &IPowerUpStock::GetArmyCount, &User::PowerUpArmyCount},
      {"lightning", &IPowerUpStock::SetLightningBoosterCount, &IPowerUpStock::GetLightningBoosterCount,
       &User::BoosterLightningCount},
      {"mana", &IPowerUpStock::SetManaBoosterCount, &IPowerUpStock::GetManaBoosterCount, &User::BoosterManaCount},
  };
  // The stocks get the different numbers 4, 5, 6 and 7, so a setter that wrote to another stock's
  // field would show up in the inner loop.
  int n = 3;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    (stock.*c.set)(++n);
    EXPECT_EQ((stock.*c.get)(), n);
    // Loaded from disk right after the setter, which therefore has to save without further help.
    User disk = Stored();
    EXPECT_EQ(disk.*c.stored, n);
    for (auto& other : cases) {
      if (&other != &c) {
        EXPECT_NE(disk.*other.stored, n) << other.name << " changed too";
      }
    }
  }
  user->SetManaBoosterSelected(true);
  EXPECT_TRUE(stock.IsManaBoosterSelected());
  EXPECT_FALSE(stock.IsLightningBoosterSelected());
}

TEST_F(RecordInBattleTest, RecordFileServesABattleWithoutWritingBack) {
  User u;
  u.Level = 200;
  u.DifficultyLevel = 2;
  u.LastPlayedLevel = 77;
  fs::path file = dir.path() / "record.json";
  WriteText(file, SerializeUser(u) + "\n");
  std::string err;
  auto rec = RecordFile::Open(file, &err);
  ASSERT_TRUE(rec) << err;
  BattleServices::Current().Progress = &rec->Progress();
  EXPECT_EQ(rec->Progress().GetLevel(), 200);
  rec->Progress().SetLastPlayedLevelFailed(true);
  // The failed flag is set, so level 200 replays the stored 77 and draws nothing.
  EXPECT_EQ(Controller()->ChooseLevelNumber(), 77);
  rec->Progress().SetLastPlayedLevelFailed(false);
  int drawn = Controller()->ChooseLevelNumber();
  // With the flag cleared a new number is drawn and kept in the opened record, in memory.
  EXPECT_EQ(rec->User().GetLastPlayedLevel(), drawn);
  Level* l = LoadFixture("two_sides.json");
  ASSERT_TRUE(l);
  // Difficulty 2 gives 1.1 times 1.1.
  EXPECT_FLOAT_EQ(l->CheatRate, 1.21f);
  // By now the failed flag and the last played level have been changed through `rec`, so equal
  // text proves that neither reached the file.
  EXPECT_EQ(ReadText(file), SerializeUser(u) + "\n") << "the file is left as it was";

  // The older format opens too; a broken file is refused, naming it.
  EXPECT_TRUE(RecordFile::Open(FixturePath("profile/older/user_older.txt"), &err)) << err;
  WriteText(file, R"({"Level":"high"})");
  EXPECT_FALSE(RecordFile::Open(file, &err));
  EXPECT_NE(err.find("record.json"), std::string::npos) << err;
  EXPECT_NE(err.find("\"Level\""), std::string::npos) << err;
}

TEST(RecordSimTest, HeadlessBattleRunsWithTheRecordsLevel) {
  TempDir dir;
  User u;
  u.Level = 4;
  u.DifficultyLevel = 2;
  fs::path file = dir.path() / "record.json";
  WriteText(file, SerializeUser(u));
  std::string err;
  auto rec = RecordFile::Open(file, &err);
  ASSERT_TRUE(rec) << err;
  SimOptions o;
  // A plain pointer into `rec`, which has to outlive the run.
  o.Progress = &rec->Progress();
  o.PlayerLevel = 9;  // ignored: the record speaks
  o.Until = 1;
  SimSummary summary;
  ASSERT_TRUE(RunBattleSim(o, nullptr, nullptr, summary, &err)) << err;
  // The record says 4 and the options say 9, so the summary shows which one was used; the 4 also
  // picks the level file.
  EXPECT_EQ(summary.PlayerLevel, 4);
  EXPECT_EQ(summary.Record, "LevelsJSON/Level4.json");
}

TEST_F(RecordInBattleTest, FetchedVariantFollowsTheAbGroupAndFeedsTablesAndLevels) {
  // No fetch: built-in tables and the advertising frequency stay.
  config.Install(&remote, &services);
  EXPECT_EQ(config.BuildingUpgradeCosts, (std::vector<int>{50, 100, 200, 400, 800}));
  EXPECT_EQ(services.AdFrequency, 30);

  std::string text = Answer(701, 702);
  // With the test group off, variant A is taken: level 701 and a stickman cost of 7.
  EXPECT_FALSE(user->GetAbTestEnabled());
  ASSERT_TRUE(ApplyRemoteConfigAnswer(&text, user->GetAbTestEnabled(), remote));
  config.Install(&remote, &services);
  EXPECT_EQ(config.BuildingUpgradeCosts, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(config.BuildingHealth, (std::vector<int>{11, 12, 13, 14, 15}));
  EXPECT_EQ(config.StickmanCost, 7);
  EXPECT_FLOAT_EQ(config.UpgradeCostMultiplier, 1.5f);
  EXPECT_EQ(services.AdFrequency, 45);
  user->SetLevel(1);
  Level* l = Controller()->LoadLevel();
  ASSERT_TRUE(l) << Controller()->LoadError();
  EXPECT_EQ(l->Id, 701) << "level 1 comes from the remote list";

  // A group-1 player who first opened this version gets variant B.
  user->SetAbGroup(1);
  ASSERT_TRUE(user->GetAbTestEnabled());
  ASSERT_TRUE(ApplyRemoteConfigAnswer(&text, user->GetAbTestEnabled(), remote));
  // The value 8 is given in variant B alone; A has 7.
  EXPECT_EQ(remote.RemoteConfig.stickmanCost, 8);
  // Install is not repeated, so the loader has to read its levels from `remote` as it stands now.
  EXPECT_EQ(Controller()->LoadLevel()->Id, 702);
}

TEST_F(RecordInBattleTest, RefusedOrBrokenAnswersLeaveTheBuiltInValues) {
  std::string good = Answer(701, 702);
  ASSERT_TRUE(ApplyRemoteConfigAnswer(&good, false, remote));
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    const char* mentions;
  } cases[] = {
      {"no answer", std::nullopt, "no answer"},
      {"refused", R"({"success":false})", "not a success"},
      {"not json", "<html>", "not a JSON object"},
      {"variant missing", R"({"success":true,"remoteConfigB":{}})", "remoteConfigA"},
      {"bad value", Answer(701, 702, R"(,"stickmanCost":"ten")"), "stickmanCost"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an accepted answer makes sure that the bad one switches the fetched flag off,
    // and does not merely leave it off.
    ASSERT_TRUE(ApplyRemoteConfigAnswer(&good, false, remote));
    std::string err;
    // A null pointer stands for a request that brought no answer.
    EXPECT_FALSE(ApplyRemoteConfigAnswer(c.answer ? &*c.answer : nullptr, false, remote, &err));
    EXPECT_FALSE(remote.IsRemoteConfigFetched);
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    config.Install(&remote, &services);
    EXPECT_EQ(config.BuildingUpgradeCosts, (std::vector<int>{50, 100, 200, 400, 800}));
  }
  // A variant without levels is kept but not in force.
  std::string noLevels = R"({"success":true,"remoteConfigA":{"stickmanCost":99}})";
  // The answer reports success, but without levels it does not count as fetched, although its
  // values are stored in `remote`.
  EXPECT_FALSE(ApplyRemoteConfigAnswer(&noLevels, false, remote));
  EXPECT_EQ(remote.RemoteConfig.stickmanCost, 99);
  config.Install(&remote, &services);
  // The built-in cost, not the 99 still held in `remote`.
  EXPECT_EQ(config.StickmanCost, 10);
}

}  // namespace
