#pragma once
// The states of the nine card kinds. They share one shape and differ by
// kind in how many attackers of a colour may claim one target and in what
// the attack animation's hit frame does (see CardRules).
#include <vector>

#include "engine/core/Event.h"
#include "units/State.h"
#include "units/Targeting.h"

namespace fh {

enum class CardBlow {
  Single,          // the current target takes the blow (cards 1, 3, 6)
  Shot,            // the unit shoots at the hit frame (cards 2, 7)
  AreaAtHitPoint,  // every unit around the kind's hit point (cards 4, 8, 9)
  AreaAtTarget,    // every unit around where the target stood (card 5)
};

struct CardRules {
  int claimLimit;  // kNoClaimLimit: any number of attackers
  bool claims;     // claims its targets on attack and releases them
  CardBlow blow;
};

constexpr CardRules CardRulesOf(int kind) {
  switch (kind) {
    case 1: return {kNoClaimLimit, false, CardBlow::Single};
    case 2: return {0, true, CardBlow::Shot};
    case 3: return {2, true, CardBlow::Single};
    case 4: return {2, true, CardBlow::AreaAtHitPoint};
    case 5: return {2, true, CardBlow::AreaAtTarget};
    case 6: return {kNoClaimLimit, false, CardBlow::Single};
    case 7: return {2, true, CardBlow::Shot};
    default: return {2, true, CardBlow::AreaAtHitPoint};  // 8, 9
  }
}

// Reach added to AttackDistance when an attack looks for its next target.
constexpr float kRetargetMargin = 0.3f;

template <int N>
class CardIdleState : public State {
 public:
  CardIdleState(Character* c, Level* l);
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Idle; }
};

template <int N>
class CardRunState : public State {
 public:
  CardRunState(Character* c, Level* l) : State(c, l) {}
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }
  void HandleRun(const TargetChoice& target);

 private:
  Character* _targetCharacter = nullptr;
  bool _isClosestTargetCharacter = false;
  Vec3 _position;
};

// What every card attack does: it stands, plays AttackState at HitSpeed / 60
// and follows the animation's hit frame and end while it is current.
class CardAttackBase : public State {
 public:
  CardAttackBase(Character* c, Level* l);
  void OnStateEnter() override;
  void OnStateExit() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Attack; }
  virtual void OnAttackAnimationHit() {}
  virtual void OnAttackAnimationCompleted() = 0;

 private:
  Subscription _hit, _completed;
};

template <int N>
class CardAttackState : public CardAttackBase {
 public:
  using CardAttackBase::CardAttackBase;
  void OnStateExit() override;
  void OnAttackAnimationHit() override;
  void OnAttackAnimationCompleted() override;

 private:
  std::vector<Character*> _attackRangeCharacters;
};

// The double archer: a second target within 60 degrees of the first.
template <>
class CardRunState<7> : public State {
 public:
  CardRunState(Character* c, Level* l) : State(c, l) {}
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }
  void HandleRun(const TargetChoice& target);

 private:
  Character* _targetCharacter = nullptr;
  Character* _targetCharacter2 = nullptr;
  bool _isClosestTargetCharacter = false;
  std::vector<Vec3> _targetTransforms;
};

template <>
class CardAttackState<7> : public CardAttackBase {
 public:
  using CardAttackBase::CardAttackBase;
  void OnStateExit() override;
  void OnAttackAnimationCompleted() override;

 private:
  std::vector<Character*> _targetCharacters;
};

template <int N>
class CardDieState : public State {
 public:
  CardDieState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Die; }
};

template <int N>
class CardFreezeState : public State {
 public:
  CardFreezeState(Character* c, Level* l);
  void Tick() override;
  CharacterState GetCharacterStateId() const override { return CharacterState::Freeze; }
};

template <int N>
class CardPauseState : public State {
 public:
  CardPauseState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Pause; }
};

// Every card kind celebrates here.
class WinState : public State {
 public:
  WinState(Character* c, Level* l);
  CharacterState GetCharacterStateId() const override { return CharacterState::Win; }
};

using Card1IdleState = CardIdleState<1>;
using Card2IdleState = CardIdleState<2>;
using Card3IdleState = CardIdleState<3>;
using Card4IdleState = CardIdleState<4>;
using Card5IdleState = CardIdleState<5>;
using Card6IdleState = CardIdleState<6>;
using Card7IdleState = CardIdleState<7>;
using Card8IdleState = CardIdleState<8>;
using Card9IdleState = CardIdleState<9>;
using Card1RunState = CardRunState<1>;
using Card2RunState = CardRunState<2>;
using Card3RunState = CardRunState<3>;
using Card4RunState = CardRunState<4>;
using Card5RunState = CardRunState<5>;
using Card6RunState = CardRunState<6>;
using Card7RunState = CardRunState<7>;
using Card8RunState = CardRunState<8>;
using Card9RunState = CardRunState<9>;
using Card1AttackState = CardAttackState<1>;
using Card2AttackState = CardAttackState<2>;
using Card3AttackState = CardAttackState<3>;
using Card4AttackState = CardAttackState<4>;
using Card5AttackState = CardAttackState<5>;
using Card6AttackState = CardAttackState<6>;
using Card7AttackState = CardAttackState<7>;
using Card8AttackState = CardAttackState<8>;
using Card9AttackState = CardAttackState<9>;
// Card 7 dies through Card1DieState.
using Card1DieState = CardDieState<1>;
using Card2DieState = CardDieState<2>;
using Card3DieState = CardDieState<3>;
using Card4DieState = CardDieState<4>;
using Card5DieState = CardDieState<5>;
using Card6DieState = CardDieState<6>;
using Card8DieState = CardDieState<8>;
using Card9DieState = CardDieState<9>;
// Card 8 freezes through Card4FreezeState.
using Card1FreezeState = CardFreezeState<1>;
using Card2FreezeState = CardFreezeState<2>;
using Card3FreezeState = CardFreezeState<3>;
using Card4FreezeState = CardFreezeState<4>;
using Card5FreezeState = CardFreezeState<5>;
using Card6FreezeState = CardFreezeState<6>;
using Card7FreezeState = CardFreezeState<7>;
using Card9FreezeState = CardFreezeState<9>;
using Card1PauseState = CardPauseState<1>;
using Card2PauseState = CardPauseState<2>;
using Card3PauseState = CardPauseState<3>;
using Card4PauseState = CardPauseState<4>;
using Card5PauseState = CardPauseState<5>;
using Card6PauseState = CardPauseState<6>;
using Card7PauseState = CardPauseState<7>;
using Card8PauseState = CardPauseState<8>;
using Card9PauseState = CardPauseState<9>;

}  // namespace fh
