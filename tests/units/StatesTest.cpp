// The state machines: decisions on the tick, the swordman's blow trade, the
// king's kill on contact, range claims of the card kinds, the archer's and
// the catapult's reach, attack states paced by the animation events.
#include "tests/units/UnitFixture.h"
#include "units/kinds/CardCharacters.h"
#include "units/kinds/PlainCharacters.h"
#include "units/kinds/Stickman.h"
#include "units/states/archer/ArcherStates.h"
#include "units/states/cards/CardStates.h"
#include "units/states/catapult/CatapultStates.h"
#include "units/states/king/KingStates.h"
#include "units/states/swordman/SwordmanStates.h"

namespace fh {
namespace {

class StatesTest : public UnitTest {
 protected:
  // The unit's own run state, entered and ticked once now.
  template <typename RunState>
  void RunTick(Character* c) {
    c->Enter<RunState>();
    c->GetState()->Tick();
  }
};

TEST_F(StatesTest, SwordmanDecidesOnItsSecondTickAndCelebratesWithoutTargets) {
  Character* c = Spawn(CharacterType::Swordman, TeamColor::Blue, {});
  AddBuilding(TeamColor::Red, {0, 0, 10});
  engine.Step(0.01);
  NextTick();
  EXPECT_EQ(c->State, CharacterState::Idle);  // first tick only counts
  NextTick();
  EXPECT_EQ(c->State, CharacterState::Run);

  Character* lonely = Spawn(CharacterType::Swordman, TeamColor::Red, {});
  level->BuildingList.clear();
  c->Enter<StandState>();  // a live enemy for the Red unit ...
  NextTick();
  NextTick();
  EXPECT_EQ(lonely->State, CharacterState::Run);
  c->Hit(100);  // ... gone: the running unit celebrates on its next tick
  NextTick();
  EXPECT_EQ(lonely->State, CharacterState::Win);
}

TEST_F(StatesTest, CardIdleDecidesOnItsFirstTick) {
  Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, {});
  engine.Step(0.01);
  NextTick();
  EXPECT_EQ(c->State, CharacterState::Win);  // nothing to attack
  Character* d = Spawn(CharacterType::Card1, TeamColor::Blue, {});
  AddBuilding(TeamColor::Gray, {4, 0, 4});
  NextTick();
  EXPECT_EQ(d->State, CharacterState::Run);
}

TEST_F(StatesTest, SwordmenTradeBlowsOncePerPair) {
  struct Case {
    float a, b, leftA, leftB;
  } cases[] = {{3, 1, 2, 0}, {1, 1, 0, 0}, {1, 3, 0, 2}};
  for (const Case& k : cases) {
    Character* a = Spawn(CharacterType::Swordman, TeamColor::Blue, {0, 0, 0});
    Character* b = Stander(CharacterType::Swordman, TeamColor::Red, {0, 0, 1.2f}, k.b);
    a->Health = k.a;
    RunTick<SwordmanRunState>(a);
    EXPECT_FLOAT_EQ(a->Health, k.leftA) << k.a << " vs " << k.b;
    EXPECT_FLOAT_EQ(b->Health, k.leftB) << k.a << " vs " << k.b;
    EXPECT_EQ(a->IsDead, k.leftA <= 0);
    EXPECT_EQ(b->IsDead, k.leftB <= 0);
    // Both remember the pair: a second contact trades nothing.
    EXPECT_EQ(a->DamageTakenCharacters(), std::vector<int>{b->Id});
    EXPECT_EQ(b->DamageTakenCharacters(), std::vector<int>{a->Id});
    TradeBlows(*a, *b);
    EXPECT_FLOAT_EQ(a->Health, k.leftA);
    EXPECT_FLOAT_EQ(b->Health, k.leftB);
    a->Die(false, true, false);
    b->Die(false, true, false);
  }
}

TEST_F(StatesTest, TheContactRuleNeedsASquaredDistanceBelowTwo) {
  Character* a = Spawn(CharacterType::Swordman, TeamColor::Blue, {0, 0, 0});
  Character* b = Stander(CharacterType::Swordman, TeamColor::Red, {1, 0, 1}, 5);  // exactly 2
  a->Health = 5;
  RunTick<SwordmanRunState>(a);
  EXPECT_FLOAT_EQ(b->Health, 5);
  EXPECT_EQ(a->TargetCharacter, nullptr);
  b->transform()->SetPosition({1, 0, 0.99f});
  a->GetState()->Tick();
  EXPECT_EQ(a->TargetCharacter, b);
  EXPECT_TRUE(a->IsDead);
  EXPECT_TRUE(b->IsDead);
}

TEST_F(StatesTest, AFrozenUnitTouchedBySwordmanDiesAndHurtsNobody) {
  Character* a = Spawn(CharacterType::Swordman, TeamColor::Blue, {0, 0, 0});
  Character* frozen = Stander(CharacterType::Card3, TeamColor::Red, {0, 0, 1}, 500);
  a->Health = 1;
  frozen->FreezeCharacter();  // a frozen unit is still a live target
  ASSERT_EQ(frozen->State, CharacterState::Freeze);
  RunTick<SwordmanRunState>(a);
  EXPECT_TRUE(frozen->IsDead);
  EXPECT_FLOAT_EQ(a->Health, 1);
  EXPECT_EQ(frozen->DamageTakenCharacters(), std::vector<int>{a->Id});

  // Both frozen: nothing happens.
  Character* b = Stander(CharacterType::Swordman, TeamColor::Red, {0, 0, -1}, 1);
  b->FreezeCharacter();
  b->Enter<StandState>();
  a->FreezeCharacter();
  RunTick<SwordmanRunState>(a);
  EXPECT_FALSE(b->IsDead);
  EXPECT_FLOAT_EQ(a->Health, 1);
}

TEST_F(StatesTest, KingKillsOnContactAndKeepsWalking) {
  auto* king = SpawnAs<KingCharacter>(CharacterType::King, TeamColor::Blue, {0, 0, 0});
  EXPECT_FLOAT_EQ(king->Health, 40000);
  Character* victim = Stander(CharacterType::Card8, TeamColor::Red, {0, 0, 1.3f}, 3000);
  Character* other = Stander(CharacterType::Swordman, TeamColor::Red, {0, 0, 6}, 3000);
  RunTick<KingRunState>(king);
  EXPECT_TRUE(victim->IsDead);
  EXPECT_EQ(king->State, CharacterState::Run);
  EXPECT_FLOAT_EQ(king->Health, 40000);
  // Next tick it goes on to the next target; out of reach nobody is hit.
  king->GetState()->Tick();
  EXPECT_FALSE(other->IsDead);
  EXPECT_EQ(king->State, CharacterState::Run);

  // Paused and resumed, it comes back through its idle state to its own run.
  level->PauseLevel(true);
  EXPECT_EQ(king->State, CharacterState::Pause);
  EXPECT_NE(dynamic_cast<SwordmanPauseState*>(king->GetState()), nullptr);
  level->PauseLevel(false);
  EXPECT_NE(dynamic_cast<KingIdleState*>(king->GetState()), nullptr);
  other->Enter<StandState>();
  other->transform()->SetPosition({0, 0, 0.5f});
  NextTick();  // waits
  NextTick();  // runs
  NextTick();  // kills
  EXPECT_NE(dynamic_cast<KingRunState*>(king->GetState()), nullptr);
  EXPECT_TRUE(other->IsDead);

  // Freezing only shows the ice: the king keeps its state.
  king->FreezeCharacter();
  EXPECT_TRUE(king->IsFreezed());
  EXPECT_NE(dynamic_cast<KingRunState*>(king->GetState()), nullptr);
}

TEST_F(StatesTest, RangeClaimsLimitHowManyAttackersOfAColourShareATarget) {
  // Three Red card-4 units claim the near Blue unit; a fourth passes it by.
  Character* nearBlue = Stander(CharacterType::Card1, TeamColor::Blue, {0, 0, 1}, 1000);
  Character* farBlue = Stander(CharacterType::Card1, TeamColor::Blue, {0, 0, 2.2f}, 1000);
  std::vector<Character*> reds;
  for (int i = 0; i < 4; ++i) {
    Character* r = Spawn(CharacterType::Card4, TeamColor::Red, {0, 0, 0});
    RunTick<Card4RunState>(r);
    reds.push_back(r);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reds[static_cast<size_t>(i)]->TargetCharacter, nearBlue);
    EXPECT_EQ(reds[static_cast<size_t>(i)]->State, CharacterState::Attack);
  }
  EXPECT_EQ(nearBlue->ClaimCount(TeamColor::Red), 3);
  EXPECT_EQ(reds[3]->TargetCharacter, nullptr);  // farBlue (4.84) is beyond its reach 2.5: it runs
  EXPECT_EQ(reds[3]->State, CharacterState::Run);
  farBlue->transform()->SetPosition({0, 0, 1.5f});
  reds[3]->GetState()->Tick();
  EXPECT_EQ(reds[3]->TargetCharacter, farBlue);

