/*
 * Plays one bot on a small field and checks its choices through the decisions it announces, its
 * gold and the units that appear. A test sets the rates that weigh attacking, upgrading and
 * waiting, gives gold and advances the engine. A roll to attack or upgrade becomes a commitment
 * that lasts until the gold suffices, so later rates do not undo it.
 */
#include <map>

#include "battle/Building.h"
#include "battle/Grid.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "players/BotController.h"
#include "players/HudEvents.h"
#include "tests/players/PlayersFixture.h"

using namespace fh;

namespace {

// Blue at (-3, 0); Red owns (2, 2) and (2, -2).
const std::string kBotField = LevelWith({{0, 0, -3, 0}, {1, 0, 2, 2}, {1, 0, 2, -2}}, 8, 8);

class BotTest : public PlayersTest {
 protected:
  // Returns null if the level does not start, hence the ASSERT_TRUE around the calls. The order
  // matters: waiting-only rates hold during the warm-up, gold is cleared after the last payment,
  // and the subscription comes last so that warm-up decisions are not recorded.
  BotController* Start(int playerLevel = 3) {
    progress.Level = playerLevel;
    if (!Play(kBotField)) return nullptr;
    level->StopBuildings();
    EXPECT_EQ(level->BotControllers().size(), 1u);
    bot = dynamic_cast<BotController*>(level->BotControllers().at(0));
    // Uncommitted and penniless until a test sets the rates and the gold.
    bot->SetBotRates(0, 0, 1, 1);
    engine.Advance(3.0);  // the last cool-down pays once more
    bot->Gold = 0;
    EXPECT_FALSE(bot->ShouldAttack() || bot->ShouldUpgrade());
    subs += BotController::Decided.Subscribe([this](const BotController::Decision& d) { decisions.push_back(d); });
    return bot;
  }
  int Count(BotController::Choice c) const {
    int n = 0;
    for (auto& d : decisions) n += d.What == c;
    return n;
  }
  int Price() const { return CardConfigOf(bot->Card().Id).ManaCost; }

  BotController* bot = nullptr;
  std::vector<BotController::Decision> decisions;
  SubscriptionSet subs;
};

}  // namespace

TEST_F(BotTest, CardFollowsThePlayersLevelAndStrongestCard) {
  ASSERT_TRUE(Start(5));
  EXPECT_EQ(bot->Card().Id, 0);
  EXPECT_EQ(bot->GetMaximumCardId(), 0);
  std::map<int, int> ids;
  progress.Level = 35;
  for (int i = 0; i < 400; ++i) ++ids[bot->PickCardWithDifficulty().Id];
  ASSERT_EQ(ids.size(), 4u);
  for (auto [id, n] : ids) {
    EXPECT_LT(id, 4);
    // An even choice among four cards gives about 100 picks each in 400, so 60 leaves ample room
    // for chance.
    EXPECT_GT(n, 60) << "card " << id;
  }
  progress.Level = 200;
  EXPECT_EQ(bot->GetMaximumCardId(), 8);

  // The bot's level is the first whose power exceeds the best card's, shifted 20 per difficulty step.
  progress.Level = 5;
  progress.Cards = {{0, 1}, {0, 6}, {0, 3}};
  // The strongest entry counts, level 6, not the last one in the list.
  float best = CardConfigOf(0).PowerAt(6);
  for (int difficulty : {0, 2, 4}) {
    progress.DifficultyLevel = difficulty;
    int l = bot->PickCardWithDifficulty().UpgradeLevel;
    // The shift is -40, 0 and +40 for difficulties 0, 2 and 4.
    float target = best + static_cast<float>(difficulty * 20 - 40);
    EXPECT_GT(CardConfigOf(0).PowerAt(l), target) << difficulty;
    // Checks that the level is the first to pass the target; level 1 has none below it to compare.
    if (l > 1) {
      EXPECT_LE(CardConfigOf(0).PowerAt(l - 1), target) << difficulty;
    }
  }
  progress.Cards.clear();
  progress.DifficultyLevel = 0;
  // Without cards the best power is 0, and difficulty 0 shifts it to -40.
  EXPECT_EQ(bot->PickCardWithDifficulty().UpgradeLevel, CardConfigOf(0).GetCardLevelWithPower(-40));
}

TEST_F(BotTest, OnlyWaitingNeverActs) {
  ASSERT_TRUE(Start());
  bot->SetBotRates(0, 0, 1, 1);
  bot->Gold = 1000;
  engine.Advance(5);
  EXPECT_GT(Count(BotController::Choice::Wait), 10) << "about four decisions a second";
  EXPECT_EQ(Count(BotController::Choice::Buy) + Count(BotController::Choice::Upgrade), 0);
  EXPECT_EQ(bot->Gold, 1000);
  EXPECT_EQ(CountUnits(TeamColor::Red), 0);
}

TEST_F(BotTest, UpgradePriceMustBeBelowTheGold) {
  ASSERT_TRUE(Start());
  bot->SetBotRates(0, 1, 0, 1);
  // Only the first Red building can be raised.
  level->BuildingList[2]->Level = 4;
  // Exactly the price of 50 is not enough for an upgrade; at 51 it goes through and leaves 1.
  bot->Gold = 50;
  engine.Advance(3);
  EXPECT_EQ(level->BuildingList[1]->Level, 0);
  EXPECT_EQ(bot->Gold, 50);
  EXPECT_TRUE(bot->ShouldUpgrade()) << "the commitment stays";
  bot->Gold = 51;
  engine.Advance(1);
  EXPECT_EQ(level->BuildingList[1]->Level, 1);
  EXPECT_EQ(bot->Gold, 1);
  ASSERT_EQ(Count(BotController::Choice::Upgrade), 1);
  for (auto& d : decisions) {
    if (d.What == BotController::Choice::Upgrade) {
      EXPECT_EQ(d.Building, 1);
    }
  }
}

