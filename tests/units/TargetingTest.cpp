// Target searches: squared distances, buildings before units, list-order
// ties, live enemy units only, claim limits, reach bounds, the double
// archer's second target and the area sweeps.
#include "tests/units/UnitFixture.h"
#include <algorithm>
#include <random>
#include <string>

#include "units/Targeting.h"

namespace fh {
namespace {

class TargetingTest : public UnitTest {
 protected:
  TargetQuery From(Vec3 p, TeamColor self = TeamColor::Blue) {
    TargetQuery q;
    q.color = self;
    q.from = p;
    return q;
  }
};

TEST_F(TargetingTest, BuildingsComeFirstAndTiesKeepTheEarlierEntry) {
  // Building and unit at the same squared distance 4: the building wins.
  Building* b = AddBuilding(TeamColor::Red, {2, 0, 0});
  Character* u = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 2});
  TargetChoice t = FindNearest(*level, From({0, 0, 0}));
  EXPECT_EQ(t.building, b);
  EXPECT_FALSE(t.IsUnit());
  EXPECT_FLOAT_EQ(t.sqrDistance, 4);

  // Two units at equal distance: the first listed wins; a strictly nearer later one replaces.
  TargetQuery units = From({0, 0, 0});
  units.buildings = false;
  Character* tie = Stander(CharacterType::Card1, TeamColor::Red, {-2, 0, 0});
  EXPECT_EQ(FindNearest(*level, units).character, u);
  tie->transform()->SetPosition({-1.99f, 0, 0});
  EXPECT_EQ(FindNearest(*level, units).character, tie);

  // A unit strictly nearer than the building takes over and clears the building.
  Character* near = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1});
  t = FindNearest(*level, From({0, 0, 0}));
  EXPECT_EQ(t.character, near);
  EXPECT_EQ(t.building, nullptr);
  EXPECT_FLOAT_EQ(t.sqrDistance, 1);
}

TEST_F(TargetingTest, DistancesAreSquaredOverAllThreeAxes) {
  AddBuilding(TeamColor::Red, {3, 0, 0});                          // 9
  Character* high = Stander(CharacterType::Card1, TeamColor::Red, {0, 2, 2});  // 8
  TargetChoice t = FindNearest(*level, From({0, 0, 0}));
  EXPECT_EQ(t.character, high);
  EXPECT_FLOAT_EQ(t.sqrDistance, 8);
}

TEST_F(TargetingTest, OnlyLiveEnemyUnitsAreTargets) {
  Character* own = Stander(CharacterType::Card1, TeamColor::Blue, {0, 0, 1});
  Character* idle = Spawn(CharacterType::Card1, TeamColor::Red, {0, 0, 1.1f});  // just spawned: idle
  Character* dead = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1.2f});
  dead->Hit(100);
  Character* live = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 3});
  ASSERT_EQ(idle->State, CharacterState::Idle);
  ASSERT_TRUE(dead->IsDead);
  EXPECT_EQ(FindNearest(*level, From({0, 0, 0})).character, live);
  EXPECT_TRUE(HasTarget(*level, TeamColor::Blue));

  // Without the live one nothing is left: own, idle and dead units are no targets.
  live->Hit(100);
  EXPECT_FALSE(FindNearest(*level, From({0, 0, 0})).Found());
  EXPECT_FALSE(HasTarget(*level, TeamColor::Blue));
  (void)own;

  // A Gray building is an enemy building for every side.
  AddBuilding(TeamColor::Gray, {5, 0, 5});
  EXPECT_TRUE(HasTarget(*level, TeamColor::Blue));
  EXPECT_TRUE(HasTarget(*level, TeamColor::Red));
}

