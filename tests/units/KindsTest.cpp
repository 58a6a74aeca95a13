// The kinds: hit rules with and without a side, stars, card statistics,
// colours, area blows, shooting and the catapult splash.
#include <cstring>

#include "battle/Building.h"
#include "engine/core/Time.h"
#include "tests/units/UnitFixture.h"
#include "units/UnitView.h"
#include "units/kinds/CardCharacters.h"
#include "units/kinds/PlainCharacters.h"
#include "units/kinds/Stickman.h"
#include "units/projectiles/Arrow.h"
#include "units/projectiles/CatapultProjectile.h"
#include "units/states/cards/CardStates.h"

namespace fh {
namespace {

class KindsTest : public UnitTest {
 protected:
  // Counts star signals for the whole life of the fixture, units of each side included, so a test
  // can also show that a death gave none.
  KindsTest() { _starSub = Character::IncreaseStar.Subscribe([this] { ++stars; }); }
  int stars = 0;

 private:
  Subscription _starSub;
};

// The star belongs to the fatal blow, not to a wounding one: 12 - 5 leaves 7 and no star, and the
// next 7 brings both death and star. Both the victim's side and the side carried by the blow are
// varied below.
TEST_F(KindsTest, ABlueCardKillGivesOneStarAndOthersNone) {
  Character* red = Stander(CharacterType::Card5, TeamColor::Red, {}, 12);
  red->Hit(5, TeamColor::Blue);
  EXPECT_FLOAT_EQ(red->Health, 7);
  EXPECT_EQ(stars, 0);
  red->Hit(7, TeamColor::Blue);
  EXPECT_EQ(stars, 1);
  EXPECT_TRUE(red->IsDead);
  EXPECT_EQ(red->State, CharacterState::Die);
  red->Hit(7, TeamColor::Blue);  // already dead: ignored
  EXPECT_EQ(stars, 1);

  Character* blue = Stander(CharacterType::Card3, TeamColor::Blue, {}, 3);
  blue->Hit(10, TeamColor::Red);
  EXPECT_TRUE(blue->IsDead);
  EXPECT_EQ(stars, 1);

  // A blow without side kills without a star.
  Character* yellow = Stander(CharacterType::Card1, TeamColor::Yellow, {}, 3);
  // Health stops at zero: 3 - 5 is stored as 0, not -2.
  yellow->Hit(5);
  EXPECT_TRUE(yellow->IsDead);
  EXPECT_FLOAT_EQ(yellow->Health, 0);
  EXPECT_EQ(stars, 1);
}

// The kinds listed here react to a blow only when it names no side. 100 points from Blue leave the
// health at 5, and 5 points without a side then kill. An attack meant to hurt them therefore has
// to use the form of Hit without a colour.
TEST_F(KindsTest, PlainKindsIgnoreBlowsThatCarryASide) {
  for (CharacterType t : {CharacterType::Swordman, CharacterType::King, CharacterType::Archer, CharacterType::Catapult}) {
    Character* c = Stander(t, TeamColor::Red, {}, 5);
    c->Hit(100, TeamColor::Blue);
    EXPECT_FLOAT_EQ(c->Health, 5) << ToString(t);
    EXPECT_FALSE(c->IsDead) << ToString(t);
    c->Hit(5);
    EXPECT_TRUE(c->IsDead) << ToString(t);
    EXPECT_EQ(c->State, CharacterState::Die) << ToString(t);
  }
  EXPECT_EQ(stars, 0);
}

TEST_F(KindsTest, CardsTakeTheirStatisticsFromTheirCard) {
  // One zero-based id picks both the card's table entry and its unit type. Level 3 is used so that
  // a unit reading the level 1 figures would be found out wherever the two differ.
  for (int id = 0; id < 9; ++id) {
    const CardConfig& card = cards[static_cast<size_t>(id)];
    auto type = CardCharacterType(id);
    auto* c = static_cast<CardCharacter*>(Spawn(type, TeamColor::Red, {}, 3));
    EXPECT_EQ(c->Type, type);
    EXPECT_EQ(c->CardLevel, 3);
    EXPECT_EQ(c->Damage, card.GetDamage(3));
    EXPECT_EQ(c->HitSpeed, card.GetHitSpeed(3));
    EXPECT_FLOAT_EQ(c->Health, static_cast<float>(card.GetHitpoint(3)));
    EXPECT_FLOAT_EQ(c->AttackDistance, card.AttackDistance);
    EXPECT_FLOAT_EQ(c->MovementSpeed, card.MovementSpeed);
    EXPECT_FLOAT_EQ(c->CardPower, card.PowerAt(3));
    // Zero-based ids again: Card4, Card5, Card8 and Card9 strike an area. The radius of the other
    // kinds is not checked.
    bool area = id == 3 || id == 4 || id == 7 || id == 8;
    if (area) {
      EXPECT_FLOAT_EQ(c->DamageAreaRadius, card.DamageAreaRadius) << id;
    }
    // Shown in the side's character material on every part.
    for (UnitRenderer* r : c->Renderers) EXPECT_EQ(r->Material, *materials->GetCharacterMaterial(TeamColor::Red));
  }
  // The swordman swaps its whole body mesh instead.
  auto* s = SpawnAs<Stickman>(CharacterType::Swordman, TeamColor::Green, {});
  EXPECT_EQ(s->BodyRenderer->MeshName, materials->GetCharacterMesh(TeamColor::Green)->Name);
  // Gray has no mesh of its own, so the body keeps the one named first in the kind's template.
  auto* gray = SpawnAs<Stickman>(CharacterType::Swordman, TeamColor::Gray, {});
  EXPECT_EQ(gray->BodyRenderer->MeshName, UnitTemplateData::Current().Kind(CharacterType::Swordman).Renderers[0].Mesh);
}

TEST_F(KindsTest, AttackAnimationRunsAtHitSpeedOverSixty) {
  Character* c = Spawn(CharacterType::Card6, TeamColor::Blue, {}, 2);
  Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1});
  c->Enter<Card6RunState>();
  // Ticked by hand instead of waiting for the 0.3 s clock. With an enemy one unit away, this
  // single tick takes the run state to Attack, where the animator speed is set; a HitSpeed of 90,
  // for example, would give 1.5.
  c->GetState()->Tick();
  ASSERT_EQ(c->State, CharacterState::Attack);
  EXPECT_FLOAT_EQ(c->animator->speed, static_cast<float>(c->HitSpeed) / 60.0f);
}

