/*
 * Tests when a power-up offer is decided during a battle and how the chosen boosters run at its
 * start. The fixture installs an in-memory stock and a scripted video source, then records each
 * event with its time since Begin. Tests set up the stock and video first, call Begin, and advance
 * the clock to just before and just after each expected moment. An offer is decided once per
 * battle, by a timer or by the first captured building, whichever comes first.
 */
#include "battle/Building.h"
#include "engine/core/Time.h"
#include "players/PowerUpStock.h"
#include "tests/players/PlayersFixture.h"

using namespace fh;

namespace {

// The advertising service at its boundary: a video is loaded or not.
struct ScriptedVideo : IRewardedVideoSource {
  // Tests switch this to decide whether an offer can be shown.
  bool loaded = true;
  bool IsRewardedVideoLoaded() const override { return loaded; }
};

// Blue, Gray and Red.
const std::string kPowerUpField = LevelWith({{0, 0, -2, 0}, {4, 0, 0, 2}, {1, 0, 2, 0}}, 8, 8);

class PowerUpTest : public PlayersTest {
 protected:
  PowerUpTest() {
    // The services hold pointers to members of this fixture, so the destructor installs an empty
    // set before those members go.
    PowerUpServices::Install({&stock, &video});
    subs += PowerUpController::PowerUpOfferDecided.Subscribe([this](bool shown, PowerUpType) {
      offers.push_back({Time::GameTime() - playingAt, shown});
    });
    subs += PowerUpController::LightningBoosterUsed.Subscribe([this] { lightningAt.push_back(Since()); });
    subs += PowerUpController::ManaBoosterUsed.Subscribe([this] { manaAt.push_back(Since()); });
  }
  ~PowerUpTest() override {
    PowerUpServices::Install({});
    // These flags are static and would otherwise carry over into the next test.
    BoosterChoice::IsLightningBoosterUsed = BoosterChoice::IsManaBoosterUsed = false;
  }
  // `lastLost` is the record's stored result; the per-session flag stays as a new session has it.
  void Begin(int playerLevel, bool lastLost) {
    progress.Level = playerLevel;
    progress.LastLevelWin = !lastLost;
    // Taken before Play, because boosters can fire while the battle starts and their handlers
    // already measure from this time.
    playingAt = Time::GameTime();
    ASSERT_TRUE(Play(kPowerUpField));
    level->StopBuildings();
  }
  double Since() const { return Time::GameTime() - playingAt; }

  InMemoryPowerUpStock stock;
  ScriptedVideo video;
  double playingAt = 0;
  std::vector<std::pair<double, bool>> offers;
  std::vector<double> lightningAt, manaAt;
  SubscriptionSet subs;
};

}  // namespace

TEST(PowerUpOfferDelay, ByLevelAndLastResult) {
  // The second argument is true after a win. Level 1 has no timed offer either way; later levels
  // wait 30 seconds after a win and 2 after a loss.
  EXPECT_EQ(PowerUpController::OfferDelay(1, true), std::nullopt);
  EXPECT_EQ(PowerUpController::OfferDelay(1, false), std::nullopt);
  EXPECT_EQ(PowerUpController::OfferDelay(2, true), 30.0);
  EXPECT_EQ(PowerUpController::OfferDelay(7, false), 2.0);
}

TEST_F(PowerUpTest, OfferTwoSecondsAfterALoss) {
  Begin(4, true);
  // 1.9 and then 2.1 seconds bracket the two-second mark.
  engine.Advance(1.9);
  EXPECT_TRUE(offers.empty());
  engine.Advance(0.2);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_TRUE(offers[0].second);
  EXPECT_TRUE(powerUps->IsOfferShown());
  ASSERT_TRUE(powerUps->OfferType());
  Building::BuildingLost.Raise();  // already decided
  // Runs past the thirty-second mark too, so neither a capture nor a later timer may add a second
  // decision.
  engine.Advance(40);
  EXPECT_EQ(offers.size(), 1u);
}

TEST_F(PowerUpTest, TheDelayFollowsTheStoredResultNotTheSessionFlag) {
  // A loss stored by an earlier session, nothing failed in this one: the early offer.
  progress.LastPlayedLevelFailed = false;
  Begin(4, true);
  engine.Advance(2.1);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_NEAR(offers[0].first, 2.0, 0.05);
}

TEST_F(PowerUpTest, AWinStoredAfterALossInThisSessionWaitsThirtySeconds) {
  // The session flag says the opposite of the stored win, so the thirty-second wait shows which
  // one is used.
  progress.LastPlayedLevelFailed = true;
  Begin(4, false);
  engine.Advance(29.9);
  EXPECT_TRUE(offers.empty());
  engine.Advance(0.2);
  EXPECT_EQ(offers.size(), 1u);
}

