#pragma once
// A catapult stone: flies in a straight line to a ground point (height 0.5)
// at 0.3 s per world unit and reports where it landed.
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class UnitEffect;
class UnitRenderer;

class CatapultProjectile : public Component {
 public:
  static constexpr float kSecondsPerUnit = 0.3f;
  static constexpr float kLandingHeight = 0.5f;
  static constexpr float kHideDelay = 1.5f;

  Event<CatapultProjectile&, Vec3> OnEnemyHit;
  UnitRenderer* _meshRenderer = nullptr;
  UnitEffect* _hitParticleSystem = nullptr;

  void Init(Vec3 position);
  void SetColor(TeamColor color);
  void Hide();

  bool IsStarted() const { return _isStarted; }
  float LerpDuration() const { return _lerpDuration; }

 protected:
  void Update() override;

 private:
  Vec3 _startPosition, _endPosition;
  float _timeElapsed = 0;
  float _lerpDuration = 0.3f;
  bool _isStarted = false;
};

}  // namespace fh
