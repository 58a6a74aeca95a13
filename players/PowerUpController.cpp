/*
 * Decides once per battle whether to show the rewarded power-up offer, and spends the chosen
 * boosters when play begins. Entering Playing clears the offer flag, starts the offer timer and
 * uses the boosters; a lost building can bring the offer forward. The timer and the building event
 * share that one flag, so whichever comes first wins. Boosters take effect through static events
 * raised before their announcements play, and the pictures are plain members that the tweens
 * change through pointers.
 */
#include "players/PowerUpController.h"

#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "players/PowerUpStock.h"

namespace fh {

namespace {

// The tween holds a raw pointer to the picture, so it must not outlive the controller that owns
// it.
TweenHandle ScaleTo(AnnouncementPicture* p, float to, float duration) {
  return Tween::To<float>(nullptr, [p] { return p->Scale; }, [p](float s) { p->Scale = s; }, to, duration);
}

TweenHandle MoveBy(AnnouncementPicture* p, Vec2 by, float duration) {
  return Tween::AnchorMove(p, by, duration).SetRelative();
}

}  // namespace

std::optional<double> PowerUpController::OfferDelay(int playerLevel, bool lastLevelWon) {
  // Level 1 has no timed offer, but losing a building there still triggers one.
  if (playerLevel == 1) return std::nullopt;
  return lastLevelWon ? kOfferDelayAfterWin : kOfferDelayAfterLoss;
}

PowerUpType PowerUpController::ChooseOfferType(const IPowerUpStock* s) {
  // Drawn before the stock is examined, so every call uses exactly one random number whatever the
  // counts are. With 3 freezes and 1 army the draw is ignored and Army is offered.
  PowerUpType byDraw = Random::Range(0, 2) == 0 ? PowerUpType::Army : PowerUpType::Freeze;
  if (!s || !s->GetPowerUpEnabled()) return byDraw;
  if (s->GetFreezeCount() > s->GetArmyCount()) return PowerUpType::Army;
  if (s->GetFreezeCount() < s->GetArmyCount()) return PowerUpType::Freeze;
  return byDraw;
}

void PowerUpController::Awake() {
  // These pointers are read once, so services installed after Awake go unnoticed by this
  // controller.
  _userController = BattleServices::Current().Progress;
  _stock = PowerUpServices::Current().Stock;
  _advertisementController = PowerUpServices::Current().Ads;
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int l) { OnStateChanged(s, l); });
  _subs += Building::BuildingLost.Subscribe([this] { OnBuildingLost(); });
  // The level strikes its target on this event; it does not listen itself.
  _subs += LightningBoosterUsed.Subscribe([this] {
    if (Level* level = CurrentLevel()) level->OnLightningBoosterUsed();
  });
}

// The events are static and outlive the component; a subscription left behind would call into a
// destroyed object.
void PowerUpController::OnDestroy() { _subs.Clear(); }

Level* PowerUpController::CurrentLevel() const {
  // A level set by hand takes precedence over the game's current one.
  if (_level) return _level;
  GameController* game = GameController::Instance;
  LevelController* levels = game ? game->GetLevelController() : nullptr;
  return levels ? levels->CurrentLevel : nullptr;
}

void PowerUpController::OnStateChanged(GameState state, int /*level*/) {
  if (state != GameState::Playing) return;
  _isPowerUpSpawned = false;
  HandleSpawn();
  UseBoosters();
}

void PowerUpController::HandleSpawn() {
  // Without a record this counts as level 1, which means no timed offer.
  int level = _userController ? _userController->GetLevel() : 1;
  // The stored result: a new session after a lost level still gets the early offer.
  bool lastWon = _userController ? _userController->IsLastLevelWin() : true;
  std::optional<double> delay = OfferDelay(level, lastWon);
  if (!delay) return;
  Delay(*delay, [this] {
    // A building may have been lost during the wait. If it falls at 12 seconds of a 30 second
    // delay, the offer is decided then and this call does nothing.
    if (_isPowerUpSpawned) return;
    _isPowerUpSpawned = true;
    SpawnPowerUp();
  });
}

