/*
 * Runs the plain swordman's reactions to spawning, freezing, pausing and blows, each by entering
 * one of the Swordman states. Its side shows in the body mesh, not in a material.
 */
#include "units/kinds/Stickman.h"

#include "battle/GameMaterials.h"
#include "units/UnitView.h"
#include "units/states/swordman/SwordmanStates.h"

namespace fh {

void Stickman::Init(TeamColor color, Level* level) {
  Character::Init(color, level);
  Enter<SwordmanIdleState>();
  Type = CharacterType::Swordman;
  ReportSpawn();
}

void Stickman::UpdateColor() {
  if (!BodyRenderer || !_gameMaterials) return;
  if (const MeshData* mesh = _gameMaterials->GetCharacterMesh(Color)) BodyRenderer->MeshName = mesh->Name;
}

void Stickman::FreezeCharacter() {
  // A dead unit must keep its die state.
  if (IsDead) return;
  Character::FreezeCharacter();
  Enter<SwordmanFreezeState>();
}

void Stickman::UnFreezeCharacter() {
  Character::UnFreezeCharacter();
  if (!IsDead) Enter<SwordmanIdleState>();
}

void Stickman::OnLevelPaused(bool isPaused) {
  Character::OnLevelPaused(isPaused);
  if (IsDead || !enabled()) return;  // a dying or put-away unit keeps its state
  // A unit frozen during the pause isn't woken by the resume; UnFreezeCharacter does that.
  if (isPaused)
    Enter<SwordmanPauseState>();
  else if (!IsFreezed())
    Enter<SwordmanIdleState>();
}

// Counts as a Gray blow; health stops at 0, so 3 health less 5 ends at 0.
void Stickman::Hit(float damage) {
  Damaged.Raise(*this, damage, TeamColor::Gray);
  Health -= damage;
  if (Health <= 0) {
    Health = 0;
    Enter<SwordmanDieState>();
  }
}

}  // namespace fh