  // A Red card-2 unit passes by any Blue unit one Red attacker has claimed.
  Character* bow = Spawn(CharacterType::Card2, TeamColor::Red, {0, 0, 0});
  RunTick<Card2RunState>(bow);
  EXPECT_EQ(bow->TargetCharacter, nullptr);
  EXPECT_EQ(bow->State, CharacterState::Win);
  // Card 1 claims nothing and ignores claims.
  Character* club = Spawn(CharacterType::Card1, TeamColor::Red, {0, 0, 0});
  RunTick<Card1RunState>(club);
  EXPECT_EQ(club->TargetCharacter, nearBlue);
  EXPECT_EQ(nearBlue->ClaimCount(TeamColor::Red), 3);

  // Leaving the attack releases the claim.
  reds[0]->Hit(100000);
  EXPECT_EQ(nearBlue->ClaimCount(TeamColor::Red), 2);
}

TEST_F(StatesTest, CardAttackIsPacedByTheAnimationAndRetargetsAtItsEnd) {
  Character* c = Spawn(CharacterType::Card3, TeamColor::Blue, {0, 0, 0}, 4);
  Character* first = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1.5f}, 1000);
  Character* second = Stander(CharacterType::Card1, TeamColor::Red, {1.5f, 0, 1.5f}, 1000);  // 4.5
  RunTick<Card3RunState>(c);
  ASSERT_EQ(c->State, CharacterState::Attack);
  ASSERT_EQ(c->TargetCharacter, first);
  float before = first->Health;
  c->GetState()->Tick();  // ticks do nothing in an attack
  EXPECT_FLOAT_EQ(first->Health, before);
  c->OnAttackAnimationHit();
  EXPECT_FLOAT_EQ(first->Health, before - static_cast<float>(c->Damage));
  EXPECT_FLOAT_EQ(second->Health, 1000);

  // At the end the nearest unit within AttackDistance + 0.3 (4.3) is the next target.
  first->Hit(100000);
  c->OnAttackAnimationCompleted();
  EXPECT_EQ(c->State, CharacterState::Idle);  // 4.5 is out of reach
  EXPECT_EQ(first->ClaimCount(TeamColor::Blue), 0);

  RunTick<Card3RunState>(c);
  second->transform()->SetPosition({1.4f, 0, 1.5f});  // 4.21: within 4.3 but not below 4
  ASSERT_NE(c->State, CharacterState::Attack);
  Character* third = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1.9f}, 1000);  // 3.61
  c->GetState()->Tick();
  ASSERT_EQ(c->TargetCharacter, third);
  third->transform()->SetPosition({0, 0, 10});
  c->OnAttackAnimationCompleted();
  EXPECT_EQ(c->TargetCharacter, second);
  EXPECT_EQ(c->State, CharacterState::Attack);
  EXPECT_EQ(third->ClaimCount(TeamColor::Blue), 0);
  EXPECT_EQ(second->ClaimCount(TeamColor::Blue), 1);

  // A dead attacker deals no blow.
  c->Health = 0;
  float hp = second->Health;
  c->OnAttackAnimationHit();
  EXPECT_FLOAT_EQ(second->Health, hp);
}

