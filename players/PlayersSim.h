#pragma once
// The players' part of a headless battle: the command-line flags for the
// autoplayer, the player's cards and power-up stocks (until battles read them
// from the stored record), and the script actions that press the power-up
// buttons. Flags fill PlayersSimSetup::Current(); the battle scene applies it
// when it is built (AddPlayerObjects).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/PlayerProgress.h"
#include "players/AutoplayStrategy.h"
#include "players/PowerUpStock.h"

namespace fh {

class Scene;
class SimScript;

struct PlayersSimSetup {
  bool Autoplay = false;
  AutoplayParams Params;
  std::optional<std::vector<OwnedCard>> Cards;
  std::optional<int> SelectedCard;
  // Stocks and the boosters chosen before the battle; set once any stock flag is given.
  std::optional<InMemoryPowerUpStock> Stock;

  static PlayersSimSetup& Current();
  void Reset() { *this = PlayersSimSetup(); }

  // Consumes the flag at args[i] (and its value). Returns how many arguments
  // were used, 0 for a flag that is not the players', -1 with `error` set on a
  // bad value.
  int ParseFlag(const std::vector<std::string>& args, size_t i, std::string* error);
  static const char* Help();

  // Puts the setup into the battle being built: the cards into an in-memory
  // record, the stocks and booster choice, the autoplayer and the players'
  // log of power-up button presses.
  void Apply(Scene& scene);
};

// Script actions of the power-up buttons, by name (the sim registers them):
//   {"at": 5, "action": "power_up", "type": "freeze"}          the HUD button, while the stock lasts
//   {"at": 9, "action": "rewarded", "type": "army", "watched": true}   the rewarded offer's video closed
// A step is run only after CheckPlayersSimStep accepted it.
std::vector<std::pair<std::string, std::function<void(const nlohmann::json&)>>> PlayersSimActions();
// False with `error` naming the field when a step of one of these actions is
// malformed; true for every other action.
bool CheckPlayersSimStep(const std::string& action, const nlohmann::json& step, std::string* error);
// Checks every players' step of a script; the error names the step.
bool CheckPlayersSimScript(const SimScript& script, std::string* error);

}  // namespace fh
