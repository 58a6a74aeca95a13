#pragma once
// Switches of the capture mode for promotional footage. They are settings;
// the defaults are those of a normal game. LoadSettings reads them from JSON
// text; the profile's settings apply the configured ones at start-up.
#include <string>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class GameController;

class CreativeController : public Component {
 public:
  bool IsEnabled = false;
  int MenuGold = 0;
  int GameGold = 0;
  bool CanUseBot = false;
  bool ShowGold = true;
  bool ShowLevel = true;
  bool EnableShortBuildings = false;
  bool DisableUpgradePart = false;
  bool UseCountryFlags = false;
  bool EnableDev = false;
  bool DelayEndgamePage = false;
  float CloudRespawnX = 12.0f;
  bool SpamEnabled = false;
  bool EnableFlags = false;
  bool NoGrid = false;
  bool DisableBuildingCaptureBonus = false;
  bool EnableCloud = true;
  float CloudSpeedMin = 0.2f;
  float CloudSpeedMax = 0.5f;
  bool UseStickman = false;     // no effect
  bool DisableTutorial = false; // no effect

  void Init(GameController* gameController) { _gameController = gameController; }
  TeamColor GetActiveColor() const { return _activeColor; }
  TeamColor ActiveColor() const { return _activeColor; }
  void SetActiveColor(TeamColor c) { _activeColor = c; }

  // Reads the switches from JSON text; unknown keys are ignored, a wrong type
  // is an error naming the key (and nothing changes).
  bool LoadSettings(const std::string& text, const std::string& source, std::string* error);

 protected:
  void Awake() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  void OnStateChanged(GameState state, int level);
  TeamColor _activeColor = TeamColor::Blue;
  GameController* _gameController = nullptr;
  SubscriptionSet _subs;
};

}  // namespace fh