TEST_F(StatesTest, OnlyTheCurrentAttackStateHearsTheAnimationEvents) {
  Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, {0, 0, 0});
  Character* t = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1}, 1000);
  RunTick<Card1RunState>(c);
  ASSERT_EQ(c->State, CharacterState::Attack);
  EXPECT_EQ(c->AttackAnimationHit.ListenerCount(), 1u);
  c->Enter<Card1IdleState>();
  EXPECT_EQ(c->AttackAnimationHit.ListenerCount(), 0u);
  EXPECT_EQ(c->AttackAnimationCompleted.ListenerCount(), 0u);
  c->OnAttackAnimationHit();
  EXPECT_FLOAT_EQ(t->Health, 1000);
}

TEST_F(StatesTest, BuildingsAreNeverAttackedFromRange) {
  Character* c = Spawn(CharacterType::Card5, TeamColor::Blue, {0, 0, 0});
  AddBuilding(TeamColor::Red, {0, 0, 1});
  RunTick<Card5RunState>(c);
  EXPECT_EQ(c->State, CharacterState::Run);
  EXPECT_EQ(c->TargetCharacter, nullptr);
}

TEST_F(StatesTest, ArcherShootsBelowFortyAndDropsTargetsBeyondFortyPointThree) {
  auto* a = SpawnAs<ArcherCharacter>(CharacterType::Archer, TeamColor::Blue, {0, 0, 0});
  EXPECT_FLOAT_EQ(a->Health, 6);
  Character* t = Stander(CharacterType::Swordman, TeamColor::Red, {0, 0, 6.4f}, 100);  // 40.96
  RunTick<ArcherRunState>(a);
  EXPECT_EQ(a->State, CharacterState::Run);
  t->transform()->SetPosition({0, 0, 6.3f});  // 39.69
  a->GetState()->Tick();
  ASSERT_EQ(a->State, CharacterState::Attack);
  EXPECT_EQ(a->TargetCharacter, t);

  t->transform()->SetPosition({0, 0, 6.34f});  // 40.2: kept
  a->OnAttackAnimationCompleted();
  EXPECT_EQ(a->State, CharacterState::Attack);
  EXPECT_EQ(a->TargetCharacter, t);
  t->transform()->SetPosition({4, 0, 5});  // 41: dropped
  a->OnAttackAnimationCompleted();
  EXPECT_EQ(a->State, CharacterState::Run);
}

