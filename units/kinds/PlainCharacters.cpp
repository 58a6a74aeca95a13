/*
 * Sets up the king, the archer and the catapult, takes their damage and launches what they shoot.
 * Each Init runs the base Init, enters the kind's idle state and reports the spawn last. Blows
 * without a side go through TakeBlow into the kind's own die state. Archer and catapult make a new
 * projectile at each attack hit, keep it in a list with its subscription, and deal the damage when
 * the projectile reports back.
 */
#include "units/kinds/PlainCharacters.h"

#include "battle/Building.h"
#include "battle/Level.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "players/GameConfig.h"
#include "units/Targeting.h"
#include "units/projectiles/Arrow.h"
#include "units/projectiles/CatapultProjectile.h"
#include "units/states/archer/ArcherStates.h"
#include "units/states/catapult/CatapultStates.h"
#include "units/states/king/KingStates.h"
#include "units/states/swordman/SwordmanStates.h"

namespace fh {

namespace {
// A blow without side: it counts as Gray and kills at no health left.
template <typename DieState>
void TakeBlow(Character& c, float damage) {
  // Raised before the subtraction, so listeners still see the health from before the blow. Health
  // isn't cut off at zero here: 3 health and a blow of 5 leave -2.
  Character::Damaged.Raise(c, damage, TeamColor::Gray);
  c.Health -= damage;
  if (c.Health <= 0) c.Enter<DieState>();
}
}  // namespace

// --- king

void KingCharacter::Init(TeamColor color, Level* level) {
  Character::Init(color, level);
  Enter<KingIdleState>();
  // Set after the base Init, so the king starts with kHealth whatever that call leaves in the
  // field.
  Health = kHealth;
  Type = CharacterType::King;
  ReportSpawn();
}

void KingCharacter::Hit(float damage) { TakeBlow<KingDieState>(*this, damage); }

void KingCharacter::OnLevelPaused(bool isPaused) {
  Character::OnLevelPaused(isPaused);
  if (IsDead || !enabled()) return;
  // The king shares the swordman's pause state but returns to an idle state of its own.
  if (isPaused)
    Enter<SwordmanPauseState>();
  else
    Enter<KingIdleState>();
}

// --- archer

void ArcherCharacter::Init(TeamColor color, Level* level) {
  Character::Init(color, level);
  Enter<ArcherIdleState>();
  Type = CharacterType::Archer;
  Health = static_cast<float>(GameConfig::GetCharacterHealth(static_cast<int>(CharacterType::Archer)));
  ReportSpawn();
}

void ArcherCharacter::Hit(float damage) { TakeBlow<ArcherDieState>(*this, damage); }

void ArcherCharacter::OnAttackAnimationHit() {
  if (!TargetCharacter) return;
  Arrow* arrow = MakeArrow(ArrowTemplate, BowTransform, _level);
  if (!arrow) return;
  _arrows.push_back(arrow);
  // Each arrow is new, so each needs its own subscription; the set keeps those of earlier arrows
  // that may still be flying.
  _arrowHits += arrow->OnEnemyHit.Subscribe([this](Arrow& a, Character& t) { OnEnemyHit(a, t); });
  arrow->Init(TargetCharacter);
  arrow->SetColor(Color);
}

// The blow carries no side, so a card unit killed by it raises no star.
void ArcherCharacter::OnEnemyHit(Arrow&, Character& target) { target.Hit(kArrowDamage); }

// --- catapult

void CatapultCharacter::Init(TeamColor color, Level* level) {
  Character::Init(color, level);
  Enter<CatapultIdleState>();
  Type = CharacterType::Catapult;
  AttackRotationSpeed = 2;
  ReportSpawn();
}

void CatapultCharacter::Hit(float damage) { TakeBlow<CatapultDieState>(*this, damage); }

void CatapultCharacter::OnAttackAnimationHit() {
  if (!ProjectileTemplate || !ThrowTransform) return;
  Transform* parent = _level ? _level->transform() : nullptr;
  GameObject* go = ProjectileTemplate(gameObject()->scene(), parent);
  if (!go) return;
  // The stone has to be at the throwing point before Init, which reads the start of the flight
  // from its position.
  go->transform().SetPosition(ThrowTransform->Position());
  go->transform().SetRotation(ThrowTransform->Rotation());
  auto* projectile = go->GetComponent<CatapultProjectile>();
  if (!projectile) return;
  _projectiles.push_back(projectile);
  _projectileHits += projectile->OnEnemyHit.Subscribe(
      [this](CatapultProjectile& p, Vec3 position) { OnEnemyHit(p, position); });
  // The aim is fixed at the throw and a unit comes before a building. Unlike an arrow, the stone
  // doesn't follow a unit that walks on.
  Vec3 aim{};
  if (TargetCharacter)
    aim = TargetCharacter->Position();
  else if (TargetBuilding)
    aim = TargetBuilding->transform()->Position();
  projectile->Init(aim);
  projectile->SetColor(Color);
}

void CatapultCharacter::OnEnemyHit(CatapultProjectile&, Vec3 position) {
  // The units are gathered into a list of their own before the first blow, so a death during the
  // loop can't change what is being walked. Units lose kSplashDamage without a side, while
  // buildings get a hit of 1 in the catapult's colour.
  for (Character* c : GetClosestCharactersInRadius(position, kSplashRadius)) c->Hit(kSplashDamage);
  for (Building* b : GetClosestBuildingsInRadius(position, kSplashRadius)) b->BuildingHit(Color, 1);
}

// Without a level the list comes back empty, so a landing then hits nothing.
std::vector<Character*> CatapultCharacter::GetClosestCharactersInRadius(Vec3 point, float radius) const {
  std::vector<Character*> out;
  if (_level) UnitsInRadius(*_level, Color, point, radius, out);
  return out;
}

std::vector<Building*> CatapultCharacter::GetClosestBuildingsInRadius(Vec3 point, float radius) const {
  std::vector<Building*> out;
  if (_level) BuildingsInRadius(*_level, Color, point, radius, out);
  return out;
}

}  // namespace fh
