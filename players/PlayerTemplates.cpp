#include "players/PlayerTemplates.h"

#include "battle/Level.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "players/PlayerController.h"

namespace fh {

void InstallPlayerTemplates(LevelTemplates& t) {
  t.PurseTemplate = [](Level& level) -> IPlayerPurse* {
    GameObject* go = level.scene().CreateObject("PlayerController", level.transform());
    return go->AddComponent<PlayerController>();
  };
}

void InstallPlayerTemplates() { InstallPlayerTemplates(LevelTemplates::Defaults()); }

}  // namespace fh
