/*
 * Builds the full gameplay scene on top of a temporary resource folder and checks what the game
 * controller does from its first frame to the end of a battle. A test writes its level file and
 * sets the player's progress first, then calls Build(), and the first engine step loads the level
 * and starts play. Effects are read from the static StateChanged event and from the calls recorded
 * by the local services. The camera and canvas scaling are checked in the same scene.
 */
#include <gtest/gtest.h>

#include "battle/GameplayScene.h"
#include "engine/resources/Resources.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

namespace {

// A battle scene whose level controller reads the resource folder of a temporary directory.
class GameplaySceneTest : public BattleTest {
 protected:
  void PutLevel(int n, const std::string& text) { files.PutLevel(n, text); }
  // Building the scene also sets the static Instance, so a pointer from an earlier Build() must
  // not be used once the scene is cleared.
  GameController* Build() {
    BuildGameplayScene(engine.scene());
    return GameController::Instance;
  }

  // As a member it is in place before the test body runs, so the level written by PutLevel is the
  // one the first frame finds.
  TempResources files;
};

// Must exist before the first step, because Loading and Playing are both raised within that one
// frame.
struct StateLog {
  std::vector<std::pair<GameState, int>> seen;
  Subscription sub = GameController::StateChanged.Subscribe([this](GameState s, int l) { seen.emplace_back(s, l); });
};

// Neither building names a level, so both start at level 0 with 10 health, and a single hit of 11
// captures one.
const char* kTwoSides = R"({"LevelId":7,"GridScale":1,"GridWidth":4,"GridHeight":4,"GridOffsetX":1,"GridOffsetZ":1,)"
                        R"("CameraZoom":2,"Buildings":[{"Color":0,"PZ":-2},{"Color":1,"PZ":2}]})";

}  // namespace

TEST_F(GameplaySceneTest, FirstFrameAnnouncesLoadingThenPlayingWithTheLevelNumber) {
  // The progress number selects Level4.json and is the number reported with each state. The
  // LevelId of 7 inside the file only ends up in the level's Id, and the differing values show
  // which is used where.
  progress.Level = 4;
  PutLevel(4, kTwoSides);
  StateLog log;
  GameController* game = Build();
  EXPECT_EQ(game->CurrentState(), GameState::Menu);
  services.OnBannerAdLoaded.Raise();
  EXPECT_EQ(services.Count("ads: ShowBanner"), 0u) << "a banner loaded before the first frame is not shown";
  engine.Step();
  EXPECT_EQ(log.seen, (std::vector<std::pair<GameState, int>>{{GameState::Loading, 4}, {GameState::Playing, 4}}));
  Level* level = game->GetLevelController()->CurrentLevel;
  ASSERT_TRUE(level);
  EXPECT_EQ(level->Id, 7);
  for (Building* b : level->BuildingList) EXPECT_TRUE(b->IsPlaying()) << "Playing starts the buildings";
  EXPECT_TRUE(services.GameplayAudioEnabled);
  EXPECT_EQ(services.Count("audio: PlayMusic"), 1u);
  services.OnBannerAdLoaded.Raise();
  EXPECT_EQ(services.Count("ads: ShowBanner"), 2u) << "once on Loading, once when loaded in battle";
}

TEST_F(GameplaySceneTest, NoAdsOwnersSeeNoBanner) {
  progress.NoAdsPurchased = true;
  PutLevel(1, kTwoSides);
  Build();
  engine.Step();
  services.OnBannerAdLoaded.Raise();
  EXPECT_EQ(services.Count("ads: ShowBanner"), 0u);
}