TEST_F(TargetingTest, ClaimLimitsSkipUnitsClaimedByTooManyOfTheSameColour) {
  Character* a = Stander(CharacterType::Card1, TeamColor::Blue, {1, 0, 0});
  Character* b = Stander(CharacterType::Card1, TeamColor::Blue, {2, 0, 0});
  TargetQuery q = From({0, 0, 0}, TeamColor::Red);
  struct Case {
    int redClaims, greenClaims, limit;
    Character* expect;
  } cases[] = {
      {0, 0, 0, a},  {1, 0, 0, b},  {2, 0, 2, a},  {3, 0, 2, b},
      {3, 0, kNoClaimLimit, a},      {0, 5, 0, a},  // claims of another colour do not count
  };
  for (const Case& c : cases) {
    a->RangedTargetCount = {0, c.redClaims, 0, c.greenClaims};
    q.claimLimit = c.limit;
    EXPECT_EQ(FindNearest(*level, q).character, c.expect)
        << "red claims " << c.redClaims << ", green " << c.greenClaims << ", limit " << c.limit;
  }
  // Claims by colour: Blue, Red, Yellow, Green; Gray has no entry.
  a->RangedTargetCount = {0, 0, 0, 0};
  a->Claim(TeamColor::Yellow);
  a->Claim(TeamColor::Gray);
  EXPECT_EQ(a->ClaimCount(TeamColor::Yellow), 1);
  EXPECT_EQ(a->ClaimCount(TeamColor::Gray), 0);
}

TEST_F(TargetingTest, ReachBoundsAreStrict) {
  Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 3});  // 9
  TargetQuery q = From({0, 0, 0});
  q.below = 9;
  EXPECT_FALSE(FindNearest(*level, q).Found());
  q.below = 9.01f;
  EXPECT_TRUE(FindNearest(*level, q).Found());
  q.below = kNoBound;
  q.above = 9;
  EXPECT_FALSE(FindNearest(*level, q).Found());
  q.above = 8.99f;
  EXPECT_TRUE(FindNearest(*level, q).Found());
}

TEST_F(TargetingTest, SecondTargetLiesWithinSixtyDegreesAndIsTheNearestOther) {
  Character* first = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 3});
  Character* wide = Stander(CharacterType::Card1, TeamColor::Red, {3, 0, 1});     // ~71.6 deg off
  Character* inside = Stander(CharacterType::Card1, TeamColor::Red, {2, 0, 3.5f});  // ~29.7 deg
  Character* nearer = Stander(CharacterType::Card1, TeamColor::Red, {1, 0, 2.5f});  // ~21.8 deg, nearer
  Vec3 from{0, 0, 0};
  EXPECT_EQ(FindSecondTarget(*level, TeamColor::Blue, from, *first, 42, 2), nearer);
  nearer->Hit(100);
  EXPECT_EQ(FindSecondTarget(*level, TeamColor::Blue, from, *first, 42, 2), inside);
  // The reach is strict and squared: inside is at 16.25.
  EXPECT_EQ(FindSecondTarget(*level, TeamColor::Blue, from, *first, 16.25f, 2), nullptr);
  // Claimed three times by Blue: skipped with limit 2.
  inside->RangedTargetCount[0] = 3;
  EXPECT_EQ(FindSecondTarget(*level, TeamColor::Blue, from, *first, 42, 2), nullptr);
  (void)wide;
}

TEST_F(TargetingTest, AreaSweepsListLiveEnemiesInOrderOnce) {
  Character* a = Stander(CharacterType::Card1, TeamColor::Red, {1, 0, 0});
  Character* own = Stander(CharacterType::Card1, TeamColor::Blue, {0.5f, 0, 0});
  Character* far = Stander(CharacterType::Card1, TeamColor::Red, {2, 0, 0});  // 4: not below 4
  Character* b = Stander(CharacterType::Card1, TeamColor::Yellow, {0, 0, 1});
  level->CharacterList.push_back(a);  // listed twice (a pooled unit spawned again)
  std::vector<Character*> out;
  UnitsInRadius(*level, TeamColor::Blue, {0, 0, 0}, 4, out);
  EXPECT_EQ(out, (std::vector<Character*>{a, b}));
  (void)own, (void)far;

  Building* red = AddBuilding(TeamColor::Red, {1, 0, 1});
  AddBuilding(TeamColor::Blue, {0, 0, 1});
  Building* gray = AddBuilding(TeamColor::Gray, {-1, 0, 0});
  AddBuilding(TeamColor::Red, {0, 0, 3});
  std::vector<Building*> bs;
  BuildingsInRadius(*level, TeamColor::Blue, {0, 0, 0}, 4, bs);
  EXPECT_EQ(bs, (std::vector<Building*>{red, gray}));
}

}  // namespace
}  // namespace fh

