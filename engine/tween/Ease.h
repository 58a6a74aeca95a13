#pragma once
// Easing curves: map a tween's progress t in [0, 1] to the fraction of the way
// from its start value to its end value. Every curve gives 0 at 0 and 1 at 1;
// the back curves overshoot in between.
namespace fh {

enum class Ease {
  Linear,
  OutQuad,  // the default of every tween
  InQuad,
  InSine,
  InBack,
  OutBack,
  OutCubic,
  OutBounce,
};

float EaseValue(Ease ease, float t);
const char* EaseName(Ease ease);

}  // namespace fh
