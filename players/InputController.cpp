/*
 * Turns screen touches into purchases and placements on the battlefield. State changes and
 * power-up events only set flags and rebuild the unit pool, while Update polls the pointer each
 * frame and acts on them while the battle is playing. Every touch takes the same path: screen
 * point to camera ray, ray to collider, collider to its owning tile or building, then ownership
 * and gold checks before anything spawns. Unit buying and army placement share the pointer, so
 * arming an army shuts off buying until shortly after the army is placed. Loading must come before
 * Playing, because it supplies the level, card and pool.
 */
#include "players/InputController.h"

#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "battle/GameMaterials.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/Camera.h"
#include "players/CardCatalog.h"
#include "players/GameConfig.h"
#include "players/HudEvents.h"
#include "players/PlayerController.h"
#include "players/SpawnRules.h"
#include "players/UnitHooks.h"

namespace fh {

namespace {

// Adapts a unit template to the pool's factory signature. The template is captured by value, so
// the pool keeps the one it was created with; an empty template yields null instead of being
// called.
ObjectFactory FactoryOf(UnitTemplate unitTemplate) {
  return [unitTemplate](Scene&, Transform* parent) -> GameObject* { return unitTemplate ? unitTemplate(parent) : nullptr; };
}

}  // namespace

// On false, origin and direction are left untouched, so callers must test the result before using
// them.
bool PointerRay(Vec2 screen, Vec3& origin, Vec3& direction) {
  // The battle's camera; a plain engine camera where no battle scene is built.
  GameController* game = GameController::Instance;
  if (CameraController* cc = game ? game->GetCameraController() : nullptr) {
    cc->ScreenPointToRay(screen, origin, direction);
    return true;
  }
  if (Camera* cam = Camera::Main()) {
    CameraRay r = cam->ScreenPointToRay(screen);
    origin = r.origin;
    direction = r.direction;
    return true;
  }
  return false;
}

std::optional<Vec2> ScreenPointOf(Vec3 world) {
  Vec2 s;
  GameController* game = GameController::Instance;
  if (CameraController* cc = game ? game->GetCameraController() : nullptr) {
    Vec3 origin, direction;
    cc->ScreenPointToRay({Screen::Width() * 0.5f, Screen::Height() * 0.5f}, origin, direction);
    Vec3 d = world - origin;
    // A point behind the camera can still project to plausible pixels, so it is rejected first: a
    // dot product with the view direction through the screen centre of zero or less means it is
    // not in front.
    if (d.x * direction.x + d.y * direction.y + d.z * direction.z <= 0) return std::nullopt;
    s = cc->WorldToScreenPoint(world);
  } else if (Camera* cam = Camera::Main()) {
    Vec3 p = cam->WorldToScreenPoint(world);
    if (p.z <= 0) return std::nullopt;
    s = {p.x, p.y};
  } else {
    return std::nullopt;
  }
  // The right and top edges are exclusive: on a screen 1920 wide, x = 1919.5 passes and x = 1920
  // does not.
  if (s.x < 0 || s.y < 0 || s.x >= static_cast<float>(Screen::Width()) || s.y >= static_cast<float>(Screen::Height()))
    return std::nullopt;
  return s;
}

bool CastFromScreen(Vec2 screen, RaycastHit& hit) {
  Vec3 origin, direction;
  // The order matters: the engine check guards the camera lookup, and the raycast needs the ray
  // that PointerRay fills in.
  return Engine::Exists() && PointerRay(screen, origin, direction) &&
         Physics::Raycast(origin, direction, InputController::kRayLength, InputController::kLayerMask, hit);
}

void InputController::Awake() {
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int l) { OnStateChanged(s, l); });
  _subs += HudEvents::PowerUpUsed.Subscribe([this](PowerUpType t) { OnPowerUpUsed(t); });
  _subs += HudEvents::PowerUpRewardedEnded.Subscribe([this](bool w, PowerUpType t) { OnPowerUpRewardedEnded(w, t); });
  _subs += HudEvents::PowerUpArmyClicked.Subscribe([this] { OnPowerUpArmyClicked(); });
  GameObject* army = scene().CreateObject("ArmyPool", transform());
  _armyPool = army->AddComponent<ObjectPool>(FactoryOf(UnitHooks::Current().ArmyTemplate));
}