TEST_F(StatesTest, CatapultKeepsAMinimumRange) {
  auto* cat = SpawnAs<CatapultCharacter>(CharacterType::Catapult, TeamColor::Blue, {0, 0, 0});
  EXPECT_FLOAT_EQ(cat->AttackRotationSpeed, 2);
  Character* close = Stander(CharacterType::Swordman, TeamColor::Red, {2, 0, 2}, 100);  // 8
  RunTick<CatapultRunState>(cat);
  EXPECT_EQ(cat->State, CharacterState::Win);

  // 10 is still too close, just above is in; 30 or more is walked to.
  struct Case {
    Vec3 at;  // squared distance in the comment
    CharacterState expect;
  } cases[] = {{{1, 0, 3}, CharacterState::Win},       // 10
               {{2, 0, 3}, CharacterState::Attack},    // 13
               {{2, 0, 5}, CharacterState::Attack},    // 29
               {{1, 2, 5}, CharacterState::Run}};      // 30
  for (const Case& k : cases) {
    close->transform()->SetPosition(k.at);
    RunTick<CatapultRunState>(cat);
    EXPECT_EQ(cat->State, k.expect) << SqrDistance(k.at, {});
  }

  // A building in reach is bombarded; at the end a unit in reach is preferred over it.
  close->transform()->SetPosition({0, 0, 40});
  Building* b = AddBuilding(TeamColor::Red, {0, 0, 5});  // 25
  RunTick<CatapultRunState>(cat);
  ASSERT_EQ(cat->State, CharacterState::Attack);
  EXPECT_EQ(cat->TargetBuilding, b);
  EXPECT_EQ(cat->TargetCharacter, nullptr);
  close->transform()->SetPosition({0, 0, -5.3f});  // 28.09
  cat->OnAttackAnimationCompleted();
  EXPECT_EQ(cat->TargetCharacter, close);
  EXPECT_EQ(cat->TargetBuilding, nullptr);
  close->transform()->SetPosition({0, 0, 40});
  b->transform()->SetPosition({0, 0, 5.6f});  // 31.36: beyond 30.3
  cat->OnAttackAnimationCompleted();
  EXPECT_EQ(cat->State, CharacterState::Run);
}

