/*
 * Gives the card kinds their card's statistics, side material and reactions to blows, freezing and
 * pausing, and sends the arrows or effects of their attacks. CardCharacter decides when a unit
 * must change state, and CardKind<N> picks the state type for it. Cards 2 and 7 answer the attack
 * animation with arrows, whose hit events come back here to deal the damage. The area cards only
 * add an effect, as their attack state deals the blow.
 */
#include "units/kinds/CardCharacters.h"

#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "players/CardConfig.h"
#include "units/UnitView.h"
#include "units/projectiles/Arrow.h"
#include "units/states/cards/CardStates.h"

namespace fh {

// --- every card

void CardCharacter::SetCardConfig(const CardConfig& cardConfig, int cardLevel) {
  // Health is set to the full value for the level, so a second call also refills a hurt unit.
  CardLevel = cardLevel;
  Damage = cardConfig.GetDamage(cardLevel);
  AttackDistance = cardConfig.AttackDistance;
  HitSpeed = cardConfig.GetHitSpeed(cardLevel);
  Health = static_cast<float>(cardConfig.GetHitpoint(cardLevel));
  MovementSpeed = cardConfig.MovementSpeed;
  CardPower = cardConfig.PowerAt(cardLevel);
  if (TakesAreaFromCard()) DamageAreaRadius = cardConfig.DamageAreaRadius;
}

void CardCharacter::UpdateColor() {
  if (!_gameMaterials) return;
  const MaterialData* m = _gameMaterials->GetCharacterMaterial(Color);
  if (!m) return;
  for (UnitRenderer* r : Renderers) r->Material = *m;
}

void CardCharacter::FreezeCharacter() {
  // Entering the freeze state would replace the die state of a dead unit.
  if (IsDead) return;
  Character::FreezeCharacter();
  EnterFreeze();
}

void CardCharacter::UnFreezeCharacter() {
  Character::UnFreezeCharacter();
  if (!IsDead) EnterIdle();
}

void CardCharacter::OnLevelPaused(bool isPaused) {
  Character::OnLevelPaused(isPaused);
  if (IsDead || !enabled()) return;  // a dying or put-away unit keeps its state
  // On resume a frozen unit stays in its pause state, until UnFreezeCharacter brings it to idle.
  if (isPaused)
    EnterPause();
  else if (!IsFreezed())
    EnterIdle();
}

void CardCharacter::Hit(float damage) {
  Damaged.Raise(*this, damage, TeamColor::Gray);
  Health -= damage;
  if (Health <= 0) {
    Health = 0;
    EnterDie();
  }
}

// A Blue blow of 50 on 30 health leaves -20, so the star is raised, health is set to 0 and the
// unit dies. The IsDead check keeps a dead unit from raising its star again.
void CardCharacter::Hit(float damage, TeamColor color) {
  if (IsDead) return;
  Damaged.Raise(*this, damage, color);
  Health -= damage;
  if (Health > 0) return;
  if (color == TeamColor::Blue) RaiseIncreaseStar();
  Health = 0;
  EnterDie();
}

template <int N>
void CardKind<N>::Init(TeamColor color, Level* level) {
  Character::Init(color, level);
  EnterIdle();
  // Types count from 0, so kind 5 gets value 4. It is set before ReportSpawn, so the spawn is
  // reported with the type in place.
  this->Type = CardCharacterType(N - 1);
  this->ReportSpawn();
}

template <int N>
void CardKind<N>::EnterIdle() {
  this->template Enter<CardIdleState<N>>();
}

template <int N>
void CardKind<N>::EnterDie() {
  // Kind 7 borrows the die state of kind 1, and kind 8 below the freeze state of kind 4.
  // CardStates.cpp instantiates neither CardDieState<7> nor CardFreezeState<8>, so naming them
  // would not link.
  if constexpr (N == 7)
    this->template Enter<CardDieState<1>>();
  else
    this->template Enter<CardDieState<N>>();
}

template <int N>
void CardKind<N>::EnterFreeze() {
  if constexpr (N == 8)
    this->template Enter<CardFreezeState<4>>();
  else
    this->template Enter<CardFreezeState<N>>();
}

template <int N>
void CardKind<N>::EnterPause() {
  this->template Enter<CardPauseState<N>>();
}

// The template bodies live in this .cpp, so each kind used elsewhere has to be instantiated here.
template class CardKind<1>;
template class CardKind<2>;
template class CardKind<3>;
template class CardKind<4>;
template class CardKind<5>;
template class CardKind<6>;
template class CardKind<7>;
template class CardKind<8>;
template class CardKind<9>;

// --- arrows

Arrow* MakeArrow(const ObjectTemplate& tmpl, Transform* bow, Level* level) {
  if (!tmpl || !bow) return nullptr;
  Transform* parent = level ? level->transform() : nullptr;
  GameObject* go = tmpl(bow->gameObject()->scene(), parent);
  if (!go) return nullptr;
  go->transform().SetPosition(bow->Position());
  go->transform().SetRotation(bow->Rotation());
  return go->GetComponent<Arrow>();
}

void PlaceAtBow(Arrow& arrow, Transform* bow) {
  arrow.transform()->SetPosition(bow->Position());
  arrow.transform()->SetRotation(bow->Rotation());
}

void Card2::OnAttackAnimationHit() {
  if (!TargetCharacter) return;
  if (!_arrow) {
    _arrow = MakeArrow(ArrowTemplate, BowTransform, _level);
    if (!_arrow) return;
    // Subscribed once, when the arrow is made. Subscribing again on reuse would deal the damage
    // twice for one hit.
    _arrowHit = _arrow->OnEnemyHit.Subscribe([this](Arrow& a, Character& t) { OnEnemyHit(a, t); });
  } else {
    PlaceAtBow(*_arrow, BowTransform);
  }
  // Init takes the start of the flight from the arrow's position, so the arrow must already be at
  // the bow.
  _arrow->Init(TargetCharacter);
  _arrow->SetColor(Color);
}

void Card2::OnEnemyHit(Arrow&, Character& target) { target.Hit(static_cast<float>(Damage), Color); }

void Card7::OnAttackAnimationHit() {
  if (!TargetCharacter) return;
  if (!_arrow1) {
    _arrow1 = MakeArrow(ArrowTemplate, BowTransform, _level);
    if (!_arrow1) return;
    _arrow1Hit = _arrow1->OnEnemyHit.Subscribe([this](Arrow& a, Character& t) { OnEnemyHit(a, t); });
  }
  // The second arrow is made the first time there is a second target. If it can't be made, the
  // first is still shot.
  if (!_arrow2 && TargetCharacter2) {
    _arrow2 = MakeArrow(ArrowTemplate, BowTransform, _level);
    if (_arrow2) _arrow2Hit = _arrow2->OnEnemyHit.Subscribe([this](Arrow& a, Character& t) { OnEnemyHit(a, t); });
  }
  PlaceAtBow(*_arrow1, BowTransform);
  _arrow1->Init(TargetCharacter);
  _arrow1->SetColor(Color);
  if (TargetCharacter2 && _arrow2) {
    PlaceAtBow(*_arrow2, BowTransform);
    _arrow2->Init(TargetCharacter2);
    _arrow2->SetColor(Color);
  }
}

void Card7::OnEnemyHit(Arrow&, Character& target) { target.Hit(static_cast<float>(Damage), Color); }

// --- area blows

template <int N>
void AreaCardKind<N>::OnAttackAnimationHit() {
  Character::OnAttackAnimationHit();
  if (AttackParticleSystem) AttackParticleSystem->Play();
}

template class AreaCardKind<4>;
template class AreaCardKind<8>;
template class AreaCardKind<9>;

void Card5::OnAttackAnimationHit() {
  Character::OnAttackAnimationHit();
  // The field itself is raised to 1, not a copy, and stays so until the card's states store the
  // next target position.
  HitPointPosition.y = 1;
  if (AttackParticleSystem) {
    AttackParticleSystem->transform()->SetPosition(HitPointPosition);
    AttackParticleSystem->Play();
  }
}

}  // namespace fh
