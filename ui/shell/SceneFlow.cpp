#include "ui/shell/SceneFlow.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace fh {

void SceneFlow::Open(const std::string& name, SceneTransition) {
  Scene& s = Engine::Current().scene();
  if (s.IsRegistered(name)) {
    s.LoadScene(name);
    return;
  }
  Log::Info("SceneFlow: no scene \"", name, "\" in this build; ending the session");
  Engine::Current().RequestQuit();
}

}  // namespace fh