namespace fh {
namespace {

// Random battlefields: the snapshot searches must pick exactly what the
// plain passes over the transforms pick, ties and all.
class SearchAgreementTest : public UnitTest {
 protected:
  std::mt19937 rng{1234};
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // Integer coordinates make equal distances common.
  Vec3 Spot(int half) { return {static_cast<float>(Int(-half, half)), static_cast<float>(Int(0, 1)), static_cast<float>(Int(-half, half))}; }

  void Populate(int units, int half) {
    static const CharacterType kinds[] = {CharacterType::Card1, CharacterType::Swordman, CharacterType::Card7};
    for (int b = 0; b < 8; ++b) AddBuilding(static_cast<TeamColor>(Int(0, 4)), Spot(half));
    for (int i = 0; i < units; ++i) {
      auto color = static_cast<TeamColor>(Int(0, 3));
      Character* c = Spawn(kinds[Int(0, 2)], color, Spot(half));
      int fate = Int(0, 9);
      if (fate < 7) c->Enter<StandState>();  // live
      else if (fate == 7) c->Hit(100000);     // dead
      // otherwise idle
      c->RangedTargetCount = {Int(0, 4), Int(0, 4), Int(0, 4), Int(0, 4)};
    }
    for (int i = 0; i < units / 10; ++i)  // some units listed twice
      level->CharacterList.push_back(level->CharacterList[static_cast<size_t>(Int(0, units - 1))]);
  }
  TargetQuery RandomQuery(int half) {
    TargetQuery q;
    q.color = static_cast<TeamColor>(Int(0, 3));
    q.from = Spot(half);
    q.buildings = Int(0, 3) != 0;
    int limit = Int(0, 3);
    q.claimLimit = limit == 3 ? kNoClaimLimit : limit;
    if (Int(0, 3) == 0) q.above = static_cast<float>(Int(0, 20));
    if (Int(0, 1) == 0) q.below = static_cast<float>(Int(1, 400));
    if (Int(0, 4) == 0) q.exclude = level->CharacterList[static_cast<size_t>(Int(0, 50))];
    return q;
  }
  // The nearest search against the plain pass over the transforms.
  TargetChoice CheckNearest(const TargetQuery& q, int round, int k) {
    TargetChoice a = FindNearest(*level, q), b = FindNearestPlain(*level, q);
    EXPECT_EQ(a.character, b.character) << "round " << round << " query " << k;
    EXPECT_EQ(a.building, b.building) << "round " << round << " query " << k;
    EXPECT_EQ(a.sqrDistance, b.sqrDistance);
    return a;
  }
  // The units within `radius` (squared) of the query's point and the second
  // target beside `first`, each against a plain pass over the transforms.
  void CheckSweepAndSecond(const TargetQuery& q, Character* first, float radius) {
    std::vector<Character*> fast, plain;
    UnitsInRadius(*level, q.color, q.from, radius, fast);
    for (Character* c : level->CharacterList)
      if (IsLiveEnemy(q.color, *c) && SqrDistance(q.from, c->Position()) < radius &&
          std::find(plain.begin(), plain.end(), c) == plain.end())
        plain.push_back(c);
    ASSERT_EQ(fast, plain);
    if (!first) return;
    Character* second = FindSecondTarget(*level, q.color, q.from, *first, radius, q.claimLimit);
    Character* expect = nullptr;
    float bound = radius;
    Vec3 toFirst = first->Position() - q.from;
    for (Character* c : level->CharacterList) {
      Vec3 p = c->Position();
      float d = SqrDistance(q.from, p);
      if (d >= bound || c == first || !IsLiveEnemy(q.color, *c) || !WithinClaimLimit(*c, q.color, q.claimLimit))
        continue;
      Vec3 v = p - q.from;
      float cos = Dot(toFirst, v) / std::sqrt(toFirst.SqrMagnitude() * v.SqrMagnitude());
      if (std::acos(std::clamp(cos, -1.0f, 1.0f)) * kRad2Deg > 60) continue;
      bound = d, expect = c;
    }
    ASSERT_EQ(second, expect);
  }
};

TEST_F(SearchAgreementTest, SnapshotSearchesAgreeWithThePlainPasses) {
  const int half = 12;
  Populate(300, half);
  int units = 0, buildings = 0;
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 400; ++k) {
      TargetQuery q = RandomQuery(half);
      const TargetChoice a = CheckNearest(q, round, k);
      if (HasFailure()) return;
      units += a.IsUnit(), buildings += a.building != nullptr;

      // Area sweeps and the second target against plain passes.
      ASSERT_NO_FATAL_FAILURE(CheckSweepAndSecond(q, a.character, static_cast<float>(Int(1, 60))));
    }
    // The field moves on: units walk (as the navigation step moves them), some
    // die, new ones are spawned and listed within the same step.
    engine.Step(1.0 / 60);
    for (Character* c : level->CharacterList)
      if (Int(0, 2) == 0) c->transform()->SetPosition(Spot(half));
    InvalidateUnitPositions();
    for (int i = 0; i < 20; ++i) {
      Character* c = level->CharacterList[static_cast<size_t>(Int(0, 299))];
      if (!c->IsDead) c->Hit(100000);
    }
    FindNearest(*level, RandomQuery(half));  // snapshot taken ...
    for (int i = 0; i < 30; ++i) Stander(CharacterType::Card3, static_cast<TeamColor>(Int(0, 3)), Spot(half));
  }
  // The cases were mixed: units and buildings were both chosen.
  EXPECT_GT(units, 200);
  EXPECT_GT(buildings, 50);
}