TEST_F(PowerUpTest, AfterAWinTheFirstCaptureComesBeforeThirtySeconds) {
  Begin(4, false);
  engine.Advance(10);
  EXPECT_TRUE(offers.empty());
  // The event decides the offer immediately, without another frame.
  Building::BuildingLost.Raise();
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_NEAR(offers[0].first, 10, 0.05);
  // Reaches 35 seconds, past the timer's 30.
  engine.Advance(25);
  EXPECT_EQ(offers.size(), 1u) << "the timer finds the offer decided";
}

TEST_F(PowerUpTest, AfterAWinWithoutCapturesAtThirtySeconds) {
  Begin(4, false);
  engine.Advance(29.9);
  EXPECT_TRUE(offers.empty());
  engine.Advance(0.2);
  ASSERT_EQ(offers.size(), 1u);
}

TEST_F(PowerUpTest, FirstLevelOnlyByCaptureAndNoVideoMeansNoOffer) {
  video.loaded = false;
  Begin(1, true);
  // Long enough for either delay to have passed.
  engine.Advance(35);
  EXPECT_TRUE(offers.empty()) << "no timed offer on level 1";
  Building::BuildingLost.Raise();
  ASSERT_EQ(offers.size(), 1u);
  // The decision is still reported, with shown as false, and it uses up the battle's one chance.
  EXPECT_FALSE(offers[0].second);
  EXPECT_FALSE(powerUps->IsOfferShown());
  video.loaded = true;
  Building::BuildingLost.Raise();
  EXPECT_EQ(offers.size(), 1u) << "not retried";
}

TEST_F(PowerUpTest, BoostersAtTheStartLightningFirstThenMana) {
  stock.LightningBoosterCount = 2;
  stock.ManaBoosterCount = 1;
  stock.LightningBoosterSelected = stock.ManaBoosterSelected = true;
  // Has to follow the stock setup and precede Begin, so that the battle starts with the choice
  // made here.
  BoosterChoice::Recompute(stock);
  std::vector<std::pair<double, int>> gold;
  subs += PlayerController::GoldUpdated.Subscribe([&](int g) { gold.push_back({Since(), g}); });
  Begin(16, false);
  EXPECT_EQ(stock.LightningBoosterCount, 1) << "counts fall when the battle starts";
  EXPECT_EQ(stock.ManaBoosterCount, 0);
  ASSERT_EQ(lightningAt.size(), 1u);
  EXPECT_NEAR(lightningAt[0], 0, 0.02);
  EXPECT_TRUE(manaAt.empty());

  Building* gray = level->BuildingList[1];
  // The steps add up from the start: 0.5, 1.7 for the strike and 2.1 for the mana booster, which
  // begins at 2.0.
  engine.Advance(0.5);
  EXPECT_NEAR(powerUps->LightningImage.Position.y, 500, 1);
  engine.Advance(1.2);
  EXPECT_EQ(gray->Color, TeamColor::Blue) << "the Gray building was struck for the player";
  engine.Advance(0.4);
  ASSERT_EQ(manaAt.size(), 1u);
  EXPECT_NEAR(manaAt[0], 2.0, 0.05);
  EXPECT_NEAR(powerUps->LightningImage.Position.y, 1094, 1);
  EXPECT_NEAR(powerUps->LightningImage.Scale, 1.0f, 1e-3);

  // Now at 3.0 seconds, just before the first mana payment.
  engine.Advance(0.9);
  gold.clear();  // the buildings' last cool-downs have paid by now
  int startGold = Purse()->Gold;
  engine.Advance(3);
  // Ten payments from 3.3 to 4.2 seconds come 0.1 apart and add 100 gold in total.
  ASSERT_EQ(gold.size(), 10u);
  EXPECT_NEAR(gold.front().first, 3.3, 0.05);
  EXPECT_NEAR(gold.back().first, 4.2, 0.06);
  EXPECT_EQ(gold.back().second, startGold + 100);
  EXPECT_NEAR(powerUps->ManaImage.Scale, 0.0f, 1e-3);
}

TEST_F(PowerUpTest, ManaAloneAtOnceAndNothingUnchosen) {
  stock.ManaBoosterCount = 3;
  stock.ManaBoosterSelected = true;
  // Having boosters in stock is not enough; without the selection none is used and the count stays
  // at 3.
  stock.LightningBoosterCount = 3;  // not selected
  BoosterChoice::Recompute(stock);
  Begin(21, false);
  ASSERT_EQ(manaAt.size(), 1u);
  // With no lightning before it, mana starts at once instead of after two seconds.
  EXPECT_NEAR(manaAt[0], 0, 0.02);
  EXPECT_TRUE(lightningAt.empty());
  EXPECT_EQ(stock.ManaBoosterCount, 2);
  EXPECT_EQ(stock.LightningBoosterCount, 3);
}
