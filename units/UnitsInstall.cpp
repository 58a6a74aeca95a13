#include "units/UnitsInstall.h"

#include <algorithm>
#include <vector>

#include "battle/Building.h"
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

namespace {
// The units of the level's spawn history that are live enemies of `color`,
// marked for one pass over the history: a unit is one when its mark is the
// pass's stamp. Each unit that may be alive is asked once (a dead one is not
// asked again before it is spawned anew).
struct LiveEnemySpawns {
  const std::vector<uint32_t>& unitAt;  // the history as unit numbers
  const std::vector<uint32_t>& mark;    // by unit
  uint32_t stamp;
  size_t count;  // their spawns: the places in the history they hold
  bool Holds(size_t place) const { return mark[unitAt[place]] == stamp; }
};

LiveEnemySpawns MarkLiveEnemySpawns(const Level& level, TeamColor color) {
  Level::SpawnsByUnit& byUnit = level.SpawnHistoryByUnit();
  static std::vector<uint32_t> mark;
  static uint32_t stamp = 0;
  if (++stamp == 0) {
    std::fill(mark.begin(), mark.end(), 0);
    stamp = 1;
  }
  if (mark.size() < byUnit.units.size()) mark.resize(byUnit.units.size(), 0);
  size_t count = 0;
  for (size_t k = 0; k < byUnit.maybeAlive.size();) {
    const uint32_t u = byUnit.maybeAlive[k];
    const Character& c = *byUnit.units[u];
    if (c.IsDead) {
      byUnit.DropFromMaybeAlive(k);
      continue;
    }
    if (IsLiveEnemy(color, c)) {
      mark[u] = stamp;
      count += byUnit.spawns[u];
    }
    ++k;
  }
  return {byUnit.unitAt, mark, stamp, count};
}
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
    const LiveEnemySpawns live = MarkLiveEnemySpawns(level, color);
    for (size_t place = 0, left = live.count; left > 0; ++place)
      if (live.Holds(place)) {
        --left;
        f(level.SpawnHistory[place]->transform());
      }
  };
  // The place wanted is found by counting the live enemies' places in history
  // order, from the nearer end (the living were mostly spawned late).
  hooks.PickLiveEnemySpawn = [](const Level& level, TeamColor color,
                                const std::function<int(int count)>& pick) -> Transform* {
    const LiveEnemySpawns live = MarkLiveEnemySpawns(level, color);
    const int at = pick(static_cast<int>(live.count));
    if (at < 0 || at >= static_cast<int>(live.count)) return nullptr;
    const size_t fromFront = static_cast<size_t>(at), fromBack = live.count - 1 - fromFront;
    if (fromFront <= fromBack) {
      for (size_t place = 0, left = fromFront;; ++place)
        if (live.Holds(place) && left-- == 0) return level.SpawnHistory[place]->transform();
    }
    for (size_t place = live.unitAt.size(), left = fromBack;;)
      if (live.Holds(--place) && left-- == 0) return level.SpawnHistory[place]->transform();
  };
  hooks.NearestEnemy = [](const Level& level, TeamColor color, Vec3 point) -> Transform* {
    TargetQuery q;
    q.color = color;
    q.from = point;
    TargetChoice best = FindNearest(level, q);
    if (best.character) return best.character->transform();
    return best.building ? best.building->transform() : nullptr;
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