// Units and buildings under different parents, taken in turn (the position
// reads walk up the parents once for each run of units that share them): at
// the root, under the level, under a moved box and a box in it, moved to
// other parents and the boxes moved between steps; long and short lists.
TEST_F(SearchAgreementTest, SearchesAgreeForUnitsUnderDifferentParents) {
  const int half = 12;
  for (int units : {300, 56}) {
    SCOPED_TRACE(units);
    level->CharacterList.clear();
    ForgetUnitPositions(*level);
    Populate(units, half);
    GameObject* outer = engine.scene().CreateObject("outer");
    GameObject* inner = engine.scene().CreateObject("inner", &outer->transform());
    outer->transform().SetPosition({3, 0, -2});
    inner->transform().SetLocalPosition({-1.5f, 0.25f, 4});
    Transform* const home = level->CharacterList.front()->transform()->Parent();
    Transform* const parents[] = {nullptr, home, &outer->transform(), &inner->transform()};
    for (int round = 0; round < 4; ++round) {
      // Moved as the navigation step moves them (the world position kept by
      // the write), then moved again with their parents.
      for (Character* c : level->CharacterList) {
        if (Int(0, 2) == 0) c->transform()->SetParent(parents[Int(0, 3)]);
        if (Int(0, 1) == 0) c->transform()->SetPosition(Spot(half));
      }
      for (Building* b : level->BuildingList) {
        if (Int(0, 2) == 0) b->transform()->SetParent(parents[Int(0, 3)]);
        b->transform()->SetPosition(Spot(half));
      }
      outer->transform().SetPosition(Spot(half));
      inner->transform().SetLocalPosition(Spot(2));
      InvalidateUnitPositions();
      for (int k = 0; k < 200; ++k) {
        TargetQuery q = RandomQuery(half);
        const TargetChoice a = CheckNearest(q, round, k);
        if (HasFailure()) return;
        ASSERT_NO_FATAL_FAILURE(CheckSweepAndSecond(q, a.character, static_cast<float>(Int(1, 60))));
        std::vector<Building*> near, plain;
        BuildingsInRadius(*level, q.color, q.from, 40, near);
        for (Building* bd : level->BuildingList)
          if (bd->Color != q.color && SqrDistance(q.from, bd->transform()->Position()) < 40) plain.push_back(bd);
        ASSERT_EQ(near, plain);
      }
    }
  }
}

