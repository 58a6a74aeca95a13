/*
 * Picks a level record, checks it, builds a Level from it and keeps that as CurrentLevel. A forced
 * file wins over a forced number, which wins over the number chosen from the player's progress;
 * early levels may come from the remote configuration, with the stored file as fallback. Each
 * source passes through Check before InitLevel, so a refused record creates no objects. The battle
 * starts later, when the game state changes to Playing. Awake must run before loading, since it
 * fetches the services used here.
 */
#include "battle/LevelController.h"

#include <cmath>

#include "battle/BattleLog.h"
#include "battle/GameController.h"
#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Scenery.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/resources/Resources.h"
#include "leveldata/LevelJson.h"
#include "players/GameConfig.h"

namespace fh {

void LevelController::Awake() {
  auto& s = BattleServices::Current();
  _userController = s.Progress;
  _quillAnalyticsController = s.Remote;
  _reporter = s.Reporter;
  _gameConfig = s.Config;
  _subs += Level::LevelCompleted.Subscribe([] { LevelCompleted.Raise(); });
  _subs += Level::LevelFailed.Subscribe([] { LevelFailed.Raise(); });
  _subs += GameController::StateChanged.Subscribe([this](GameState st, int l) { OnStateChanged(st, l); });
}

// Results are reported on the game's state change, not on the level's own end events, which are
// only passed on.
void LevelController::OnStateChanged(GameState state, int level) {
  switch (state) {
    case GameState::Playing:
      if (CurrentLevel) CurrentLevel->StartLevel();
      break;
    case GameState::Win: _reporter->SendLevelEvent(level, true); break;
    case GameState::Fail: _reporter->SendLevelEvent(level, false); break;
    default: break;
  }
}

// Up to level 150 the number is the player's own level. Beyond it, a failed battle repeats the
// stored number: a player at level 160 who lost on 42 gets 42 again. Otherwise a new number is
// drawn, so a second call may give a different answer.
int LevelController::ChooseLevelNumber() {
  int L = _userController->GetLevel();
  if (L <= MAX_LEVEL) return L;
  if (_userController->IsLastPlayedLevelFailed()) {
    int n = _userController->GetLastPlayedLevel();
    if (n >= 1 && n <= MAX_LEVEL) return n;
    // A stored number outside the files cannot be replayed; draw a new one.
  }
  int n = Random::Range(FIRST_REPLAY_LEVEL, MAX_LEVEL + 1);
  // Stored so that a defeat can bring the same level back.
  _userController->SetLastPlayedLevel(n);
  return n;
}

// A forced file leaves _loadedNumber as it was, because no number belongs to it.
Level* LevelController::LoadLevel() {
  if (!ForcedLevelFile.empty()) {
    auto text = ReadTextFile(ForcedLevelFile, &_loadError);
    if (!text) {
      Log::Error(_loadError);
      return nullptr;
    }
    return LoadLevelFromText(*text, ForcedLevelFile);
  }
  if (ForcedLevelNumber > 0) {
    _loadedNumber = ForcedLevelNumber;
    return LoadLevelFromResourcesJSON(ForcedLevelNumber);
  }
  int L = _userController->GetLevel();
  int n = ChooseLevelNumber();
  _loadedNumber = n;
  // Redrawn levels use the stored files: a player at level 200 who draws 12 does not get the
  // remote record. If the remote record is refused, its reason stays in LoadError() even when the
  // stored file then loads, so judge success by the returned pointer.
  if (L <= MAX_LEVEL && n <= REMOTE_LEVELS && _quillAnalyticsController->IsRemoteConfigFetched) {
    if (Level* l = LoadLevelFromRemoteConfig(n)) return l;
    Log::Warning(_loadError, "; using the stored level file");
  }
  return LoadLevelFromResourcesJSON(n);
}

Level* LevelController::LoadLevelFromRemoteConfig(int levelNumber) {
  const auto& levels = _quillAnalyticsController->RemoteConfig.levels;
  std::string source = "remote levels[" + std::to_string(levelNumber - 1) + "]";
  // Level numbers start at 1 and the list at 0, so level 1 is levels[0]. This test must come
  // before the indexing below.
  if (levelNumber < 1 || static_cast<size_t>(levelNumber) > levels.size()) {
    _loadError = source + ": the remote configuration has " + std::to_string(levels.size()) + " levels";
    return nullptr;
  }
  const LevelDTO& record = levels[static_cast<size_t>(levelNumber - 1)];
  if (!Check(record, source)) return nullptr;
  return Built(InitLevel(record), source);
}

Level* LevelController::LoadLevelFromResourcesJSON(int levelNumber) {
  std::string path = "LevelsJSON/Level" + std::to_string(levelNumber);
  std::string err;
  auto text = Resources::LoadText(path, &err);
  if (!text) {
    _loadError = err.empty() ? path + ": not found" : err;
    Log::Error(_loadError);
    return nullptr;
  }
  return LoadLevelFromText(*text, path + ".json");
}

Level* LevelController::LoadLevelFromText(const std::string& text, const std::string& source) {
  std::string err;
  auto record = ParseLevelDTO(text, source, &err);
  if (!record) {
    _loadError = err;
    Log::Error(_loadError);
    return nullptr;
  }
  if (!Check(*record, source)) return nullptr;
  return Built(InitLevel(*record), source);
}

// Runs after InitLevel, because the log line reads the bot colours that Level::Init collects.
Level* LevelController::Built(Level* level, const std::string& source) {
  _loadedFrom = source;
  CurrentLevel = level;
  if (BattleLog::Enabled()) {
    BattleLog::Line bots = BattleLog::Line::array();
    for (TeamColor c : level->BotColors()) bots.push_back(ToString(c));
    BattleLog::Emit("level", {{"source", source}, {"id", level->Id}, {"number", _loadedNumber},
                              {"buildings", level->BuildingList.size()}, {"tiles", level->GridList.size()},
                              {"bots", bots}, {"environment", ToString(static_cast<EnvironmentMode>(GetEnvironemntIndex()))}});
  }
  return level;
}

bool LevelController::Check(const LevelDTO& record, const std::string& source) {
  std::string err;
  if (ValidateLevelDTO(record, _gameConfig->BuildingLevels(), source, &err)) return true;
  _loadError = err;
  Log::Error(_loadError);
  return false;
}

// Ten player levels share one environment, and the five repeat every 50: levels 10 to 19 give 1,
// 49 gives 4 and 50 gives 0. It follows the player's level, not the number of the loaded record.
// The correction for negative remainders keeps the result within 0 to 4.
int LevelController::GetEnvironemntIndex() const {
  int e = _userController->GetLevel() % 50;
  if (e < 0) e += 50;
  return e / 10;
}

// The record's fields are copied before any piece is created, because CreateGrids,
// SetEnvironmentPosition and Init read them from the level.
Level* LevelController::InitLevel(const LevelDTO& r) {
  Level* level = CreateLevelObject(scene(), GameplayContainer ? GameplayContainer : transform(), Templates);
  level->Id = r.LevelId;
  level->GridScale = r.GridScale;
  level->GridHeight = r.GridHeight;
  level->GridWidth = r.GridWidth;
  level->GridOffsetX = r.GridOffsetX;
  level->GridOffsetZ = r.GridOffsetZ;
  level->GridOffset = r.GridOffset;
  level->BotAttackRate = r.BotAttackRate;
  level->BotUpgradeRate = r.BotUpgradeRate;
  level->BotWaitRate = r.BotWaitRate;
  level->CameraZoom = r.CameraZoom;
  // Each difficulty step multiplies the rate by 1.1: 0 gives 1, 2 gives 1.21 and -1 gives about
  // 0.91. It must be set before Init, which copies it into the rates given to the bots.
  level->CheatRate = std::pow(1.1f, static_cast<float>(_userController->GetDifficultyLevel()));
  int env = GetEnvironemntIndex();
  level->CreateBuildings(r.Buildings);
  level->CreateBorders(r.Borders, env);
  level->CreateBorderCylinders(r.BorderCylinders);
  level->CreateGrids();
  // Comes after buildings, borders and tiles, since the mesh is built from the tiles and the
  // obstacles.
  level->BuildNavMesh();
  level->EnvironmentTopParent->SetEnvironmentMode(EnvironmentMode::Forest);
  level->EnvironmentBottomParent->SetEnvironmentMode(EnvironmentMode::Forest);
  level->SetEnvironmentPosition();
  level->SetEnvironmentMode(env);
  level->Init();
  level->SetPlane();
  return level;
}

}  // namespace fh
