#pragma once
// The live battlefield of one battle: buildings, units and tiles, the
// player's purse and the bots; starts the buildings, counts stars, applies
// freeze and lightning, relays pauses and decides the end of the battle.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "battle/Sides.h"
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "leveldata/LevelDTO.h"

namespace fh {

class Building;
class Border;
class BorderCylinder;
class Grid;
class Character;
class EnvironmentParent;
class GameObject;
class Level;
class NavMeshSurface;

// What the battlefield does to units. The units code installs these (the
// battle folder does not include unit headers); unset entries do nothing.
struct UnitOps {
  std::function<TeamColor(const Character*)> ColorOf;
  std::function<bool(const Character*)> IsDead;
  std::function<void(Character*)> Kill;    // dies at once: no audio, disappears, no particles
  std::function<void(Character*)> Freeze;
  std::function<bool(const Character*)> IsKing;
  // The unit carried by an object (the one behind a collider), or nullptr.
  std::function<Character*(GameObject*)> FromObject;
  // Subscribes to the units' star event (a Blue card blow killed an enemy card unit).
  std::function<Subscription(std::function<void()>)> SubscribeIncreaseStar;
  static UnitOps& Current();
};

// The templates the level builds its pieces from. Defaults() holds the ones
// a new level uses; the players code installs the purse and bot templates.
struct LevelTemplates {
  std::function<Building*(Transform* parent)> BuildingTemplate;
  std::function<Border*(Transform* parent)> BorderTemplate;
  std::function<BorderCylinder*(Transform* parent)> BorderPostTemplate;
  std::function<Grid*(Transform* parent)> TileTemplate;
  // The player's purse, created as a child of the level; may be empty.
  std::function<IPlayerPurse*(Level& level)> PurseTemplate;
  // One bot of `color` as a child of the level; may be empty.
  std::function<Component*(Level& level, TeamColor color, const BotRates& rates)> BotTemplate;

  static LevelTemplates& Defaults();
};

class Level : public Component {
 public:
  static inline Event<> LevelCompleted;
  static inline Event<> LevelFailed;
  static inline Event<int> StarChanged;
  static inline Event<bool> LevelPaused;

  int Id = 0;
  float GridScale = 0;
  int GridWidth = 0;
  int GridHeight = 0;
  float GridOffsetX = 0;
  float GridOffsetZ = 0;
  float GridOffset = 0;
  float CameraZoom = 0;
  float BotAttackRate = 0.8f;
  float BotUpgradeRate = 0.1f;
  float BotWaitRate = 0.1f;
  float CheatRate = 1.0f;

  std::vector<Building*> BuildingList;
  std::vector<Character*> CharacterList;  // each unit once, by first spawn
  // Every spawn in order (a pooled unit once per spawn). Only the bots'
  // random target pick draws from it: it weights units by their spawns, as
  // the levels were tuned with.
  std::vector<Character*> SpawnHistory;
  std::vector<Grid*> GridList;

  // The spawn history unit by unit: each unit once, in order of its first
  // spawn, with how often it was spawned, and the history as unit numbers, so
  // that a pass over the history's live units reads each unit once rather
  // than once per spawn.
  struct SpawnsByUnit {
    std::vector<Character*> units;
    std::vector<uint32_t> spawns;  // by unit: its places in SpawnHistory
    std::vector<uint32_t> unitAt;  // by place in SpawnHistory: its unit
    std::unordered_map<const Character*, uint32_t> index;
    size_t seen = 0;  // history entries taken in
    // The units that may be alive: a pass that finds one dead drops it, and
    // its next spawn (the only way back to life) brings it back.
    std::vector<uint32_t> maybeAlive;
    std::vector<char> isMaybeAlive;  // by unit
    void DropFromMaybeAlive(size_t at) {
      isMaybeAlive[maybeAlive[at]] = 0;
      maybeAlive[at] = maybeAlive.back();
      maybeAlive.pop_back();
    }
  };
  // Brought up to date with SpawnHistory, which only grows (or is cleared:
  // then it is read again from the start). A cache of the history: passes
  // over it may drop units from maybeAlive.
  SpawnsByUnit& SpawnHistoryByUnit() const;

  // Set on the level template.
  LevelTemplates Templates;
  Transform* GridsTransform = nullptr;
  Transform* BordersTransform = nullptr;
  EnvironmentParent* EnvironmentTopParent = nullptr;
  EnvironmentParent* EnvironmentBottomParent = nullptr;
  GameObject* PlaneMeshRenderer = nullptr;
  NavMeshSurface* Surface = nullptr;  // builds the walkable mesh from tiles and obstacles
  float EnvironmentTopConstantZ = 1.97f;
  float EnvironmentTopPositionZ = 1.21f;
  float EnvironmentBottomConstantZ = -1.27f;
  float EnvironmentBottomPositionZ = 0.77f;

  // Creation, in this order.
  void CreateBuildings(const std::vector<BuildingDTO>& buildings);
  void CreateBorders(const std::vector<BorderDTO>& borders, int environmentIndex);
  void CreateBorderCylinders(const std::vector<BorderDTO>& borderCylinders);
  void CreateGrids();
  void BuildNavMesh();
  void SetEnvironmentPosition();
  void SetEnvironmentMode(int index);
  void Init();
  void SetPlane();

  // Battle.
  void StartLevel();
  void PauseLevel(bool isPaused);
  void EnableUpgradeInfos(bool on);
  void UpdateUpgradeInfos();
  void StopBuildings();
  // Every unit of another colour dies at once (dead ones are left alone).
  void KillAllOtherStickmans(TeamColor color);

  // Handlers of the screen and power-up events.
  void OnGamePaused(bool isPaused) { PauseLevel(isPaused); }
  void OnPowerUpUsed(PowerUpType type);
  void OnPowerUpRewardedStarted() { PauseLevel(true); }
  void OnPowerUpRewardedEnded(bool watched, PowerUpType type);
  void OnPowerUpFreezeClicked();
  void OnLightningBoosterUsed();
  void OnIncreaseStarCharacterDie() { AddStars(1); }

  IPlayerPurse* PlayerController() const { return _playerController; }
  int StarCount() const { return _starCount; }
  const std::vector<Component*>& BotControllers() const { return _botControllers; }
  // Colours of the bots in creation order (first appearance in BuildingList).
  const std::vector<TeamColor>& BotColors() const { return _botColors; }
  // Position of a building in BuildingList, or -1.
  int IndexOf(const Building* b) const;
  bool Ended() const { return _ended; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void CreatePlayers();
  void FreezeCharacters();
  void OnBuildingCaptured();
  void AddStars(int n);

  mutable SpawnsByUnit _spawnsByUnit;
  std::vector<Component*> _botControllers;
  std::vector<TeamColor> _botColors;
  IPlayerPurse* _playerController = nullptr;
  int _starCount = 0;
  bool _ended = false;
  SubscriptionSet _subs;
  Subscription _capturedSub;
  Subscription _goldSub;
};

// Creates a level object (grids and borders containers, two environment
// holders with five variants each, the editing plane) under `parent`.
Level* CreateLevelObject(Scene& scene, Transform* parent, const LevelTemplates& templates);

}  // namespace fh
