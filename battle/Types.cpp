/*
 * Turns the shared enum values into names, mostly by using the value as an index into a table.
 * Each table must keep the order of its enum in Types.h, and the number in its range check must
 * grow with it. A value outside the range gives "?" instead of reading past the table.
 */
#include "battle/Types.h"

namespace fh {

const char* ToString(TeamColor c) {
  static const char* n[] = {"Blue", "Red", "Yellow", "Green", "Gray"};
  int i = static_cast<int>(c);
  return i >= 0 && i < 5 ? n[i] : "?";
}
// Card5 has the value 8, and n[8] is "Card5".
const char* ToString(CharacterType t) {
  static const char* n[] = {"Swordman", "Archer", "King", "Catapult", "Card1", "Card2", "Card3",
                            "Card4", "Card5", "Card6", "Card7", "Card8", "Card9"};
  int i = static_cast<int>(t);
  return i >= 0 && i < 13 ? n[i] : "?";
}
const char* ToString(CharacterState s) {
  static const char* n[] = {"Idle", "Run", "Attack", "Die", "Freeze", "Win", "Pause"};
  int i = static_cast<int>(s);
  return i >= 0 && i < 7 ? n[i] : "?";
}
const char* ToString(GameState s) {
  static const char* n[] = {"Menu", "Loading", "Playing", "Win", "Fail", "Exit"};
  int i = static_cast<int>(s);
  return i >= 0 && i < 6 ? n[i] : "?";
}
const char* ToString(PowerUpType p) { return p == PowerUpType::Freeze ? "Freeze" : p == PowerUpType::Army ? "Army" : "?"; }
const char* ToString(EnvironmentMode e) {
  static const char* n[] = {"Forest", "Winter", "Lava", "Desert", "Beach"};
  int i = static_cast<int>(e);
  return i >= 0 && i < 5 ? n[i] : "?";
}

}  // namespace fh
