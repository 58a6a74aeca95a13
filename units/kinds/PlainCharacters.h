#pragma once
// The king, the archer and the catapult: bespoke kinds with their own health
// rules, immune to blows that carry a side.
#include <vector>

#include "units/kinds/CardCharacters.h"

namespace fh {

class Arrow;
class Building;
class CatapultProjectile;

class KingCharacter : public Character {
 public:
  static constexpr float kHealth = 40000;
  void Init(TeamColor color, Level* level) override;
  void Hit(float damage) override;
  void OnLevelPaused(bool isPaused) override;
};

class ArcherCharacter : public Character {
 public:
  static constexpr float kArrowDamage = 5;
  ObjectTemplate ArrowTemplate;
  Transform* BowTransform = nullptr;

  void Init(TeamColor color, Level* level) override;
  void Hit(float damage) override;
  void OnAttackAnimationHit() override;
  void OnEnemyHit(Arrow& arrow, Character& target);
  // Every arrow shot so far (each shot makes a new one).
  const std::vector<Arrow*>& Arrows() const { return _arrows; }

 private:
  std::vector<Arrow*> _arrows;
  SubscriptionSet _arrowHits;
};

class CatapultCharacter : public Character {
 public:
  static constexpr float kSplashRadius = 20;
  static constexpr float kSplashDamage = 5;
  ObjectTemplate ProjectileTemplate;
  Transform* ThrowTransform = nullptr;

  void Init(TeamColor color, Level* level) override;
  void Hit(float damage) override;
  void OnAttackAnimationHit() override;
  void OnEnemyHit(CatapultProjectile& projectile, Vec3 position);
  std::vector<Character*> GetClosestCharactersInRadius(Vec3 point, float radius) const;
  std::vector<Building*> GetClosestBuildingsInRadius(Vec3 point, float radius) const;
  const std::vector<CatapultProjectile*>& Projectiles() const { return _projectiles; }

 private:
  std::vector<CatapultProjectile*> _projectiles;
  SubscriptionSet _projectileHits;
};

}  // namespace fh
