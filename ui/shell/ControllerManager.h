#pragma once
// The persistent registry of the game's services: one object made by
// "StarterScene" that carries every service component and survives all later
// scene loads. Scene objects look services up through ControllerManager::Instance.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class AudioController;
class ChestController;
class ConfigController;
class CreativeController;
class GameConfig;
class GameObject;
class PopupController;
class SceneLoadingController;
class SettingsController;
class UserController;
class UserPowerUpStock;
class UserProgress;
class IAdService;
class ProfileNetwork;
class IPopupService;

class ControllerManager : public Component {
 public:
  static inline ControllerManager* Instance = nullptr;
  // The screen size found at start-up, before any scaling.
  static inline Vec2 OrginalResolution{};
  // The rendering resolution chosen at start-up (the original one on narrow screens).
  static inline Vec2 RenderResolution{};
  // Applies a rendering resolution (the window sets it; headless nothing draws).
  static inline std::function<void(int width, int height)> SetResolution;
  // Seeds the random generator instead of the clock's milliseconds (reproducible runs).
  static inline std::optional<uint32_t> FixedSeed;
  static constexpr int kScaleFromWidth = 1000;
  static constexpr float kResolutionScale = 0.75f;

  // Services on the persistent object, in the registry's order. Services of
  // later issues stay null until they exist.
  Component* AnalyticsController = nullptr;
  Component* FacebookController = nullptr;
  fh::UserController* UserController = nullptr;
  fh::ConfigController* ConfigController = nullptr;
  fh::SceneLoadingController* SceneLoadingController = nullptr;
  fh::AudioController* AudioController = nullptr;
  fh::SettingsController* SettingsController = nullptr;
  fh::PopupController* PopupController = nullptr;
  IAdService* AdvertisementController = nullptr;
  Component* VibrationController = nullptr;
  Component* NetworkController = nullptr;
  Component* QuillAnalyticsController = nullptr;
  Component* NotificationController = nullptr;
  Component* SkinController = nullptr;
  fh::CreativeController* CreativeController = nullptr;
  Component* TrackingController = nullptr;
  fh::ChestController* ChestController = nullptr;
  Component* PurchaseController = nullptr;
  Component* CountryFlagController = nullptr;
  fh::GameConfig* GameConfig = nullptr;
  Component* GameAnalyticsController = nullptr;

  // Raised when a scene has been loaded and is active (after the persistent
  // services have seen it).
  static inline Event<const std::string&> SceneActivated;

  // The record's owner: the registry's, or the one live UserController without a registry.
  static fh::UserController* User();

  // Throws the persistent objects away and starts again from "StarterScene" (no fade).
  void RestartGame();
  // The application quits: a battle in progress costs a life, and the
  // preference store is written. The window and session loops call it at exit.
  void OnApplicationQuit();

  ~ControllerManager() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  friend void BuildControllerManager(class Scene& scene, bool openAudio);
  void InstallBattleServices();
  void OnSceneLoaded(const std::string& name);

  bool _registered = false;  // this one is Instance
  std::unique_ptr<UserProgress> _progress;
  std::unique_ptr<UserPowerUpStock> _stock;
  std::unique_ptr<ProfileNetwork> _profileNetwork;  // the record's requests, through NetworkController
  std::shared_ptr<void> _servicesLink;               // the services' conversions and reports, through the same client
  std::unique_ptr<IPopupService> _popups;
  Subscription _sceneLoaded;
  // Persistent objects that belong to the registry besides its own.
  std::vector<GameObject*> _owned;
};

// Creates the persistent object with ControllerManager and every service
// (the popup canvas and the scene-change overlay included). A second one
// (while Instance lives) gets only its ControllerManager, which logs the error.
void BuildControllerManager(Scene& scene, bool openAudio);

}  // namespace fh
