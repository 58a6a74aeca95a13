// The level's rules over units.
#include "battle/Level.h"

namespace fh {

// Created on first use, so hooks can be installed at any point of startup.
UnitOps& UnitOps::Current() {
  static UnitOps ops;
  return ops;
}

void Level::KillAllOtherStickmans(TeamColor color) {
  const UnitOps& ops = UnitOps::Current();
  if (!ops.ColorOf || !ops.Kill) return;
  // Without an IsDead hook, dead units are passed to Kill as well.
  for (Character* c : CharacterList)
    if (c && ops.ColorOf(c) != color && !(ops.IsDead && ops.IsDead(c))) ops.Kill(c);
}

void Level::FreezeCharacters() {
  const UnitOps& ops = UnitOps::Current();
  if (!ops.ColorOf || !ops.Freeze) return;
  // Spares Blue only, so Gray units freeze too.
  for (Character* c : CharacterList)
    if (c && ops.ColorOf(c) != TeamColor::Blue && !(ops.IsDead && ops.IsDead(c))) ops.Freeze(c);
}

}  // namespace fh