// Crowds large enough for the searches to go through a grid of cells: points
// inside the field, on its edges and far outside it, units on the same spot,
// spawns between searches of one step; nearest searches, sweeps and second
// targets.
TEST_F(SearchAgreementTest, GridSearchesAgreeWithThePlainPassInsideAndOutsideTheField) {
  const int half = 20;
  Populate(900, half);
  int units = 0;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 600; ++k) {
      TargetQuery q = RandomQuery(half);
      if (k % 3 == 1) q.from = {static_cast<float>(Int(-4 * half, 4 * half)), 0, static_cast<float>(Int(-4 * half, 4 * half))};
      if (k % 3 == 2) q.from = {static_cast<float>(half * (Int(0, 1) ? 1 : -1)), 0, static_cast<float>(Int(-half, half))};
      TargetChoice a = FindNearest(*level, q), b = FindNearestPlain(*level, q);
      ASSERT_EQ(a.character, b.character) << "round " << round << " query " << k;
      ASSERT_EQ(a.building, b.building) << "round " << round << " query " << k;
      ASSERT_EQ(a.sqrDistance, b.sqrDistance);
      units += a.IsUnit();
      // Sweeps of a few cells (blows, a second target near the first) and of
      // most of the field; the first unit found stands in when none was.
      Character* first = a.character ? a.character : level->CharacterList[static_cast<size_t>(Int(0, 899))];
      const float radius = k % 4 == 0 ? static_cast<float>(Int(100, 2000)) : static_cast<float>(Int(1, 40));
      ASSERT_NO_FATAL_FAILURE(CheckSweepAndSecond(q, first, radius)) << "round " << round << " query " << k;
      if (k % 50 == 0)  // a spawn between two searches of the step
        Stander(CharacterType::Card3, static_cast<TeamColor>(Int(0, 3)), Spot(half));
    }
    engine.Step(1.0 / 60);
    for (Character* c : level->CharacterList)
      if (Int(0, 2) == 0) c->transform()->SetPosition(Spot(half));
    InvalidateUnitPositions();
    for (int i = 0; i < 60; ++i) {
      Character* c = level->CharacterList[static_cast<size_t>(Int(0, 899))];
      if (!c->IsDead) c->Hit(100000);
    }
  }
  EXPECT_GT(units, 600);
}

}  // namespace
}  // namespace fh

namespace fh {
namespace {

// Long lists (searched through the snapshot) where units are listed again
// after a new life, die between two searches or tie in distance: the cases
// where a unit's first listing must stand for all of its listings.
class RelistingTest : public UnitTest {
 public:
  struct Case {
    const char* name;
    // Lists the case's Red units (after the fillers) and returns the one expected nearest to the origin.
    Character* (*play)(RelistingTest&);
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
  };

