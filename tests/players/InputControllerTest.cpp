/*
 * Drives the player's input through simulated pointer events and checks what it buys, upgrades or
 * places. The fixture starts a battle on a small field with one Blue, one Red and one Gray
 * building, stops their income and gives each test control of the purse. Down, Hold, Up and Tap
 * advance the engine frame by frame, while Recorder collects the events the controller raises.
 * Results are then read from the units, the gold and the recorded press keys.
 */
#include <cmath>

#include "battle/Building.h"
#include "battle/Grid.h"
#include "players/HudEvents.h"
#include "players/SpawnRules.h"
#include "tests/players/PlayersFixture.h"

using namespace fh;

namespace {

// Blue at (-2, 0), Red at (2, 0), Gray at (0, -3) on an 8 x 8 field of unit cells.
const std::string kInputField = LevelWith({{0, 0, -2, 0}, {1, 0, 2, 0}, {4, 0, 0, -3}}, 8, 8);
// Each point is a cell centre one unit away from the building of its colour, so a press there
// meets ground. TileAt relies on the exact centres.
const Vec3 kBlueGround{-3, 0, 0};
const Vec3 kRedGround{3, 0, 0};
const Vec3 kGrayGround{0, 0, -4};

// Records purchases and checks that each is card 0 bought for Blue. The handlers capture this, so
// a Recorder has to stay where it was built, and it sees events raised after its construction.
struct Recorder {
  std::vector<int> boughtKeys;
  std::vector<Vec3> boughtAt;
  int mouseUps = 0, armies = 0;
  SubscriptionSet subs;
  Recorder() {
    subs += InputController::CharacterBought.Subscribe([this](Vec3 p, int id, TeamColor c, int key) {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(c, TeamColor::Blue);
      boughtKeys.push_back(key);
      boughtAt.push_back(p);
    });
    subs += InputController::StickmanMouseUp.Subscribe([this] { ++mouseUps; });
    subs += InputController::ArmySpawned.Subscribe([this] { ++armies; });
  }
};

class InputTest : public PlayersTest {
 protected:
  void SetUp() override {
    progress.Level = 3;
    ASSERT_TRUE(Play(kInputField));
    level->StopBuildings();  // no income unless a test pays (the last cool-down still pays once)
    // Past that and the first timeout the idle input raises.
    engine.Advance(3.0);
    ASSERT_TRUE(Purse());
  }
  // Read from the controller, so expected gold follows the card data instead of a fixed number.
  int Price() const { return input->ManaCost(); }
  // Compares x and z and ignores height. Returns null when no tile centre lies within 0.01 on both
  // axes.
  Grid* TileAt(Vec3 p) const {
    for (Grid* g : level->GridList) {
      Vec3 q = g->transform()->Position();
      if (std::abs(q.x - p.x) < 0.01f && std::abs(q.z - p.z) < 0.01f) return g;
    }
    return nullptr;
  }
};

}  // namespace

TEST_F(InputTest, FieldAndPoolAreReady) {
  // Checked first because the lines below dereference the tiles.
  ASSERT_TRUE(TileAt(kBlueGround) && TileAt(kRedGround) && TileAt(kGrayGround));
  EXPECT_EQ(TileAt(kBlueGround)->GetColor(), TeamColor::Blue);
  EXPECT_EQ(TileAt(kRedGround)->GetColor(), TeamColor::Red);
  EXPECT_EQ(TileAt(kGrayGround)->GetColor(), TeamColor::Gray);
  ASSERT_TRUE(input->CharacterPool());
  // No unit has been bought yet, so the whole pool is still available.
  EXPECT_EQ(input->CharacterPool()->AvailableCount(), InputController::kPoolSize);
  EXPECT_EQ(input->ManaCost(), CardConfigOf(progress.SelectedCardId).ManaCost);
}

TEST_F(InputTest, TapSpawnsOneUnitFacingItsFirstTarget) {
  Recorder r;
  Purse()->Gold = 100;
  Down(kBlueGround);
  Up();
  ASSERT_EQ(CountUnits(TeamColor::Blue), 1);
  EXPECT_EQ(Purse()->Gold, 100 - Price());
  ASSERT_EQ(r.boughtKeys.size(), 1u);
  EXPECT_EQ(r.mouseUps, 1);
  // The purchase position may differ from the touched point by up to half a unit on each axis, so
  // later checks start from the recorded position.
  EXPECT_NEAR(r.boughtAt[0].x, kBlueGround.x, 0.5f);
  EXPECT_NEAR(r.boughtAt[0].z, kBlueGround.z, 0.5f);

  const Unit& u = units[0];
  EXPECT_EQ(u.pool, input->CharacterPool());
  EXPECT_EQ(u.go->transform().Parent(), level->transform());
  EXPECT_EQ(u.card, &CardConfigOf(0));
  EXPECT_EQ(u.cardLevel, 1);
  // The nearest building of another colour is the Gray one at (0, -3).
  Vec3 facing = u.go->transform().Rotation() * Vec3{0, 0, 1};
  // From about (-3, 0) the Gray building is 4.24 away and the Red one 5, so the unit should face
  // Gray. Comparing headings through atan2 of x and z ignores the vector's length.
  Vec3 want = Vec3{0, 0, -3} - r.boughtAt[0];
  EXPECT_NEAR(std::atan2(facing.x, facing.z), std::atan2(want.x, want.z), 1e-3);

  // Half a second after the last purchase the press times out once more with a new key.
  int key = input->StickmanSpawnKey();
  engine.Advance(0.6);
  EXPECT_EQ(r.mouseUps, 2);
  EXPECT_EQ(input->StickmanSpawnKey(), key + 1);
}

