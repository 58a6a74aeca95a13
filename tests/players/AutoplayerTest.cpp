/*
 * Lets the autoplayer play a small real level and judges it by its effects: units bought, gold
 * spent and building levels. SetUp starts the level, stops the buildings and hands the autoplayer
 * the level and input; a test then sets the purse and advances the engine. Purchases are counted
 * from the input's own event, so the autoplayer's word is not relied on.
 */
#include "battle/Building.h"
#include "players/Autoplayer.h"
#include "tests/players/PlayersFixture.h"

using namespace fh;

namespace {

// Blue at (-2, 0), Red at (2, 0) with 3 health points, Gray at (0, -3).
const std::string kAutoplayField = LevelWith({{0, 0, -2, 0}, {1, 0, 2, 0}, {4, 0, 0, -3}}, 8, 8);

class AutoplayerTest : public PlayersTest {
 protected:
  void SetUp() override {
    progress.Level = 3;
    ASSERT_TRUE(Play(kAutoplayField));
    // Keeps the buildings from paying gold, which would upset the exact purse sums.
    level->StopBuildings();
    engine.Advance(3.0);
    autoplayer = &engine.System<Autoplayer>();
    autoplayer->FindLevel = [this] { return level; };
    autoplayer->FindInput = [this] { return input; };
    subs += InputController::CharacterBought.Subscribe([this](Vec3, int, TeamColor, int) { ++bought; });
  }
  void TearDown() override {
    // The functions given in SetUp capture the fixture, so the autoplayer is left without a level
    // before the fixture goes.
    autoplayer->FindLevel = [] { return nullptr; };
  }
  Autoplayer* autoplayer = nullptr;
  int bought = 0;
  SubscriptionSet subs;
};

}  // namespace

TEST_F(AutoplayerTest, SpendsOnUnitsThroughTouchesOnOwnGround) {
  autoplayer->Params.Upgrades = false;
  Purse()->Gold = 20 * input->ManaCost();
  engine.Advance(3);
  EXPECT_GT(autoplayer->PressesMade(), 0);
  EXPECT_GE(bought, 3);
  EXPECT_EQ(CountUnits(TeamColor::Blue), bought) << "every unit came from the input";
  // Ties gold to purchases: after 5 units, the price of 15 must remain.
  EXPECT_EQ(Purse()->Gold, (20 - bought) * input->ManaCost());
  for (const Unit& u : units) {
    // Own ground only.
    Vec3 p = u.go->transform().Position();
    const Grid* tile = nullptr;
    float best = 1e9f;
    for (const Grid* g : level->GridList) {
      Vec3 d = g->transform()->Position() - p;
      if (d.x * d.x + d.z * d.z < best) tile = g, best = d.x * d.x + d.z * d.z;
    }
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->GetColor(), TeamColor::Blue);
  }
}

TEST_F(AutoplayerTest, UpgradesWhenRichByTappingTheBuilding) {
  Purse()->Gold = 120;
  engine.Advance(1);
  EXPECT_EQ(level->BuildingList[0]->Level, 1);
  EXPECT_EQ(Purse()->Gold, 120 - 50 - bought * input->ManaCost());
}

TEST_F(AutoplayerTest, PlaysOnlyThroughThePointer) {
  // With every touch landing on the user interface the input refuses them all,
  // and so the autoplayer achieves nothing.
  Input::SetPointerOverUiQuery([](Vec2) { return true; });
  Purse()->Gold = 1000;
  engine.Advance(2);
  // The query is shared by the whole program, so it must be cleared for later tests.
  Input::SetPointerOverUiQuery(nullptr);
  EXPECT_GT(autoplayer->PressesMade(), 0);
  EXPECT_EQ(bought, 0);
  EXPECT_GT(level->BuildingList[0]->Level, 0) << "building taps do not ask the user interface";
}

TEST_F(AutoplayerTest, IdleOutsidePlayingAndWithoutGold) {
  Purse()->Gold = 0;
  engine.Advance(2);
  EXPECT_EQ(autoplayer->PressesMade(), 0);
  GameController::StateChanged.Raise(GameState::Win, 3);
  Purse()->Gold = 1000;
  engine.Advance(2);
  EXPECT_EQ(autoplayer->PressesMade(), 0);
  EXPECT_FALSE(Input::GetPointer());
}