// The events are static and outlive this component, and the handlers hold its pointer, so they
// must be dropped here.
void InputController::OnDestroy() { _subs.Clear(); }

void InputController::OnStateChanged(GameState state, int /*level*/) {
  switch (state) {
    case GameState::Loading: {
      GameController* game = _gameController ? _gameController : GameController::Instance;
      LevelController* levels = game ? game->GetLevelController() : nullptr;
      // Without a level controller the level given through SetLevel stays in force.
      if (levels) _currentLevel = levels->CurrentLevel;
      // Must be set before InitPool, which takes the card's unit template from it.
      _gameMaterials = GameMaterials::Instance;
      InitPool();
      break;
    }
    case GameState::Playing: _isPlaying = true; break;
    case GameState::Win:
    case GameState::Fail: _isPlaying = false; break;
    default: break;
  }
}

void InputController::SetLevel(Level* level) { _currentLevel = level; }

// Runs at each Loading, since the selected card may differ from the last battle's. An id without a
// config falls back to card 0, and a card missing from the player's list plays at level 1.
void InputController::InitPool() {
  const IPlayerProgress* user = BattleServices::Current().Progress;
  int id = user ? user->GetSelectedCardId() : 0;
  _cardConfig = &CardConfigOf(id);
  _manaCost = _cardConfig->ManaCost;
  _cardLevel = 1;
  if (user)
    for (const OwnedCard& c : user->GetCards())
      if (c.Id == id) _cardLevel = c.UpgradeLevel;
  if (_characterPool) {
    // Spawned units are parented to the level, not to the pool, so they are taken back before the
    // pool's object is destroyed.
    _characterPool->DespawnAll();
    scene().Destroy(_characterPool->gameObject());
    _characterPool = nullptr;
  }
  GameObject* go = scene().CreateObject("CharacterPool", transform());
  UnitTemplate unitTemplate = _gameMaterials ? _gameMaterials->GetCardTemplate(_cardConfig->Id) : UnitTemplate{};
  _characterPool = go->AddComponent<ObjectPool>(FactoryOf(unitTemplate));
  if (unitTemplate) _characterPool->Preload(kPoolSize);
}

// Caches the dynamic_cast and repeats it only when the level hands out a different purse. Null
// when there is no level or the purse is not a PlayerController, so callers must check.
PlayerController* InputController::Purse() const {
  if (!_currentLevel) return nullptr;
  IPlayerPurse* purse = _currentLevel->PlayerController();
  if (purse != _pursedFrom) {
    _purse = dynamic_cast<PlayerController*>(purse);
    _pursedFrom = purse;
  }
  return _purse;
}

void InputController::Update() {
  if (!_isPlaying) return;
  HandleCharacterSpawn();
  HandleArmySpawn();
  double now = Time::GameTime();
  // Ends a series of purchases after a quiet spell: with the last unit bought at 10.0, the first
  // frame past 10.5 raises the event and moves to a new key, even if the finger is still down. The
  // -1 makes it fire once per spell. Lifting the finger raises the same event without clearing
  // this timer, so listeners can hear it twice for one tap.
  if (_characterSpawnTime != -1 && now - _characterSpawnTime > _stickmanSpamWaitTime) {
    _characterSpawnTime = -1;
    StickmanMouseUp.Raise();
    ++_stickmanSpawnKey;
  }
  HandleBuildingUpgrade();
}

bool InputController::CastPointer(RaycastHit& hit) const { return CastFromScreen(Input::PointerPosition(), hit); }

