/*
 * Defines enums with fixed integer values that other code uses as array indices, such as the name
 * tables, tile colours and scenery variants. Reordering or inserting a value therefore means
 * changing those lists too.
 */
#pragma once
// Enumerations shared by the battle, the units and the screens.
#include <string>

namespace fh {

enum class TeamColor : int { Blue = 0, Red = 1, Yellow = 2, Green = 3, Gray = 4 };
enum class CharacterType : int {
  Swordman = 0, Archer = 1, King = 2, Catapult = 3,
  // The unnumbered cards count on from 4, so Card9 is 12.
  Card1 = 4, Card2, Card3, Card4, Card5, Card6, Card7, Card8, Card9
};
enum class CharacterState : int { Idle = 0, Run = 1, Attack = 2, Die = 3, Freeze = 4, Win = 5, Pause = 6 };
enum class GameState : int { Menu = 0, Loading = 1, Playing = 2, Win = 3, Fail = 4, Exit = 5 };
enum class PowerUpType : int { Freeze = 0, Army = 1 };
enum class EnvironmentMode : int { Forest = 0, Winter = 1, Lava = 2, Desert = 3, Beach = 4 };
enum class SceneTransition : int { White = 0, Black = 1 };

// Includes Gray, the colour without a team.
constexpr int kTeamColorCount = 5;
// Card id n (0..8) spawns kind Card(n + 1).
constexpr CharacterType CardCharacterType(int cardId) { return static_cast<CharacterType>(4 + cardId); }

// The returned text is static and must not be freed.
const char* ToString(TeamColor c);
const char* ToString(CharacterType t);
const char* ToString(CharacterState s);
const char* ToString(GameState s);
const char* ToString(PowerUpType p);
const char* ToString(EnvironmentMode e);

}  // namespace fh