// The blows are triggered by calling OnAttackAnimationHit directly, so no animation has to play.
// Victims have 1000 health to survive, which lets the exact loss be read off.
TEST_F(KindsTest, AreaBlowsHitEveryLiveEnemyAroundTheirCentre) {
  // Card 5: centred where the target stood when the blow was aimed.
  auto* c5 = SpawnAs<Card5>(CharacterType::Card5, TeamColor::Blue, {0, 0, 0});
  Character* target = Stander(CharacterType::Card1, TeamColor::Red, {0, 0.4f, 4}, 1000);
  Character* beside = Stander(CharacterType::Card1, TeamColor::Yellow, {1, 0.4f, 4}, 1000);   // 1 from centre
  Character* beyond = Stander(CharacterType::Card1, TeamColor::Red, {0, 0.4f, 6}, 1000);      // 4
  // Half a unit from the centre, closer than any of the enemies left in reach, so only its side
  // can spare it.
  Character* friendly = Stander(CharacterType::Card1, TeamColor::Blue, {0, 0.4f, 4.5f}, 1000);
  c5->Enter<Card5RunState>();
  c5->GetState()->Tick();
  ASSERT_EQ(c5->State, CharacterState::Attack);
  EXPECT_TRUE(NearlyEqual(c5->HitPointPosition, {0, 0.4f, 4}));
  // The blow uses the point stored when the attack began, so moving the target now does not move
  // the centre. The figures beside the units are squared distances: 5.8 - 4 = 1.8, and 1.8 squared
  // is 3.24. That square is held against the radius of 2.5 as it stands, so a unit 1.8 away is
  // spared and one 1 away is hit.
  target->transform()->SetPosition({0, 0.4f, 5.8f});  // walks off: the blow stays where it stood
  c5->OnAttackAnimationHit();
  float dmg = static_cast<float>(c5->Damage);
  EXPECT_FLOAT_EQ(target->Health, 1000 - 0);  // 3.24 from the centre: radius is 2.5
  EXPECT_FLOAT_EQ(beside->Health, 1000 - dmg);
  EXPECT_FLOAT_EQ(beyond->Health, 1000);
  EXPECT_FLOAT_EQ(friendly->Health, 1000);
  // The blow raises the stored point to height 1 while x and z stay as aimed, and the effect plays
  // at that raised point.
  EXPECT_FLOAT_EQ(c5->HitPointPosition.y, 1);
  EXPECT_EQ(c5->AttackParticleSystem->Plays, 1);
  EXPECT_TRUE(NearlyEqual(c5->AttackParticleSystem->LastPlayPosition, {0, 1, 4}));

  // Card 4: centred on its hit point in front of it at the moment of the blow.
  auto* c4 = SpawnAs<Card4>(CharacterType::Card4, TeamColor::Blue, {10, 0, 0});
  Character* front = Stander(CharacterType::Card1, TeamColor::Red, {10, 0, 1}, 1000);
  Character* behind = Stander(CharacterType::Card1, TeamColor::Red, {10, 0, -1}, 1000);
  c4->Enter<Card4RunState>();
  c4->GetState()->Tick();
  ASSERT_EQ(c4->State, CharacterState::Attack);
  c4->OnAttackAnimationHit();
  EXPECT_FLOAT_EQ(front->Health, 1000 - static_cast<float>(c4->Damage));
  EXPECT_FLOAT_EQ(behind->Health, 1000);
  EXPECT_EQ(c4->AttackParticleSystem->Plays, 1);
  // Turned round, the same blow reaches the other one.
  c4->transform()->SetRotation(Quat::Euler(0, 180, 0));
  c4->OnAttackAnimationHit();
  EXPECT_FLOAT_EQ(behind->Health, 1000 - static_cast<float>(c4->Damage));
}

