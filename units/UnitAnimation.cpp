/*
 * Defines SetUpAnimator with an empty body, so a call changes nothing.
 */
#include "units/UnitAnimation.h"

#include "engine/anim/Animator.h"
#include "units/Character.h"
#include "units/UnitTemplates.h"

namespace fh {

void SetUpAnimator(Animator&, const AnimatorControllerData&, Character&) {}

}  // namespace fh
