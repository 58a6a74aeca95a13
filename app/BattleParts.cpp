#include "app/BattleParts.h"

#include "battle/GameController.h"
#include "battle/BattleSim.h"
#include "battle/GameplayScene.h"
#include "players/PlayerTemplates.h"
#include "players/PlayersSim.h"

namespace fh::app {

void InstallBattleParts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Players: the purse, the bots and the touch input.
  InstallPlayerTemplates();
  AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
  for (auto& [name, run] : PlayersSimActions()) SimScript::RegisterAction(name, run);
}

}  // namespace fh::app
