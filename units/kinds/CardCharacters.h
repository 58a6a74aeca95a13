#pragma once
// The nine collectable card kinds. They take their statistics from their
// card, show their side by material, die into their die state and raise a
// star when a Blue card blow kills them.
#include <functional>

#include "units/Character.h"

namespace fh {

class Arrow;
class GameObject;
class Scene;

// Builds one object of a template under `parent`.
using ObjectTemplate = std::function<GameObject*(Scene& scene, Transform* parent)>;

class CardCharacter : public Character {
 public:
  int CardLevel = 0;
  float CardPower = 0;

  void SetCardConfig(const CardConfig& cardConfig, int cardLevel) override;
  void UpdateColor() override;
  void FreezeCharacter() override;
  void UnFreezeCharacter() override;
  void OnLevelPaused(bool isPaused) override;
  void Hit(float damage) override;
  void Hit(float damage, TeamColor color) override;
  void UpdateSkin(bool isMe) { (void)isMe; UpdateColor(); }

  // The kind's own states.
  virtual void EnterIdle() = 0;
  virtual void EnterDie() = 0;
  virtual void EnterFreeze() = 0;
  virtual void EnterPause() = 0;

 protected:
  // Cards 4, 5, 8 and 9 strike an area and take its reach from their card.
  virtual bool TakesAreaFromCard() const { return false; }
};

template <int N>
class CardKind : public CardCharacter {
 public:
  static constexpr int kKind = N;
  void Init(TeamColor color, Level* level) override;
  void EnterIdle() override;
  void EnterDie() override;
  void EnterFreeze() override;
  void EnterPause() override;

 protected:
  bool TakesAreaFromCard() const override { return N == 4 || N == 5 || N == 8 || N == 9; }
};

// Shooting cards: one arrow object per unit, made on first use and reused.
class Card1 : public CardKind<1> {};

class Card2 : public CardKind<2> {
 public:
  ObjectTemplate ArrowTemplate;
  Transform* BowTransform = nullptr;
  void OnAttackAnimationHit() override;
  void OnEnemyHit(Arrow& arrow, Character& target);
  Arrow* CurrentArrow() const { return _arrow; }

 private:
  Arrow* _arrow = nullptr;
  Subscription _arrowHit;
};

class Card3 : public CardKind<3> {};

// Area blows around a point in front of the unit (cards 4, 8, 9).
template <int N>
class AreaCardKind : public CardKind<N> {
 public:
  UnitEffect* AttackParticleSystem = nullptr;
  Transform* HitPointTransform = nullptr;
  void OnAttackAnimationHit() override;
};

class Card4 : public AreaCardKind<4> {};

// Area blow around where its target stood.
class Card5 : public CardKind<5> {
 public:
  UnitEffect* AttackParticleSystem = nullptr;
  Vec3 HitPointPosition;
  void OnAttackAnimationHit() override;
};

class Card6 : public CardKind<6> {};

// Two arrows at two targets.
class Card7 : public CardKind<7> {
 public:
  ObjectTemplate ArrowTemplate;
  Transform* BowTransform = nullptr;
  void OnAttackAnimationHit() override;
  void OnEnemyHit(Arrow& arrow, Character& target);
  Arrow* FirstArrow() const { return _arrow1; }
  Arrow* SecondArrow() const { return _arrow2; }

 private:
  Arrow* _arrow1 = nullptr;
  Arrow* _arrow2 = nullptr;
  Subscription _arrow1Hit, _arrow2Hit;
};

class Card8 : public AreaCardKind<8> {};
class Card9 : public AreaCardKind<9> {};

// Makes an arrow from `tmpl` at the bow's pose as a child of the level's object.
Arrow* MakeArrow(const ObjectTemplate& tmpl, Transform* bow, Level* level);
// Places a reused arrow at the bow with the bow's rotation.
void PlaceAtBow(Arrow& arrow, Transform* bow);

}  // namespace fh
