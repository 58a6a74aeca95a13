#pragma once
// Chooses the level record of a battle, builds the Level from it and relays
// the level's end events.
#include <string>

#include "battle/Level.h"
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "leveldata/LevelDTO.h"

namespace fh {

class IPlayerProgress;
class RemoteConfigHolder;
class ILevelEventReporter;
class GameConfig;

class LevelController : public Component {
 public:
  static constexpr int MAX_LEVEL = 150;
  static constexpr int REMOTE_LEVELS = 30;
  static constexpr int FIRST_REPLAY_LEVEL = 5;
  static inline Event<> LevelCompleted;
  static inline Event<> LevelFailed;

  Level* CurrentLevel = nullptr;
  Transform* GameplayContainer = nullptr;
  // Set by tools (the sim): build from this stored level number, or from this
  // file, instead of choosing by the player's level.
  int ForcedLevelNumber = 0;
  std::string ForcedLevelFile;
  LevelTemplates Templates = LevelTemplates::Defaults();

  // Builds the battle's level; nullptr when its record cannot be used
  // (LoadError() then says why, naming the file, the key and the value).
  Level* LoadLevel();
  Level* LoadLevelFromRemoteConfig(int levelNumber);
  Level* LoadLevelFromResourcesJSON(int levelNumber);
  // Reads and checks a record from a file or a resource path.
  Level* LoadLevelFromText(const std::string& text, const std::string& source);
  Level* InitLevel(const LevelDTO& record);
  int GetEnvironemntIndex() const;
  // The record number a player level maps to (draws beyond MAX_LEVEL).
  int ChooseLevelNumber();

  const std::string& LoadError() const { return _loadError; }
  const std::string& LoadedFrom() const { return _loadedFrom; }
  int LoadedLevelNumber() const { return _loadedNumber; }

 protected:
  void Awake() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  void OnStateChanged(GameState state, int level);
  bool Check(const LevelDTO& record, const std::string& source);
  Level* Built(Level* level, const std::string& source);

  IPlayerProgress* _userController = nullptr;
  RemoteConfigHolder* _quillAnalyticsController = nullptr;
  ILevelEventReporter* _reporter = nullptr;
  GameConfig* _gameConfig = nullptr;
  std::string _loadError;
  std::string _loadedFrom;
  int _loadedNumber = 0;
  SubscriptionSet _subs;
};

}  // namespace fh
