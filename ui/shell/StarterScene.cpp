/*
 * Builds the start-up scene and runs it. BuildStarterScene creates the services, the loading
 * screen and the start-up controller; the controller then prepares the user, advertising,
 * analytics and configuration in a fixed order and asks for the menu. Meanwhile the loading bar
 * fills on a timer of its own and does not measure that work.
 */
#include "ui/shell/StarterScene.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "backend/NetworkController.h"
#include "backend/QuillAnalyticsController.h"
#include "profile/ConfigController.h"
#include "profile/ProfileSettings.h"
#include "profile/UserController.h"
#include "services/AdvertisementController.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/SceneLoadingController.h"

namespace fh {

// ---- LoadingUI

std::string LoadingUI::LabelFor(float fillAmount) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  long percent = std::lrint(static_cast<double>(fillAmount) * 100.0);
  // For example 0.125 gives 12.5 and reads "12%", while 0.375 gives 37.5 and reads "38%".
  return std::to_string(percent) + "%";
}

void LoadingUI::UpdateLoadingBar(float fillAmount) {
  if (LoadingBar) LoadingBar->sizeDelta = {fillAmount * kBarWidth, kBarHeight};
  if (LoadingText) LoadingText->text = LabelFor(fillAmount);
}

void LoadingUI::ResizeSplash() {
  if (!Canvas || !SplashImage) return;
  Vec2 canvas = Canvas->Size();
  if (canvas.y <= 0 || SplashAspect <= 0) return;
  float r = SplashAspect;
  // The splash covers the canvas and overflows on one axis, so no gap shows. With an aspect of
  // 0.5625, a 1080 by 2400 canvas (0.45) gets a picture 1350 by 2400, and a wider canvas is filled
  // by width instead.
  if (canvas.x / canvas.y < r)
    SplashImage->sizeDelta = {r * canvas.y, canvas.y};
  else
    SplashImage->sizeDelta = {canvas.x, canvas.x / r};
}

void LoadingUI::LoadingCompleted() {
  // The sequence has to stop first, or its next step would pull the bar back below 100 percent.
  _sequence.Kill();
  UpdateLoadingBar(1.0f);
}

void LoadingUI::Start() {
  ResizeSplash();
  UpdateLoadingBar(0);
  auto step = [this](float from, float to, float seconds) {
    return Tween::Value(from, to, seconds, [this](float v) { UpdateLoadingBar(v); }).SetEase(Ease::Linear);
  };
  _sequence = Tween::Sequence();
  // The bar slows down towards the end: 90 percent after 2 seconds, 95 after 4, 99 after 8. It
  // never reaches 100 by itself; LoadingCompleted does that.
  _sequence.Append(step(0.0f, 0.9f, 2.0f)).Append(step(0.9f, 0.95f, 2.0f)).Append(step(0.95f, 0.99f, 4.0f));
  _sequence.SetTarget(gameObject());
}

// ---- StarterSceneController

void StarterSceneController::Start() {
  ControllerManager* cm = ControllerManager::Instance;
  if (!cm) return;
  _userController = cm->UserController;
  _configController = cm->ConfigController;
  // The casts are unchecked, so the manager must hold exactly these types.
  auto* network = static_cast<NetworkController*>(cm->NetworkController);
  auto* quill = static_cast<QuillAnalyticsController*>(cm->QuillAnalyticsController);
  if (network) network->Init();
  _userController->InitUser();
  if (cm->CreativeController) ApplyCreativeMenuGold(*cm->CreativeController, *_userController);
  if (AdvertisementController::Instance) AdvertisementController::Instance->Init();
  if (quill) quill->Init();
  _configController->Init();
  // A count of 0 means the first session. The count goes up only further down, so this test has to
  // stay before IncreaseSessionCount.
  if (_userController->GetSessionCount() == 0) _configController->EnterAvailableAbTests();
  cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
  _userController->IncreaseSessionCount();
  // The remote configuration is fetched while the menu opens; nothing waits for it.
  if (quill) quill->FetchRemoteConfig();
}

// ---- the scene

void BuildStarterScene(Scene& scene, bool openAudio) {
  BuildControllerManager(scene, openAudio);
  Scene::BuildScope scope(scene);
  MenuLook look = MenuLook::Load();
  GameObject* root = UiFactory::CanvasRoot("LoadingUI", 10);
  auto* ui = root->AddComponent<LoadingUI>();
  ui->Canvas = root->GetComponent<RectTransform>();
  ui->SplashAspect = look.SplashAspect;
  GameObject* splash = UiFactory::Panel("SplashImage", root, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, look.SplashBottom);
  splash->GetComponent<Image>()->colorTop = look.SplashTop;
  ui->SplashImage = splash->GetComponent<RectTransform>();
  MakeGameTitle(root, {0.5f, 0.5f}, {0, 330});
  // The bar is 1280 * 0.72 = 921.6 units wide on screen; the extra 24 leave 12 units on each side,
  // matching the frame's offset.
  GameObject* back =
      UiFactory::Panel("LoadingBarBack", root, {0.5f, 0}, {0, 420}, {LoadingUI::kBarWidth * 0.72f + 24, 100},
                       look.BarBack, 50);
  // The bar keeps its 1280-unit scale inside a frame scaled to fit the portrait canvas.
  GameObject* frame = UiFactory::Node("LoadingBarFrame", back, {0, 0.5f}, {12, 0}, {LoadingUI::kBarWidth, LoadingUI::kBarHeight},
                                      {0, 0.5f});
  frame->transform().SetLocalScale({0.72f, 0.72f, 1});
  GameObject* bar = UiFactory::Panel("LoadingBar", frame, {0, 0.5f}, {0, 0}, {0, LoadingUI::kBarHeight}, look.BarFill,
                                     38);
  // With the pivot on the left edge, a growing width extends the bar to the right only.
  bar->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  bar->GetComponent<Image>()->colorTop = look.BarFillTop;
  ui->LoadingBar = bar->GetComponent<RectTransform>();
  Text* label = UiFactory::Label("LoadingText", root, {0.5f, 0}, {0, 540}, {600, 110}, "0%", 80);
  label->outlineColor = look.Outline;
  label->outlineWidth = 6;
  ui->LoadingText = label;
  UiFactory::Label("LoadingHint", root, {0.5f, 0}, {0, 300}, {900, 80}, "LOADING", 54, look.Pale);

  scene.CreateObject("StarterSceneController")->AddComponent<StarterSceneController>()->LoadingUI = ui;
}

}  // namespace fh
