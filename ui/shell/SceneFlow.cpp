/*
 * Chooses how a scene is opened: with the fade when the loading controller exists, directly
 * otherwise.
 */
#include "ui/shell/SceneFlow.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/SceneLoadingController.h"

namespace fh {

void SceneFlow::Open(const std::string& name, SceneTransition transition) {
  Scene& s = Engine::Current().scene();
  // Tested first because the loading controller only logs an unknown name and returns, which would
  // leave the player on the old screen.
  if (!s.IsRegistered(name)) {
    Log::Info("SceneFlow: no scene \"", name, "\" in this build; ending the session");
    Engine::Current().RequestQuit();
    return;
  }
  if (ControllerManager* cm = ControllerManager::Instance; cm && cm->SceneLoadingController) {
    cm->SceneLoadingController->OpenScene(name, transition);
    return;
  }
  s.LoadScene(name);
}

}  // namespace fh