TEST_F(BotTest, CommittedAttackSavesUpAndSpawnsNearItsTarget) {
  ASSERT_TRUE(Start());
  bot->SetBotRates(1, 0, 0, 1);
  // One gold short, so the bot has to commit and save.
  bot->Gold = Price() - 1;
  engine.Advance(1);
  ASSERT_TRUE(bot->ShouldAttack());
  bot->SetBotRates(0, 0, 1, 1);  // rolls now say wait, the commitment still buys
  engine.Advance(2);
  EXPECT_EQ(Count(BotController::Choice::Wait), 0);
  EXPECT_EQ(CountUnits(TeamColor::Red), 0);
  // This single coin completes the price. Had Blue's 100 been taken as well, the balance after the
  // purchase would not be 0.
  Building::GoldGenerated.Raise(TeamColor::Red, 1);
  Building::GoldGenerated.Raise(TeamColor::Blue, 100);  // not the bot's
  engine.Advance(1);
  EXPECT_EQ(Count(BotController::Choice::Buy), 1);
  EXPECT_EQ(bot->Gold, 0) << "a unit may take the exact balance";
  EXPECT_FALSE(bot->ShouldAttack());
  ASSERT_EQ(CountUnits(TeamColor::Red), 1);

  // On a Red tile next to (within half a unit of) the tile nearest its target.
  const Unit& u = units[0];
  Vec3 p = u.go->transform().Position();
  const Grid* nearest = nullptr;
  float bestSqr = 1e9f;
  // Finds the Red tile closest to the unit by squared distance on the ground, leaving height out.
  for (const Grid* g : level->GridList) {
    Vec3 d = g->transform()->Position() - p;
    if (g->GetColor() == TeamColor::Red && d.x * d.x + d.z * d.z < bestSqr) nearest = g, bestSqr = d.x * d.x + d.z * d.z;
  }
  ASSERT_TRUE(nearest);
  EXPECT_LE(std::abs(nearest->transform()->Position().x - p.x), 0.5f);
  EXPECT_LE(std::abs(nearest->transform()->Position().z - p.z), 0.5f);
  EXPECT_EQ(u.card, &CardConfigOf(bot->Card().Id));
  EXPECT_EQ(u.cardLevel, bot->Card().UpgradeLevel);
  EXPECT_EQ(u.pool->TotalCount(), BotController::kPoolSize);
}

TEST_F(BotTest, TopLevelBuildingsPutEverythingIntoUnits) {
  ASSERT_TRUE(Start());
  level->BuildingList[1]->Level = 4;
  level->BuildingList[2]->Level = 4;
  // The rates ask for upgrades, but no building can rise further, so the gold for ten units must
  // become exactly ten purchases.
  bot->SetBotRates(0, 1, 0, 1);
  bot->Gold = 10 * Price();
  engine.Advance(5);
  EXPECT_EQ(Count(BotController::Choice::Upgrade), 0);
  EXPECT_EQ(Count(BotController::Choice::Buy), 10);
  EXPECT_EQ(CountUnits(TeamColor::Red), 10);
}

TEST_F(BotTest, FreezeStopsEveryDecisionForEightSecondsPlusPauses) {
  ASSERT_TRUE(Start());
  bot->SetBotRates(1, 0, 0, 1);
  // Far more gold than needed, so a lack of it cannot be why the bot stands still.
  bot->Gold = 1000 * Price();
  HudEvents::PowerUpUsed.Raise(PowerUpType::Army);
  EXPECT_FALSE(bot->IsFreezed()) << "army is not the bots' business";
  HudEvents::PowerUpUsed.Raise(PowerUpType::Freeze);
  double frozenAt = Time::GameTime();
  engine.Advance(3);
  Level::LevelPaused.Raise(true);
  engine.Advance(5);
  Level::LevelPaused.Raise(false);
  // Paused time does not count: 3 + 4.9 = 7.9 seconds of the freeze have passed, just under eight.
  // The next 0.3 ends it, 13.2 seconds after the start with the 5 of the pause.
  engine.Advance(4.9);
  EXPECT_TRUE(bot->IsFreezed());
  EXPECT_TRUE(decisions.empty());
  EXPECT_EQ(CountUnits(TeamColor::Red), 0);
  engine.Advance(0.3);
  EXPECT_FALSE(bot->IsFreezed());
  EXPECT_NEAR(Time::GameTime() - frozenAt, 13.2, 0.05);
  engine.Advance(1);
  EXPECT_GT(CountUnits(TeamColor::Red), 0);

  // The rewarded freeze and the button freeze every bot too; an unwatched video does not.
  HudEvents::PowerUpRewardedEnded.Raise(false, PowerUpType::Freeze);
  EXPECT_FALSE(bot->IsFreezed());
  HudEvents::PowerUpRewardedEnded.Raise(true, PowerUpType::Freeze);
  EXPECT_TRUE(bot->IsFreezed());
  // Outlasts the rewarded freeze, so the one checked next can come only from the button.
  engine.Advance(8.1);
  HudEvents::PowerUpFreezeClicked.Raise();
  EXPECT_TRUE(bot->IsFreezed());
}

TEST_F(BotTest, StopsDecidingWhenTheBattleEnds) {
  ASSERT_TRUE(Start());
  bot->SetBotRates(0, 0, 1, 1);
  engine.Advance(1);
  GameController::StateChanged.Raise(GameState::Fail, 3);
  // Leaves time for a decision already under way before the count is taken.
  engine.Advance(0.6);
  size_t n = decisions.size();
  engine.Advance(3);
  EXPECT_EQ(decisions.size(), n);
}
