/*
 * Moves arrows and catapult stones and colours them by team. Init fixes the start point and flight
 * time, then each Update advances the shot through FlyOn until the time is up, raises OnEnemyHit
 * once and schedules Hide. An arrow re-aims at its target every frame, while a stone keeps the
 * ground point it was given.
 */
#include <cstring>

#include "battle/GameMaterials.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "units/Character.h"
#include "units/UnitView.h"
#include "units/projectiles/Arrow.h"
#include "units/projectiles/CatapultProjectile.h"

namespace fh {

namespace {
void PaintSide(UnitRenderer* renderer, TeamColor color) {
  if (!renderer || !GameMaterials::Instance) return;
  if (const MaterialData* m = GameMaterials::Instance->GetCharacterMaterial(color)) renderer->Material = *m;
}

// One frame of a straight flight from `from` to `to` taking `duration`: moves
// and counts the frame, or returns false once the time is up.
bool FlyOn(Transform& t, Vec3 from, Vec3 to, float& elapsed, float duration) {
  // Time is tested before the move, so a zero duration ends at once without dividing by it. With
  // duration 0.3 and frames of 0.125, calls place the shot at 0, 0.42 and 0.83 of the way, and the
  // fourth returns false.
  if (elapsed < duration) {
    t.SetPosition(Lerp(from, to, Clamp01(elapsed / duration)));
    elapsed += Time::DeltaTime();
    return true;
  }
  return false;
}
}  // namespace

void UnitEffect::Play() {
  ++Plays;
  LastPlayPosition = transform()->Position();
}

void Arrow::Init(Character* targetCharacter) {
  gameObject()->SetActive(true);
  _targetCharacter = targetCharacter;
  _startPosition = transform()->Position();
  Vec3 t = targetCharacter->Position();
  _endPosition = {t.x, _startPosition.y, t.z};
  _isStarted = true;
  _timeElapsed = 0;
  // Fixed for the whole flight: if the target moves, the end point follows but the arrival time
  // doesn't.
  _lerpDuration = kSecondsPerUnit * Distance(_startPosition, _endPosition);
  _facedVersion = 0;
}

void Arrow::SetColor(TeamColor color) { PaintSide(_meshRenderer, color); }

void Arrow::Hide() { gameObject()->SetActive(false); }

void Arrow::Update() {
  if (!_targetCharacter) return;
  Vec3 t = _targetCharacter->Position();
  _endPosition = {t.x, _startPosition.y, t.z};
  Transform& self = *transform();
  // Uses the target's real height, unlike _endPosition, so the arrow can tilt while flying level.
  Vec3 toTarget = t - self.Position();
  // The same way (bit for bit) from an unmoved arrow under unmoved parents
  // gives the rotation it already has.
  if (_facedVersion == 0 || _facedVersion != self.Version() ||
      std::memcmp(&toTarget, &_facedAlong, sizeof(Vec3)) != 0) {
    // A near-zero way has no direction, so the old rotation stays.
    if (toTarget.SqrMagnitude() > 1e-12f) {
      // The turn depends on the way alone.
      if (!_looking || std::memcmp(&toTarget, &_lookedAlong, sizeof toTarget) != 0) {
        Vec3 e = Quat::LookRotation(toTarget).ToEuler();
        _look = Quat::Euler({e.x - 90.0f, e.y, e.z});
        _lookedAlong = toTarget;
        _looking = true;
      }
      self.SetRotation(_look);
    }
    _facedAlong = toTarget;
  }
  // A landed arrow still turns towards its target but no longer moves.
  if (!_isStarted) {
    _facedVersion = self.Version();
    return;
  }
  const bool flying = FlyOn(self, _startPosition, _endPosition, _timeElapsed, _lerpDuration);
  _facedVersion = self.Version();
  if (flying) return;
  // Cleared before the event, so a listener may call Init again and its new flight stands.
  _isStarted = false;
  OnEnemyHit.Raise(*this, *_targetCharacter);
  Delay(kHideDelay, [this] {
    // An arrow back in flight by now stays visible.
    if (!_isStarted) Hide();
  });
}

void CatapultProjectile::Init(Vec3 position) {
  _startPosition = transform()->Position();
  _endPosition = {position.x, kLandingHeight, position.z};
  _isStarted = true;
  // The drop counts too: 3 across and 4 down is 5 units, so 1.5 s.
  _lerpDuration = kSecondsPerUnit * Distance(_startPosition, _endPosition);
}

void CatapultProjectile::SetColor(TeamColor color) { PaintSide(_meshRenderer, color); }

void CatapultProjectile::Hide() { gameObject()->SetActive(false); }

void CatapultProjectile::Update() {
  if (!_isStarted) return;
  if (FlyOn(*transform(), _startPosition, _endPosition, _timeElapsed, _lerpDuration)) return;
  _isStarted = false;
  OnEnemyHit.Raise(*this, transform()->Position());
  if (_hitParticleSystem) _hitParticleSystem->Play();
  Delay(kHideDelay, [this] { Hide(); });
}

}  // namespace fh
