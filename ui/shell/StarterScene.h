#pragma once
// "StarterScene": the persistent services are made, the record is read, and
// the menu opens behind a black fade while the loading screen fills its bar.
#include <string>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace fh {

class ConfigController;
class GameObject;
class RectTransform;
class Scene;
class Text;
class UserController;

class LoadingUI : public Component {
 public:
  static constexpr float kBarWidth = 1280.0f;
  static constexpr float kBarHeight = 76.5f;

  // Scene references (set by the scene's builder).
  RectTransform* Canvas = nullptr;
  RectTransform* LoadingBar = nullptr;
  RectTransform* SplashImage = nullptr;
  Text* LoadingText = nullptr;
  // Width over height of the splash picture.
  float SplashAspect = 1080.0f / 1920.0f;

  void UpdateLoadingBar(float fillAmount);
  void ResizeSplash();
  void LoadingCompleted();
  // The label for a fill (0..1): whole percent, halves to the even neighbour.
  static std::string LabelFor(float fillAmount);

 protected:
  void Start() override;

 private:
  Sequence _sequence;
};

class StarterSceneController : public Component {
 public:
  fh::LoadingUI* LoadingUI = nullptr;

 protected:
  void Start() override;

 private:
  UserController* _userController = nullptr;
  ConfigController* _configController = nullptr;
};

// Builds the start-up scene: the persistent services (first time only), the
// loading screen and the start-up controller.
void BuildStarterScene(Scene& scene, bool openAudio);

}  // namespace fh
