/*
 * Plays one colour of a battle by spending its gold on units and upgrades. Loading picks a card
 * and builds a pool of its units; Playing starts a routine that waits up to half a second, then
 * decides, over and over until Win or Fail clears its flag. A decision draws a number against
 * three rates and waits, buys a unit for the own tile nearest a random target, or upgrades a
 * building. _shouldAttack and _shouldUpgrade carry a wish that could not be paid over to later
 * decisions, so the bot saves for it. Freeze and pause suspend decisions, while gold still comes
 * in.
 */
#include "players/BotController.h"

#include <algorithm>

#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/GameMaterials.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/pool/ObjectPool.h"
#include "players/CardCatalog.h"
#include "players/GameConfig.h"
#include "players/HudEvents.h"
#include "players/SpawnRules.h"
#include "players/UnitHooks.h"

namespace fh {

void BotController::SetBotRates(float attackRate, float upgradeRate, float waitRate, float cheatRate) {
  _attackRate = attackRate;
  _upgradeRate = upgradeRate;
  _waitRate = waitRate;
  _cheatRate = cheatRate;
}

// The lambdas capture this, so the subscriptions are held in _subs and cleared in OnDestroy before
// the object goes.
void BotController::Awake() {
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int l) { OnStateChanged(s, l); });
  _subs += Building::GoldGenerated.Subscribe([this](TeamColor c, int g) { OnGoldGenerated(c, g); });
  _subs += HudEvents::PowerUpFreezeClicked.Subscribe([this] { OnPowerUpFreezeClicked(); });
  _subs += Level::LevelPaused.Subscribe([this](bool p) { OnLevelPaused(p); });
  _subs += HudEvents::PowerUpRewardedEnded.Subscribe([this](bool w, PowerUpType t) { OnPowerUpRewardedEnded(w, t); });
  _subs += HudEvents::PowerUpUsed.Subscribe([this](PowerUpType t) { OnPowerUpUsed(t); });
}

void BotController::OnDestroy() { _subs.Clear(); }

void BotController::OnStateChanged(GameState state, int /*level*/) {
  switch (state) {
    case GameState::Loading:
      _gameMaterials = GameMaterials::Instance;
      InitPool();
      break;
    case GameState::Playing:
      // If Playing is raised again while the bot is already playing, a second routine would double
      // the pace of decisions.
      if (_isPlaying) break;
      _isPlaying = true;
      StartRoutine(HandleLogic());
      break;
    case GameState::Win:
    case GameState::Fail: _isPlaying = false; break;
    default: break;
  }
}

int BotController::GetMaximumCardId() const {
  const IPlayerProgress* user = BattleServices::Current().Progress;
  int level = user ? user->GetLevel() : 1;
  // Integer division: levels 1 to 9 give card 0, level 25 gives 2, and 80 and above give 8.
  return std::clamp(level / 10, 0, 8);
}

CardModel BotController::PickCardWithDifficulty() const {
  const IPlayerProgress* user = BattleServices::Current().Progress;
  int difficulty = user ? user->GetDifficultyLevel() : 0;
  float strongest = 0;
  if (user)
    for (const OwnedCard& c : user->GetCards()) strongest = std::max(strongest, CardConfigOf(c.Id).PowerAt(c.UpgradeLevel));
  int id = Random::Range(0, GetMaximumCardId() + 1);
  // Aims at the player's strongest card, shifted by 20 per difficulty step: with 100 as the
  // strongest, difficulty 0 asks for 60, 2 for 100 and 3 for 120.
  int level = CardConfigOf(id).GetCardLevelWithPower(strongest + static_cast<float>(difficulty * 20 - 40));
  return CardModel(id, level);
}

void BotController::InitPool() {
  _cardModel = PickCardWithDifficulty();
  if (_characterPool) {
    _characterPool->DespawnAll();
    scene().Destroy(_characterPool->gameObject());
  }
  UnitTemplate unitTemplate = _gameMaterials ? _gameMaterials->GetCardTemplate(_cardModel.Id) : UnitTemplate{};
  GameObject* go = scene().CreateObject("BotPool", transform());
  // The template is captured by value because the pool may call this after InitPool has returned.
  // Without a template it creates nothing, and nothing is preloaded.
  _characterPool = go->AddComponent<ObjectPool>([unitTemplate](Scene&, Transform* parent) -> GameObject* {
    return unitTemplate ? unitTemplate(parent) : nullptr;
  });
  if (unitTemplate) _characterPool->Preload(kPoolSize);
}

