#pragma once
// Opening a scene by name from a screen: through the scene-change fade of the
// persistent services when they exist; without them (a battle opened on its
// own) the scene loads at the end of the frame, and a scene that is not
// registered ends the session cleanly instead.
#include <string>

#include "battle/Types.h"

namespace fh {

struct SceneFlow {
  static constexpr const char* kStarterScene = "StarterScene";
  static constexpr const char* kMenuScene = "MenuScene";
  static constexpr const char* kGameplayScene = "GameplayScene";
  static void Open(const std::string& name, SceneTransition transition);
};

}  // namespace fh
