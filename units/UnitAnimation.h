#pragma once
// Gives a unit's animator its controller (states, clips, triggers, bools,
// transitions) and routes the attack clips' events to the unit's
// OnAttackAnimationHit / OnAttackAnimationCompleted.
namespace fh {

class Animator;
class Character;
struct AnimatorControllerData;

void SetUpAnimator(Animator& animator, const AnimatorControllerData& controller, Character& owner);

}  // namespace fh
