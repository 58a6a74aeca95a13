/*
 * Checks the game from its first frame to its exit: the start-up sequence, fades between scenes,
 * render resolution, the loading screen, restarting and quitting. Most tests launch the whole game
 * and step it frame by frame on the fixture's clocks, while the loading-screen tests build a
 * LoadingUI alone. Persistence is checked by clearing the scene, opening the preferences file
 * again and launching a second time, so the second launch works from what reached the disk.
 */
#include <gtest/gtest.h>

#include "battle/GameController.h"
#include "battle/PlayerProgress.h"
#include "engine/ui/Ui.h"
#include "profile/Progression.h"
#include "profile/SettingsController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/shell/StarterScene.h"

using namespace fh;

namespace {

// There is no SetUp here: a test calls Launch to watch the first frames, Launched to begin at the
// menu, or neither when it builds its own objects.
class StartupTest : public test::ShellFixture {};

TEST_F(StartupTest, FirstLaunchAssignsTheGroupBeforeTheMenuAndCountsTheSession) {
  Launch();
  // The -1 values match no expected result, so the checks below also fail if the menu's activation
  // is never reported.
  int groupAtMenu = -1, sessionsAtMenu = -1;
  // Samples the record at the moment the menu becomes active; reading it after RunToScene would
  // not show that the group was assigned before the menu.
  auto sub = ControllerManager::SceneActivated.Subscribe([&](const std::string& name) {
    if (name != "MenuScene") return;
    groupAtMenu = User().GetAbGroup();
    sessionsAtMenu = User().GetSessionCount();
  });
  Frame();  // the start-up sequence
  EXPECT_EQ(User().GetSessionCount(), 1);
  EXPECT_EQ(engine.scene().Name(), "StarterScene");  // the fade runs first
  ASSERT_TRUE(RunToScene("MenuScene"));
  EXPECT_EQ(groupAtMenu, 1);
  EXPECT_EQ(sessionsAtMenu, 1);
  EXPECT_EQ(Names("scene_changed", "scene"), (std::vector<std::string>{"StarterScene", "MenuScene"}));
  // The count was saved at once: a second launch on the same data reads it and assigns nothing.
  engine.scene().Clear();
  Prefs::Open(PrefsFile());
  clockMs = 1;  // a segment of group 0, were one drawn again
  events.clear();
  Launch();
  Frame();
  EXPECT_EQ(User().GetSessionCount(), 2);
  EXPECT_EQ(User().GetAbGroup(), 1);
  ASSERT_TRUE(RunToScene("MenuScene"));
}

TEST_F(StartupTest, TheMenuOpensBehindABlackFadeOfHalfASecondEachWay) {
  Launch();
  Frame();
  Image* overlay = cm->SceneLoadingController->DarkImage;
  ASSERT_TRUE(overlay->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(overlay->color.r, 0.0f);
  // 15 frames, half of the 0.5 s fade-out, so the overlay is about half opaque and the old scene
  // is still active.
  Run(0.25);
  EXPECT_NEAR(overlay->color.a, 0.5f, 0.05f);
  EXPECT_EQ(engine.scene().Name(), "StarterScene");
  // Now 0.55 s in: the scene has been swapped and the overlay has only begun to clear, hence an
  // alpha still above 0.8.
  Run(0.3);
  EXPECT_EQ(engine.scene().Name(), "MenuScene");
  EXPECT_GT(overlay->color.a, 0.8f);
  // 1.1 s in total, past both halves of the fade.
  Run(0.55);
  EXPECT_FALSE(overlay->gameObject()->activeSelf());
  EXPECT_FALSE(cm->SceneLoadingController->IsChangingScene());
}

TEST_F(StartupTest, WhiteFadesThroughWhiteAndAnyOtherValueThroughBlack) {
  Launched();
  Image* overlay = cm->SceneLoadingController->DarkImage;
  struct Case {
    SceneTransition transition;
    // 7 lies outside the named transitions and stands for any other value, which must fall back to
    // black.
    float rgb;
  } cases[] = {{SceneTransition::White, 1.0f}, {SceneTransition::Black, 0.0f}, {static_cast<SceneTransition>(7), 0.0f}};
  for (auto& c : cases) {
    cm->SceneLoadingController->OpenScene("MenuScene", c.transition);
    Run(0.1);
    EXPECT_FLOAT_EQ(overlay->color.r, c.rgb);
    EXPECT_FLOAT_EQ(overlay->color.b, c.rgb);
    EXPECT_GT(overlay->color.a, 0.0f);
    // MenuScene is already the active name, so what this waits for is the end of the fade; the
    // next case then starts with no transition running.
    ASSERT_TRUE(RunToScene("MenuScene"));
  }
}

TEST_F(StartupTest, APreferenceSetBeforeASceneChangeIsOnDiskAfterIt) {
  Launched();
  Prefs::Store().SetInt("probe", 42);
  // A separate PrefsStore reads the file itself, so 0 here means the new value is still only in
  // memory.
  EXPECT_EQ(PrefsStore(PrefsFile()).GetInt("probe"), 0);
  cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
  // Long enough to pass the 0.5 s fade-out and reach the scene change, which is when the
  // preferences are written.
  Run(0.6);
  EXPECT_EQ(PrefsStore(PrefsFile()).GetInt("probe"), 42);
}

TEST_F(StartupTest, ResolutionIsScaledFromAThousandPixelsWide) {
  struct Case {
    int w, h;
    // From 1000 wide upwards both sides are multiplied by 0.75, so 1440x2960 becomes 1080x2220;
    // 999 is just below the limit and keeps its size, with no call to SetResolution.
    Vec2 render;
  } cases[] = {{1000, 1600, {750, 1200}}, {999, 1600, {999, 1600}}, {1440, 2960, {1080, 2220}}, {540, 960, {540, 960}}};
  for (auto& c : cases) {
    Screen::SetSize(c.w, c.h);
    std::vector<std::pair<int, int>> applied;
    ControllerManager::SetResolution = [&](int w, int h) { applied.emplace_back(w, h); };
    StartGame(engine, {false});
    EXPECT_FLOAT_EQ(ControllerManager::OrginalResolution.x, static_cast<float>(c.w));
    EXPECT_FLOAT_EQ(ControllerManager::OrginalResolution.y, static_cast<float>(c.h));
    EXPECT_FLOAT_EQ(ControllerManager::RenderResolution.x, c.render.x) << c.w;
    EXPECT_FLOAT_EQ(ControllerManager::RenderResolution.y, c.render.y) << c.w;
    EXPECT_EQ(applied.size(), c.w >= 1000 ? 1u : 0u);
    engine.scene().Clear();
    // The hook is static and captures this iteration's vector by reference, so it must be removed
    // before the vector goes out of scope.
    ControllerManager::SetResolution = nullptr;
  }
  Screen::SetSize(1080, 1920);
}

TEST_F(StartupTest, ASecondRegistryLogsAndLeavesTheFirstInPlace) {
  Launched();
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  BuildControllerManager(engine.scene(), false);
  // The sink refers to the local errors vector, so it is detached before the test ends.
  Log::SetSink(nullptr);
  EXPECT_EQ(ControllerManager::Instance, cm);
  EXPECT_EQ(errors, (std::vector<std::string>{"ControllerManager already exist!"}));
}

TEST_F(StartupTest, RestartLeavesOneRegistryAndRunsTheStartUpAgain) {
  Launched();
  // A recognisable amount, checked after the restart to show that the record survived it.
  User().SetGold(321);
  ControllerManager* first = cm;
  events.clear();
  first->RestartGame();
  Frame();
  EXPECT_EQ(engine.scene().Name(), "StarterScene");
  cm = ControllerManager::Instance;
  ASSERT_NE(cm, nullptr);
  // The restart built a new registry whose controllers lack the test's clocks; they are wired
  // before the next frame, which runs the start-up sequence.
  WireClocks();
  Frame();  // the new start-up sequence
  EXPECT_EQ(engine.scene().FindObjectsOfType<ControllerManager>().size(), 1u);
  cm = ControllerManager::Instance;
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(engine.scene().FindObjectsOfType<PopupController>().size(), 1u);
  EXPECT_EQ(engine.scene().FindObjectsOfType<UserController>().size(), 1u);
  EXPECT_EQ(User().GetSessionCount(), 2);  // the start-up ran again, on the record re-read from the store
  EXPECT_EQ(User().GetGold(), 321);
  ASSERT_TRUE(RunToScene("MenuScene"));
  EXPECT_EQ(Names("scene_changed", "scene"), (std::vector<std::string>{"StarterScene", "MenuScene"}));
}

TEST_F(StartupTest, LoadingLabelStartsAtZeroAndNeverPassesNinetyNine) {
  EXPECT_EQ(LoadingUI::LabelFor(0.9f), "90%");
  EXPECT_EQ(LoadingUI::LabelFor(0.0f), "0%");
  EXPECT_EQ(LoadingUI::LabelFor(0.125f), "12%");  // halves go to the even neighbour
  EXPECT_EQ(LoadingUI::LabelFor(0.135f), "14%");
  EXPECT_EQ(LoadingUI::LabelFor(1.0f), "100%");
  // The loading screen on its own (no menu to go to): the bar fills over 8 s and stops short.
  GameObject* root;
  {
    Scene::BuildScope scope(engine.scene());
    root = UiFactory::CanvasRoot("LoadingUI", 0);
  }
  auto* ui = root->AddComponent<LoadingUI>();
  ui->LoadingText = UiFactory::Label("LoadingText", root, {0.5f, 0.5f}, {0, 0}, {100, 100}, "", 40);
  ui->LoadingBar = UiFactory::Node("LoadingBar", root, {0.5f, 0.5f}, {0, 0}, {0, 0})->GetComponent<RectTransform>();
  engine.Step(0.0);  // its first frame, before any time has passed
  EXPECT_EQ(ui->LoadingText->text, "0%");
  int highest = 0;
  // Ten seconds of frames, longer than the 8 s fill, so the label has time to settle at its
  // ceiling.
  for (int i = 0; i < 60 * 10; ++i) {
    engine.Step();
    int pct = std::stoi(ui->LoadingText->text);
    EXPECT_GE(pct, highest);
    highest = pct;
    // The 122nd step, just over 2 s in: the bar reaches 90% early and spends the remaining time
    // creeping to 99%.
    if (i == 2 * 60 + 1) {
      EXPECT_EQ(ui->LoadingText->text, "90%");
    }
  }
  EXPECT_EQ(highest, 99);
  // The full bar is 1280 wide, so 99% is 1267.2.
  EXPECT_NEAR(ui->LoadingBar->sizeDelta.x, 0.99f * 1280, 0.5f);
  EXPECT_FLOAT_EQ(ui->LoadingBar->sizeDelta.y, 76.5f);
  // Only this call takes the label past 99%; elapsed time alone does not.
  ui->LoadingCompleted();
  EXPECT_EQ(ui->LoadingText->text, "100%");
}

TEST_F(StartupTest, TheSplashCoversTheCanvasWithoutDistortion) {
  GameObject* root;
  {
    Scene::BuildScope scope(engine.scene());
    root = UiFactory::CanvasRoot("LoadingUI", 0);
  }
  auto* ui = root->AddComponent<LoadingUI>();
  ui->Canvas = root->GetComponent<RectTransform>();
  ui->SplashImage = UiFactory::Node("SplashImage", root, {0.5f, 0.5f}, {0, 0}, {1, 1})->GetComponent<RectTransform>();
  ui->SplashAspect = 1.0f;  // a square picture on a tall canvas: as high as the canvas
  ui->ResizeSplash();
  Vec2 canvas = root->GetComponent<Canvas>()->Size();
  EXPECT_FLOAT_EQ(ui->SplashImage->sizeDelta.y, canvas.y);
  EXPECT_FLOAT_EQ(ui->SplashImage->sizeDelta.x, canvas.y);
  // The aspect is width over height, so a canvas 1000 wide would get a picture 1000 by 4000,
  // overflowing vertically instead of leaving gaps at the sides.
  ui->SplashAspect = 0.25f;  // narrower than the canvas: as wide as it
  ui->ResizeSplash();
  EXPECT_FLOAT_EQ(ui->SplashImage->sizeDelta.x, canvas.x);
  EXPECT_FLOAT_EQ(ui->SplashImage->sizeDelta.y, canvas.x / 0.25f);
}

TEST_F(StartupTest, PlayFromTheMenuOpensTheBattleOnTheStoredRecord) {
  Launched();
  User().SetLevel(2);
  Tap("MainMenuUI/PlayButton");
  // The in-game flag is set by the tap itself, while the fade out of the menu is still running.
  EXPECT_TRUE(User().IsUserInGame());
  ASSERT_TRUE(RunToScene("GameplayScene"));
  GameController* game = GameController::Instance;
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->LevelLoaded());
  EXPECT_EQ(BattleServices::Current().Progress->GetLevel(), 2);
  EXPECT_EQ(Names("scene_changed", "scene"),
            (std::vector<std::string>{"StarterScene", "MenuScene", "GameplayScene"}));
  // The registry and its popups came along.
  EXPECT_EQ(ControllerManager::Instance, cm);
  EXPECT_NE(cm->PopupController, nullptr);
}

TEST_F(StartupTest, QuittingDuringABattleCostsALifeAndWritesTheStore) {
  Launched();
  Tap("MainMenuUI/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene"));
  ASSERT_EQ(User().GetLife(), 5);
  cm->OnApplicationQuit();
  EXPECT_EQ(User().GetLife(), 4);
  // The loss is stamped with the record's clock, which the fixture holds at a fixed value.
  EXPECT_EQ(User().GetLostTime(), now);
  // Read back as a new launch would.
  engine.scene().Clear();
  Prefs::Open(PrefsFile());
  Launch();
  Frame();
  // The test clock has not moved between the launches, so no life can have been regained, and
  // starting up again must not charge a second one.
  EXPECT_EQ(User().GetLife(), 4);
}

TEST_F(StartupTest, QuittingInTheMenuCostsNothingAndKeepsASwitchJustChanged) {
  Launched();
  ASSERT_FALSE(cm->SettingsController->IsAudioMuted());
  cm->SettingsController->MuteAudio();  // saved without a flush, as the pause popup's switch is
  cm->OnApplicationQuit();
  EXPECT_EQ(User().GetLife(), 5);
  engine.scene().Clear();
  // Opening the file again discards what was only in memory, so the mute survives only if quitting
  // wrote it out.
  Prefs::Open(PrefsFile());
  Launch();
  Frame();
  EXPECT_TRUE(cm->SettingsController->IsAudioMuted());
}

}  // namespace
