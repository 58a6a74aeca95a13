/*
 * Drives a battle through its states and places the camera that views it. Awake collects the
 * services and subscribes to level, HUD and banner events; Start then hands the controllers their
 * back pointer, loads the level, sets the zoom and enters Loading and Playing. Later events end in
 * ChangeState, which announces the new state and then adjusts banner and audio. The camera methods
 * convert between world and screen with one shared field of view, so picking and projection agree.
 */
#include "battle/GameController.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleLog.h"
#include "battle/CreativeController.h"
#include "battle/LevelController.h"
#include "battle/Motion.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "players/HudEvents.h"

namespace fh {

void GameController::Awake() {
  Instance = this;
  auto& s = BattleServices::Current();
  _userController = s.Progress;
  _popupController = s.Popups;
  _advertisementController = s.Ads;
  _audioController = s.Audio;
  _notificationController = s.Notifications;
  _creativeController = s.Creative;
  // The handlers capture this, so they are kept in _subs, which OnDestroy clears before the object
  // goes away. The services used here must be installed before Awake runs.
  _subs += _advertisementController->OnBannerAdLoaded.Subscribe([this] { OnBannerAdLoaded(); });
  _subs += LevelController::LevelCompleted.Subscribe([this] { OnLevelCompleted(); });
  _subs += LevelController::LevelFailed.Subscribe([this] { OnLevelFailed(); });
  _subs += HudEvents::HomeClicked.Subscribe([this] { OnExitGame(); });
  _notificationController->RegisterNotification();
}

int GameController::L() const { return _userController->GetLevel(); }

void GameController::Start() {
  Log::Info("LevelGameController Start");
  InitControllers();
  _levelLoaded = _levelController && _levelController->LoadLevel();
  // On failure the state stays at its initial Menu and no state change is announced; LevelLoaded()
  // then tells the caller that the battle never began.
  if (!_levelLoaded) {
    Log::Error("The battle does not start: ",
               _levelController ? _levelController->LoadError() : std::string("no level controller"));
    return;
  }
  // Runs after LoadLevel because the zoom is read from CurrentLevel, and after InitControllers
  // because the camera reaches the level through its game controller.
  if (_cameraController) _cameraController->AdjustZoom();
  StartGame();
}

void GameController::InitControllers() {
  if (_creativeController) _creativeController->Init(this);
  if (_cameraController) _cameraController->Init(this);
}

void GameController::ChangeState(GameState state, int level) {
  Log::Info("Changing state(", ToString(state), ")");
  // Stored before the event is raised, so a subscriber that reads CurrentState() sees the new
  // state. Banner and audio follow once the subscribers have returned.
  _currentState = state;
  BattleLog::Emit("state", {{"state", ToString(state)}, {"level", level}});
  StateChanged.Raise(state, level);
  switch (_currentState) {
    case GameState::Menu: _advertisementController->HideBanner(); break;
    case GameState::Loading:
      _audioController->EnableGameplayAudio(true);
      _audioController->PlayMusic();
      if (!_userController->IsNoAdsPurchased()) _advertisementController->ShowBanner();
      break;
    case GameState::Playing: break;
    case GameState::Win:
      _audioController->EnableGameplayAudio(false);
      _audioController->StopMusic();
      _audioController->PlayWin();
      break;
    case GameState::Fail:
      _audioController->EnableGameplayAudio(false);
      _audioController->StopMusic();
      _audioController->PlayFail();
      break;
    case GameState::Exit:
      _audioController->EnableGameplayAudio(false);
      _audioController->StopMusic();
      break;
  }
}

void GameController::StartGame() {
  // Both changes happen in the same call: Loading starts the music and the banner, Playing is only
  // announced.
  ChangeState(GameState::Loading, L());
  ChangeState(GameState::Playing, L());
}

void GameController::LoadLevel() { ChangeState(GameState::Loading, L()); }
void GameController::OnLevelCompleted() { ChangeState(GameState::Win, L()); }
void GameController::OnLevelFailed() { ChangeState(GameState::Fail, L()); }
void GameController::OnExitGame() { ChangeState(GameState::Exit, L()); }
void GameController::OnSpaceClicked() { ChangeState(GameState::Win, L()); }
void GameController::OnSettingsButtonClicked() { _popupController->ShowSettingsPopup(nullptr); }

void GameController::OnBannerAdLoaded() {
  // Covers a banner that finishes loading after the battle has begun. In Menu it stays hidden, and
  // a player who bought the no-ads option does not get it.
  if (_currentState != GameState::Menu && !_userController->IsNoAdsPurchased()) _advertisementController->ShowBanner();
}

// ---- CameraController ----

void CameraController::Awake() {
  _cameraPosition = transform()->Position();
  _sub = GameController::StateChanged.Subscribe([](GameState, int) {});
}

void CameraController::AdjustZoom() {
  float zoom = 0;
  if (_gameController && _gameController->GetLevelController() && _gameController->GetLevelController()->CurrentLevel)
    zoom = _gameController->GetLevelController()->CurrentLevel->CameraZoom;
  // Moves back along the view direction by 3 units per zoom step: zoom 2 gives 6 units. Measured
  // from the position saved in Awake, so repeated calls do not add up; without a level the zoom is
  // 0 and the camera stays there.
  _gameplayPosition = _cameraPosition + zoom * (-3.0f * transform()->Forward());
  transform()->SetPosition(_gameplayPosition);
}

// The target is the one AdjustZoom computed, so that must have run first.
void CameraController::SwitchCameraToGameplay() { StartRoutine(MoveTo(transform(), _gameplayPosition, 1.0f)); }
void CameraController::SwitchCameraToMenu() { StartRoutine(MoveTo(transform(), _menuPosition, 1.0f)); }

float CameraController::ViewFieldOfView() const {
  constexpr float kWidest = 9.0f / 16.0f;  // the narrowest screen seen whole at the set field of view
  float aspect = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(1, Screen::Height()));
  if (aspect <= 0 || aspect >= kWidest) return Camera.FieldOfView;
  // Keeps the horizontal extent of a 9:16 screen by scaling the half-angle's tangent. With 50
  // degrees on a 9:18 screen, tan 25 = 0.466 becomes 0.525, which gives about 55.4 degrees.
  float t = std::tan(Camera.FieldOfView * 0.5f * kDeg2Rad) * kWidest / aspect;
  return 2.0f * std::atan(t) / kDeg2Rad;
}

