// Arrow and catapult stone flights: straight-line interpolation on the
// frame time, homing arrows flying level, reports to the shooter.
#include <cstring>

#include "engine/core/Time.h"
#include "tests/units/UnitFixture.h"
#include "units/projectiles/Arrow.h"
#include "units/projectiles/CatapultProjectile.h"

namespace fh {
namespace {

class ProjectilesTest : public UnitTest {
 protected:
  template <typename P>
  P* Make(GameObject* (*build)(Scene&, Transform*), Vec3 at) {
    GameObject* go = build(engine.scene(), level->transform());
    go->transform().SetPosition(at);
    return go->GetComponent<P>();
  }
  // Steps 1/60 s frames until `done` or `limit` seconds; the game time it took.
  template <typename F>
  double TimeUntil(F done, double limit = 5) {
    double start = Time::GameTime();
    while (!done() && Time::GameTime() - start < limit) engine.Step(1.0 / 60);
    return Time::GameTime() - start;
  }
};

TEST_F(ProjectilesTest, ArrowArrivesAfterPointOneSecondPerUnitWhereverTheTargetWalks) {
  struct Case {
    float distance;
    Vec3 walk;  // target velocity per second
  } cases[] = {{10, {0, 0, 0}}, {10, {3, 0, 2}}, {2, {0, 0, -1}}};
  for (const Case& k : cases) {
    Character* target = Stander(CharacterType::Swordman, TeamColor::Red, {k.distance, 0, 0}, 100);
    auto* arrow = Make<Arrow>(BuildArrow, {0, 1.2f, 0});
    int hits = 0;
    Character* reported = nullptr;
    auto sub = arrow->OnEnemyHit.Subscribe([&](Arrow&, Character& t) { ++hits, reported = &t; });
    arrow->Init(target);
    EXPECT_FLOAT_EQ(arrow->LerpDuration(), 0.1f * k.distance);
    double minY = 10, maxY = -10;
    double took = TimeUntil([&] {
      Vec3 p = target->transform()->Position();
      target->transform()->SetPosition(p + k.walk * (1.0f / 60));
      float y = arrow->transform()->Position().y;
      minY = std::min<double>(minY, y), maxY = std::max<double>(maxY, y);
      return hits > 0;
    });
    EXPECT_NEAR(took, 0.1 * k.distance, 2.5 / 60) << k.distance;
    EXPECT_EQ(reported, target);
    EXPECT_NEAR(minY, 1.2, 1e-4);  // level at the height it was shot from
    EXPECT_NEAR(maxY, 1.2, 1e-4);
    Vec3 at = arrow->transform()->Position(), t = target->transform()->Position();
    EXPECT_NEAR(at.x, t.x, 0.2f);
    EXPECT_NEAR(at.z, t.z, 0.2f);
    // Hidden 0.1 s after arriving.
    EXPECT_TRUE(arrow->gameObject()->activeSelf());
    Run(0.12);
    EXPECT_FALSE(arrow->gameObject()->activeSelf());
    EXPECT_EQ(hits, 1);
  }
}

TEST_F(ProjectilesTest, ArrowReportsEvenWhenTheTargetDiedInFlight) {
  Character* target = Stander(CharacterType::Card1, TeamColor::Red, {3, 0, 0}, 100);
  auto* arrow = Make<Arrow>(BuildArrow, {0, 1, 0});
  int hits = 0;
  auto sub = arrow->OnEnemyHit.Subscribe([&](Arrow&, Character&) { ++hits; });
  arrow->Init(target);
  target->Hit(1000);
  Run(0.5);
  EXPECT_EQ(hits, 1);
}

// After its hit the arrow waits to hide, still turning to its target: its
// local rotation is the one the turn written afresh gives (a twin under the
// same holder, turned every frame), bit for bit, while nothing moves, while
// the holder turns about the arrow, after the arrow is turned by hand and
// after the target moves a little.
TEST_F(ProjectilesTest, AWaitingArrowFacesItsTargetAsTheTurnWrittenAfreshWould) {
  Character* target = Stander(CharacterType::Swordman, TeamColor::Red, {0.3f, 0, 0.2f}, 100);
  GameObject* holder = engine.scene().CreateObject("holder", level->transform());
  holder->transform().SetPosition({0, 1, 0});
  auto* arrow = BuildArrow(engine.scene(), &holder->transform())->GetComponent<Arrow>();
  Transform* twin = &engine.scene().CreateObject("twin", &holder->transform())->transform();
  arrow->transform()->SetLocalPosition({0, 0, 0});
  int hits = 0;
  auto sub = arrow->OnEnemyHit.Subscribe([&](Arrow&, Character&) { ++hits; });
  arrow->Init(target);
  TimeUntil([&] { return hits > 0; });
  ASSERT_EQ(hits, 1);
  // The holder where the arrow is: turning it leaves the arrow's place as it is.
  holder->transform().SetPosition(arrow->transform()->Position());
  arrow->transform()->SetLocalPosition({0, 0, 0});
  auto same = [](Quat a, Quat b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; };
  for (int frame = 0; frame < 5; ++frame) {
    if (frame == 1) holder->transform().SetRotation(Quat::AngleAxis(35, Vec3::Up()));
    if (frame == 2) arrow->transform()->SetRotation(Quat::AngleAxis(-80, {1, 0, 0}));
    if (frame == 3) target->transform()->SetPosition(target->transform()->Position() + Vec3{0, 0, 1e-3f});
    engine.Step(1.0 / 60);
    ASSERT_TRUE(arrow->gameObject()->activeSelf()) << frame;
    Vec3 toTarget = target->Position() - arrow->transform()->Position();
    Vec3 e = Quat::LookRotation(toTarget).ToEuler();
    twin->SetEulerAngles({e.x - 90.0f, e.y, e.z});
    EXPECT_TRUE(same(arrow->transform()->LocalRotation(), twin->LocalRotation())) << "frame " << frame;
  }
}

TEST_F(ProjectilesTest, ArrowLiesAlongTheLineToItsTarget) {
  Character* target = Stander(CharacterType::Swordman, TeamColor::Red, {0, 1, 5}, 100);
  auto* arrow = Make<Arrow>(BuildArrow, {0, 1, 0});
  arrow->Init(target);
  engine.Step(1.0 / 60);
  // The model lies along its local up axis; pitching the look rotation by
  // -90 degrees lays that axis on the line of flight, tip (local down) first.
  Vec3 up = arrow->transform()->Up();
  EXPECT_TRUE(NearlyEqual(up, {0, 0, -1}, 1e-3f)) << up.x << " " << up.y << " " << up.z;
}

TEST_F(ProjectilesTest, CatapultStoneLandsAtHeightHalfAfterPointThreeSecondsPerUnit) {
  auto* stone = Make<CatapultProjectile>(BuildCatapultProjectile, {0, 0.5f, 0});
  Vec3 landed{};
  int hits = 0;
  auto sub = stone->OnEnemyHit.Subscribe([&](CatapultProjectile& p, Vec3 at) {
    ++hits, landed = at;
    EXPECT_TRUE(NearlyEqual(at, p.transform()->Position()));
  });
  stone->Init({3, 7, 4});  // 5 units away on the ground plane at height 0.5
  EXPECT_FLOAT_EQ(stone->LerpDuration(), 1.5f);
  double took = TimeUntil([&] { return hits > 0; });
  EXPECT_NEAR(took, 1.5, 2.5 / 60);
  EXPECT_NEAR(landed.y, 0.5f, 1e-4);
  EXPECT_NEAR(landed.x, 3, 0.1f);
  EXPECT_NEAR(landed.z, 4, 0.1f);
  EXPECT_EQ(stone->_hitParticleSystem->Plays, 1);
  Run(1.4);
  EXPECT_TRUE(stone->gameObject()->activeSelf());
  Run(0.2);
  EXPECT_FALSE(stone->gameObject()->activeSelf());
  EXPECT_EQ(hits, 1);
}

TEST_F(ProjectilesTest, FlightsGoOnWhileTheBattleIsPaused) {
  Character* target = Stander(CharacterType::Swordman, TeamColor::Red, {4, 0, 0}, 100);
  auto* arrow = Make<Arrow>(BuildArrow, {0, 0, 0});
  int hits = 0;
  auto sub = arrow->OnEnemyHit.Subscribe([&](Arrow&, Character&) { ++hits; });
  arrow->Init(target);
  level->PauseLevel(true);
  Run(0.5);
  EXPECT_EQ(hits, 1);
}

}  // namespace
}  // namespace fh