Routine BotController::HandleLogic() {
  while (_isPlaying) {
    co_await WaitSeconds(Random::Range(0.0f, 0.5f));
    DetermineChoice();
  }
}

void BotController::DetermineChoice() {
  if (_isFreezed || _isPaused) return;
  // With wait 1, attack 2 and upgrade 1 the draw runs from 0 to 4: 0.5 waits, 2 tries to buy and
  // 3.5 tries to upgrade. An owed purchase makes 0.5 try to buy as well and 3.5 do nothing while a
  // building can be upgraded; an owed upgrade makes 2 try to upgrade.
  float r = Random::Range(0.0f, _attackRate + _upgradeRate + _waitRate);
  bool canUpgrade = HasUpgradableBuilding();
  Decision d{Color, Choice::Nothing, -1, 0};
  if (!_shouldAttack && r < _waitRate) {
    d.What = Choice::Wait;
  } else if (!canUpgrade || (r < _waitRate + _attackRate && !_shouldUpgrade)) {
    _shouldAttack = true;
    if (BuyCharacter()) d.What = Choice::Buy;
  } else if (!_shouldAttack) {
    _shouldUpgrade = true;
    int index = UpgradeBuilding();
    if (index >= 0) {
      d.What = Choice::Upgrade;
      d.Building = index;
    }
  }
  d.Gold = Gold;
  if (BattleLog::Enabled()) {
    // Indexed by the value of d.What, so the order must follow the enumerators of Choice.
    static const char* kChoices[] = {"wait", "buy", "upgrade", "none"};
    BattleLog::Line line{{"color", ToString(Color)}, {"choice", kChoices[static_cast<int>(d.What)]}, {"gold", Gold}};
    if (d.Building >= 0) line["building"] = d.Building;
    BattleLog::Emit("bot_decision", line);
  }
  Decided.Raise(d);
}

// Looks at levels only, not at gold, so the bot can start saving for an upgrade. When nothing is
// left to upgrade it also drops the owed upgrade, which would otherwise keep the bot from buying
// once a building can be upgraded again.
bool BotController::HasUpgradableBuilding() {
  const GameConfig* config = BattleServices::Current().Config;
  if (_level && config)
    for (const Building* b : _level->BuildingList)
      if (b->Color == Color && b->Level < config->MaxBuildingLevel - 1) return true;
  _shouldUpgrade = false;
  return false;
}

bool BotController::BuyCharacter() {
  int price = CardConfigOf(_cardModel.Id).ManaCost;
  // Gold equal to the price is enough. On a shortfall _shouldAttack stays set, so later decisions
  // try again.
  if (Gold < price) return false;
  Gold -= price;
  _shouldAttack = false;
  SpawnCharacter();
  return true;
}

void BotController::Shuffle(std::vector<Building*>& list) {
  int count = static_cast<int>(list.size());
  for (int i = 0; i < count; ++i) std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(Random::Range(i, count))]);
}

int BotController::UpgradeBuilding() {
  const GameConfig* config = BattleServices::Current().Config;
  if (!_level || !config) return -1;
  auto price = [&](const Building* b) { return config->BuildingUpgradeCosts[static_cast<size_t>(b->Level)]; };
  std::vector<Building*> candidates;
  for (Building* b : _level->BuildingList)
    if (b->Color == Color && b->Level >= 0 && b->Level < config->MaxBuildingLevel - 1 && price(b) < Gold)
      candidates.push_back(b);
  if (candidates.empty()) return -1;
  Shuffle(candidates);
  for (Building* b : candidates) {
    if (price(b) > Gold) continue;
    // Charged before the upgrade, because price depends on the building's present level.
    Gold -= price(b);
    b->UpgradeBuilding();
    _shouldUpgrade = false;
    return _level->IndexOf(b);
  }
  return -1;
}

Transform* BotController::GetRandomTarget() const {
  if (!_level) return nullptr;
  // Drawn by spawns: a unit spawned often is picked more often (the levels are
  // tuned so). The enemy buildings come first, then the spawns in history order.
  if (auto& pickSpawn = UnitHooks::Current().PickLiveEnemySpawn) {
    auto enemy = [&](const Building* b) { return b && b->Color != Color; };
    const int count = static_cast<int>(std::count_if(_level->BuildingList.begin(), _level->BuildingList.end(), enemy));
    Transform* building = nullptr;
    // The hook tells the callback how many spawns there are and gets back the index of one, or -1
    // for none of them. With 3 enemy buildings and 5 spawns the draw is 0 to 7: 4 means spawn
    // index 1, while 1 means the second enemy building.
    Transform* unit = pickSpawn(*_level, Color, [&](int spawns) {
      if (count + spawns == 0) return -1;
      int at = Random::Range(0, count + spawns);
      if (at >= count) return at - count;
      for (Building* b : _level->BuildingList)
        if (enemy(b) && at-- == 0) {
          building = b->transform();
          break;
        }
      return -1;
    });
    return building ? building : unit;
  }
  std::vector<Transform*> targets = EnemyTargets(*_level, Color, true);
  if (targets.empty()) return nullptr;
  return targets[static_cast<size_t>(Random::Range(0, static_cast<int>(targets.size())))];
}

