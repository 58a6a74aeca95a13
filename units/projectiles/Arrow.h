#pragma once
// An arrow homing on one unit at 0.1 s per world unit, level at the height it
// was shot from. It reports the hit to its shooter and deals no damage itself.
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class Character;
class UnitRenderer;

class Arrow : public Component {
 public:
  static constexpr float kSecondsPerUnit = 0.1f;
  static constexpr float kHideDelay = 0.1f;

  Event<Arrow&, Character&> OnEnemyHit;
  UnitRenderer* _meshRenderer = nullptr;

  void Init(Character* targetCharacter);
  void SetColor(TeamColor color);
  void Hide();

  bool IsStarted() const { return _isStarted; }
  float LerpDuration() const { return _lerpDuration; }
  Character* Target() const { return _targetCharacter; }

 protected:
  void Update() override;

 private:
  Character* _targetCharacter = nullptr;
  Vec3 _startPosition, _endPosition;
  float _timeElapsed = 0;
  float _lerpDuration = 0.3f;
  bool _isStarted = false;
  // The way to the target the facing was last set from, and the transform's
  // version after that frame: while both stay, the facing stays too (the
  // arrow waiting to hide beside a standing target).
  Vec3 _facedAlong;
  uint64_t _facedVersion = 0;  // 0: not set since Init
  // The last turn computed and the way it was computed for.
  Vec3 _lookedAlong;
  Quat _look;
  bool _looking = false;
};

}  // namespace fh
