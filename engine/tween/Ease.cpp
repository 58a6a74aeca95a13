/*
 * Computes easing curves as plain functions of progress, with no state. EaseValue pins both ends
 * before it picks a formula, so rounding in a curve can't leave a tween short of its end value.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace fh {

namespace {
constexpr float kBack = 1.70158f;  // overshoot of the back curves (about 10 %)
constexpr float kHalfPi = 1.57079632679489661923f;

float OutBounce(float t) {
  // Since n equals d squared, the first parabola reaches exactly 1 at t = 1/d, where the next one
  // takes over.
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    // Centres this arc on its lowest point: 0.75 at t = 1.5/d, rising to 1 at both edges.
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float EaseValue(Ease ease, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InQuad: return t * t;
    case Ease::InSine: return 1.0f - std::cos(t * kHalfPi);
    // Dips below 0 first: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
    case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1.0f;
      return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
    }
    case Ease::OutCubic: {
      float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::OutBounce: return OutBounce(t);
  }
  return t;
}

const char* EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InQuad: return "InQuad";
    case Ease::InSine: return "InSine";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    case Ease::OutCubic: return "OutCubic";
    case Ease::OutBounce: return "OutBounce";
  }
  return "?";
}

}  // namespace fh