// A quick click or a touchpad tap: the press and its release arrive between
// the same two frames. Both are delivered, in order, and the press buys.
TEST_F(InputTest, APressAndReleaseWithinOneFrameStillSpawns) {
  Recorder r;
  Purse()->Gold = 100;
  // Both events are queued without a frame between them, unlike Down and Up.
  Input::PointerPress(ScreenOf(kBlueGround));
  Input::PointerRelease(ScreenOf(kBlueGround));
  engine.Step();
  EXPECT_EQ(CountUnits(TeamColor::Blue), 1);
  EXPECT_EQ(r.mouseUps, 0) << "the release comes on the next frame";
  engine.Step();
  EXPECT_EQ(r.mouseUps, 1);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 1) << "a tap buys one unit";
  EXPECT_EQ(Purse()->Gold, 100 - Price());
  // Two quick taps between two frames: two units.
  Input::PointerPress(ScreenOf(kBlueGround));
  Input::PointerRelease(ScreenOf(kBlueGround));
  Input::PointerPress(ScreenOf(kBlueGround));
  Input::PointerRelease(ScreenOf(kBlueGround));
  // Four queued events need four frames, one event for each.
  Hold(4);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 3);
  ASSERT_EQ(r.boughtKeys.size(), 3u);
  EXPECT_NE(r.boughtKeys[1], r.boughtKeys[2]) << "each tap is its own press";
}

TEST_F(InputTest, HoldingStreamsOneUnitPerFrameAfterHalfASecond) {
  Recorder r;
  Purse()->Gold = 10000;
  Down(kBlueGround);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 1);
  // The press frame and these 29 make 30 frames.
  Hold(29);  // 0.5 s in: still waiting
  EXPECT_EQ(CountUnits(TeamColor::Blue), 1);
  // Two more frames allow for rounding at the half-second mark. The exact count starts afterwards,
  // once the stream is running.
  Hold(2);
  EXPECT_GE(CountUnits(TeamColor::Blue), 2);
  int before = CountUnits(TeamColor::Blue);
  Hold(30);
  EXPECT_EQ(CountUnits(TeamColor::Blue), before + 30) << "one per frame";
  Up();
  EXPECT_EQ(r.mouseUps, 1) << "no timeout while streaming";
  // Every unit of one hold carries the key of its press, which is how a purchase can be tied to a
  // touch.
  for (int k : r.boughtKeys) EXPECT_EQ(k, r.boughtKeys.front());
  EXPECT_EQ(Purse()->Gold, 10000 - Price() * CountUnits(TeamColor::Blue));
  // A new press carries a new key.
  engine.Advance(1.0);
  Tap(kBlueGround);
  EXPECT_GT(r.boughtKeys.back(), r.boughtKeys.front());
}

TEST_F(InputTest, RefusedTouchesCostNothing) {
  GameObject* rock = engine.scene().CreateObject("Rock");
  rock->SetTag("Obstacle");
  rock->SetLayer(kObstacleLayer);
  rock->transform().SetPosition({-3.5f, 0.3f, 1});
  rock->AddComponent<BoxCollider>(Vec3{0.6f, 0.6f, 0.6f});
  Vec3 underRock{-3.5f, 0, 1};
  // The ground under the rock is the player's own, so a refusal there must come from the rock and
  // not from the colour.
  ASSERT_EQ(TileAt(underRock)->GetColor(), TeamColor::Blue);

  Recorder r;
  // Enough gold for a unit, so a lack of money cannot explain the refusals.
  Purse()->Gold = 100;
  for (Vec3 p : {kRedGround, kGrayGround, underRock}) {
    Down(p);
    // Forty frames outlast the half-second wait, so a stream that wrongly started would show up as
    // purchases.
    Hold(40);
    Up();
  }
  // A press that starts over the user interface never spawns, even after sliding off it.
  Input::SetPointerOverUiQuery([](Vec2) { return true; });
  Down(kBlueGround);
  Input::SetPointerOverUiQuery(nullptr);
  Hold(40);
  Up();
  EXPECT_EQ(CountUnits(TeamColor::Blue), 0);
  EXPECT_EQ(Purse()->Gold, 100);
  EXPECT_TRUE(r.boughtKeys.empty());
  EXPECT_TRUE(InputController::HasObstacleOnTop(underRock));
  EXPECT_FALSE(InputController::HasObstacleOnTop(kBlueGround));
}

