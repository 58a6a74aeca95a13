#pragma once
// Connects the units to the rest of the battle: the level's unit operations
// (kill, freeze, colour, building contact), the star a Blue card kill gives
// the level (Level::OnIncreaseStarCharacterDie), the spawners' hooks (join a level, card statistics,
// live enemies, the support army's king) and the nine card templates of the
// scene's materials registry. Called when a battle scene is built.
namespace fh {

class GameMaterials;

void InstallUnits(GameMaterials* materials);

}  // namespace fh
