// Units on a real level: the stored record is built with its tiles,
// building triggers and walkable surface; Blue units spawned at their
// building take the field.
#include <algorithm>

#include "battle/Building.h"
#include "battle/LevelController.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "tests/units/UnitFixture.h"
#include "units/UnitsInstall.h"

namespace fh {
namespace {

class LevelBattleTest : public UnitTest {
 protected:
  explicit LevelBattleTest(int record = 1) {
    InstallUnits(materials);
    auto* controller = engine.scene().CreateObject("LevelController")->AddComponent<LevelController>();
    std::string path = "LevelsJSON/Level" + std::to_string(record);
    auto text = Resources::LoadText(path);
    EXPECT_TRUE(text) << path;
    Level* real = text ? controller->LoadLevelFromText(*text, path) : nullptr;
    EXPECT_TRUE(real) << controller->LoadError();
    if (real) level = real;
    level->StartLevel();
    _done = Level::LevelCompleted.Subscribe([this] { completed = true; });
    _stars = Level::StarChanged.Subscribe([this](int n) { starCount = n; });
  }
  Building* OfColor(TeamColor c) {
    for (Building* b : level->BuildingList)
      if (b->Color == c) return b;
    return nullptr;
  }
  bool completed = false;
  int starCount = 0;

 private:
  Subscription _done, _stars;
};

TEST_F(LevelBattleTest, BlueUnitsSpawnedAtTheirBuildingTakeEveryBuilding) {
  Building* home = OfColor(TeamColor::Blue);
  ASSERT_TRUE(home);
  Vec3 front = home->transform()->Position() + Vec3{0, 0, 1.2f};
  std::vector<Character*> spawned;
  int deathsByContact = 0;
  auto sub = Character::Died.Subscribe([&](Character&, DeathCause c) { deathsByContact += c == DeathCause::BuildingContact; });
  double last = -1;
  bool done = engine.RunUntil([&] {
    if (Time::GameTime() - last > 0.25) {
      last = Time::GameTime();
      spawned.push_back(Spawn(spawned.size() % 2 ? CharacterType::Card1 : CharacterType::Swordman, TeamColor::Blue, front));
    }
    return completed;
  }, 120);
  ASSERT_TRUE(done) << "Blue owns " << std::count_if(level->BuildingList.begin(), level->BuildingList.end(),
                                                      [](Building* b) { return b->Color == TeamColor::Blue; });
  for (Building* b : level->BuildingList) EXPECT_EQ(b->Color, TeamColor::Blue);
  EXPECT_GE(deathsByContact, 33);  // three buildings of 10 health, each taken below zero
  EXPECT_GE(starCount, 15);        // five stars for each first capture

  // Nothing is left to fight: running units celebrate on their next tick.
  Run(0.7);
  int celebrating = 0;
  for (Character* c : spawned) {
    if (c->IsDead) continue;
    EXPECT_EQ(c->State, CharacterState::Win) << ToString(c->Type);
    ++celebrating;
  }
  EXPECT_GT(celebrating, 0);
  EXPECT_GT(Time::GameTime(), 8.0);  // it took them a while
}

// A unit spent on a building's trigger goes back to its pool: a long stream
// of units is served by a few objects, and the scene stops growing.
TEST_F(LevelBattleTest, UnitsSpentOnBuildingsGoBackToTheirPoolAndAreReused) {
  Building* home = OfColor(TeamColor::Blue);
  ASSERT_TRUE(home);
  Vec3 front = home->transform()->Position() + Vec3{0, 0, 1.2f};
  ObjectPool& pool = PoolFor(CharacterType::Card1);
  int spawns = 0, contacts = 0, outOfPool = 0;
  size_t peakObjects = 0;
  auto sub = Character::Died.Subscribe([&](Character&, DeathCause c) { contacts += c == DeathCause::BuildingContact; });
  std::vector<Character*> seen;
  double last = -1;
  engine.RunUntil([&] {
    if (Time::GameTime() - last > 0.25) {
      last = Time::GameTime();
      Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, front);
      ++spawns;
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    // Every dead unit is back in the pool (contact deaths leave no body).
    for (Character* c : seen) outOfPool += c->IsDead && pool.IsSpawned(c->gameObject());
    peakObjects = std::max(peakObjects, engine.scene().ObjectCount());
    return completed;
  }, 120);
  ASSERT_TRUE(completed);
  EXPECT_GE(contacts, 33);
  EXPECT_EQ(outOfPool, 0);
  EXPECT_EQ(pool.TotalCount(), static_cast<int>(seen.size()));
  EXPECT_LT(pool.TotalCount() * 3, spawns) << "units made " << pool.TotalCount() << " for " << spawns << " spawns";
  // Objects made only while the crowd grew: the scene ends no larger than its peak.
  EXPECT_EQ(engine.scene().ObjectCount(), peakObjects);
  int alive = 0;
  for (Character* c : seen) alive += !c->IsDead;
  EXPECT_EQ(pool.SpawnedCount(), alive);
}

// The level's end sweeps the losers off the field and back into their pools.
TEST_F(LevelBattleTest, UnitsSweptAtTheLevelsEndGoBackToTheirPool) {
  std::vector<Character*> red;
  for (int i = 0; i < 4; ++i) red.push_back(Stander(CharacterType::Swordman, TeamColor::Red, {0.5f * i, 0, 0}));
  Character* blue = Stander(CharacterType::Swordman, TeamColor::Blue, {0, 0, 2});
  ObjectPool& pool = PoolFor(CharacterType::Swordman);
  std::vector<DeathCause> causes;
  auto sub = Character::Died.Subscribe([&](Character&, DeathCause c) { causes.push_back(c); });
  level->KillAllOtherStickmans(TeamColor::Blue);
  EXPECT_EQ(causes, std::vector<DeathCause>(4, DeathCause::EndOfLevel));
  for (Character* c : red) {
    EXPECT_TRUE(c->IsDead);
    EXPECT_FALSE(pool.IsSpawned(c->gameObject()));
  }
  EXPECT_TRUE(pool.IsSpawned(blue->gameObject()));
  EXPECT_EQ(pool.AvailableCount(), 4);
  // The next level's units are the same objects.
  for (int i = 0; i < 4; ++i) {
    Character* c = Spawn(CharacterType::Swordman, TeamColor::Red, {0, 0, -1.0f * i});
    EXPECT_NE(std::find(red.begin(), red.end(), c), red.end());
    EXPECT_FALSE(c->IsDead);
  }
  EXPECT_EQ(pool.TotalCount(), 5);
}

TEST_F(LevelBattleTest, ABlueCardKillAddsAStarToTheLevel) {
  Character* red = Stander(CharacterType::Card2, TeamColor::Red, {0, 0, 0}, 5);
  int before = level->StarCount();
  red->Hit(10, TeamColor::Blue);
  EXPECT_EQ(level->StarCount(), before + 1);
  Character* blue = Stander(CharacterType::Card2, TeamColor::Blue, {0, 0, 0}, 5);
  blue->Hit(10, TeamColor::Red);
  EXPECT_EQ(level->StarCount(), before + 1);
}

// On every stored level a unit spawned by each Blue building finds its way
// round the walls to an enemy building and is spent on it.
class StoredLevelTest : public LevelBattleTest, public ::testing::WithParamInterface<int> {
 protected:
  StoredLevelTest() : LevelBattleTest(GetParam()) {}
};

TEST_P(StoredLevelTest, UnitsFromEveryBlueBuildingReachAnEnemyBuilding) {
  std::vector<Character*> units;
  for (Building* b : level->BuildingList)
    if (b->Color == TeamColor::Blue) {
      // Spawned on the side of the building that faces the field's centre.
      Vec3 at = b->transform()->Position();
      Vec3 in = Vec3{-at.x, 0, -at.z}.Normalized();
      units.push_back(Spawn(CharacterType::Card1, TeamColor::Blue, at + in * 1.3f));
    }
  ASSERT_FALSE(units.empty());
  int spent = 0;
  auto sub = Character::Died.Subscribe([&](Character&, DeathCause c) { spent += c == DeathCause::BuildingContact; });
  EXPECT_TRUE(engine.RunUntil([&] { return spent == static_cast<int>(units.size()); }, 60))
      << spent << " of " << units.size() << " reached a building";
  EXPECT_GT(Time::GameTime(), 1.0);  // they ran there
}

INSTANTIATE_TEST_SUITE_P(Levels, StoredLevelTest, ::testing::Range(1, 11));

}  // namespace
}  // namespace fh
