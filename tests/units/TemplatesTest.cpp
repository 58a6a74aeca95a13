// The unit templates as data, the hooks the spawners and the level use, and
// units running through the real engine: animation-paced attacks, navigation
// and building contact through trigger colliders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "battle/Building.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "players/UnitHooks.h"
#include "tests/TestUtil.h"
#include "tests/units/UnitFixture.h"
#include "units/UnitsInstall.h"
#include "units/kinds/CardCharacters.h"
#include "units/kinds/PlainCharacters.h"
#include "units/states/cards/CardStates.h"

namespace fh {
namespace {

// Drives units built from the shipped template data through the real engine, pools and level. The
// fixture's Spawn takes a unit from a pool kept per kind, and Stander also puts it in a state that
// counts as a live enemy. A test then steps the engine, or calls a hook or method directly, and
// reads the unit's public fields. GoogleTest builds a fresh fixture for each test, so level lists
// and pools start over, while within one test the order of spawns, joins and kills matters.
class TemplatesTest : public UnitTest {};

// The type has to match as well as the name: FindParam gives a negative index for an unknown name,
// and a trigger stored as a bool also counts as missing.
bool HasParam(const AnimatorController& c, const std::string& name, AnimatorParamType type) {
  int i = c.FindParam(name);
  return i >= 0 && c.params()[static_cast<size_t>(i)].type == type;
}

// The attack state of a controller calls both handlers once per loop.
void ExpectAttackEvents(const AnimatorController& c, const std::string& state) {
  int i = c.FindState(state);
  // A failed ASSERT returns from this helper only, so the calling test carries on. It has to come
  // before the index is used on states().
  ASSERT_GE(i, 0) << c.source() << " lacks " << state;
  const AnimatorState& s = c.states()[static_cast<size_t>(i)];
  EXPECT_TRUE(s.loop) << c.source();
  ASSERT_EQ(s.events.size(), 2u) << c.source();
  EXPECT_EQ(s.events[0].function, "OnAttackAnimationHit");
  EXPECT_EQ(s.events[1].function, "OnAttackAnimationCompleted");
  // Strictly earlier: the blow has to land before the handler that closes the loop runs.
  EXPECT_LT(s.events[0].time, s.events[1].time);
}

TEST_F(TemplatesTest, EveryKindIsBuiltWithItsPartsFromTheShippedData) {
  std::string error;
  auto data = UnitTemplateData::Load(&error);
  ASSERT_TRUE(data) << error;
  // Casting the index relies on the kinds being numbered from 0 without gaps up to kUnitKindCount.
  for (int i = 0; i < kUnitKindCount; ++i) {
    auto type = static_cast<CharacterType>(i);
    SCOPED_TRACE(ToString(type));
    Character* c = Spawn(type, TeamColor::Red, {});
    EXPECT_EQ(c->Type, type);
    EXPECT_EQ(c->gameObject()->tag(), "Stickman");
    EXPECT_EQ(c->gameObject()->layer(), data->Layer);
    ASSERT_TRUE(c->collider && c->agent && c->animator);
    EXPECT_TRUE(c->collider->isTrigger);
    EXPECT_EQ(c->collider->gameObject(), c->gameObject());
    EXPECT_FALSE(c->Renderers.empty());
    EXPECT_TRUE(c->icePart && c->icePartRenderer && c->iceParticleSystem);
    const AnimatorController* ctl = c->animator->controller();
    ASSERT_TRUE(ctl);
    // The card kinds form the tail of the enum. Their controllers are checked by state name, those
    // of the plain kinds by the parameters that drive them.
    bool card = i >= static_cast<int>(CharacterType::Card1);
    if (card) {
      for (const char* s : {"IdleState", "RunState", "AttackState", "DieState", "WinState"})
        EXPECT_GE(ctl->FindState(s), 0) << s;
      ExpectAttackEvents(*ctl, "AttackState");
    } else {
      std::vector<std::string> triggers{"RunTrigger", "WinTrigger", "DieTrigger"};
      std::vector<std::string> bools{"IsRunning"};
      // The swordman is the one plain kind not required to have an idle trigger.
      if (type != CharacterType::Swordman) triggers.push_back("IdleTrigger");
      if (type == CharacterType::Archer || type == CharacterType::Catapult) {
        triggers.push_back("AttackTrigger");
        bools.push_back("IsAttacking");
        ExpectAttackEvents(*ctl, "Attack");
      }
      for (auto& t : triggers) EXPECT_TRUE(HasParam(*ctl, t, AnimatorParamType::Trigger)) << t;
      for (auto& b : bools) EXPECT_TRUE(HasParam(*ctl, b, AnimatorParamType::Bool)) << b;
    }
  }
  // SpawnAs is an unchecked static_cast, so the kind passed in must be the one built as the class
  // named in the template argument.
  EXPECT_TRUE(SpawnAs<ArcherCharacter>(CharacterType::Archer, TeamColor::Red, {})->BowTransform);
  EXPECT_TRUE(SpawnAs<Card2>(CharacterType::Card2, TeamColor::Red, {})->BowTransform);
  EXPECT_TRUE(SpawnAs<Card7>(CharacterType::Card7, TeamColor::Red, {})->BowTransform);
  EXPECT_TRUE(SpawnAs<CatapultCharacter>(CharacterType::Catapult, TeamColor::Red, {})->ThrowTransform);
  for (auto* c : {static_cast<Character*>(SpawnAs<Card4>(CharacterType::Card4, TeamColor::Red, {}))}) {
    auto* c4 = static_cast<Card4*>(c);
    EXPECT_TRUE(c4->HitPointTransform && c4->AttackParticleSystem);
    EXPECT_GT(c4->HitPointTransform->LocalPosition().z, 0);  // in front
  }
}

// An area card's blow is centred on its hit point in front of it: whatever
// it attacks within its reach, standing in front of it, must be inside the
// blow. Agents keep at least their two radii (0.5) apart.
TEST_F(TemplatesTest, AreaBlowsReachEveryTargetTheCardAttacks) {
  const UnitTemplateData& data = UnitTemplateData::Current();
  // Card ids count from 0 and kind names from 1, hence id 3 for Card4.
  for (int id : {3, 7, 8}) {  // kinds Card4, Card8, Card9
    const CardConfig& card = cards[static_cast<size_t>(id)];
    auto type = CardCharacterType(id);
    Vec3 hit = data.Kind(type).Points.at("HitPoint");
    // AttackDistance is held as a squared distance, so its root is the reach in world units.
    float reach = std::sqrt(card.AttackDistance);
    // Starts at the closest two agents can stand and walks outwards in small steps to just short
    // of the reach.
    for (float r = 0.5f; r < reach; r += 0.05f) {
      Vec3 target{0, 0, r};
      // Both sides are squared: a hit point 1 ahead and a target 0.5 ahead give 0.25 to compare
      // with DamageAreaRadius, which therefore is not a plain length here.
      EXPECT_LT(SqrDistance(hit, target), card.DamageAreaRadius) << ToString(type) << " misses a target " << r << " away";
    }
  }
}

TEST_F(TemplatesTest, BrokenTemplateDataIsRefusedWithTheKeyNamed) {
  auto shipped = Resources::LoadText("units/Units");
  ASSERT_TRUE(shipped);
  nlohmann::json good = nlohmann::json::parse(*shipped);
  struct Case {
    std::function<void(nlohmann::json&)> spoil;
    std::string expect;
  } cases[] = {
      {[](nlohmann::json& j) { j["Kinds"].erase("Card4"); }, "key \"Kinds\".\"Card4\" is missing"},
      {[](nlohmann::json& j) { j["Kinds"]["Card10"] = j["Kinds"]["Card1"]; }, "\"Card10\": not a unit kind"},
      {[](nlohmann::json& j) { j["Kinds"]["Archer"]["Speed"] = "fast"; }, "key \"Kinds\".\"Archer\".\"Speed\" = \"fast\""},
      {[](nlohmann::json& j) { j["Kinds"]["King"]["Collider"]["Radius"] = -1; }, "\"King\".\"Collider\".\"Radius\" = -1"},
      {[](nlohmann::json& j) { j["Kinds"]["Card2"].erase("Points"); }, "\"Card2\".\"Points\": a shooter needs \"Bow\""},
      {[](nlohmann::json& j) { j["Kinds"]["Card1"]["Renderers"][0].erase("Mesh"); }, "\"Renderers\"[0].\"Mesh\" is missing"},
      {[](nlohmann::json& j) { j["Layer"] = 40; }, "key \"Layer\" = 40"},
      {[](nlohmann::json& j) { j["AttackTurnSlack"] = 90; }, "key \"AttackTurnSlack\" = 90"},
  };
  for (const Case& k : cases) {
    // Each case spoils its own copy, so one broken key can't hide or cause the refusal expected
    // from the next.
    nlohmann::json j = good;
    k.spoil(j);
    std::string error;
    EXPECT_FALSE(UnitTemplateData::Parse(j.dump(), "units/Units", &error));
    EXPECT_NE(error.find(k.expect), std::string::npos) << error;
    // rfind with position 0 matches only at the very start, so the message has to open with the
    // source name.
    EXPECT_EQ(error.rfind("units/Units: ", 0), 0u) << error;
  }
  std::string error;
  // Text that doesn't parse gets the plain message, since there is no key to name.
  EXPECT_FALSE(UnitTemplateData::Parse("[1, 2", "units/Units", &error));
  EXPECT_EQ(error, "units/Units: not a JSON object");
  // The untouched data survives the same dump and parse, which shows that the refusals above come
  // from the spoiled keys and not from the round trip.
  EXPECT_TRUE(UnitTemplateData::Parse(good.dump(), "units/Units", &error)) << error;
}

TEST_F(TemplatesTest, InstalledHooksSpawnJoinAndCountUnits) {
  InstallUnits(materials);
  for (int id = 0; id < 9; ++id) {
    GameObject* go = materials->GetCardTemplate(id)(level->transform());
    ASSERT_TRUE(go);
    Character* c = go->GetComponent<Character>();
    ASSERT_TRUE(c);
    c->Init(TeamColor::Red, level);
    EXPECT_EQ(c->Type, CardCharacterType(id));
  }
  UnitHooks& hooks = UnitHooks::Current();
  GameObject* king = hooks.ArmyTemplate(level->transform());
  ASSERT_TRUE(king && king->GetComponent<KingCharacter>());

  ObjectPool& pool = PoolFor(CharacterType::Card3);
  GameObject* go = pool.Spawn({1, 0, 1}, Quat::Identity(), level->transform());
  // Taken after the pool's spawn and before Join, so the extra entry expected below can only come
  // from Join.
  size_t listed = level->CharacterList.size();
  hooks.Join(go, TeamColor::Yellow, *level, &pool);
  // Index 2 is the third card and so fits the Card3 pool; the health checked below is that card's
  // value at level 4.
  hooks.SetCard(go, cards[2], 4);
  Character* c = go->GetComponent<Character>();
  EXPECT_EQ(level->CharacterList.size(), listed + 1);
  EXPECT_EQ(c->Pool, &pool);
  EXPECT_EQ(c->Color, TeamColor::Yellow);
  EXPECT_FLOAT_EQ(c->Health, static_cast<float>(cards[2].GetHitpoint(4)));
  // The unit is still idle, yet it counts as alive. ForEachLiveEnemy below is stricter and skips
  // it.
  EXPECT_EQ(hooks.CountAlive(*level, TeamColor::Yellow), 1);
  // Spawned again from its pool, for another side, the unit keeps its one
  // listing where it first was; a list edited by hand is searched.
  auto& list = level->CharacterList;
  auto count = [&] { return std::count(list.begin(), list.end(), c); };
  // The index is remembered because joining again must leave the unit in this very slot, not
  // remove it and append it.
  const size_t at = static_cast<size_t>(std::find(list.begin(), list.end(), c) - list.begin());
  hooks.Join(go, TeamColor::Green, *level, &pool);
  EXPECT_EQ(list.size(), listed + 1);
  EXPECT_EQ(list[at], c);
  EXPECT_EQ(c->Color, TeamColor::Green);
  // Moves the last entry to the front and shifts the others by one, as a b c becomes c a b. An
  // index remembered from an earlier Join is now wrong, and Join must still find the unit instead
  // of listing it twice.
  std::rotate(list.begin(), list.end() - 1, list.end());
  hooks.Join(go, TeamColor::Yellow, *level, &pool);
  EXPECT_EQ(list.size(), listed + 1);
  EXPECT_EQ(count(), 1);
  // With its entry gone altogether, the unit has to be appended afresh, which is why it is then
  // expected at the back.
  std::erase(list, c);
  hooks.Join(go, TeamColor::Yellow, *level, &pool);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(list.back(), c);

  int seen = 0;
  hooks.ForEachLiveEnemy(*level, TeamColor::Blue, [&](Transform*) { ++seen; });
  EXPECT_EQ(seen, 0);  // idle units are no live enemies
  // StandState reports Run as its state id, which turns the idle unit into a live enemy.
  c->Enter<StandState>();
  level->CharacterList.push_back(c);  // listed twice
  // Visits follow the list, so a unit with two entries is seen twice. Comparing transforms keeps
  // other units out of the sum.
  hooks.ForEachLiveEnemy(*level, TeamColor::Blue, [&](Transform* t) { seen += t == c->transform(); });
  EXPECT_EQ(seen, 2);
  // The bots' pick draws a unit once for each of its four spawns.
  int spawns = 0;
  // Join ran four times on this unit above, and the draws follow that number, not the two entries
  // it has in the list now.
  hooks.ForEachLiveEnemySpawn(*level, TeamColor::Blue, [&](Transform* t) { spawns += t == c->transform(); });
  EXPECT_EQ(spawns, 4);
  // Unlike the visits, the count takes a unit once however often it is listed.
  EXPECT_EQ(hooks.CountAlive(*level, TeamColor::Yellow), 1);

  // The level kills and freezes through its operations.
  Character* blue = Stander(CharacterType::Card1, TeamColor::Blue, {});
  level->OnPowerUpFreezeClicked();
  EXPECT_TRUE(c->IsFreezed());
  EXPECT_FALSE(blue->IsFreezed());
  // The colour passed in is the side that is spared.
  level->KillAllOtherStickmans(TeamColor::Blue);
  EXPECT_TRUE(c->IsDead);
  EXPECT_FALSE(c->enabled());
  EXPECT_FALSE(blue->IsDead);
  EXPECT_EQ(hooks.CountAlive(*level, TeamColor::Yellow), 0);
}

TEST_F(TemplatesTest, AnAttackerAlreadyFacingItsTargetWithinTheSlackDoesNotTurn) {
  Character* c = Stander(CharacterType::Swordman, TeamColor::Blue, {0, 0, 0});
  Character* target = Stander(CharacterType::Swordman, TeamColor::Red, {0, 0, 3});
  const float shipped = UnitTemplateData::Current().AttackTurnSlack;
  // The slack angle is kept as its cosine; a slack of 0 gives 1, which only an exact heading
  // reaches.
  EXPECT_NEAR(c->AttackTurnCos, shipped > 0 ? std::cos(shipped * kDeg2Rad) : 1.0f, 1e-6f);
  Run(Engine::kFixedStep);  // a frame's step for the turn rate
  struct Case {
    float yaw;  // degrees off the target's direction
    bool turns;
  } cases[] = {{0, false}, {1.5f, false}, {-1.5f, false}, {3, true}, {-30, true}, {120, true}, {180, true}};
  for (bool slack : {true, false})
    for (const Case& k : cases) {
      // Set by hand so that the cases hold whatever slack the data ships: 2 degrees in the first
      // round, none in the second.
      c->AttackTurnCos = slack ? std::cos(2 * kDeg2Rad) : 1.0f;
      c->transform()->SetRotation(Quat::Euler(0, k.yaw, 0));
      const Quat before = c->transform()->Rotation();
      c->RotateTowards(target->transform());
      const Quat after = c->transform()->Rotation();
      // Compares the raw bytes, so even a tiny correction counts as a turn. Within the slack the
      // rotation must not be written with a new value at all.
      const bool turned = std::memcmp(&before, &after, sizeof before) != 0;
      // At 1.5 degrees off, the unit stays put with the slack and turns without it; at 0 it stays
      // put in both rounds.
      EXPECT_EQ(turned, k.turns || (!slack && k.yaw != 0)) << k.yaw << " slack " << slack;
    }
}

TEST_F(TemplatesTest, CardAttacksArePacedByTheAttackClip) {
  Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, {0, 0, 0}, 1);
  Character* t = Stander(CharacterType::Card1, TeamColor::Red, {0, 0, 1}, 1000);
  c->Enter<Card1RunState>();
  // Ticked by hand, so the attack begins right here and the start time read below marks the
  // beginning of the first loop.
  c->GetState()->Tick();
  ASSERT_EQ(c->State, CharacterState::Attack);
  // The clip lasts 1 s at speed 1, strikes at half way and runs at HitSpeed / 60.
  double loop = 1.0 / (c->HitSpeed / 60.0);
  std::vector<double> blows;
  auto sub = Character::Damaged.Subscribe([&](Character& who, float, TeamColor) {
    if (&who == t) blows.push_back(Time::GameTime());
  });
  double start = Time::GameTime();
  // Blows are due at 0.5, 1.5 and 2.5 loops and the next at 3.5, so 2.6 loops hold exactly three.
  Run(2.6 * loop);
  ASSERT_EQ(blows.size(), 3u);
  // Blows land only on stepped frames, hence a tolerance of 0.025 s instead of an exact time.
  for (size_t i = 0; i < blows.size(); ++i) EXPECT_NEAR(blows[i] - start, (i + 0.5) * loop, 1.5 / 60) << i;
  EXPECT_FLOAT_EQ(t->Health, 1000 - 3.0f * static_cast<float>(c->Damage));
  EXPECT_EQ(c->State, CharacterState::Attack);  // re-targeted to the same unit at every end
}

TEST_F(TemplatesTest, UnitsRunOverTheNavigationMeshAndAreSpentOnAnEnemyBuilding) {
  PhysicsWorld& physics = engine.System<PhysicsWorld>();
  NavBuildInput ground;
  ground.AddRectangle({0, 0, 0}, 30, 30);
  ASSERT_TRUE(engine.System<NavSystem>().Build(ground).ok);
  Building* target = AddBuilding(TeamColor::Red, {0, 0, 8});  // its template carries the trigger
  int health = target->Health;

  Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, {0, 0, -8});
  Vec3 start = c->Position();
  ASSERT_TRUE(engine.RunUntil([&] { return c->IsDead; }, 20)) << "at " << c->Position().z;
  // The way is 16 long; the factor 0.8 leaves room for contact before the building's centre. At a
  // speed of 2 the run has to take over 6.4 s, so a unit that jumped there would fail.
  EXPECT_GT(Time::GameTime(), 16.0 / c->MovementSpeed * 0.8);  // it ran there
  EXPECT_GT(c->Position().z - start.z, 14);
  EXPECT_EQ(target->Health, health - 1);
  EXPECT_FALSE(c->enabled());  // spent: hidden at once
  for (UnitRenderer* r : c->Renderers) EXPECT_FALSE(r->enabled());
  // The pool keeps the object after taking it back, so c can still be read here.
  EXPECT_FALSE(PoolFor(CharacterType::Card1).IsSpawned(c->gameObject()));  // and back in its pool
  (void)physics;

  // A king hits for 4.
  Character* king = Spawn(CharacterType::King, TeamColor::Blue, {2, 0, -8});
  ASSERT_TRUE(engine.RunUntil([&] { return king->IsDead; }, 20));
  // 1 from the card unit before and 4 from the king, both taken off the health read at the start.
  EXPECT_EQ(target->Health, health - 5);
}

}  // namespace
}  // namespace fh