void InputController::HandleBuildingUpgrade() {
  if (!Input::GetPointerDown()) return;
  RaycastHit hit;
  if (!CastPointer(hit) || !hit.collider->CompareTag("Building")) return;
  Building* building = FindInParents<Building>(hit.collider->gameObject());
  PlayerController* purse = Purse();
  const GameConfig* config = BattleServices::Current().Config;
  if (!building || building->Color != TeamColor::Blue || !purse || !config) return;
  // Levels count from 0, so with a maximum of 5 the last upgrade goes from 3 to 4 and level 4 is
  // refused. The purchase stands last in the test so that nothing is bought for a building already
  // at the top.
  if (building->Level >= config->MaxBuildingLevel - 1 || !purse->BuyBuilding(building->Level)) return;
  Haptics::Pulse();
  if (_currentLevel) _currentLevel->UpdateUpgradeInfos();
  // Logged before the building is raised, so "level" is the level it is upgraded from.
  if (BattleLog::Enabled())
    BattleLog::Emit("upgrade_bought", {{"building", _currentLevel ? _currentLevel->IndexOf(building) : -1},
                                       {"level", building->Level},
                                       {"gold", purse->Gold}});
  building->UpgradeBuilding();
}

void InputController::HandleCharacterSpawn() {
  // Closed from arming an army until 0.1 s after it is placed, so that the placing touch does not
  // buy a unit as well.
  if (!_isPowerUpArmyDelayEnded) return;
  const CreativeController* creative = BattleServices::Current().Creative;
  bool canUseBot = creative && creative->CanUseBot;
  PlayerController* purse = Purse();
  bool affordable = canUseBot || (purse && purse->Gold >= _manaCost);
  double now = Time::GameTime();
  bool holdReady = true;
  // The first unit of a hold needs no wait. If the hold first meets ground at 4.0, nothing more is
  // bought until after 4.5; from then on every frame may buy one while the gold lasts, because the
  // start time is not moved forward.
  if (!(creative && creative->SpamEnabled) && _lastStickmanSpawnTime != -1)
    holdReady = now - _lastStickmanSpawnTime > _stickmanSpamWaitTime || _isSpamEnabled;
  if (Input::GetPointerDown()) {
    ++_stickmanSpawnKey;
    // Decided at the press and kept for the whole hold, so a finger that starts on a button and
    // slides onto the field buys nothing.
    _canSpawnStickman = !Input::IsPointerOverUI();
  }
  if (holdReady && affordable && Input::GetPointer() && _canSpawnStickman) {
    RaycastHit hit;
    if (CastPointer(hit) && IsGroundHit(hit)) {
      TeamColor color = canUseBot ? creative->GetActiveColor() : TeamColor::Blue;
      SpawnStickman(hit, color, _stickmanSpawnKey);
      if (_lastStickmanSpawnTime == -1) _lastStickmanSpawnTime = now;
    }
  }
  if (Input::GetPointerUp()) {
    // Clears the hold's start time so that the next tap buys at once.
    _lastStickmanSpawnTime = -1;
    _isSpamEnabled = false;
    StickmanMouseUp.Raise();
  }
}

// Tile colour and obstacles are checked before paying, so a refused spot costs nothing. In the
// creative mode that allows bots, no purse is needed and no gold is spent.
void InputController::SpawnStickman(const RaycastHit& hit, TeamColor color, int stickmanSpawnKey) {
  Grid* tile = FindInParents<Grid>(hit.collider->gameObject());
  if (!tile || tile->GetColor() != color || HasObstacleOnTop(hit.point)) return;
  const CreativeController* creative = BattleServices::Current().Creative;
  if (!(creative && creative->CanUseBot)) {
    PlayerController* purse = Purse();
    if (!purse || !purse->BuyCharacter(_manaCost)) return;
  }
  if (_currentLevel) _currentLevel->UpdateUpgradeInfos();
  Vec2 p = Input::PointerPosition();
  _lastSpawnPosition = {p.x, p.y, 0};
  SpawnCharacterAtPosition(color, hit.point, stickmanSpawnKey);
  Haptics::Pulse();
}

