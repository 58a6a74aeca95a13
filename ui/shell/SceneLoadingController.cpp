/*
 * Changes scenes behind a full-screen overlay. OpenScene fades the overlay in, and its completion
 * saves the preferences and loads the scene; the SceneLoaded event then starts the fade out, which
 * ends the change. Without an overlay the same steps run with no fades.
 */
#include "ui/shell/SceneLoadingController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"

namespace fh {

TweenHandle SceneLoadingController::FadeOverlay(float to, float seconds) {
  Image* image = DarkImage;
  return Tween::To<float>(
             image->gameObject(), [image] { return image->color.a; }, [image](float a) { image->color.a = a; }, to,
             seconds)
      .SetEase(Ease::Linear);
}

void SceneLoadingController::OpenScene(const std::string& sceneName, SceneTransition transition) {
  Scene& scene = gameObject()->scene();
  if (!scene.IsRegistered(sceneName)) {
    Log::Error("SceneLoadingController: no scene \"", sceneName, "\"");
    return;
  }
  _changing = true;
  auto load = [this, sceneName] {
    Scene& s = gameObject()->scene();
    // Subscribed before the load is requested, so the event cannot be missed.
    _sceneChanged = s.SceneLoaded.Subscribe([this](const std::string&) { OnActiveSceneChanged(); });
    std::string error;
    // A failed write is logged and the scene still loads.
    if (!Prefs::Store().FlushAndWait(&error)) Log::Error("could not write the preferences: ", error);
    s.LoadScene(sceneName);
  };
  if (!DarkImage) {
    load();
    return;
  }
  // Both colours have alpha 0, so the fade starts from transparent.
  DarkImage->color = transition == SceneTransition::White ? _whiteColor : _darkColor;
  DarkImage->gameObject()->SetActive(true);
  _fade.Kill();
  _fade = FadeOverlay(1.0f, _fadeInSpeed).OnComplete(load);
}

void SceneLoadingController::OnActiveSceneChanged() {
  // Dropped at once, so later scene loads do not start another fade.
  _sceneChanged = {};
  if (!DarkImage) {
    _changing = false;
    return;
  }
  _fade.Kill();
  _fade = FadeOverlay(0.0f, _fadeOutSpeed).OnComplete([this] {
    DarkImage->gameObject()->SetActive(false);
    _changing = false;
  });
}

}  // namespace fh
