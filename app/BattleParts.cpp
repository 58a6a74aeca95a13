#include "app/BattleParts.h"

#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "players/PlayerTemplates.h"

namespace fh::app {

void InstallBattleParts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Players: the purse, the bots and the touch input.
  InstallPlayerTemplates();
  AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
}

}  // namespace fh::app