Vec2 CameraController::WorldToScreenPoint(Vec3 world) const {
  Vec3 local = transform()->Rotation().Inverse() * (world - transform()->Position());
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  float f = 1.0f / std::tan(ViewFieldOfView() * 0.5f * kDeg2Rad);
  // Keeps the division below finite for points at or behind the camera plane; their result is not
  // a meaningful screen position.
  float z = local.z > 1e-5f ? local.z : 1e-5f;
  float nx = local.x * f / (w / h) / z, ny = local.y * f / z;
  return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h};
}

void CameraController::ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  float t = std::tan(ViewFieldOfView() * 0.5f * kDeg2Rad);
  // Inverse of WorldToScreenPoint: pixels become -1..1, then a point on the plane one unit ahead
  // of the camera. The screen centre gives (0, 0, 1), straight forward.
  float nx = screen.x / w * 2 - 1, ny = screen.y / h * 2 - 1;
  Vec3 local{nx * t * (w / h), ny * t, 1};
  origin = transform()->Position();
  direction = (transform()->Rotation() * local).Normalized();
}

// ---- UltraWideScreenScaler ----

void UltraWideScreenScaler::Start() {
  float r = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
  // Makes landscape and portrait compare alike. 1080x1920 gives 0.5625 and keeps its resolution;
  // 1080x2340 gives about 0.46 and switches.
  if (r > 1) r = 1 / r;
  if (r < 0.56f) ScaleForUltraWideScreen();
}

}  // namespace fh
