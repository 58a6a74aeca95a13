#pragma once
// Opening a scene by name from a screen. The fades of scene changes come with
// the start-up flow; until then a scene that is not registered (the menu,
// before it exists) ends the session cleanly instead.
#include <string>

#include "battle/Types.h"

namespace fh {

struct SceneFlow {
  static constexpr const char* kMenuScene = "MenuScene";
  static constexpr const char* kGameplayScene = "GameplayScene";
  // Loads `name` at the end of the frame; quits the run loop when no such scene exists.
  static void Open(const std::string& name, SceneTransition transition);
};

}  // namespace fh
