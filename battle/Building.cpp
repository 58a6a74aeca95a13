/*
 * Runs one building through a battle: income, damage, capture, upgrades and freezing. Unit
 * contacts and the lightning booster end in BuildingHit, which lowers Health and, below zero,
 * hands the building to the attacker. Changes are written to View for the renderer and announced
 * through static events. Update handles only the delayed label refresh and the end of a freeze,
 * and rests otherwise, so code that starts either must wake it.
 */
#include "battle/Building.h"

#include "battle/BattleLog.h"
#include "battle/CreativeController.h"
#include "battle/Layers.h"
#include "battle/Level.h"
#include "battle/Motion.h"
#include "battle/Services.h"
#include "battle/Sides.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "players/GameConfig.h"

namespace fh {

void Building::Awake() {
  auto& s = BattleServices::Current();
  _gameConfig = s.Config;
  _creativeController = s.Creative;
  _audioController = s.Audio;
  // The config is used at once, so BattleServices must be filled before this component awakes.
  Health = _gameConfig->BuildingHealth.at(0);
  // Level before :: names the class here, since that lookup ignores the int member Level.
  _subs += Level::LevelPaused.Subscribe([this](bool p) { OnLevelPaused(p); });
}

void Building::Start() {
  HandleHeight();
  UpdateColor(false);
}

void Building::AdjustHeight() {
  // Sets Health to the full value for the current Level, discarding any damage; meant for use
  // after Level has been assigned directly.
  Health = _gameConfig->BuildingHealth.at(static_cast<size_t>(Level));
  HandleHeight();
  UpdateColor(false);
}

void Building::SetPlayerController(IPlayerPurse* purse) {
  _playerController = purse;
  TriggerUpdateInfo();
}

void Building::Init() {
  _isPlaying = true;
  // Every call starts another income routine, so calling this while one is still running would pay
  // the owner twice.
  StartRoutine(IncomeRoutine());
}

void Building::Stop() { _isPlaying = false; }

Routine Building::IncomeRoutine() {
  while (_isPlaying) {
    co_await WaitSeconds(_gameConfig->BuildingCooldownTimes.at(static_cast<size_t>(Level)));
    // A freeze or pause at the moment of payment forfeits that payment, and a whole new cool-down
    // begins. Level is read again after the wait, so an upgrade made meanwhile already pays the
    // higher income.
    if (_isFreezed || _isPaused) continue;
    int gold = _gameConfig->BuildingGoldIncomes.at(static_cast<size_t>(Level));
    if (BattleLog::Enabled())
      BattleLog::Emit("gold", {{"building", Index}, {"color", ToString(Color)}, {"gold", gold}});
    GoldGenerated.Raise(Color, gold);
    TriggerUpdateInfo();
    View.IncomeText = "+" + std::to_string(gold);
    if (Color == TeamColor::Blue) {
      ++View.IncomeLabelPlays;
      _audioController->PlayGold();
    }
  }
}

void Building::Update() {
  if (_isPaused) return;
  double now = Time::GameTime();
  // The delay counts from the latest TriggerUpdateInfo, so a burst of calls leads to a single
  // refresh 0.1 s after the last one.
  if (_shouldUpdateUpgradeInfo && now - _triggerUpgradeInfoTime >= 0.1) {
    _shouldUpdateUpgradeInfo = false;
    HandleUpgradeInfo();
  }
  if (_isFreezed && now - _freezeTime > kFreezeSeconds) {
    _isFreezed = false;
    UnFreezeBuilding();
  }
  // Nothing to wait for: TriggerUpdateInfo or FreezeBuilding wakes it.
  if (!_shouldUpdateUpgradeInfo && !_isFreezed) RestUpdate();
}

void Building::HandleUpgradeInfo() {
  if (Color != TeamColor::Blue || _creativeController->DisableUpgradePart) {
    View.UpgradeLabelVisible = false;
    return;
  }
  View.UpgradeLabelVisible = true;
  // The top level returns here, before a cost is looked up, so BuildingUpgradeCosts needs no entry
  // for it.
  if (Level + 1 == _gameConfig->MaxBuildingLevel) {
    View.UpgradeLabelText = "MAX";
    View.UpgradeLabelColor = {1, 1, 1, 1};
    return;
  }
  int cost = _gameConfig->BuildingUpgradeCosts.at(static_cast<size_t>(Level));
  View.UpgradeLabelText = std::to_string(cost);
  // Without a purse gold counts as 0, which shows any positive cost in red.
  int gold = _playerController ? _playerController->GetGold() : 0;
  View.UpgradeLabelColor = gold >= cost ? Rgba{1, 1, 1, 1} : Rgba{1, 0, 0, 1};
}

void Building::EnablueBuildingInfo(bool on) {
  // Holds only until the next HandleUpgradeInfo, which decides visibility again from owner and
  // settings.
  View.UpgradeLabelVisible = on && !_creativeController->DisableUpgradePart;
}

void Building::TriggerUpdateInfo() {
  _triggerUpgradeInfoTime = Time::GameTime();
  _shouldUpdateUpgradeInfo = true;
  WakeUpdate();
}

void Building::UpgradeBuilding() {
  if (Level >= _gameConfig->MaxBuildingLevel - 1) return;
  const auto& hp = _gameConfig->BuildingHealth;
  // Adds the difference between the two levels, so earlier damage carries over. With 10 and 20 as
  // the table values, a building at 7 goes to 17. The check above keeps Level + 1 within the
  // levels allowed.
  Health += hp.at(static_cast<size_t>(Level + 1)) - hp.at(static_cast<size_t>(Level));
  Level += 1;
  ++View.UpgradeEffectPlays;
  TriggerUpdateInfo();
  HandleHeight();
  if (Color == TeamColor::Blue) _audioController->PlayUpgrade();
  if (BattleLog::Enabled())
    BattleLog::Emit("upgrade", {{"building", Index}, {"color", ToString(Color)}, {"level", Level}, {"health", Health}});
  BuildingUpgraded.Raise(this);
}

void Building::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag(kUnitTag)) return;
  const UnitOps& ops = UnitOps::Current();
  // FromObject and ColorOf are required, while the other hooks may be empty: without IsKing each
  // unit hits for 1, and without Kill the hit lands but the unit survives.
  if (!ops.FromObject || !ops.ColorOf) return;
  Character* unit = ops.FromObject(other.gameObject());
  if (!unit || (ops.IsDead && ops.IsDead(unit))) return;
  if (OnUnitContact(ops.ColorOf(unit), ops.IsKing && ops.IsKing(unit)) && ops.Kill) ops.Kill(unit);
}

