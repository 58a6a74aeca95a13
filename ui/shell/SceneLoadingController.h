#pragma once
// Scene changes: fade the screen to a colour, write the preference store,
// load the scene, fade back.
#include <string>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Color.h"
#include "engine/tween/Tween.h"

namespace fh {

class Image;

class SceneLoadingController : public Component {
 public:
  static constexpr float kFadeInSeconds = 0.5f;
  static constexpr float kFadeOutSeconds = 0.5f;

  // The full-screen overlay on the persistent overlay canvas; inactive while
  // no scene change runs.
  Image* DarkImage = nullptr;

  void OpenScene(const std::string& sceneName, SceneTransition transition);
  bool IsChangingScene() const { return _changing; }

 private:
  void OnActiveSceneChanged();
  TweenHandle FadeOverlay(float to, float seconds);

  Color _whiteColor{1, 1, 1, 0};
  Color _darkColor{0, 0, 0, 0};
  float _fadeInSpeed = kFadeInSeconds;
  float _fadeOutSpeed = kFadeOutSeconds;
  Subscription _sceneChanged;
  TweenHandle _fade;
  bool _changing = false;
};

}  // namespace fh