// The log entry, the event and the restart of the quiet timer happen even if no unit could be
// spawned.
void InputController::SpawnCharacterAtPosition(TeamColor color, Vec3 position, int characterSpawnKey) {
  if (_currentLevel && _characterPool) {
    Quat rotation = Quat::AngleAxis(GetLookAtRotationZ(position, color), Vec3::Up());
    if (GameObject* unit = _characterPool->Spawn(position, rotation, _currentLevel->transform())) {
      const UnitHooks& hooks = UnitHooks::Current();
      if (hooks.Join) hooks.Join(unit, color, *_currentLevel, _characterPool);
      if (hooks.SetCard && _cardConfig) hooks.SetCard(unit, *_cardConfig, _cardLevel);
    }
  }
  if (BattleLog::Enabled()) {
    PlayerController* purse = Purse();
    BattleLog::Emit("unit_bought", {{"color", ToString(color)},
                                    {"card", _cardConfig ? _cardConfig->Id : 0},
                                    {"key", characterSpawnKey},
                                    {"x", position.x},
                                    {"z", position.z},
                                    {"gold", purse ? purse->Gold : 0}});
  }
  CharacterBought.Raise(position, _selectedCardId, color, characterSpawnKey);
  _characterSpawnTime = Time::GameTime();
}

// The angle is applied about the up axis, whatever the Z in the name suggests; without a level it
// is 0.
float InputController::GetLookAtRotationZ(Vec3 position, TeamColor color) const {
  return _currentLevel ? LookAtRotationZ(*_currentLevel, position, color) : 0.0f;
}

bool InputController::HasObstacleOnTop(Vec3 position) { return ObstacleOnTop(position); }

// Uses two flags because they end at different times: placing the army clears the first at once,
// while the second reopens unit buying only after a delay. Arming again before placing still gives
// one army.
void InputController::ArmArmy() {
  if (BattleLog::Enabled()) BattleLog::Emit("army_armed");
  _isPowerUpArmyEnabled = true;
  _isPowerUpArmyDelayEnded = false;
}

void InputController::OnPowerUpUsed(PowerUpType type) {
  if (type == PowerUpType::Army) ArmArmy();
}

void InputController::OnPowerUpRewardedEnded(bool isRewardedWatched, PowerUpType type) {
  if (isRewardedWatched && type == PowerUpType::Army) ArmArmy();
}

void InputController::OnPowerUpArmyClicked() { ArmArmy(); }

// A touch that finds no valid spot leaves the army armed, and a held finger tries again each
// frame, so it can be dragged onto own ground.
void InputController::HandleArmySpawn() {
  if (!_isPowerUpArmyEnabled) return;
  if (Input::GetPointerDown()) _canSpawnArmy = !Input::IsPointerOverUI();
  if (!Input::GetPointer() || !_canSpawnArmy) return;
  RaycastHit hit;
  if (CastPointer(hit) && IsGroundHit(hit)) SpawnArmy(hit, TeamColor::Blue);
}

void InputController::SpawnArmy(const RaycastHit& hit, TeamColor color) {
  Grid* tile = FindInParents<Grid>(hit.collider->gameObject());
  // A purse must exist, though placing the army takes no gold from it.
  if (!tile || tile->GetColor() != color || HasObstacleOnTop(hit.point) || !Purse()) return;
  SpawnArmyAtPosition(color, hit.point);
  Haptics::Pulse();
}

void InputController::SpawnArmyAtPosition(TeamColor color, Vec3 position) {
  if (_currentLevel && _armyPool) {
    const UnitHooks& hooks = UnitHooks::Current();
    // Four units in a row along x, one unit apart and centred on the touch: at x = 10 they stand
    // at 8.5, 9.5, 10.5 and 11.5. They join the level's battle but get no card, unlike bought
    // units.
    for (float dx : {-1.5f, -0.5f, 0.5f, 1.5f}) {
      GameObject* unit = _armyPool->Spawn({position.x + dx, position.y, position.z}, Quat::Identity(),
                                          _currentLevel->transform());
      if (unit && hooks.Join) hooks.Join(unit, color, *_currentLevel, _armyPool);
    }
  }
  _isPowerUpArmyEnabled = false;
  Delay(0.1, [this] { _isPowerUpArmyDelayEnded = true; });
  if (BattleLog::Enabled()) BattleLog::Emit("army_spawned", {{"x", position.x}, {"z", position.z}});
  ArmySpawned.Raise();
}

}  // namespace fh