TEST_F(StatesTest, DoubleArcherTakesTwoTargetsAndClaimsBoth) {
  Character* c = Spawn(CharacterType::Card7, TeamColor::Blue, {0, 0, 0});
  Character* first = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 3}, 1000);
  Character* second = Stander(CharacterType::Card1, TeamColor::Red, {1.5f, 0, 4}, 1000);
  Stander(CharacterType::Card1, TeamColor::Red, {-4, 0, 0}, 1000);  // 16, but 90 deg off
  RunTick<Card7RunState>(c);
  ASSERT_EQ(c->State, CharacterState::Attack);
  EXPECT_EQ(c->TargetCharacter, first);
  EXPECT_EQ(c->TargetCharacter2, second);
  EXPECT_EQ(first->ClaimCount(TeamColor::Blue), 1);
  EXPECT_EQ(second->ClaimCount(TeamColor::Blue), 1);

  // Re-target: the second dies, no other unit lies within 60 deg of the first.
  second->Hit(100000);
  c->OnAttackAnimationCompleted();
  EXPECT_EQ(c->TargetCharacter, first);
  EXPECT_EQ(c->TargetCharacter2, nullptr);
  EXPECT_EQ(first->ClaimCount(TeamColor::Blue), 1);
  c->Enter<Card7IdleState>();
  EXPECT_EQ(first->ClaimCount(TeamColor::Blue), 0);

  // With a building nearest there is no unit target.
  AddBuilding(TeamColor::Red, {0, 0, 1});
  RunTick<Card7RunState>(c);
  EXPECT_EQ(c->State, CharacterState::Run);
  EXPECT_EQ(c->TargetCharacter, nullptr);
}

TEST_F(StatesTest, PausedCardUnitsResumeIntoIdleUnlessFrozen) {
  Character* c = Spawn(CharacterType::Card6, TeamColor::Red, {});
  Character* f = Spawn(CharacterType::Card8, TeamColor::Red, {});
  f->FreezeCharacter();
  EXPECT_NE(dynamic_cast<Card4FreezeState*>(f->GetState()), nullptr);  // card 8 freezes through card 4's state
  level->PauseLevel(true);
  EXPECT_EQ(c->State, CharacterState::Pause);
  EXPECT_EQ(f->State, CharacterState::Pause);
  level->PauseLevel(false);
  EXPECT_EQ(c->State, CharacterState::Idle);
  EXPECT_EQ(f->State, CharacterState::Pause);
  // Card 7 dies through card 1's die state.
  Character* d = Spawn(CharacterType::Card7, TeamColor::Red, {});
  d->Hit(100000);
  EXPECT_NE(dynamic_cast<Card1DieState*>(d->GetState()), nullptr);
}

TEST_F(StatesTest, ArcherAndCatapultKeepTheirStateWhenPausedOrFrozen) {
  Character* a = Spawn(CharacterType::Archer, TeamColor::Red, {});
  Character* k = Spawn(CharacterType::Catapult, TeamColor::Red, {});
  a->Enter<ArcherWinState>();
  level->PauseLevel(true);
  a->FreezeCharacter();
  k->FreezeCharacter();
  EXPECT_EQ(a->State, CharacterState::Win);
  EXPECT_EQ(k->State, CharacterState::Idle);
  level->PauseLevel(false);
  EXPECT_EQ(a->State, CharacterState::Win);
}

}  // namespace
}  // namespace fh
