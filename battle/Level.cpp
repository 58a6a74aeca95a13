/*
 * Turns a level record's lists into buildings, borders and tiles, then runs the battle over them.
 * Creation fills BuildingList and GridList, which Init needs: it reads building colours to create
 * the purse and the bots. StartLevel comes after Init because it hands that purse to the
 * buildings. During the battle, subscriptions carry captures, gold, stars, pauses and power-ups
 * in. A capture recolours the tiles and tests for victory or defeat, and the results go out
 * through the static Level events.
 */
#include "battle/Level.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "battle/Grid.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "players/HudEvents.h"

namespace fh {

// These subscriptions last until OnDestroy, while the capture and gold ones are made in Init and
// held separately so that the end of the battle can drop the capture one alone. The unit star hook
// must be installed before this runs, or unit kills add no stars.
void Level::Awake() {
  _subs += Building::IncreaseStar.Subscribe([this] { AddStars(5); });
  if (const auto& unitStars = UnitOps::Current().SubscribeIncreaseStar)
    _subs += unitStars([this] { OnIncreaseStarCharacterDie(); });
  _subs += HudEvents::GamePaused.Subscribe([this](bool p) { OnGamePaused(p); });
  _subs += HudEvents::PowerUpUsed.Subscribe([this](PowerUpType t) { OnPowerUpUsed(t); });
  _subs += HudEvents::PowerUpRewardedStarted.Subscribe([this] { OnPowerUpRewardedStarted(); });
  _subs += HudEvents::PowerUpRewardedEnded.Subscribe([this](bool w, PowerUpType t) { OnPowerUpRewardedEnded(w, t); });
}

// The handlers capture this and the events are static, so a subscription left behind could call
// into a destroyed level.
void Level::OnDestroy() {
  _subs.Clear();
  _capturedSub.Reset();
  _goldSub.Reset();
}

void Level::CreateBuildings(const std::vector<BuildingDTO>& buildings) {
  for (const BuildingDTO& r : buildings) {
    Building* b = Templates.BuildingTemplate(transform());
    b->transform()->SetPosition({r.PX, r.PY, r.PZ});
    b->transform()->SetRotation(Quat::Identity());
    b->Level = r.Level;
    b->Color = static_cast<TeamColor>(r.Color);
    // Taken before push_back, so Index equals the building's position in BuildingList.
    b->Index = static_cast<int>(BuildingList.size());
    b->AdjustHeight();
    BuildingList.push_back(b);
  }
}

namespace {
void PlaceBorder(Transform* t, const BorderDTO& r) {
  t->SetLocalPosition({r.PX, r.PY, r.PZ});
  t->SetLocalEulerAngles({r.RX, r.RY, r.RZ});
  t->SetLocalScale({r.SX, r.SY, r.SZ});
}
}  // namespace

void Level::CreateBorders(const std::vector<BorderDTO>& borders, int environmentIndex) {
  for (const BorderDTO& r : borders) {
    Border* b = Templates.BorderTemplate(BordersTransform);
    b->UpdateEnvironmentSkin(environmentIndex);
    PlaceBorder(b->transform(), r);
  }
}

void Level::CreateBorderCylinders(const std::vector<BorderDTO>& borderCylinders) {
  for (const BorderDTO& r : borderCylinders) PlaceBorder(Templates.BorderPostTemplate(BordersTransform)->transform(), r);
}

void Level::CreateGrids() {
  // A tile's hexagon covers its cell of the staggered field (in tile units; the tile is scaled by GridScale).
  float cellRadius = std::max(GridOffsetX / std::sqrt(3.0f), GridOffsetZ / 1.5f);
  // Cells are counted around the origin: a width of 8 gives columns -4 to 3. The radius above is
  // the larger of the two that column and row spacing ask for, so the hexagons leave no gaps;
  // offsets of 1.732 and 1.5 both give about 1.
  int halfW = GridWidth / 2, halfH = GridHeight / 2;
  for (int i = -halfW; i < halfW; ++i) {
    for (int j = -halfH; j < halfH; ++j) {
      float x = GridOffsetX * static_cast<float>(i) * GridScale;
      // Odd rows shift by half a column. In C++ -3 % 2 is -1, so the test must be against 0;
      // comparing with 1 would leave negative odd rows unshifted.
      if (j % 2 != 0) x += GridScale * GridOffsetX * 0.5f;
      float z = GridScale * GridOffsetZ * static_cast<float>(j) + GridOffset;
      Grid* g = Templates.TileTemplate(GridsTransform);
      // With both offsets at zero the collider keeps the radius of its template.
      if (auto* hex = g->GetComponent<HexPrismCollider>(); hex && cellRadius > 0) hex->radius = cellRadius;
      g->transform()->SetPosition({x, 0, z});
      g->SetScale(GridScale);
      g->SetLevel(this);
      g->SetColor();
      GridList.push_back(g);
    }
  }
}

void Level::BuildNavMesh() {
  if (Surface) Surface->BuildNavMesh();
}

void Level::SetEnvironmentPosition() {
  // Keeps x, sets y to 1 and moves z with the camera zoom. With the default constants and a zoom
  // of 10, the top holder lands at 1.21 + 19.7 = 20.91 and the bottom one at 0.77 - 12.7 = -11.93.
  auto place = [](EnvironmentParent* e, float z) {
    if (!e) return;
    Vec3 p = e->transform()->Position();
    e->transform()->SetPosition({p.x, 1, z});
  };
  place(EnvironmentTopParent, EnvironmentTopPositionZ + EnvironmentTopConstantZ * CameraZoom);
  place(EnvironmentBottomParent, EnvironmentBottomPositionZ + EnvironmentBottomConstantZ * CameraZoom);
}

void Level::SetEnvironmentMode(int index) {
  if (EnvironmentTopParent) EnvironmentTopParent->SetEnvironmentMode(index);
  if (EnvironmentBottomParent) EnvironmentBottomParent->SetEnvironmentMode(index);
}

void Level::Init() {
  // Cleared first so that a second Init does not list bots twice.
  _botControllers.clear();
  _botColors.clear();
  _capturedSub = Building::BuildingCaptured.Subscribe([this](Building*, TeamColor) { OnBuildingCaptured(); });
  _goldSub = Building::GoldGenerated.Subscribe([this](TeamColor, int) { UpdateUpgradeInfos(); });
  for (Grid* g : GridList) g->SetLevel(this);
  CreatePlayers();
  EnableUpgradeInfos(false);
}

// Each colour other than Blue and Gray gets one bot, however many buildings it owns. A colour
// stays in _botColors even if no bot is created for it, so the two bot lists can differ in length.
void Level::CreatePlayers() {
  for (Building* b : BuildingList) {
    if (b->Color == TeamColor::Blue || b->Color == TeamColor::Gray) continue;
    if (std::find(_botColors.begin(), _botColors.end(), b->Color) == _botColors.end()) _botColors.push_back(b->Color);
  }
  if (Templates.PurseTemplate) _playerController = Templates.PurseTemplate(*this);
  BotRates rates{BotAttackRate, BotUpgradeRate, BotWaitRate, CheatRate};
  for (TeamColor c : _botColors)
    if (Templates.BotTemplate)
      if (Component* bot = Templates.BotTemplate(*this, c, rates)) _botControllers.push_back(bot);
}

void Level::SetPlane() {
  if (PlaneMeshRenderer) PlaneMeshRenderer->SetActive(false);
}

void Level::StartLevel() {
  for (Building* b : BuildingList) {
    // The purse is handed over before the building's Init; it is null when no purse template is
    // installed.
    b->SetPlayerController(_playerController);
    b->Init();
  }
}

void Level::PauseLevel(bool isPaused) {
  BattleLog::Emit("pause", {{"paused", isPaused}});
  LevelPaused.Raise(isPaused);
}

void Level::EnableUpgradeInfos(bool on) {
  for (Building* b : BuildingList) b->EnablueBuildingInfo(on);
}

void Level::UpdateUpgradeInfos() {
  for (Building* b : BuildingList) b->TriggerUpdateInfo();
}

void Level::StopBuildings() {
  for (Building* b : BuildingList) b->Stop();
}

// Runs after a capture by any side. One Gray or enemy building is enough to block victory, while
// defeat comes as soon as no building is Blue, even if Blue units are still alive. In between, the
// battle goes on.
void Level::OnBuildingCaptured() {
  for (Grid* g : GridList) g->UpdateColor(false);
  TeamColor first = BuildingList.front()->Color;
  bool allBlue = true, anyBlue = false;
  for (Building* b : BuildingList) {
    bool blue = b->Color == TeamColor::Blue;
    allBlue = allBlue && blue;
    anyBlue = anyBlue || blue;
  }
  if (allBlue) {
    StopBuildings();
    // All buildings are Blue here, so first is Blue and the units of all other colours die. Defeat
    // leaves the units alone.
    KillAllOtherStickmans(first);
    _ended = true;
    // Dropped before the event is raised, so later captures cannot end the battle again and
    // listeners already see Ended() as true.
    _capturedSub.Reset();
    BattleLog::Emit("level_completed");
    LevelCompleted.Raise();
  } else if (!anyBlue) {
    StopBuildings();
    _ended = true;
    _capturedSub.Reset();
    BattleLog::Emit("level_failed");
    LevelFailed.Raise();
  }
}

void Level::AddStars(int n) {
  _starCount += n;
  BattleLog::Emit("stars", {{"stars", _starCount}, {"added", n}});
  // Listeners receive the new total, not the number just added.
  StarChanged.Raise(_starCount);
}

void Level::OnPowerUpUsed(PowerUpType type) {
  if (type == PowerUpType::Freeze) OnPowerUpFreezeClicked();
}

void Level::OnPowerUpRewardedEnded(bool watched, PowerUpType type) {
  // The battle resumes whether or not the reward was earned; only the freeze depends on watched.
  PauseLevel(false);
  if (type == PowerUpType::Freeze && watched) OnPowerUpFreezeClicked();
}

// Gray buildings are spared, but FreezeCharacters spares only Blue, so living Gray units freeze
// too.
void Level::OnPowerUpFreezeClicked() {
  BattleLog::Line frozen = BattleLog::Line::array();
  for (Building* b : BuildingList)
    if (b->Color != TeamColor::Blue && b->Color != TeamColor::Gray) {
      b->FreezeBuilding();
      frozen.push_back(b->Index);
    }
  BattleLog::Emit("freeze", {{"buildings", frozen}});
  FreezeCharacters();
}

// Prefers the first Gray building in list order, then the first one that is not Blue. If all are
// Blue, nothing happens.
void Level::OnLightningBoosterUsed() {
  Building* target = nullptr;
  for (Building* b : BuildingList)
    if (b->Color == TeamColor::Gray) {
      target = b;
      break;
    }
  if (!target)
    for (Building* b : BuildingList)
      if (b->Color != TeamColor::Blue) {
        target = b;
        break;
      }
  if (!target) return;
  BattleLog::Emit("lightning", {{"building", target->Index}});
  target->StartRoutine(target->HitLightningBooster());
}

int Level::IndexOf(const Building* b) const {
  for (size_t i = 0; i < BuildingList.size(); ++i)
    if (BuildingList[i] == b) return static_cast<int>(i);
  return -1;
}

}  // namespace fh