TEST_F(GameplaySceneTest, WinningAndLosingEndTheBattleWithTheirSoundAndReport) {
  struct Case {
    TeamColor attacker;
    int building;
    GameState end;
    const char* sound;
    const char* report;
  } cases[] = {{TeamColor::Blue, 1, GameState::Win, "audio: PlayWin", "reporting: SendLevelEvent(1, true)"},
               {TeamColor::Red, 0, GameState::Fail, "audio: PlayFail", "reporting: SendLevelEvent(1, false)"}};
  PutLevel(1, kTwoSides);
  for (const Case& c : cases) {
    // Both cases run in one test, so the old battle and its recorded calls are removed first.
    // Otherwise the counts of exactly 1 would fail in the second round.
    engine.scene().Clear();
    services.Calls.clear();
    GameController* game = Build();
    engine.Step();
    game->GetLevelController()->CurrentLevel->BuildingList[static_cast<size_t>(c.building)]->BuildingHit(c.attacker, 11);
    // The state is checked with no step in between: the capture of a side's last building ends the
    // battle inside the BuildingHit call.
    EXPECT_EQ(game->CurrentState(), c.end);
    EXPECT_EQ(services.Count(c.sound), 1u);
    EXPECT_EQ(services.Count("audio: StopMusic"), 1u);
    EXPECT_EQ(services.Count(c.report), 1u);
    EXPECT_FALSE(services.GameplayAudioEnabled);
  }
}

TEST_F(GameplaySceneTest, ABrokenLevelFileDoesNotStartTheBattle) {
  PutLevel(1, R"({"LevelId":1,"Buildings":[{"Color":9}]})");
  StateLog log;
  GameController* game = Build();
  engine.Step();
  EXPECT_FALSE(game->LevelLoaded());
  EXPECT_TRUE(log.seen.empty());
  EXPECT_NE(game->GetLevelController()->LoadError().find("Level1.json"), std::string::npos);
  EXPECT_NE(game->GetLevelController()->LoadError().find("\"Color\""), std::string::npos);
  // Keeps the engine running with no level loaded, to show that later frames cope with that.
  engine.Advance(1);
}

TEST_F(GameplaySceneTest, CameraPullsBackThreeUnitsPerZoomAlongItsView) {
  PutLevel(1, kTwoSides);  // CameraZoom 2
  GameController* game = Build();
  CameraController* cam = game->GetCameraController();
  // Position and direction are taken before the first step, because the zoom is applied when the
  // level starts. A zoom of 2 at 3 units each moves the camera back by 6.
  Vec3 start = cam->transform()->Position();
  Vec3 forward = cam->transform()->Forward();
  engine.Step();
  EXPECT_TRUE(NearlyEqual(cam->transform()->Position(), start - forward * 6));
  EXPECT_NEAR(Distance(cam->transform()->Position(), start), 6, 1e-4);
}

TEST_F(GameplaySceneTest, TheDefaultFramingShowsTheWholeOfEveryShippedLevel) {
  // Leaves the temporary folder for the resource root that was in force before the test, where the
  // shipped levels are.
  Resources::SetRoot(files.Saved());
  for (int n = 1; n <= 10; ++n) {
    engine.scene().Clear();
    progress.Level = n;
    GameController* game = Build();
    engine.Step();
    ASSERT_TRUE(game->LevelLoaded()) << game->GetLevelController()->LoadError();
    Level* level = game->GetLevelController()->CurrentLevel;
    CameraController* cam = game->GetCameraController();
    // Tests the object's own position in pixels, with the screen edges counted as inside. The
    // extent of a building or tile around that point is not measured.
    auto onScreen = [&](Vec3 p) {
      Vec2 s = cam->WorldToScreenPoint(p);
      return s.x >= 0 && s.x <= Screen::Width() && s.y >= 0 && s.y <= Screen::Height();
    };
    for (Building* b : level->BuildingList) EXPECT_TRUE(onScreen(b->transform()->Position())) << "level " << n;
    for (Grid* g : level->GridList) EXPECT_TRUE(onScreen(g->transform()->Position())) << "level " << n;
  }
}

TEST_F(GameplaySceneTest, ElongatedScreensSwitchTheCanvasResolution) {
  struct Case {
    int w, h;
    // The longer side over the shorter decides, in either orientation: 1920 / 1080 = 1.78 does not
    // switch, while 2160 / 1080 = 2 does.
    bool switched;
  } cases[] = {{1080, 1920, false}, {1080, 2160, true}, {2160, 1080, true}, {1536, 2048, false}, {1080, 2340, true}};
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    auto* s = engine.scene().CreateObject("Canvas")->AddComponent<UltraWideScreenScaler>();
    engine.Step();
    EXPECT_EQ(s->ReferenceResolution == s->UltraWideReferanceResolution, c.switched) << c.w << "x" << c.h;
  }
  // The screen size is global, so it is set back for the tests that follow.
  Screen::SetSize(1080, 1920);
}
