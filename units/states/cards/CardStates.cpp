/*
 * Drives the card units through idle, run, attack and win, and holds their die, freeze and pause
 * states. Idle goes to run while there is a target and to win otherwise; run goes to attack once a
 * unit is in reach, and attack falls back to idle when no unit is left near. Kinds whose rules ask
 * for it claim their target on the way into an attack, and each claim has to be released once,
 * either when the animation completes or when the state is left. Kind 7 has its own run and
 * attack, with two targets.
 */
#include "units/states/cards/CardStates.h"

#include "battle/Level.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "units/Character.h"
#include "units/kinds/CardCharacters.h"

namespace fh {

namespace {

// Does nothing for other kinds. The cast is valid only because states numbered 5 run on a Card5.
template <int N>
void SetHitPointPosition(Character* c, Vec3 p) {
  if constexpr (N == 5) static_cast<Card5*>(c)->HitPointPosition = p;
}

// The centre of an area blow: the stored target position for kind 5, the hit point transform for
// kinds 4, 8 and 9, or the unit itself where that transform isn't set.
template <int N>
Vec3 BlowCentre(Character* c) {
  if constexpr (N == 5) {
    return static_cast<Card5*>(c)->HitPointPosition;
  } else if constexpr (N == 4 || N == 8 || N == 9) {
    Transform* t = static_cast<AreaCardKind<N>*>(c)->HitPointTransform;
    return t ? t->Position() : c->Position();
  } else {
    return c->Position();
  }
}

TargetQuery UnitQuery(const Character& c, float below, int claimLimit) {
  TargetQuery q;
  q.color = c.Color;
  q.from = c.Position();
  // Attacks are aimed at units only; buildings are targets just for running.
  q.buildings = false;
  q.below = below;
  q.claimLimit = claimLimit;
  return q;
}

}  // namespace

// --- idle

template <int N>
CardIdleState<N>::CardIdleState(Character* c, Level* l) : State(c, l) {
  character->AnimRebind();
  character->AnimPlay("IdleState");
  // Freeze and pause leave the animator at speed 0, so idle has to start it again.
  character->AnimSetSpeed(1);
}

template <int N>
void CardIdleState<N>::Tick() {
  if (HasTarget(*level, character->Color))
    character->Enter<CardRunState<N>>();
  else
    character->Enter<WinState>();
}

// --- run

template <int N>
void CardRunState<N>::Tick() {
  character->AnimSetSpeed(1);
  _position = character->Position();
  TargetQuery q;
  q.color = character->Color;
  q.from = _position;
  // The limit comes from the kind's rules and applies to the search here, while the check in idle
  // is made without it.
  q.claimLimit = CardRulesOf(N).claimLimit;
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetCharacter = target.IsUnit();
  _targetCharacter = target.character;
  if (!target.Found()) {
    character->Enter<WinState>();
    return;
  }
  HandleRun(target);
}

template <int N>
void CardRunState<N>::HandleRun(const TargetChoice& target) {
  // AttackDistance is compared with a squared distance, so a value of 25 reaches 5 world units. A
  // building fails the second test and is run at, even when close.
  if (target.sqrDistance < character->AttackDistance && target.IsUnit()) {
    character->TargetCharacter = target.character;
    // Claimed before entering the attack, whose exit releases TargetCharacter.
    if (CardRulesOf(N).claims) target.character->Claim(character->Color);
    SetHitPointPosition<N>(character, target.character->Position());
    character->Enter<CardAttackState<N>>();
    return;
  }
  character->AnimPlay("RunState");
  character->NavSetSpeed(character->MovementSpeed);
  character->NavSetDestination(target.Position());
}

// --- attack

CardAttackBase::CardAttackBase(Character* c, Level* l) : State(c, l) {
  character->NavSetSpeed(0);
  character->AnimPlay("AttackState");
}

void CardAttackBase::OnStateEnter() {
  // HitSpeed 60 plays the attack at normal speed and 90 at 1.5 times. The hits come from animation
  // events, so this also sets how often the unit strikes.
  character->AnimSetSpeed(static_cast<float>(character->HitSpeed) / 60.0f);
  _hit = character->AttackAnimationHit.Subscribe([this] { OnAttackAnimationHit(); });
  _completed = character->AttackAnimationCompleted.Subscribe([this] { OnAttackAnimationCompleted(); });
}

// The kinds' own OnStateExit must call this, or the left state would go on answering the
// animation.
void CardAttackBase::OnStateExit() {
  _hit.Reset();
  _completed.Reset();
}

template <int N>
void CardAttackState<N>::OnAttackAnimationHit() {
  constexpr CardBlow blow = CardRulesOf(N).blow;
  // A unit without health deals no blow, even if its animation still reaches the hit frame.
  if (character->Health <= 0) return;
  if constexpr (blow == CardBlow::Single) {
    if (character->TargetCharacter) character->TargetCharacter->Hit(static_cast<float>(character->Damage), character->Color);
  } else if constexpr (blow == CardBlow::AreaAtHitPoint || blow == CardBlow::AreaAtTarget) {
    // The list is filled before the first blow, so units dying in the loop don't disturb it. A
    // kind whose blow is none of these deals no damage from here.
    UnitsInRadius(*level, character->Color, BlowCentre<N>(character), character->DamageAreaRadius,
                  _attackRangeCharacters);
    for (Character* c : _attackRangeCharacters) c->Hit(static_cast<float>(character->Damage), character->Color);
  }
}

template <int N>
void CardAttackState<N>::OnAttackAnimationCompleted() {
  constexpr CardRules rules = CardRulesOf(N);
  Log::Info("OnAttackAnimationCompleted");
  // The old claim goes before the search, so this unit's own claim isn't counted when the claim
  // limit is applied to the same target.
  if (rules.claims && character->TargetCharacter) character->TargetCharacter->Release(character->Color);
  TargetChoice next =
      FindNearest(*level, UnitQuery(*character, character->AttackDistance + kRetargetMargin, rules.claimLimit));
  // Stored before idle is entered. With null here OnStateExit finds nothing to release, so the
  // claim given up above isn't released twice.
  character->TargetCharacter = next.character;
  if (!next.character) {
    character->Enter<CardIdleState<N>>();
    return;
  }
  SetHitPointPosition<N>(character, next.character->Position());
  // Taken even when the same target was found again, since its claim was released above.
  if (rules.claims) next.character->Claim(character->Color);
}

template <int N>
void CardAttackState<N>::OnStateExit() {
  CardAttackBase::OnStateExit();
  // Covers exits in the middle of an attack, such as freeze, pause or death, when the target is
  // still claimed.
  if (CardRulesOf(N).claims && character->TargetCharacter) character->TargetCharacter->Release(character->Color);
}

// --- the double archer

void CardRunState<7>::Tick() {
  character->AnimSetSpeed(1);
  TargetQuery q;
  q.color = character->Color;
  q.from = character->Position();
  q.claimLimit = CardRulesOf(7).claimLimit;
  TargetChoice target = FindNearest(*level, q);
  _isClosestTargetCharacter = target.IsUnit();
  _targetCharacter = target.character;
  // Cleared each tick, so a second target from an earlier tick can't be claimed in HandleRun.
  _targetCharacter2 = nullptr;
  if (!target.Found()) {
    character->Enter<WinState>();
    return;
  }
  _targetTransforms.clear();
  if (target.IsUnit()) {
    // The second target must lie within attack distance, though the first may still be far off and
    // only run at.
    _targetCharacter2 = FindSecondTarget(*level, character->Color, q.from, *target.character,
                                         character->AttackDistance, q.claimLimit);
    _targetTransforms.push_back(target.character->Position());
    if (_targetCharacter2) _targetTransforms.push_back(_targetCharacter2->Position());
    else character->TargetCharacter2 = nullptr;
  } else {
    character->TargetCharacter = nullptr;
  }
  HandleRun(target);
}

void CardRunState<7>::HandleRun(const TargetChoice& target) {
  if (target.IsUnit() && target.sqrDistance < character->AttackDistance) {
    character->TargetCharacter = target.character;
    // Both targets are claimed before the state changes, to match the two releases in the attack
    // state.
    if (_targetCharacter2) {
      character->TargetCharacter2 = _targetCharacter2;
      _targetCharacter2->Claim(character->Color);
    }
    target.character->Claim(character->Color);
    character->Enter<CardAttackState<7>>();
    return;
  }
  character->AnimPlay("RunState");
  character->NavSetSpeed(character->MovementSpeed);
  character->NavSetDestination(target.Position());
}

void CardAttackState<7>::OnAttackAnimationCompleted() {
  Log::Info("OnAttackAnimationCompleted");
  TeamColor color = character->Color;
  // Both claims are released before either search, so neither of them counts against the limit.
  if (character->TargetCharacter) character->TargetCharacter->Release(color);
  if (character->TargetCharacter2) character->TargetCharacter2->Release(color);
  float reach = character->AttackDistance + kRetargetMargin;
  int limit = CardRulesOf(7).claimLimit;
  Character* first = FindNearest(*level, UnitQuery(*character, reach, limit)).character;
  _targetCharacters.clear();
  if (!first) {
    // Both are cleared before Enter, as OnStateExit would otherwise release them a second time.
    character->TargetCharacter = nullptr;
    character->TargetCharacter2 = nullptr;
    character->Enter<CardIdleState<7>>();
    return;
  }
  // Searched with the same reach and limit as the first, which is passed in so the two can be told
  // apart. The result may be null, and then only one arrow flies.
  Character* second = FindSecondTarget(*level, color, character->Position(), *first, reach, limit);
  character->TargetCharacter = first;
  character->TargetCharacter2 = second;
  first->Claim(color);
  _targetCharacters.push_back(first);
  if (second) {
    second->Claim(color);
    _targetCharacters.push_back(second);
  }
}

void CardAttackState<7>::OnStateExit() {
  CardAttackBase::OnStateExit();
  if (character->TargetCharacter) character->TargetCharacter->Release(character->Color);
  if (character->TargetCharacter2) character->TargetCharacter2->Release(character->Color);
}

// --- die, freeze, pause, win

template <int N>
CardDieState<N>::CardDieState(Character* c, Level* l) : State(c, l) {
  // A unit may die while frozen or paused, with its animator at 0; without this the die animation
  // would stand still.
  character->AnimSetSpeed(1);
  character->AnimPlay("DieState");
  character->Die(true, false, false);
}

template <int N>
CardFreezeState<N>::CardFreezeState(Character* c, Level* l) : State(c, l) {
  character->AnimSetSpeed(0);
  character->NavSetSpeed(0);
}

template <int N>
void CardFreezeState<N>::Tick() {
  // Set again each tick, so the animation stays stopped even if something else changed its speed
  // meanwhile.
  character->AnimSetSpeed(0);
}

// Stops animation and movement. Idle restores the animator and the run state the movement speed,
// so neither is saved here.
template <int N>
CardPauseState<N>::CardPauseState(Character* c, Level* l) : State(c, l) {
  character->AnimSetSpeed(0);
  character->NavSetSpeed(0);
}

// One type serves all card kinds, so unlike the other states it takes no kind number.
WinState::WinState(Character* c, Level* l) : State(c, l) {
  character->AnimPlay("WinState");
  character->NavSetSpeed(0);
}

// The lists below leave out run and attack for 7, which are full specialisations with their own
// code above, and also die for 7 and freeze for 8, for which CardKind uses the states of kinds 1
// and 4.
template class CardIdleState<1>;
template class CardIdleState<2>;
template class CardIdleState<3>;
template class CardIdleState<4>;
template class CardIdleState<5>;
template class CardIdleState<6>;
template class CardIdleState<7>;
template class CardIdleState<8>;
template class CardIdleState<9>;
template class CardRunState<1>;
template class CardRunState<2>;
template class CardRunState<3>;
template class CardRunState<4>;
template class CardRunState<5>;
template class CardRunState<6>;
template class CardRunState<8>;
template class CardRunState<9>;
template class CardAttackState<1>;
template class CardAttackState<2>;
template class CardAttackState<3>;
template class CardAttackState<4>;
template class CardAttackState<5>;
template class CardAttackState<6>;
template class CardAttackState<8>;
template class CardAttackState<9>;
template class CardDieState<1>;
template class CardDieState<2>;
template class CardDieState<3>;
template class CardDieState<4>;
template class CardDieState<5>;
template class CardDieState<6>;
template class CardDieState<8>;
template class CardDieState<9>;
template class CardFreezeState<1>;
template class CardFreezeState<2>;
template class CardFreezeState<3>;
template class CardFreezeState<4>;
template class CardFreezeState<5>;
template class CardFreezeState<6>;
template class CardFreezeState<7>;
template class CardFreezeState<9>;
template class CardPauseState<1>;
template class CardPauseState<2>;
template class CardPauseState<3>;
template class CardPauseState<4>;
template class CardPauseState<5>;
template class CardPauseState<6>;
template class CardPauseState<7>;
template class CardPauseState<8>;
template class CardPauseState<9>;

}  // namespace fh
