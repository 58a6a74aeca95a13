#include "units/UnitsInstall.h"

#include <algorithm>
#include <vector>

#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "players/UnitHooks.h"
#include "units/Character.h"
#include "units/Spawning.h"
#include "units/Targeting.h"
#include "units/UnitEventLog.h"
#include "units/UnitTemplates.h"

namespace fh {

namespace {
// The object a building's trigger has just asked about: the kill that follows
// is that contact; any other kill is the end of the level.
const GameObject* g_contact = nullptr;
}  // namespace

void InstallUnitOps() {
  UnitOps& ops = UnitOps::Current();
  ops.ColorOf = [](const Character* c) { return c->Color; };
  ops.IsDead = [](const Character* c) { return c->IsDead; };
  ops.IsKing = [](const Character* c) { return c->Type == CharacterType::King; };
  ops.FromObject = [](GameObject* go) -> Character* {
    g_contact = go;
    return go ? go->GetComponent<Character>() : nullptr;
  };
  ops.Kill = [](Character* c) {
    DeathCause cause = c->gameObject() == g_contact ? DeathCause::BuildingContact : DeathCause::EndOfLevel;
    g_contact = nullptr;
    c->Die(false, true, false, cause);
  };
  ops.Freeze = [](Character* c) { c->FreezeCharacter(); };
  LogUnitEvents();
  // The level of the unit a Blue card killed adds its star.
  static Subscription stars;
  if (!stars.Active())
    stars = Character::IncreaseStar.Subscribe([] {
      if (Character* victim = Character::StarVictim(); victim && victim->GetLevel())
        victim->GetLevel()->OnIncreaseStarCharacterDie();
    });
}

void InstallUnits(GameMaterials* materials) {
  InstallUnitOps();
  UnitHooks& hooks = UnitHooks::Current();
  hooks.Join = [](GameObject* unit, TeamColor color, Level& level, ObjectPool* pool) {
    if (auto* c = unit ? unit->GetComponent<Character>() : nullptr) JoinLevel(*c, level, color, pool);
  };
  hooks.SetCard = [](GameObject* unit, const CardConfig& card, int cardLevel) {
    if (auto* c = unit ? unit->GetComponent<Character>() : nullptr) c->SetCardConfig(card, cardLevel);
  };
  hooks.ForEachLiveEnemy = [](const Level& level, TeamColor color, const std::function<void(Transform*)>& f) {
    EachListing(level.CharacterList, [&](Character* c) {
      if (IsLiveEnemy(color, *c)) f(c->transform());
      return false;
    });
  };
  hooks.ForEachLiveEnemySpawn = [](const Level& level, TeamColor color, const std::function<void(Transform*)>& f) {
    EachListing(level.SpawnHistory, [&](Character* c) {
      if (IsLiveEnemy(color, *c)) f(c->transform());
      return false;
    });
  };
  // A unit listed twice by hand is counted once.
  hooks.CountAlive = [](const Level& level, TeamColor color) {
    std::vector<const Character*> alive;
    EachListing(level.CharacterList, [&](const Character* c) {
      if (c->Color == color && !c->IsDead && c->enabled()) alive.push_back(c);
      return false;
    });
    std::sort(alive.begin(), alive.end());
    return static_cast<int>(std::unique(alive.begin(), alive.end()) - alive.begin());
  };
  hooks.ArmyTemplate = [](Transform* parent) { return BuildUnit(CharacterType::King, Scene::Current(), parent); };
  if (materials) InstallCardTemplates(*materials);
}

}  // namespace fh
