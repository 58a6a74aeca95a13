/*
 * Checks which level the controller picks for a given player progress, and what it reports around
 * that choice. Stored files carry ids from 1001 and fetched remote records ids from 2001, so the
 * id that comes back shows which source was used. Most tests set the progress, fetch a remote list
 * if they need one, and then load after dropping the previous scene and controller.
 */
#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {

// Level files N = 1..150 whose LevelId is 1000 + N, in a temporary resource folder.
class LevelChoiceTest : public BattleTest {
 protected:
  LevelChoiceTest() {
    for (int n = 1; n <= LevelController::MAX_LEVEL; ++n) files.PutLevel(n, Record(1000 + n));
  }

  static std::string Record(int id) {
    return R"({"LevelId":)" + std::to_string(id) + R"(,"GridScale":1,"GridWidth":2,"GridHeight":2,"Buildings":[{"Color":0},{"Color":1,"PZ":3}]})";
  }
  // Element i gets id 2001 + i, so player level 12, which reads element 11, must give 2012.
  void FetchRemote(int count) {
    RemoteConfigDTO r;
    for (int i = 0; i < count; ++i) r.levels.push_back(*ParseLevelDTO(Record(2001 + i), "remote", nullptr));
    r.hasLevels = true;
    remote.Set(r);
  }
  // Clearing the scene and the controller pointer keeps one load from leaning on the last. A
  // failed load is recorded as a test failure and gives -1, which matches no level id.
  int LoadedId() {
    engine.scene().Clear();
    controller = nullptr;
    Level* l = Controller()->LoadLevel();
    EXPECT_TRUE(l) << Controller()->LoadError();
    return l ? l->Id : -1;
  }

  TempResources files;
};

}  // namespace

TEST_F(LevelChoiceTest, RemoteLevelsReplaceOnlyTheFirstThirty) {
  progress.Level = 12;
  EXPECT_EQ(LoadedId(), 1012) << "not fetched: the stored file";
  FetchRemote(30);
  EXPECT_EQ(LoadedId(), 2012) << "fetched: remote element 11";
  progress.Level = 31;
  EXPECT_EQ(LoadedId(), 1031);
  progress.Level = 30;
  EXPECT_EQ(LoadedId(), 2030);
}

TEST_F(LevelChoiceTest, AShortRemoteListFallsBackToTheStoredFile) {
  FetchRemote(5);
  progress.Level = 8;
  EXPECT_EQ(LoadedId(), 1008);
  progress.Level = 5;
  EXPECT_EQ(LoadedId(), 2005);
}

TEST_F(LevelChoiceTest, BeyondTheLastLevelARandomReplayIsDrawnAndKeptAfterAFailure) {
  FetchRemote(30);
  progress.Level = 151;
  std::set<int> drawn;
  // Each round draws afresh with the failed flag off, then turns it on and must get the same id
  // again. A remote id such as 2005 would give n = 1005 and break the upper bound.
  for (int i = 0; i < 40; ++i) {
    progress.LastPlayedLevelFailed = false;
    int id = LoadedId();
    int n = id - 1000;
    ASSERT_GE(n, 5);
    ASSERT_LE(n, 150) << "always a stored file, never remote";
    EXPECT_EQ(progress.LastPlayedLevel, n);
    drawn.insert(n);
    progress.LastPlayedLevelFailed = true;
    EXPECT_EQ(LoadedId(), id) << "a failed replay is offered again";
  }
  EXPECT_GT(drawn.size(), 10u);
}

TEST_F(LevelChoiceTest, EnvironmentFollowsThePlayersLevelNumber) {
  struct Case {
    int level;
    EnvironmentMode env;
  } cases[] = {{1, EnvironmentMode::Forest},  {9, EnvironmentMode::Forest},  {10, EnvironmentMode::Winter},
               {29, EnvironmentMode::Lava},   {30, EnvironmentMode::Desert}, {49, EnvironmentMode::Beach},
               {50, EnvironmentMode::Forest}, {160, EnvironmentMode::Winter}, {199, EnvironmentMode::Beach}};
  // The table agrees with (level / 10) % 5: 49 gives 4 (Beach), 50 wraps to 0 (Forest), and 160
  // gives 16 % 5 = 1 (Winter).
  for (const Case& c : cases) {
    progress.Level = c.level;
    EXPECT_EQ(Controller()->GetEnvironemntIndex(), static_cast<int>(c.env)) << c.level;
  }
}

TEST_F(LevelChoiceTest, AMissingFileIsReportedByName) {
  std::filesystem::remove(files.LevelPath(7));
  progress.Level = 7;
  EXPECT_FALSE(Controller()->LoadLevel());
  EXPECT_NE(Controller()->LoadError().find("LevelsJSON/Level7"), std::string::npos) << Controller()->LoadError();
}

TEST_F(LevelChoiceTest, LevelEndsAreRelayedByTheController) {
  int completed = 0, failed = 0;
  auto s1 = LevelController::LevelCompleted.Subscribe([&] { ++completed; });
  auto s2 = LevelController::LevelFailed.Subscribe([&] { ++failed; });
  // Called before the raises so that a controller exists to relay them.
  Controller();
  Level::LevelCompleted.Raise();
  Level::LevelFailed.Raise();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(failed, 1);
}