TEST_F(InputTest, IncomeDuringAHoldStartsTheStream) {
  Recorder r;
  Purse()->Gold = Price() - 1;
  Down(kBlueGround);
  Hold(10);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 0);
  // Raised by hand because the buildings are stopped; one gold brings the purse to exactly one
  // unit's price.
  Building::GoldGenerated.Raise(TeamColor::Blue, 1);
  Hold(1);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 1) << "bought at once";
  // Pays for exactly five more units, which gives the later total of 6 and an empty purse.
  Building::GoldGenerated.Raise(TeamColor::Blue, 5 * Price());
  Hold(25);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 1) << "the stream waits 0.5 s";
  // 25 and 10 frames make 35, about five past the 30-frame wait, enough for five units at one per
  // frame.
  Hold(10);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 6) << "then takes the gold frame by frame";
  EXPECT_EQ(Purse()->Gold, 0);
  Up();
}

TEST_F(InputTest, TappingOwnBuildingsUpgradesThem) {
  // The list follows the order of kInputField: Blue, Red, Gray.
  Building* blue = level->BuildingList[0];
  Building* red = level->BuildingList[1];
  blue->Level = 3;
  // The exact price of going from level 3 to 4, so the purse ends at zero.
  Purse()->Gold = 400;
  Tap(blue->transform()->Position() + Vec3{0, 1, 0});
  EXPECT_EQ(blue->Level, 4);
  EXPECT_EQ(Purse()->Gold, 0);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 0) << "a building tap spawns nothing";
  Purse()->Gold = 5000;
  Tap(blue->transform()->Position() + Vec3{0, 1, 0});
  EXPECT_EQ(blue->Level, 4) << "level 4 is the top";
  Tap(red->transform()->Position() + Vec3{0, 1, 0});
  EXPECT_EQ(red->Level, 0);
  EXPECT_EQ(Purse()->Gold, 5000);
  blue->Level = 0;
  // Too little for the first upgrade: neither the level nor the gold may change.
  Purse()->Gold = 49;
  Tap(blue->transform()->Position() + Vec3{0, 1, 0});
  EXPECT_EQ(blue->Level, 0);
  EXPECT_EQ(Purse()->Gold, 49);
}

TEST_F(InputTest, ArmyIsPlacedByTheNextPressOnOwnGround) {
  Recorder r;
  Purse()->Gold = 100;
  HudEvents::PowerUpArmyClicked.Raise();
  EXPECT_TRUE(input->IsArmyArmed());
  Tap(kRedGround);  // foreign ground: still armed
  EXPECT_TRUE(input->IsArmyArmed());
  Tap(kBlueGround);
  EXPECT_FALSE(input->IsArmyArmed());
  // With true as second argument CountUnits finds the army's units, which the plain call on the
  // next line leaves out.
  ASSERT_EQ(CountUnits(TeamColor::Blue, true), 4);
  EXPECT_EQ(CountUnits(TeamColor::Blue), 0) << "no card unit from the army's press";
  EXPECT_EQ(r.armies, 1);
  EXPECT_TRUE(r.boughtKeys.empty());
  EXPECT_EQ(Purse()->Gold, 100) << "the army is free";
  // A row along x, 1 apart, centred on the touch.
  float centre = (units[1].go->transform().Position().x + units[2].go->transform().Position().x) / 2;
  EXPECT_NEAR(centre, kBlueGround.x, 0.5f);
  // The offsets from the centre are -1.5, -0.5, 0.5 and 1.5, so the middle pair averages to the
  // centre itself.
  for (int i = 0; i < 4; ++i) {
    Vec3 p = units[static_cast<size_t>(i)].go->transform().Position();
    EXPECT_NEAR(p.x, centre - 1.5f + static_cast<float>(i), 1e-4f);
    EXPECT_NEAR(p.z, units[0].go->transform().Position().z, 1e-4f);
    EXPECT_EQ(units[static_cast<size_t>(i)].pool, units[0].pool);
  }

  // The rewarded offer and the HUD button arm it too; a freeze does not.
  HudEvents::PowerUpRewardedEnded.Raise(false, PowerUpType::Army);
  HudEvents::PowerUpUsed.Raise(PowerUpType::Freeze);
  EXPECT_FALSE(input->IsArmyArmed());
  HudEvents::PowerUpRewardedEnded.Raise(true, PowerUpType::Army);
  EXPECT_TRUE(input->IsArmyArmed());
}

TEST_F(InputTest, NothingHappensOutsidePlaying) {
  Purse()->Gold = 1000;
  // Raising the event by hand ends play without winning a battle. Gold and targets stay available,
  // so the state alone must block both taps.
  GameController::StateChanged.Raise(GameState::Win, 3);
  Tap(kBlueGround);
  Tap(level->BuildingList[0]->transform()->Position() + Vec3{0, 1, 0});
  EXPECT_EQ(CountUnits(TeamColor::Blue), 0);
  EXPECT_EQ(level->BuildingList[0]->Level, 0);
  EXPECT_EQ(Purse()->Gold, 1000);
}
