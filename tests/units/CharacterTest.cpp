// The unit base: the 0.3 s tick, freeze and pause clocks, dying and the
// pool, Init on a reused object, turning while attacking, sounds.
#include "battle/Building.h"
#include "engine/core/Time.h"
#include "tests/units/UnitFixture.h"
#include "units/UnitTemplates.h"
#include "units/UnitView.h"
#include "units/kinds/Stickman.h"
#include "units/states/swordman/SwordmanStates.h"

namespace fh {
namespace {

// Counts the ticks it receives.
class CountingState : public State {
 public:
  // The caller owns the int behind ticks, so it must outlive the state; the tests pass a local
  // declared before Enter.
  CountingState(Character* c, Level* l, int* ticks) : State(c, l), ticks_(ticks) {}
  void Tick() override { ++*ticks_; }
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }

 private:
  int* ticks_;
};

class CharacterTest : public UnitTest {};

TEST_F(CharacterTest, TicksOnTheFirstFrameBeyondPointThreeSecondsAndDropsTheRemainder) {
  Character* c = Spawn(CharacterType::Swordman, TeamColor::Blue, {});
  int ticks = 0;
  c->Enter<CountingState>(&ticks);
  // This frame puts 0.01 s on the tick clock. The count is cleared after it, so only the 0.12 s
  // frames below are measured.
  engine.Step(0.01);  // Start
  ticks = 0;
  std::vector<int> at;
  for (int frame = 1; frame <= 9; ++frame) {
    engine.Step(0.12);
    // The size of the list is the number of ticks already noted, so a frame is recorded only when
    // it brought a new one. Were the remainder kept, the 0.07 s left after frame 3 would bring the
    // second tick on frame 5 (0.07 + 0.24 = 0.31) instead of frame 6.
    if (ticks > static_cast<int>(at.size())) at.push_back(frame);
  }
  // 0.01 + 0.12 + 0.12 + 0.12 > 0.3 on the third frame, then every third frame.
  EXPECT_EQ(at, (std::vector<int>{3, 6, 9}));
  // One long frame gives one tick, not two.
  ticks = 0;
  engine.Step(0.5);
  EXPECT_EQ(ticks, 1);
  // The 0.2 s beyond the limit in the long frame is dropped too: carried over, it would make 0.4 s
  // here and tick again.
  engine.Step(0.2);
  EXPECT_EQ(ticks, 1);
  // 0.2 + 0.11 = 0.31 s since the last tick, just past the limit.
  engine.Step(0.11);
  EXPECT_EQ(ticks, 2);
}

TEST_F(CharacterTest, FreezeLastsEightSecondsOfUnpausedTime) {
  auto* c = SpawnAs<Stickman>(CharacterType::Swordman, TeamColor::Red, {});
  Run(0.1);
  double frozenAt = Time::GameTime();
  c->FreezeCharacter();
  EXPECT_TRUE(c->IsFreezed());
  EXPECT_EQ(c->State, CharacterState::Freeze);
  EXPECT_TRUE(c->icePartRenderer->enabled());
  Run(3);
  level->PauseLevel(true);
  // The pause state takes the place of the freeze state, so from here only IsFreezed tells that
  // the unit is frozen.
  EXPECT_EQ(c->State, CharacterState::Pause);
  Run(10);
  level->PauseLevel(false);
  // Still frozen: stays stopped in its pause state until the freeze runs out.
  EXPECT_EQ(c->State, CharacterState::Pause);
  EXPECT_TRUE(c->IsFreezed());
  // Game time runs on through the pause, so the freeze ends 8 + 10 = 18 s after frozenAt. About 13
  // s have gone by, which leaves a run of about 4.9 s to stop 0.1 s short of the end; measuring
  // from the clock absorbs any drift of the earlier runs.
  Run(18 - (Time::GameTime() - frozenAt) - 0.1);
  EXPECT_TRUE(c->IsFreezed());
  Run(0.2);
  EXPECT_FALSE(c->IsFreezed());
  EXPECT_EQ(c->State, CharacterState::Idle);
  EXPECT_FALSE(c->icePartRenderer->enabled());
}

TEST_F(CharacterTest, PauseStopsTicksAndResumesIntoIdle) {
  Character* c = Spawn(CharacterType::Swordman, TeamColor::Blue, {});
  int ticks = 0;
  c->Enter<CountingState>(&ticks);
  level->PauseLevel(true);
  EXPECT_EQ(c->State, CharacterState::Pause);
  // Long enough for six ticks if the pause did not hold them back.
  Run(2);
  EXPECT_EQ(ticks, 0);
  level->PauseLevel(false);
  // The state held before the pause is not restored: the unit starts again from Idle, not from
  // CountingState.
  EXPECT_EQ(c->State, CharacterState::Idle);
}

TEST_F(CharacterTest, FreezingOrKillingADeadUnitDoesNothing) {
  Character* c = Spawn(CharacterType::Card3, TeamColor::Red, {});
  c->Hit(1000);
  ASSERT_TRUE(c->IsDead);
  c->FreezeCharacter();
  EXPECT_FALSE(c->IsFreezed());
  EXPECT_EQ(c->State, CharacterState::Die);
  int deaths = 0;
  // Subscribed after the killing blow, so the count holds only deaths reported by the second Die.
  auto sub = Character::Died.Subscribe([&](Character&, DeathCause) { ++deaths; });
  c->Die(true, true, false);
  EXPECT_EQ(deaths, 0);
}

TEST_F(CharacterTest, FightDeathReturnsToThePoolAfterOneAndAHalfSeconds) {
  Character* c = Spawn(CharacterType::Swordman, TeamColor::Blue, {});
  ObjectPool& pool = PoolFor(CharacterType::Swordman);
  c->Hit(100);
  EXPECT_TRUE(c->IsDead);
  EXPECT_EQ(c->State, CharacterState::Die);
  EXPECT_FALSE(c->collider->enabled());
  EXPECT_FALSE(c->agent->enabled());
  EXPECT_TRUE(c->Renderers.front()->enabled());  // the death animation plays
  // 1.45 s and then 0.1 s more put one check on each side of the 1.5 s mark.
  Run(1.45);
  EXPECT_TRUE(pool.IsSpawned(c->gameObject()));
  Run(0.1);
  EXPECT_FALSE(pool.IsSpawned(c->gameObject()));
  EXPECT_FALSE(c->enabled());
  EXPECT_FALSE(c->Renderers.front()->enabled());
  EXPECT_EQ(audio.Deaths, 1);
}

TEST_F(CharacterTest, ContactDeathHidesAtOnceAndGoesBackToThePool) {
  Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, {});
  ObjectPool& pool = PoolFor(CharacterType::Card1);
  c->Die(false, true, false);
  EXPECT_TRUE(c->IsDead);
  EXPECT_FALSE(c->enabled());
  for (UnitRenderer* r : c->Renderers) EXPECT_FALSE(r->enabled());
  // No frame has been stepped since Die, so the return to the pool happens inside the call.
  EXPECT_FALSE(pool.IsSpawned(c->gameObject()));
  EXPECT_EQ(audio.Deaths, 0);  // no sound without playAudio
  // The next spawn takes the same object, alive, and nothing new is made.
  Character* again = Spawn(CharacterType::Card1, TeamColor::Red, {2, 0, 0});
  EXPECT_EQ(again, c);
  EXPECT_FALSE(again->IsDead);
  EXPECT_TRUE(again->enabled());
  EXPECT_EQ(pool.TotalCount(), 1);
  Run(3);  // no late disappearance from the first life
  EXPECT_TRUE(pool.IsSpawned(again->gameObject()));
  EXPECT_TRUE(again->enabled());
}