// An arrow keeps its last turn for the direction it was computed for: every
// frame of a flight, of the wait after it and of a second shot, with the target
// standing and moved, its rotation is the one the full look-up writes.
TEST_F(KindsTest, AnArrowTurnsAsTheFullLookUpEveryFrame) {
  auto* c2 = SpawnAs<Card2>(CharacterType::Card2, TeamColor::Blue, {0, 0, 0});
  c2->Enter<StandState>();
  Character* t = Stander(CharacterType::Card1, TeamColor::Red, {0.5f, 0, 2}, 1000);
  c2->TargetCharacter = t;
  Transform& scratch = engine.scene().CreateObject("scratch", level->transform())->transform();
  int checked = 0, moved = 0;
  for (int shot = 0; shot < 2; ++shot) {
    c2->OnAttackAnimationHit();
    Arrow* arrow = c2->CurrentArrow();
    ASSERT_TRUE(arrow);
    for (int frame = 0; frame < 40 && arrow->gameObject()->activeSelf(); ++frame) {
      if (frame == 16 || frame == 30) {
        t->transform()->SetPosition(t->Position() + Vec3{0.25f, 0, -0.125f});
        ++moved;
      }
      const Vec3 toTarget = t->Position() - arrow->transform()->Position();
      scratch.SetRotation(arrow->transform()->Rotation());
      if (toTarget.SqrMagnitude() > 1e-12f) {
        const Vec3 e = Quat::LookRotation(toTarget).ToEuler();
        scratch.SetEulerAngles({e.x - 90.0f, e.y, e.z});
      }
      engine.Step();
      if (!arrow->gameObject()->activeSelf()) break;
      const Quat got = arrow->transform()->Rotation(), want = scratch.Rotation();
      ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "shot " << shot << " frame " << frame;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
  EXPECT_GE(moved, 2);
}

TEST_F(KindsTest, ShootingCardsReuseTheirArrowsAndTheArcherMakesOnePerShot) {
  // The shooters stand still so that only these shots are made.
  auto* c2 = SpawnAs<Card2>(CharacterType::Card2, TeamColor::Blue, {0, 0, 0});
  c2->Enter<StandState>();
  Character* t = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 2}, 1000);
  c2->TargetCharacter = t;
  c2->OnAttackAnimationHit();
  Arrow* first = c2->CurrentArrow();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsStarted());
  // The arrow hangs under the level, not under the shooter, so the shooter's own movement does not
  // drag it along in flight.
  EXPECT_EQ(first->transform()->Parent(), level->transform());
  // An arrow needs 0.1 s per unit and is hidden 0.1 s after arriving, so about 0.3 s covers this
  // shot at 2 units. It has to be finished before the next blow, because that one takes the same
  // arrow.
  Run(0.5);
  EXPECT_FLOAT_EQ(t->Health, 1000 - static_cast<float>(c2->Damage));  // blow with the shooter's side
  c2->OnAttackAnimationHit();
  EXPECT_EQ(c2->CurrentArrow(), first);
  // The second shot starts the same object from the bow again.
  EXPECT_TRUE(NearlyEqual(first->transform()->Position(), c2->BowTransform->Position(), 0.05f));

  auto* c7 = SpawnAs<Card7>(CharacterType::Card7, TeamColor::Blue, {5, 0, 0});
  c7->Enter<StandState>();
  Character* t2 = Stander(CharacterType::Card1, TeamColor::Red, {5, 0, 2}, 1000);
  // This is the first card's target, about 5.4 units away, so the flight takes roughly 0.54 s and
  // the later one-second runs are long enough for it.
  c7->TargetCharacter = t;
  c7->OnAttackAnimationHit();
  EXPECT_TRUE(c7->FirstArrow());
  EXPECT_FALSE(c7->SecondArrow());  // made only once there is a second target
  c7->TargetCharacter2 = t2;
  Run(1);
  // With both targets set, one blow shoots at each of them; the second arrow is created at this
  // point and aimed at the second target.
  c7->OnAttackAnimationHit();
  ASSERT_TRUE(c7->SecondArrow());
  EXPECT_EQ(c7->SecondArrow()->Target(), t2);
  Run(1);
  EXPECT_FLOAT_EQ(t2->Health, 1000 - static_cast<float>(c7->Damage));

  auto* archer = SpawnAs<ArcherCharacter>(CharacterType::Archer, TeamColor::Blue, {-5, 0, 0});
  archer->Enter<StandState>();
  Character* s = Stander(CharacterType::Swordman, TeamColor::Red, {-5, 0, 2}, 12);
  archer->TargetCharacter = s;
  archer->OnAttackAnimationHit();
  // Fired with no time in between, so both arrows are in the air together and cannot share an
  // object. The Swordman ignores blows that carry a side, so the fall from 12 to 2 also shows that
  // these carry none.
  archer->OnAttackAnimationHit();
  ASSERT_EQ(archer->Arrows().size(), 2u);
  EXPECT_NE(archer->Arrows()[0], archer->Arrows()[1]);
  Run(1);
  EXPECT_FLOAT_EQ(s->Health, 2);  // two arrows of 5 without side
  EXPECT_FALSE(archer->Arrows()[0]->gameObject()->activeSelf());  // spent arrows are hidden
}

