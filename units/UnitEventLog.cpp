/*
 * Bridges the static events of Character to BattleLog. Each handler checks BattleLog::Enabled()
 * when its event fires, so logging may be switched after installation.
 */
#include "units/UnitEventLog.h"

#include "battle/BattleLog.h"
#include "units/Character.h"

namespace fh {

void LogUnitEvents() {
  static SubscriptionSet subs;
  // A filled set means an earlier call has subscribed; subscribing again would write each event
  // twice.
  if (subs.Size() != 0) return;
  subs += Character::Spawned.Subscribe([](Character& c) {
    if (!BattleLog::Enabled()) return;
    Vec3 p = c.Position();
    BattleLog::Emit("unit_spawned", {{"unit", c.Id}, {"kind", ToString(c.Type)}, {"color", ToString(c.Color)},
                                     {"x", p.x}, {"y", p.y}, {"z", p.z}});
  });
  subs += Character::StateChanged.Subscribe([](Character& c, CharacterState s) {
    if (BattleLog::Enabled()) BattleLog::Emit("unit_state", {{"unit", c.Id}, {"state", ToString(s)}});
  });
  // c.Health still holds the value before the blow: 8 health and 5 damage log 3.
  subs += Character::Damaged.Subscribe([](Character& c, float damage, TeamColor by) {
    if (!BattleLog::Enabled()) return;
    BattleLog::Emit("unit_hit", {{"unit", c.Id}, {"damage", damage},
                                 {"by", by == TeamColor::Gray ? "none" : ToString(by)}, {"health", c.Health - damage}});
  });
  subs += Character::Died.Subscribe([](Character& c, DeathCause cause) {
    if (!BattleLog::Enabled()) return;
    BattleLog::Emit("unit_died", {{"unit", c.Id}, {"kind", ToString(c.Type)}, {"color", ToString(c.Color)},
                                  {"cause", ToString(cause)}});
  });
  // The event carries no unit, so the victim is read from Character and may be null.
  subs += Character::IncreaseStar.Subscribe([] {
    if (BattleLog::Enabled() && Character::StarVictim())
      BattleLog::Emit("unit_star", {{"unit", Character::StarVictim()->Id}});
  });
}

}  // namespace fh
