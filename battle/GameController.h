#pragma once
// The entry of a battle and the owner of its state. Wires the scene's
// controllers, has the level built on the first frame and announces every
// state change on StateChanged.
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class CameraController;
class LevelController;
class IPlayerProgress;
class IPopupService;
class IAdvertisingService;
class IAudioService;
class INotificationService;
class CreativeController;

class GameController : public Component {
 public:
  static inline GameController* Instance = nullptr;
  static inline Event<GameState, int> StateChanged;

  // Set in the scene.
  CameraController* _cameraController = nullptr;
  LevelController* _levelController = nullptr;
  Component* _inputController = nullptr;
  Component* _poolController = nullptr;
  Component* _gameplayUI = nullptr;
  Component* _endgamePage = nullptr;

  GameState CurrentState() const { return _currentState; }
  CameraController* GetCameraController() const { return _cameraController; }
  LevelController* GetLevelController() const { return _levelController; }
  Component* InputController() const { return _inputController; }
  Component* PoolController() const { return _poolController; }

  void ChangeState(GameState state, int level);
  void StartGame();
  void LoadLevel();
  void OnLevelCompleted();
  void OnLevelFailed();
  void OnExitGame();
  void OnSpaceClicked();
  void OnSettingsButtonClicked();
  void OnBannerAdLoaded();
  void InitControllers();

  // False when the first frame could not build the level (the battle never started).
  bool LevelLoaded() const { return _levelLoaded; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override {
    _subs.Clear();
    if (Instance == this) Instance = nullptr;
  }

 private:
  int L() const;

  GameState _currentState = GameState::Menu;
  IPlayerProgress* _userController = nullptr;
  IPopupService* _popupController = nullptr;
  IAdvertisingService* _advertisementController = nullptr;
  IAudioService* _audioController = nullptr;
  INotificationService* _notificationController = nullptr;
  CreativeController* _creativeController = nullptr;
  bool _levelLoaded = false;
  SubscriptionSet _subs;
};

// Places the camera by the level's zoom.
class CameraController : public Component {
 public:
  // A perspective camera: vertical field of view in degrees.
  struct CameraData {
    float FieldOfView = 60;
    float NearClip = 0.3f;
    float FarClip = 200;
  } Camera;
  Vec3 _menuPosition{};
  Vec3 _cameraPosition{};
  Vec3 _gameplayPosition{};

  void Init(GameController* g) { _gameController = g; }
  void AdjustZoom();
  void SwitchCameraToGameplay();
  void SwitchCameraToMenu();

  // The vertical field of view in force on the current screen: Camera.FieldOfView,
  // widened on portrait screens narrower than 9:16 so that they see as wide as one.
  float ViewFieldOfView() const;
  // Screen pixels (origin bottom-left) of a world point, with the current screen size.
  Vec2 WorldToScreenPoint(Vec3 world) const;
  // The ray through a screen point: origin and unit direction.
  void ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

 protected:
  void Awake() override;
  void OnDestroy() override { _sub.Reset(); }

 private:
  GameController* _gameController = nullptr;
  Subscription _sub;
};

// Switches the canvas to another reference resolution on very elongated screens.
class UltraWideScreenScaler : public Component {
 public:
  Vec2 ReferenceResolution{1080, 1920};  // the canvas scaler's
  Vec2 UltraWideReferanceResolution{1080, 2340};
  void ScaleForUltraWideScreen() { ReferenceResolution = UltraWideReferanceResolution; }

 protected:
  void Start() override;
};

}  // namespace fh