// Distances are squared again and counted from the landing point at the origin: 4 squared is 16
// and hurts, 5 squared is 25 and does not. The targets stand at height 0.5, the height at which a
// stone lands, so only x and z matter. Units lose 5 and buildings 1.
TEST_F(KindsTest, CatapultSplashHurtsUnitsAndBuildingsBelowTwenty) {
  auto* cat = SpawnAs<CatapultCharacter>(CharacterType::Catapult, TeamColor::Blue, {0, 0, -10});
  cat->Enter<StandState>();
  Character* unit = Stander(CharacterType::Swordman, TeamColor::Red, {4, 0.5f, 0}, 12);    // 16 from the landing
  Building* building = AddBuilding(TeamColor::Red, {-5, 0.5f, 0});                        // 25
  Building* gray = AddBuilding(TeamColor::Gray, {0, 0.5f, 3});                            // 9
  Building* own = AddBuilding(TeamColor::Blue, {0, 0.5f, 1});
  Character* card = Stander(CharacterType::Card1, TeamColor::Red, {0, 0.5f, -2}, 12);     // 4
  // Noted before the throw, because the buildings' starting health is not set by this test.
  int bh = building->Health, gh = gray->Health, oh = own->Health;
  cat->TargetCharacter = nullptr;
  cat->TargetBuilding = nullptr;
  cat->OnAttackAnimationHit();  // no target: aims at the origin
  ASSERT_EQ(cat->Projectiles().size(), 1u);
  CatapultProjectile* p = cat->Projectiles()[0];
  // Waits for the projectile's own flight time, which depends on the distance thrown, plus a
  // little for the frame in which it lands.
  Run(p->LerpDuration() + 0.1);
  EXPECT_FLOAT_EQ(unit->Health, 7);
  EXPECT_FLOAT_EQ(card->Health, 7);  // without side: cards take it too
  EXPECT_EQ(building->Health, bh);
  EXPECT_EQ(gray->Health, gh - 1);
  EXPECT_EQ(own->Health, oh);
  // A second throw is a new projectile.
  cat->TargetBuilding = building;
  cat->OnAttackAnimationHit();
  EXPECT_EQ(cat->Projectiles().size(), 2u);
  EXPECT_NE(cat->Projectiles()[1], p);
}

}  // namespace
}  // namespace fh
