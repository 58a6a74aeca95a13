/*
 * Holds switches and values that change how a battle looks and plays, loads them from JSON, and
 * overrides the player's gold when the game enters its loading state. LoadSettings works on a
 * scratch object and copies it over at the end, so a faulty text changes nothing. The gold
 * override listens to the game's state changes from Awake on and acts only while IsEnabled is set.
 */
#include "battle/CreativeController.h"

#include <nlohmann/json.hpp>

#include "battle/SettingsJson.h"
#include "battle/GameController.h"
#include "battle/LevelController.h"
#include "battle/Sides.h"

namespace fh {

void CreativeController::Awake() {
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int l) { OnStateChanged(s, l); });
}

void CreativeController::OnStateChanged(GameState state, int) {
  if (state != GameState::Loading || !IsEnabled || !_gameController) return;
  LevelController* lc = _gameController->GetLevelController();
  // The level and its player must already exist when Loading is raised; otherwise the gold is left
  // as it was.
  if (lc && lc->CurrentLevel && lc->CurrentLevel->PlayerController()) lc->CurrentLevel->PlayerController()->SetGold(GameGold);
}

bool CreativeController::LoadSettings(const std::string& text, const std::string& source, std::string* error) {
  using nlohmann::json;
  SettingsFault fail{source, error};
  auto parsed = ParseSettingsObject(text, fail);
  if (!parsed) return false;
  const json& j = *parsed;
  // Starts from the class defaults, not from this object's current values, so a table setting
  // missing from the text goes back to its default.
  CreativeController next;
  struct B { const char* key; bool CreativeController::*field; };
  struct I { const char* key; int CreativeController::*field; };
  struct F { const char* key; float CreativeController::*field; };
  // One table serves both the type check and the final copy, so a new switch needs just one entry
  // here to be read and applied.
  static const B bools[] = {{"IsEnabled", &CreativeController::IsEnabled}, {"CanUseBot", &CreativeController::CanUseBot},
      {"ShowGold", &CreativeController::ShowGold}, {"ShowLevel", &CreativeController::ShowLevel},
      {"EnableShortBuildings", &CreativeController::EnableShortBuildings},
      {"DisableUpgradePart", &CreativeController::DisableUpgradePart},
      {"UseCountryFlags", &CreativeController::UseCountryFlags}, {"EnableDev", &CreativeController::EnableDev},
      {"DelayEndgamePage", &CreativeController::DelayEndgamePage}, {"SpamEnabled", &CreativeController::SpamEnabled},
      {"EnableFlags", &CreativeController::EnableFlags}, {"NoGrid", &CreativeController::NoGrid},
      {"DisableBuildingCaptureBonus", &CreativeController::DisableBuildingCaptureBonus},
      {"EnableCloud", &CreativeController::EnableCloud}, {"UseStickman", &CreativeController::UseStickman},
      {"DisableTutorial", &CreativeController::DisableTutorial}};
  static const I ints[] = {{"MenuGold", &CreativeController::MenuGold}, {"GameGold", &CreativeController::GameGold}};
  static const F floats[] = {{"CloudRespawnX", &CreativeController::CloudRespawnX},
      {"CloudSpeedMin", &CreativeController::CloudSpeedMin}, {"CloudSpeedMax", &CreativeController::CloudSpeedMax}};
  for (auto& b : bools)
    if (auto it = j.find(b.key); it != j.end()) {
      if (!it->is_boolean()) return fail(std::string("key \"") + b.key + "\" = " + JsonShown(*it) + ": expected true or false");
      next.*b.field = it->get<bool>();
    }
  for (auto& i : ints)
    if (auto it = j.find(i.key); it != j.end()) {
      // A number written with a decimal point is refused even when its value is whole: 100 passes,
      // 100.0 does not.
      if (!it->is_number_integer()) return fail(std::string("key \"") + i.key + "\" = " + JsonShown(*it) + ": expected a whole number");
      next.*i.field = it->get<int>();
    }
  for (auto& f : floats)
    if (auto it = j.find(f.key); it != j.end()) {
      if (!it->is_number()) return fail(std::string("key \"") + f.key + "\" = " + JsonShown(*it) + ": expected a number");
      next.*f.field = it->get<float>();
    }
  // Unlike the table settings, a missing ActiveColor keeps the present colour.
  TeamColor active = _activeColor;
  if (auto it = j.find("ActiveColor"); it != j.end()) {
    if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 4)
      return fail("key \"ActiveColor\" = " + JsonShown(*it) + ": expected a colour 0..4");
    active = static_cast<TeamColor>(it->get<int>());
  }
  // Copied field by field, so this object's subscriptions and its game controller pointer stay
  // untouched.
  for (auto& b : bools) this->*b.field = next.*b.field;
  for (auto& i : ints) this->*i.field = next.*i.field;
  for (auto& f : floats) this->*f.field = next.*f.field;
  _activeColor = active;
  return true;
}

}  // namespace fh
