#pragma once
// The purse and bot templates the level builds its players from.

namespace fh {

struct LevelTemplates;

// Sets the purse and bot templates of `templates` (by default the ones every
// new level controller copies).
void InstallPlayerTemplates(LevelTemplates& templates);
void InstallPlayerTemplates();

}  // namespace fh
