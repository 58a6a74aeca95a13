/*
 * Plays the Blue side by feeding pointer presses and releases into the same input a finger would
 * use. Each Tick moves a small state machine: Idle takes a snapshot, asks DecideAutoplay and
 * presses at a screen point checked by ray cast; Pressed holds or lets go; Releasing leaves the
 * pointer up until the next tick, then taps again or rests. Purchases are counted from the
 * CharacterBought event, which tells a held press when it has bought enough.
 */
#include "players/Autoplayer.h"

#include "battle/Building.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/Services.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "battle/GameController.h"
#include "battle/LevelController.h"
#include "engine/core/Scene.h"
#include "players/GameConfig.h"
#include "players/InputController.h"
#include "players/SpawnRules.h"
#include "players/UnitHooks.h"

namespace fh {

Autoplayer::Autoplayer() {
  // Counts Blue purchases since Start last reset the counter, whatever caused them.
  boughtSub_ = InputController::CharacterBought.Subscribe([this](Vec3, int, TeamColor c, int) {
    if (c == TeamColor::Blue) ++bought_;
  });
}

Autoplayer::~Autoplayer() = default;

Level* Autoplayer::BattleLevel() {
  GameController* game = GameController::Instance;
  LevelController* levels = game ? game->GetLevelController() : nullptr;
  return levels ? levels->CurrentLevel : nullptr;
}

InputController* Autoplayer::BattleInput() {
  return Engine::Exists() ? Engine::Current().scene().FindObjectOfType<InputController>() : nullptr;
}

// Projects the point to the screen and casts back through that pixel, because something may stand
// in front of it. The hit must be ground on a Blue tile with no obstacle on top, though not
// necessarily the tile asked for.
std::optional<Vec2> Autoplayer::ScreenPointForGround(Vec3 world) const {
  auto screen = ScreenPointOf(world);
  if (!screen) return std::nullopt;
  RaycastHit hit;
  if (!CastFromScreen(*screen, hit) || !IsGroundHit(hit)) return std::nullopt;
  Grid* tile = FindInParents<Grid>(hit.collider->gameObject());
  if (!tile || tile->GetColor() != TeamColor::Blue || ObstacleOnTop(hit.point)) return std::nullopt;
  return screen;
}

// Tries several heights above the base, since one point may be hidden or off screen while another
// is not. The first whose ray meets this very building wins.
std::optional<Vec2> Autoplayer::ScreenPointForBuilding(const Level& level, int index) const {
  if (index < 0 || index >= static_cast<int>(level.BuildingList.size())) return std::nullopt;
  const Building* b = level.BuildingList[static_cast<size_t>(index)];
  Vec3 base = b->transform()->Position();
  for (float up : {0.5f, 1.0f, 0.2f, 1.5f}) {
    auto screen = ScreenPointOf(base + Vec3{0, up, 0});
    if (!screen) continue;
    RaycastHit hit;
    if (CastFromScreen(*screen, hit) && hit.collider->CompareTag("Building") &&
        FindInParents<Building>(hit.collider->gameObject()) == b)
      return screen;
  }
  return std::nullopt;
}

AutoplayView Autoplayer::Look(const Level& level, const InputController& input) const {
  AutoplayView v;
  const GameConfig* config = BattleServices::Current().Config;
  // The highest level counted from 0: a MaxBuildingLevel of 5 gives 4, and level 4 is then no
  // longer upgradable.
  int top = config ? config->MaxBuildingLevel - 1 : 4;
  int i = 0;
  for (const Building* b : level.BuildingList) {
    AutoplayBuilding ab;
    // The position in BuildingList, which ScreenPointForBuilding later uses to find the building
    // again, so both must go by the same list.
    ab.Index = i++;
    ab.Color = b->Color;
    ab.Level = b->Level;
    ab.Health = b->Health;
    ab.Position = b->transform()->Position();
    ab.Upgradable = b->Level < top;
    if (ab.Upgradable && config && b->Level >= 0 && b->Level < static_cast<int>(config->BuildingUpgradeCosts.size()))
      ab.UpgradeCost = config->BuildingUpgradeCosts[static_cast<size_t>(b->Level)];
    v.Buildings.push_back(ab);
  }
  for (const Grid* g : level.GridList)
    if (g->GetColor() == TeamColor::Blue) v.OwnTiles.push_back({g->transform()->Position()});
  if (auto& count = UnitHooks::Current().CountAlive) v.OwnUnitsAlive = count(level, TeamColor::Blue);
  v.Gold = level.PlayerController() ? level.PlayerController()->GetGold() : 0;
  v.UnitPrice = input.ManaCost();
  return v;
}

void Autoplayer::Press(Vec2 screen) {
  Input::PointerPress(screen);
  // The start of the time limit for held presses in Tick.
  pressedAt_ = Time::GameTime();
  ++presses_;
  phase_ = Phase::Pressed;
}

void Autoplayer::Release() {
  Input::PointerRelease(screen_);
  phase_ = Phase::Releasing;
}

// Resets all state of the gesture before the press. With TapBelow 4, 3 units become this press and
// 2 more taps, while 12 units become one held press. A building tap is a single press.
void Autoplayer::Start(const AutoplayGesture& g, Vec2 screen) {
  gesture_ = g;
  screen_ = screen;
  bought_ = 0;
  holding_ = g.What == AutoplayGesture::Kind::Spawn && g.Units >= Params.TapBelow;
  tapsLeft_ = g.What == AutoplayGesture::Kind::Spawn && !holding_ ? g.Units - 1 : 0;
  GestureStarted.Raise(g);
  Press(screen);
}

void Autoplayer::Tick(float /*dt*/) {
  Level* level = FindLevel ? FindLevel() : BattleLevel();
  InputController* input = FindInput ? FindInput() : BattleInput();
  // The battle can end in the middle of a gesture. Remaining taps are dropped with it, since a
  // return to Idle leads to a new press only through Start.
  if (!level || !input || !input->IsPlaying() || level->Ended()) {
    // Lets go of its own press only: between battles the finger is the screens'.
    if (phase_ == Phase::Pressed && Input::GetPointer()) Input::PointerRelease(screen_);
    phase_ = Phase::Idle;
    return;
  }
  double now = Time::GameTime();
  int gold = level->PlayerController() ? level->PlayerController()->GetGold() : 0;
  switch (phase_) {
    case Phase::Idle: {
      if (now < nextThink_) return;
      // Set before deciding, so a decision to wait also lasts a full interval.
      nextThink_ = now + Params.ThinkInterval;
      AutoplayView view = Look(*level, *input);
      // A tile the finger cannot reach (covered, blocked) is dropped and the choice made again.
      for (int attempt = 0; attempt < 8; ++attempt) {
        AutoplayGesture g = DecideAutoplay(view, Params);
        if (g.What == AutoplayGesture::Kind::None) return;
        std::optional<Vec2> screen;
        if (g.What == AutoplayGesture::Kind::TapBuilding) {
          screen = ScreenPointForBuilding(*level, g.Building);
          if (!screen) {
            // The building cannot be touched from here: spend on units instead.
            AutoplayParams noUpgrades = Params;
            noUpgrades.Upgrades = false;
            g = DecideAutoplay(view, noUpgrades);
            if (g.What == AutoplayGesture::Kind::None) return;
          }
        }
        if (g.What == AutoplayGesture::Kind::Spawn) {
          screen = ScreenPointForGround(g.Point);
          if (!screen) {
            // Exact comparison works because g.Point was copied from one of these tiles.
            std::erase_if(view.OwnTiles, [&](const AutoplayTile& t) { return t.Position == g.Point; });
            continue;
          }
        }
        if (screen) Start(g, *screen);
        return;
      }
      return;
    }
    case Phase::Pressed: {
      // A tap is down from one tick to the next, then released.
      if (!holding_) {
        Release();
        return;
      }
      // Longest time to hold: the wait before repeated buying, a sixtieth of a second per unit and
      // 0.3 s of slack. For 24 units that is 0.4 + 0.3 = 0.7 s after the wait. It ends a hold that
      // has stopped buying.
      double limit = InputController::kSpamWaitTime + gesture_.Units / 60.0 + 0.3;
      if (bought_ >= gesture_.Units || gold < input->ManaCost() || now - pressedAt_ > limit) {
        Release();
        // Must follow Release(), which sets Releasing; a finished hold has no taps left and goes
        // straight to rest.
        phase_ = Phase::Idle;
        nextThink_ = now + Params.ThinkInterval;
      }
      return;
    }
    case Phase::Releasing:
      // The pointer is up for this frame; press again for the next tap or rest.
      if (tapsLeft_ > 0 && gold >= input->ManaCost()) {
        // For 3 units the ticks run press, release, press, release, press, release. If the gold
        // runs out in between, the other taps are given up and a new decision is made after the
        // interval.
        --tapsLeft_;
        Press(screen_);
      } else {
        phase_ = Phase::Idle;
        nextThink_ = now + Params.ThinkInterval;
      }
      return;
  }
}

}  // namespace fh