TEST_F(CharacterTest, OnlyBlueUnitsPlaySounds) {
  Character* blue = Spawn(CharacterType::Swordman, TeamColor::Blue, {});
  Character* red = Spawn(CharacterType::Swordman, TeamColor::Red, {});
  EXPECT_EQ(audio.Spawns, 1);
  // Red dies first, while the count is still zero, so a sound from either side can be told apart.
  red->Hit(100);
  EXPECT_EQ(audio.Deaths, 0);
  blue->Hit(100);
  EXPECT_EQ(audio.Deaths, 1);
}

TEST_F(CharacterTest, InitResetsEveryPerLifeFieldOfAReusedObject) {
  // Side, level and place all differ from those of the second spawn, so a value left from the
  // first life would show.
  Character* c = Spawn(CharacterType::Card4, TeamColor::Red, {}, 5);
  int firstId = c->Id;
  GameObject* go = c->gameObject();
  c->RangedTargetCount = {2, 1, 3, 1};
  c->DamageTakenCharactersMutable().push_back(99);
  c->TargetCharacter = c;
  c->FreezeCharacter();
  c->Hit(1000);
  Run(1.6);  // back in the pool
  // The second Spawn can only take this object once the pool has it back; otherwise the checks
  // below would look at another unit.
  ASSERT_FALSE(PoolFor(CharacterType::Card4).IsSpawned(go));

  Character* again = Spawn(CharacterType::Card4, TeamColor::Blue, {1, 0, 1}, 2);
  ASSERT_EQ(again, c);  // the same object
  EXPECT_GT(again->Id, firstId);
  EXPECT_FALSE(again->IsDead);
  EXPECT_FALSE(again->IsFreezed());
  EXPECT_EQ(again->RangedTargetCount, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(again->DamageTakenCharacters().empty());
  EXPECT_EQ(again->TargetCharacter, nullptr);
  EXPECT_EQ(again->State, CharacterState::Idle);
  // The card list counts from zero, so Card4 is cards[3]; the 2 is the level given to the second
  // Spawn.
  EXPECT_EQ(again->Health, cards[3].GetHitpoint(2));
  EXPECT_EQ(again->Color, TeamColor::Blue);
  EXPECT_TRUE(again->collider->enabled());
  EXPECT_TRUE(again->agent->enabled());
  for (UnitRenderer* r : again->Renderers) EXPECT_TRUE(r->enabled());
  // The ice part is not among Renderers, which have just been found enabled one by one.
  EXPECT_FALSE(again->icePartRenderer->enabled());
  EXPECT_EQ(again->Renderers.front()->Material, *materials->GetCharacterMaterial(TeamColor::Blue));
}

TEST_F(CharacterTest, IdsComeFromTheSharedCounterAndHealthFromTheDifficultyTable) {
  // Set before spawning, because health is taken from the table when the unit is spawned.
  progress.Level = 1;
  Character* a = Spawn(CharacterType::Swordman, TeamColor::Blue, {});
  Character* b = Spawn(CharacterType::Swordman, TeamColor::Red, {});
  // Holds only while no other unit is spawned between the two.
  EXPECT_EQ(b->Id, a->Id + 1);
  EXPECT_FLOAT_EQ(a->Health, 3);
  EXPECT_FLOAT_EQ(b->Health, 1);
  progress.Level = 5;
  Character* c = Spawn(CharacterType::Catapult, TeamColor::Red, {});
  EXPECT_FLOAT_EQ(c->Health, 3);
  // A card unit's hit points replace the difficulty health.
  progress.Level = 1;
  Character* card = Spawn(CharacterType::Card2, TeamColor::Blue, {});
  EXPECT_FLOAT_EQ(card->Health, static_cast<float>(cards[1].GetHitpoint(1)));
}

TEST_F(CharacterTest, AttackingUnitsTurnTowardTheirTarget) {
  Character* c = Spawn(CharacterType::Card1, TeamColor::Blue, {});
  // At identity rotation a unit looks along +z, so a target on +x asks for a yaw of 90 degrees.
  Character* target = Stander(CharacterType::Card1, TeamColor::Red, {5, 0, 0});
  c->TargetCharacter = target;
  c->Enter<StandState>();
  Run(1);
  EXPECT_TRUE(NearlySame(c->transform()->Rotation(), Quat::Identity()));  // not attacking: no turn
  // Differs from a plain State only in the id it reports, which shows that the turn depends on
  // that id and not on a particular attack state.
  struct AttackPose : State {
    using State::State;
    CharacterState GetCharacterStateId() const override { return CharacterState::Attack; }
  };
  c->Enter<AttackPose>();
  engine.Step(1.0 / 60);
  float yaw1 = c->transform()->EulerAngles().y;
  // After a single frame the yaw lies strictly between start and goal: the unit turns gradually
  // and does not snap round.
  EXPECT_GT(yaw1, 0.5f);
  EXPECT_LT(yaw1, 90.0f);
  // The turn stops once the target is within the shipped slack.
  const float within = UnitTemplateData::Current().AttackTurnSlack + 0.5f;
  Run(3);
  EXPECT_NEAR(c->transform()->EulerAngles().y, 90.0f, within);
  // Without a unit the building is faced.
  c->TargetCharacter = nullptr;
  // Straight behind the starting direction, on -z, hence the yaw of 180 degrees expected below.
  c->TargetBuilding = AddBuilding(TeamColor::Red, {0, 0, -5});
  Run(3);
  EXPECT_NEAR(c->transform()->EulerAngles().y, 180.0f, within);
}

}  // namespace
}  // namespace fh