  RelistingTest() {
    for (int i = 0; i < 70; ++i) Stander(CharacterType::Card1, TeamColor::Blue, {static_cast<float>(i - 35), 0, 40});
  }
  Character* Unit(Vec3 at, TeamColor color = TeamColor::Red) { return Stander(CharacterType::Card3, color, at); }
  // Takes (or reuses) the snapshot.
  Character* Look() { return FindNearest(*level, Units()).character; }
  void NextEpoch() { engine.Step(1.0 / 60); }
  void Kill(Character* c) { c->Die(false, true, false); }
  // Dies, goes back to its pool and is spawned from it again (keeping its one listing).
  Character* Reborn(Character* c, TeamColor color, Vec3 at, bool stepBetween = false) {
    Kill(c);
    if (stepBetween) {  // the next step's snapshot leaves it out
      NextEpoch();
      Look();
    }
    c->Pool->Despawn(c->gameObject());
    Character* again = Unit(at, color);
    EXPECT_EQ(again, c) << "the pool hands out the same unit";
    return again;
  }
  void ListAgain(Character* c) { level->CharacterList.push_back(c); }
  static TargetQuery Units() {
    TargetQuery q;
    q.color = TeamColor::Blue;
    q.buildings = false;
    return q;
  }
};

const RelistingTest::Case kRelistingCases[] = {
    {"LaterListingsOfTheFirstOfATie",
     [](RelistingTest& t) {
       Character* a = t.Unit({0, 0, 2});
       Character* b = t.Unit({-2, 0, 0});
       t.ListAgain(b);
       t.ListAgain(a);
       return a;
     }},
    {"TieWithAUnitBackFromThePoolInTheSameStep",
     [](RelistingTest& t) {
       Character* b = t.Unit({0, 0, 2});
       t.Unit({2, 0, 0});
       t.Look();
       return t.Reborn(b, TeamColor::Red, {0, 0, -2});  // its first listing comes first
     }},
    {"TieWithAUnitBackFromThePoolAfterAStep",
     [](RelistingTest& t) {
       Character* b = t.Unit({0, 0, 2});
       t.Unit({2, 0, 0});
       t.Look();
       return t.Reborn(b, TeamColor::Red, {-2, 0, 0}, true);
     }},
    {"AUnitBackElsewhereIsWhereItIsNow",
     [](RelistingTest& t) {
       Character* a = t.Unit({0, 0, 1});
       Character* b = t.Unit({0, 0, 2});
       t.Look();
       t.Reborn(a, TeamColor::Red, {0, 0, 3});
       return b;
     }},
    {"AUnitBackForAnotherSide",
     [](RelistingTest& t) {
       Character* a = t.Unit({0, 0, 1}, TeamColor::Blue);
       t.Unit({0, 0, 2});
       t.Look();
       return t.Reborn(a, TeamColor::Red, {0, 0, 1});
     }},
    {"AUnitBackForTheSearchersSide",
     [](RelistingTest& t) {
       Character* a = t.Unit({0, 0, 1});
       Character* b = t.Unit({0, 0, 2});
       t.Look();
       t.Reborn(a, TeamColor::Blue, {0, 0, 1});
       return b;
     }},
    {"DyingAfterTheSnapshot",
     [](RelistingTest& t) {
       Character* a = t.Unit({0, 0, 1});
       Character* b = t.Unit({0, 0, 2});
       t.Look();
       t.Kill(a);
       return b;
     }},
    {"DeadAndListedAgain",
     [](RelistingTest& t) {
       Character* a = t.Unit({0, 0, 1});
       Character* b = t.Unit({0, 0, 2});
       t.Kill(a);
       t.NextEpoch();
       t.Look();
       t.ListAgain(a);
       return b;
     }},
};

class RelistingCaseTest : public RelistingTest, public ::testing::WithParamInterface<RelistingTest::Case> {};

TEST_P(RelistingCaseTest, SearchesReadEachUnitOnceAtItsFirstListing) {
  Character* expect = GetParam().play(*this);
  ASSERT_GE(level->CharacterList.size(), 64u);  // long enough for the snapshot
  TargetQuery q = Units();
  for (int pass = 0; pass < 2; ++pass) {  // with the snapshot taken before or at the search
    TargetChoice fast = FindNearest(*level, q), plain = FindNearestPlain(*level, q);
    EXPECT_EQ(fast.character, expect) << "pass " << pass;
    EXPECT_EQ(plain.character, expect) << "pass " << pass;
    EXPECT_EQ(fast.sqrDistance, plain.sqrDistance);

    std::vector<Character*> swept, once;
    UnitsInRadius(*level, q.color, q.from, 30, swept);
    for (Character* c : level->CharacterList)
      if (IsLiveEnemy(q.color, *c) && SqrDistance(q.from, c->Position()) < 30 &&
          std::find(once.begin(), once.end(), c) == once.end())
        once.push_back(c);
    EXPECT_EQ(swept, once) << "pass " << pass;
    NextEpoch();
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, RelistingCaseTest, ::testing::ValuesIn(kRelistingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fh