bool Building::OnUnitContact(TeamColor unitColor, bool isKing) {
  if (unitColor == Color) return false;
  BuildingHit(unitColor, isKing ? 4 : 1);
  return true;
}

void Building::BuildingHit(TeamColor color, int damage) {
  if (color == Color) return;
  Health -= damage;
  ++View.HitEffectPlays;
  // Exactly 0 still belongs to the old owner. Damage beyond zero is dropped: 2 health hit for 4
  // gives -2, then the new owner starts from the level 0 value, or from 0 when the capture bonus
  // is disabled.
  if (Health < 0) {
    Level = 0;
    View.IceVisible = false;
    Health = _creativeController->DisableBuildingCaptureBonus ? 0 : _gameConfig->BuildingHealth.at(0);
    TeamColor previous = Color;
    Color = color;
    UpdateColor(false);
    if (BattleLog::Enabled())
      BattleLog::Emit("capture", {{"building", Index}, {"from", ToString(previous)}, {"to", ToString(color)}});
    BuildingCaptured.Raise(this, previous);
    TriggerUpdateInfo();
    ++View.UpgradeEffectPlays;
    if (color == TeamColor::Blue) {
      _audioController->PlayCapture();
      // The flag is not reset on losing the building, so retaking it earns no second star.
      if (!_isBuildingCapturedBefore) {
        _isBuildingCapturedBefore = true;
        IncreaseStar.Raise();
      }
      BuildingLost.Raise();
    }
  } else {
    if (color == TeamColor::Blue) _audioController->PlayHit();
    if (BattleLog::Enabled())
      BattleLog::Emit("hit", {{"building", Index}, {"by", ToString(color)}, {"damage", damage}, {"health", Health}});
  }
  HandleHeight();
}

void Building::FreezeBuilding() {
  _isFreezed = true;
  WakeUpdate();
  View.IceVisible = true;
  if (IceTransform) {
    IceTransform->SetLocalPosition({0, -20, -0.1f});
    StartRoutine(MoveY(IceTransform, 0, 0.5f, /*local=*/true));
  }
  // Freezing again restarts the full freeze time.
  _freezeTime = Time::GameTime();
}

void Building::UnFreezeBuilding() { View.IceVisible = false; }

void Building::OnLevelPaused(bool paused) {
  _isPaused = paused;
  if (paused) {
    _pauseTime = Time::GameTime();
  } else if (_isFreezed) {
    // Moves the start forward by the length of the pause, so paused time does not use up the
    // freeze. Frozen at 97, paused at 100 and resumed at 130, the start becomes 127 and 5 of the 8
    // seconds remain.
    _freezeTime += Time::GameTime() - _pauseTime;
  }
}

Routine Building::HitLightningBooster() {
  View.LightningPreEffect = true;
  co_await WaitSeconds(1.0);
  View.LightningEffect = true;
  // One more than Health always drops it to -1, which forces a capture; a building that is already
  // Blue ignores the hit.
  BuildingHit(TeamColor::Blue, Health + 1);
  co_await WaitSeconds(0.5);
  View.LightningPreEffect = false;
  View.LightningEffect = false;
}

void Building::UpdateColor(bool) {
  const GameMaterials* g = GameMaterials::Instance;
  if (!g) return;
  View.BodyMesh = g->GetBuildingMesh(Color);
  View.HitEffectMaterial = g->GetBuildingMaterial1(Color);
  View.UpgradeEffectMaterial = g->GetBuildingMaterial2(Color);
}

void Building::HandleHeight() {
  int h = Health;
  // Compresses only what is shown: above 15, three health points count as one floor, in whole
  // numbers. Health 45 shows as 25, and the body then sits five floor heights below its position
  // at 30.
  if (_creativeController->EnableShortBuildings && h > 15) h = (Health - 15) / 3 + 15;
  View.HealthText = std::to_string(h);
  if (BodyTransform) {
    Vec3 p = BodyTransform->Position();
    p.y = 0.16f - kFloorHeight * static_cast<float>(30 - h);
    BodyTransform->SetPosition(p);
  }
}

}  // namespace fh
