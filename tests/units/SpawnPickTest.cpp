// What the players code asks of the units on a spawn: the bots' random pick by
// spawns (each unit weighs as often as it was spawned, in the order of the
// level's spawn history) and the nearest target a new unit turns to. Both are
// read cheaply (the history unit by unit, the dead left out until their next
// spawn; the nearest through the units' search) and must agree with the plain
// passes over the lists.
#include <random>
#include <string>

#include "battle/Building.h"
#include "engine/pool/ObjectPool.h"
#include "players/UnitHooks.h"
#include "tests/units/UnitFixture.h"
#include "units/Targeting.h"
#include "units/UnitsInstall.h"

namespace fh {
namespace {

class SpawnPickTest : public UnitTest {
 protected:
  SpawnPickTest() { InstallUnits(materials); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  Vec3 Spot() { return {static_cast<float>(Int(-20, 20)) * 0.5f, 0, static_cast<float>(Int(-20, 20)) * 0.5f}; }

  // Spawns (a pooled unit back in its pool is reused), kills and sends the
  // dead back to their pool at random; most units stand, some stay idle.
  void Churn(std::vector<Character*>& out) {
    for (int k = Int(0, 6); k > 0; --k) {
      TeamColor color = static_cast<TeamColor>(Int(0, 3));
      Character* c = Int(0, 4) == 0 ? Spawn(CharacterType::Card3, color, Spot())
                                    : Stander(CharacterType::Card3, color, Spot());
      if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    for (Character* c : out)
      if (!c->IsDead && Int(0, 4) == 0) c->Die(false, true, false);
    std::erase_if(out, [&](Character* c) { return c->IsDead && Int(0, 1) == 0 && c->Pool->Despawn(c->gameObject()); });
  }

  std::mt19937 rng{7};
};

// Every pick of `color` and the listing by spawns against the plain pass over the history.
void ExpectPlainPicks(const Level& level, TeamColor color, int& picks) {
  const UnitHooks& hooks = UnitHooks::Current();
  std::vector<Transform*> plain, listed;
  for (Character* c : level.SpawnHistory)
    if (IsLiveEnemy(color, *c)) plain.push_back(c->transform());
  hooks.ForEachLiveEnemySpawn(level, color, [&](Transform* t) { listed.push_back(t); });
  ASSERT_EQ(listed, plain);
  for (size_t at = 0; at <= plain.size(); ++at) {  // the last one asks for none
    int told = -1;
    Transform* picked = hooks.PickLiveEnemySpawn(level, color, [&](int count) {
      told = count;
      return at < plain.size() ? static_cast<int>(at) : -1;
    });
    ASSERT_EQ(told, static_cast<int>(plain.size()));
    ASSERT_EQ(picked, at < plain.size() ? plain[at] : nullptr) << "place " << at;
    ++picks;
  }
}

// A cleared history is read anew, with the units spawned since.
TEST_F(SpawnPickTest, AClearedHistoryIsReadAgain) {
  std::vector<Character*> out;
  int picks = 0;
  for (int round = 0; round < 40; ++round) {
    Churn(out);
    if (round == 15 || round == 16 || round == 30) level->SpawnHistory.clear();
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE("round " + std::to_string(round) + " side " + std::to_string(side));
      ExpectPlainPicks(*level, static_cast<TeamColor>(side), picks);
    }
  }
  EXPECT_GT(picks, 200);
}

TEST_F(SpawnPickTest, TheBotsPickBySpawnsAgreesWithThePassOverTheWholeHistory) {
  const UnitHooks& hooks = UnitHooks::Current();
  ASSERT_TRUE(hooks.PickLiveEnemySpawn && hooks.ForEachLiveEnemySpawn);
  std::vector<Character*> out;
  int picks = 0;
  for (int round = 0; round < 60; ++round) {
    Churn(out);
    for (int side = 0; side < 4; ++side) {
      const TeamColor color = static_cast<TeamColor>(side);
      std::vector<Transform*> plain, listed;
      for (Character* c : level->SpawnHistory)
        if (IsLiveEnemy(color, *c)) plain.push_back(c->transform());
      hooks.ForEachLiveEnemySpawn(*level, color, [&](Transform* t) { listed.push_back(t); });
      ASSERT_EQ(listed, plain) << "round " << round << " side " << side;
      for (size_t at = 0; at <= plain.size(); ++at) {  // the last one asks for none
        int told = -1;
        Transform* picked = hooks.PickLiveEnemySpawn(*level, color, [&](int count) {
          told = count;
          return at < plain.size() ? static_cast<int>(at) : -1;
        });
        ASSERT_EQ(told, static_cast<int>(plain.size()));
        ASSERT_EQ(picked, at < plain.size() ? plain[at] : nullptr) << "round " << round << " place " << at;
        ++picks;
      }
    }
  }
  EXPECT_GT(picks, 1000);
  EXPECT_GT(level->SpawnHistory.size(), 2 * level->CharacterList.size()) << "units came back from their pools";
}

TEST_F(SpawnPickTest, TheNearestTargetOfASpawnIsThePlainPasses) {
  const UnitHooks& hooks = UnitHooks::Current();
  ASSERT_TRUE(hooks.NearestEnemy);
  for (int i = 0; i < 6; ++i) AddBuilding(static_cast<TeamColor>(i % 5), Spot());
  std::vector<Character*> out;
  for (int i = 0; i < 200; ++i) Stander(CharacterType::Card3, static_cast<TeamColor>(Int(0, 3)), Spot());
  int checks = 0;
  // A few hundred units: the search goes through the snapshot and its grid.
  for (int round = 0; round < 90; ++round) {
    Churn(out);
    if (round % 2 == 0) engine.Step(1.0 / 60);  // a navigation step between some rounds
    for (int k = 0; k < 12; ++k) {
      const TeamColor color = static_cast<TeamColor>(Int(0, 3));
      const Vec3 from = Spot();
      Transform* plain = nullptr;
      float best = 0;
      auto consider = [&](Transform* t) {
        float d = SqrDistance(from, t->Position());
        if (!plain || d < best) plain = t, best = d;
      };
      for (Building* b : level->BuildingList)
        if (b->Color != color) consider(b->transform());
      for (Character* c : level->CharacterList)
        if (IsLiveEnemy(color, *c)) consider(c->transform());
      ASSERT_EQ(hooks.NearestEnemy(*level, color, from), plain) << "round " << round << " query " << k;
      ++checks;
    }
  }
  EXPECT_GT(level->CharacterList.size(), 192u);
  EXPECT_EQ(checks, 90 * 12);
}

}  // namespace
}  // namespace fh
