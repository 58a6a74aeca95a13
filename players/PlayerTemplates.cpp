/*
 * Supplies the factories a level uses to create its purse and bots, and wraps its tile and
 * building factories so that touches can find what they produce. Each wrapper calls the earlier
 * factory first, then hangs a tagged collider child on the result unless a collider is already
 * there. A separate step fills a battle scene with the input, power-up and tutorial objects, once
 * the command-line setup has been applied.
 */
#include "players/PlayerTemplates.h"

#include <algorithm>
#include <cmath>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/TutorialController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "players/BotController.h"
#include "players/InputController.h"
#include "players/PlayerController.h"
#include "players/PlayersSim.h"
#include "players/PowerUpController.h"
#include "players/SpawnRules.h"

namespace fh {

namespace {

template <typename C>
bool HasCollider(GameObject* go) {
  std::vector<C*> found;
  go->GetComponentsInChildren(found, true);
  return !found.empty();
}

GameObject* TouchChild(GameObject* owner, const char* tag, int layer) {
  GameObject* go = owner->scene().CreateObject("Touch", &owner->transform());
  go->SetTag(tag);
  go->SetLayer(layer);
  return go;
}

// A tile's hexagon covers its cell of the staggered field (rows offset along
// x, so corners point along z).
void AddGroundCollider(Grid* tile, Transform* parent) {
  // A tile that already has a collider keeps it, so wrapping the same template twice adds no
  // second hexagon.
  if (!tile || HasCollider<Collider>(tile->gameObject())) return;
  const Level* level = parent ? FindInParents<Level>(parent->gameObject()) : nullptr;
  float dx = level && level->GridOffsetX > 0 ? level->GridOffsetX : 1.0f;
  float dz = level && level->GridOffsetZ > 0 ? level->GridOffsetZ : 0.866f;
  // Pointy hexagons sit sqrt(3) radii apart within a row, and their rows 1.5 radii apart. Taking
  // the larger radius leaves no gaps when the spacing is irregular; the defaults 1.0 and 0.866
  // both give about 0.577.
  float radius = std::max(dx / std::sqrt(3.0f), dz / 1.5f);
  auto* c = TouchChild(tile->gameObject(), "Ground", kGroundLayer)->AddComponent<HexPrismCollider>(radius, 0.2f, Vec3{0, -0.1f, 0});
  c->pointyTop = true;
}

void AddBuildingCollider(Building* building) {
  if (!building || HasCollider<Collider>(building->gameObject())) return;
  TouchChild(building->gameObject(), "Building", kBuildingTouchLayer)
      ->AddComponent<BoxCollider>(Vec3{1.2f, 2.0f, 1.2f}, Vec3{0, 1.0f, 0});
}

}  // namespace

void InstallPlayerTemplates(LevelTemplates& t) {
  t.PurseTemplate = [](Level& level) -> IPlayerPurse* {
    GameObject* go = level.scene().CreateObject("PlayerController", level.transform());
    return go->AddComponent<PlayerController>();
  };
  t.BotTemplate = [](Level& level, TeamColor color, const BotRates& rates) -> Component* {
    GameObject* go = level.scene().CreateObject(std::string("Bot") + ToString(color), level.transform());
    auto* bot = go->AddComponent<BotController>();
    bot->SetBotRates(rates.AttackRate, rates.UpgradeRate, rates.WaitRate, rates.CheatRate);
    bot->Color = color;
    bot->SetLevel(&level);
    return bot;
  };
  if (t.TileTemplate) {
    // The capture copies the old factory before the assignment replaces it, so the wrapper calls
    // that one and not itself.
    t.TileTemplate = [inner = t.TileTemplate](Transform* parent) {
      Grid* g = inner(parent);
      AddGroundCollider(g, parent);
      return g;
    };
  }
  if (t.BuildingTemplate) {
    t.BuildingTemplate = [inner = t.BuildingTemplate](Transform* parent) {
      Building* b = inner(parent);
      AddBuildingCollider(b);
      return b;
    };
  }
}

void InstallPlayerTemplates() {
  // Every further run would put another wrapper around the shared defaults.
  static bool installed = false;
  if (installed) return;
  installed = true;
  InstallPlayerTemplates(LevelTemplates::Defaults());
}

PlayerObjects AddPlayerObjects(Scene& scene, GameController* game) {
  // Has to come first: PowerUpController picks up the installed stock in its Awake and keeps that
  // pointer.
  PlayersSimSetup::Current().Apply(scene);
  PlayerObjects o;
  o.Input = scene.CreateObject("InputController")->AddComponent<InputController>();
  o.Input->Init(game);
  if (game) game->_inputController = o.Input;
  o.PowerUps = scene.CreateObject("PowerUpController")->AddComponent<PowerUpController>();
  o.Tutorial = TutorialController::Create(scene);
  // The tutorial may already have removed itself, so callers get null instead of a dying object.
  if (o.Tutorial->gameObject()->Destroyed()) o.Tutorial = nullptr;
  return o;
}

}  // namespace fh