Grid* BotController::GetClosestTileToTarget(Vec3 target) const {
  if (!_level) return nullptr;
  Grid* best = nullptr;
  float bestSqr = 0;
  for (Grid* g : _level->GridList) {
    if (g->GetColor() != Color) continue;
    Vec3 d = g->transform()->Position() - target;
    // Squared distance orders tiles as distance does, without a root; on a tie the earlier tile
    // stays.
    float sqr = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!best || sqr < bestSqr) {
      best = g;
      bestSqr = sqr;
    }
  }
  return best;
}

Vec3 BotController::GetRandomClosePosition(Vec3 position) const {
  float dx = Random::Range(-0.5f, 0.5f);
  float dz = Random::Range(-0.5f, 0.5f);
  return {position.x + dx, position.y, position.z + dz};
}

bool BotController::HasObstacleOnTop(Vec3 position) { return ObstacleOnTop(position); }

float BotController::GetLookAtRotationZ(Vec3 position, TeamColor color) const {
  return _level ? LookAtRotationZ(*_level, position, color) : 0.0f;
}

void BotController::SpawnCharacter() {
  Transform* target = GetRandomTarget();
  if (!target) return;
  Grid* tile = GetClosestTileToTarget(target->Position());
  if (!tile) return;
  Vec3 position = GetRandomClosePosition(tile->transform()->Position());
  if (!HasObstacleOnTop(position) && !_isFreezed) SpawnCharacterAtPosition(Color, position);
}

void BotController::SpawnCharacterAtPosition(TeamColor color, Vec3 position) {
  if (!_level || !_characterPool) return;
  Quat rotation = Quat::AngleAxis(GetLookAtRotationZ(position, color), Vec3::Up());
  GameObject* unit = _characterPool->Spawn(position, rotation, _level->transform());
  if (!unit) return;
  const UnitHooks& hooks = UnitHooks::Current();
  if (hooks.Join) hooks.Join(unit, color, *_level, _characterPool);
  if (hooks.SetCard) hooks.SetCard(unit, CardConfigOf(_cardModel.Id), _cardModel.UpgradeLevel);
}

void BotController::OnGoldGenerated(TeamColor color, int gold) {
  if (color == Color) Gold += gold;
}

// A freeze during a freeze starts the time over. WakeUpdate is needed because Update rests while
// the bot is not frozen, and the end of the freeze is only checked there.
void BotController::Freeze() {
  if (BattleLog::Enabled()) BattleLog::Emit("bot_frozen", {{"color", ToString(Color)}});
  _isFreezed = true;
  _freezeTime = Time::GameTime();
  WakeUpdate();
}

void BotController::OnPowerUpFreezeClicked() { Freeze(); }

void BotController::OnPowerUpUsed(PowerUpType type) {
  if (type == PowerUpType::Freeze) Freeze();
}

void BotController::OnPowerUpRewardedEnded(bool isRewardedWatched, PowerUpType type) {
  if (isRewardedWatched && type == PowerUpType::Freeze) Freeze();
}

void BotController::Update() {
  // Leaves without resting, so Update still runs after the pause to end a freeze.
  if (_isPaused) return;
  if (_isFreezed && Time::GameTime() - _freezeTime > kFreezeSeconds) {
    _isFreezed = false;
    if (BattleLog::Enabled()) BattleLog::Emit("bot_unfrozen", {{"color", ToString(Color)}});
  }
  // Only a freeze has it count time again.
  if (!_isFreezed) RestUpdate();
}

void BotController::OnLevelPaused(bool isPaused) {
  double now = Time::GameTime();
  // A second pause while paused keeps the first pause's start.
  if (isPaused && !_isPaused) _pauseTime = now;
  // Moves the start of the freeze on by the length of the pause: frozen at 10 and paused from 12
  // to 20, it counts from 18, so the 2 seconds already served still stand.
  if (!isPaused && _isPaused && _isFreezed) _freezeTime += now - _pauseTime;
  _isPaused = isPaused;
}

}  // namespace fh