void PowerUpController::OnBuildingLost() {
  if (_isPowerUpSpawned) return;
  // Set before the offer is raised, so a listener that causes another loss cannot start a second
  // one.
  _isPowerUpSpawned = true;
  SpawnPowerUp();
}

void PowerUpController::SpawnPowerUp() {
  // Without a loaded video nothing is shown, yet the battle's single chance is used up and there
  // is no retry.
  bool loaded = _advertisementController && _advertisementController->IsRewardedVideoLoaded();
  if (loaded) {
    _offerType = ChooseOfferType(_stock);
    _offerShown = true;
  }
  if (BattleLog::Enabled()) {
    BattleLog::Line line{{"shown", loaded}};
    if (_offerType) line["type"] = *_offerType == PowerUpType::Freeze ? "freeze" : "army";
    BattleLog::Emit("power_up_offer", line);
  }
  // Freeze only fills the argument when no type was chosen; listeners should test the first value
  // before using the second.
  PowerUpOfferDecided.Raise(loaded, _offerType.value_or(PowerUpType::Freeze));
}

void PowerUpController::UseBoosters() {
  bool mana = BoosterChoice::IsManaBoosterUsed;
  bool lightning = BoosterChoice::IsLightningBoosterUsed;
  // Both boosters are paid for at once, even though the mana one may start later.
  if (mana && _stock) _stock->SetManaBoosterCount(_stock->GetManaBoosterCount() - 1);
  if (lightning) {
    if (_stock) _stock->SetLightningBoosterCount(_stock->GetLightningBoosterCount() - 1);
    // Mana waits for the lightning announcement to finish, so its event comes about 2 seconds
    // after the lightning one and the pictures do not overlap.
    UseLightningBooster([this, mana] {
      if (mana) UseManaBooster(nullptr);
    });
  } else if (mana) {
    UseManaBooster(nullptr);
  }
}

void PowerUpController::UseLightningBooster(std::function<void()> onComplete) {
  if (BattleLog::Enabled()) BattleLog::Emit("booster", {{"booster", "lightning"}});
  LightningBoosterUsed.Raise();
  AnnouncementPicture* p = &LightningImage;
  p->Visible = true;
  Sequence s = Tween::Sequence();
  // The picture moves to height 500 by 0.5 s, swells to 1.3 and back from 1.0 to 1.5 s, then
  // leaves upward and is hidden at 2.0 s.
  s.Insert(0.0f, Tween::AnchorMoveY(p, 500.0f, 0.5f))
      .Insert(1.0f, ScaleTo(p, 1.3f, 0.25f).SetLoops(2, LoopType::Yoyo))
      .Insert(1.5f, Tween::AnchorMoveY(p, 1094.0f, 0.5f))
      .SetTarget(gameObject())
      .OnComplete([p, onComplete] {
        p->Visible = false;
        if (onComplete) onComplete();
      });
}

void PowerUpController::UseManaBooster(std::function<void()> onComplete) {
  if (BattleLog::Enabled()) BattleLog::Emit("booster", {{"booster", "mana"}});
  ManaBoosterUsed.Raise();
  AnnouncementPicture* p = &ManaImage;
  // Read before the tweens move the picture, because the offsets below are worked out from its
  // starting place.
  Vec2 picture = p->AnchoredPosition();
  Vec2 icon = ManaIconPosition;
  p->Visible = true;
  Sequence s = Tween::Sequence();
  s.Insert(0.0f, Tween::AnchorMoveY(p, 500.0f, 0.5f))
      .Insert(0.5f, ScaleTo(p, 1.3f, 0.3f))
      .Insert(0.8f, ScaleTo(p, 0.0f, 0.5f).SetEase(Ease::InSine))
      .Insert(0.8f, MoveBy(p, {icon.x - picture.x, 0}, 0.5f))
      .Insert(0.8f, MoveBy(p, {0, picture.y - icon.y - 60}, 0.5f).SetEase(Ease::InSine))
      .SetTarget(gameObject())
      .OnComplete([p, onComplete] {
        p->Visible = false;
        if (onComplete) onComplete();
      });
}

}  // namespace fh
