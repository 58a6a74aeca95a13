/*
 * Drives the progression rules through a stored player record and checks the lives, gold, chests,
 * cards and offers they leave in it. The rules take the user as an argument and write their
 * results into it, so a test sets fields, calls a rule and reads the fields back. Time comes from
 * the fixture's `now`, which is moved by hand to land just before, on or after a limit. Steps
 * within a test build on one another, so a number expected late depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Random.h"
#include "profile/ChestController.h"
#include "profile/Progression.h"
#include "tests/profile/ProfileFixture.h"

using namespace fh;
using P = Progression;
using GiftType = ChestController::GiftType;

namespace {

class ProgressionTest : public test::RecordTest {};

TEST_F(ProgressionTest, WinsRaiseLevelGoldDifficultyAndChests) {
  // Starting at 990 makes the first win of 25 stars pass the cap: 1015 is cut to 1000.
  user->SetStarChest(990);
  int gold = user->GetGold();
  int expectDifficulty[] = {1, 2, 3, 4, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(P::ApplyLevelReward(*user, true, 25), 20);
    EXPECT_EQ(user->GetDifficultyLevel(), expectDifficulty[i]);
  }
  // Five wins at 20 gold make 100, and the level goes from 1 to 6.
  EXPECT_EQ(user->GetGold(), gold + 100);
  EXPECT_EQ(user->GetLevel(), 6);
  EXPECT_EQ(user->GetStarChest(), 1000) << "capped at 1000";
  EXPECT_EQ(user->GetLevelChest(), 5) << "1 -> 5 and stays at 5";
  EXPECT_FALSE(user->IsLastPlayedLevelFailed);
  EXPECT_EQ(user->GetLife(), 5);
  EXPECT_EQ(user->GetLostTime(), -1);

  // Losses: 4 -> 1 -> 0, a life each, 10 gold, no stars.
  now += 60;
  EXPECT_EQ(P::ApplyLevelReward(*user, false, 25), 10);
  EXPECT_TRUE(user->IsLastPlayedLevelFailed);
  EXPECT_EQ(user->GetDifficultyLevel(), 1);
  EXPECT_EQ(user->GetLife(), 4);
  EXPECT_EQ(user->GetLostTime(), now) << "the clock starts at the first lost life";
  int lostAt = static_cast<int>(now);
  // The clock moves on so that a LostTime rewritten by the second loss would differ from `lostAt`.
  now += 60;
  P::ApplyLevelReward(*user, false, 3);
  EXPECT_EQ(user->GetDifficultyLevel(), 0);
  EXPECT_EQ(user->GetLife(), 3);
  EXPECT_EQ(user->GetLostTime(), lostAt) << "not moved by later losses";
  EXPECT_EQ(user->GetLevel(), 6);
  // The two losses add 10 each to the 100 from the wins.
  EXPECT_EQ(user->GetGold(), gold + 120);
  EXPECT_EQ(user->GetStarChest(), 1000);
  // Three lives are left, so the last two of these five losses find none to take.
  for (int i = 0; i < 5; ++i) P::ApplyLevelReward(*user, false, 0);
  EXPECT_EQ(user->GetLife(), 0) << "never below 0";
}

TEST_F(ProgressionTest, FinishLevelRunsTheEndScreenStepsInOrder) {
  user->SetUserInGame(true);
  EXPECT_EQ(P::FinishLevel(*user, false, 0, false), 10);
  // With the in-game flag cleared, quitting after the end screen costs no further life.
  EXPECT_FALSE(user->IsUserInGame());
  EXPECT_FALSE(user->IsLastLevelWin());
  EXPECT_EQ(user->GetPiggyBankGold(), 0) << "no piggy bank on a loss";
  // Twelve wins at 50 reach 600; the thirteenth would make 650 and shows the cap.
  for (int i = 0; i < 13; ++i) P::FinishLevel(*user, true, 2, false);
  EXPECT_TRUE(user->IsLastLevelWin());
  EXPECT_EQ(user->GetPiggyBankGold(), 600) << "+50 a win, capped at 600";
  P::FinishLevel(*user, true, 2, true);
  EXPECT_EQ(user->GetPiggyBankGold(), 600);
  EXPECT_FALSE(P::FillPiggyBank(*user, true)) << "Android does not fill the piggy bank";
}

TEST_F(ProgressionTest, LivesRefillByWholeHalfHoursAndQuitCostsALife) {
  P::LoseLife(*user);
  P::LoseLife(*user);
  P::LoseLife(*user);
  ASSERT_EQ(user->GetLife(), 2);
  // The clock stands still during the three losses, so `lost` equals the current time and the
  // steps below can count from it.
  int lost = user->GetLostTime();
  user->SetUserInGame(true);

  // 1799 of the 1800 seconds have passed, which leaves one second on the countdown and no whole
  // half hour to refill from.
  now = lost + 29 * 60 + 59;
  EXPECT_FALSE(P::IsRefillDue(*user));
  EXPECT_EQ(P::LifeTimerText(*user), "00:01");
  EXPECT_EQ(P::LifeCountText(*user), "2/5");
  P::RefillLives(*user);
  EXPECT_EQ(user->GetLife(), 2) << "29 minutes refill nothing";
  EXPECT_FALSE(user->IsUserInGame()) << "the flag is cleared whether or not lives were added";

  now = lost + 30 * 60;
  EXPECT_TRUE(P::IsRefillDue(*user));
  EXPECT_EQ(P::LifeTimerText(*user), "00:00");
  // One whole half hour has passed, so a call adds one life: 2 to 3 here, then to 4 and 5 by the
  // two repeated calls.
  P::RefillLives(*user);
  EXPECT_EQ(user->GetLife(), 3);
  P::RefillLives(*user);
  P::RefillLives(*user);
  EXPECT_EQ(user->GetLife(), 5) << "LostTime is not moved, so repeated checks top up";
  P::RefillLives(*user);
  EXPECT_EQ(user->GetLife(), 5) << "never above 5";
  EXPECT_FALSE(P::IsRefillDue(*user));

  // A LostTime of -1 means the clock is stopped. The 100000 seconds added below hold 55 half hours
  // and still give nothing.
  user->SetLostTime(-1);
  user->SetLife(1);
  now += 100000;
  P::RefillLives(*user);
  EXPECT_EQ(user->GetLife(), 1) << "no clock, no refill";

  user->SetLife(5);
  user->SetUserInGame(false);
  P::OnApplicationQuit(*user);
  EXPECT_EQ(user->GetLife(), 5);
  user->SetUserInGame(true);
  // The life clock is stopped at this point, so the life lost by quitting starts it at the current
  // time.
  P::OnApplicationQuit(*user);
  EXPECT_EQ(user->GetLife(), 4);
  EXPECT_EQ(user->GetLostTime(), now);
  user->SetLife(0);
  P::OnApplicationQuit(*user);
  EXPECT_EQ(user->GetLife(), 0);

  P::AddLifeFromRewarded(*user);
  EXPECT_EQ(user->GetLife(), 1);
  user->SetLife(5);
  P::AddLifeFromRewarded(*user);
  EXPECT_EQ(user->GetLife(), 5);

  now = 1'750'000'000;
  // 65 of 1800 seconds are gone; the remaining 1735 are 28 minutes and 55 seconds.
  user->SetLostTime(static_cast<int>(now) - 65);
  EXPECT_EQ(P::LifeTimerText(*user), "28:55");
}

TEST_F(ProgressionTest, ChestGiftTableFollowsTheLevel) {
  // Lists the power-up sets allowed beside the gold at a level. Levels 5, 10, 15 and 20 have one
  // fixed set of three of a kind, while 12 and 17 draw among several sets of two. Two Freeze is
  // allowed at 12 but not at 17, so drawing it there fails the search below.
  struct Case {
    int level;
    std::vector<std::map<GiftType, int>> possible;  // besides the gold
  } cases[] = {
      {1, {{{GiftType::Freeze, 1}}}},
      {4, {{{GiftType::Freeze, 1}}}},
      {5, {{{GiftType::Freeze, 3}}}},
      {9, {{{GiftType::Freeze, 1}}}},
      {10, {{{GiftType::SupportArmy, 3}}}},
      {12, {{{GiftType::SupportArmy, 2}}, {{GiftType::Freeze, 2}}, {{GiftType::Freeze, 1}, {GiftType::SupportArmy, 1}}}},
      {15, {{{GiftType::Lightning, 3}}}},
      {17, {{{GiftType::Lightning, 2}}, {{GiftType::Lightning, 1}, {GiftType::Freeze, 1}},
            {{GiftType::Freeze, 1}, {GiftType::SupportArmy, 1}}, {{GiftType::SupportArmy, 2}}}},
      {20, {{{GiftType::Mana, 3}}}},
  };
  // A fixed seed repeats the same draws in each run, so the check that all outcomes occur does not
  // fail now and then by chance.
  Random::Seed(3);
  for (auto& c : cases) {
    std::set<size_t> seen;
    for (int draw = 0; draw < 200; ++draw) {
      auto gift = ChestController::DrawGift(c.level, true);
      // The reads of the first entry and the range from the second one on need a list that is not
      // empty.
      ASSERT_FALSE(gift.Gifts.empty());
      ASSERT_EQ(gift.Gifts[0].first, GiftType::Gold) << "gold first";
      EXPECT_GE(gift.Gifts[0].second, 50);
      EXPECT_LE(gift.Gifts[0].second, 99);
      // A map makes the comparison independent of entry order. It keeps the first of two equal
      // keys, so two separate entries of one Freeze would count as 1 and match no set of level 12.
      std::map<GiftType, int> rest(gift.Gifts.begin() + 1, gift.Gifts.end());
      auto it = std::find(c.possible.begin(), c.possible.end(), rest);
      // Must stop the test on a miss, because the position of `it` becomes the outcome number
      // below.
      ASSERT_NE(it, c.possible.end()) << "level " << c.level;
      seen.insert(static_cast<size_t>(it - c.possible.begin()));
    }
    EXPECT_EQ(seen.size(), c.possible.size()) << "every outcome of level " << c.level << " occurs";
  }
  // From 21: two draws from the four power-ups, one entry of 2 when they agree.
  std::set<int> totals;
  for (int draw = 0; draw < 300; ++draw) {
    auto gift = ChestController::DrawGift(40, true);
    int total = 0;
    for (size_t i = 1; i < gift.Gifts.size(); ++i) {
      EXPECT_NE(gift.Gifts[i].first, GiftType::Gold);
      total += gift.Gifts[i].second;
    }
    EXPECT_EQ(total, 2);
    // Gold plus one entry of 2 makes two entries; gold plus two different power-ups makes three.
    EXPECT_TRUE(gift.Gifts.size() == 2 ? gift.Gifts[1].second == 2 : gift.Gifts.size() == 3);
    // The set collects list sizes, not amounts: both 2 and 3 have to turn up within the 300 draws.
    totals.insert(static_cast<int>(gift.Gifts.size()));
  }
  EXPECT_EQ(totals, (std::set<int>{2, 3}));
  // Level 5 would bring three Freeze with the flag on; with it off the gold stands alone.
  auto goldOnly = ChestController::DrawGift(5, false);
  ASSERT_EQ(goldOnly.Gifts.size(), 1u);
  EXPECT_EQ(goldOnly.Gifts[0].first, GiftType::Gold);
}

TEST_F(ProgressionTest, ChestsOpenWhenFullAndResetOnClaim) {
  auto* chests = engine.scene().CreateObject("chests")->AddComponent<ChestController>();
  chests->SetUser(user);
  user->SetLevel(5);
  EXPECT_FALSE(user->GetPowerUpEnabled());
  auto gift = chests->GetChestGift();
  ASSERT_EQ(gift.Gifts.size(), 1u) << "version 200 plays without power-ups: gold only";

  // Level chest opened at level 13 restarts at 3.
  user->SetLevel(13);
  user->SetLevelChest(5);
  EXPECT_TRUE(P::IsLevelChestReady(*user));
  ChestController::ChestGift g;
  g.Add(GiftType::Gold, 60);
  g.Add(GiftType::Freeze, 2);
  g.Add(GiftType::SupportArmy, 1);
  g.Add(GiftType::Lightning, 1);
  g.Add(GiftType::Mana, 4);
  int gold = user->GetGold();
  int levelChestEvents = 0;
  auto sub = UserController::LevelChestUpdated.Subscribe([&] { ++levelChestEvents; });
  P::ClaimChest(*user, ChestController::ChestType::LevelChest, g);
  EXPECT_EQ(user->GetLevelChest(), 3);
  EXPECT_EQ(levelChestEvents, 1);
  EXPECT_EQ(user->GetGold(), gold + 60);
  EXPECT_EQ(user->GetPowerUpFreezeCount(), 2);
  EXPECT_EQ(user->GetPowerUpArmyCount(), 1);
  EXPECT_EQ(user->GetBoosterLightningCount(), 1);
  EXPECT_EQ(user->GetManaBoosterCount(), 4);
  // The chest restarts at the remainder of the level divided by 5: 13 left 3, and 10 leaves 0. The
  // chest holds 3 at this point, so the claim itself does not depend on a full one.
  user->SetLevel(10);
  P::ClaimChest(*user, ChestController::ChestType::LevelChest, g);
  EXPECT_EQ(user->GetLevelChest(), 0);

  user->SetStarChest(999);
  EXPECT_FALSE(P::IsStarChestReady(*user));
  user->SetStarChest(1000);
  EXPECT_TRUE(P::IsStarChestReady(*user));
  P::ClaimChest(*user, ChestController::ChestType::StarChest, g);
  EXPECT_EQ(user->GetStarChest(), 0);
  // The same gift has been claimed three times with 4 Mana in it, which makes 12.
  EXPECT_EQ(user->GetManaBoosterCount(), 12);
}

TEST_F(ProgressionTest, ChestGiftsForAPlayerWithPowerUps) {
  // A record from version 70: power-ups are on.
  User r = user->CurrentUser();
  r.FirstOpenVersion = 70;
  r.SessionCount = 2;
  r.Level = 5;
  // The edited copy goes through the store and is loaded again, so the controller takes
  // FirstOpenVersion from a saved record, as it would for a returning player.
  UserStorage::Write(store, r);
  user->GetUserFromLocalData();
  ASSERT_TRUE(user->GetPowerUpEnabled());
  auto* chests = engine.scene().CreateObject("chests")->AddComponent<ChestController>();
  EXPECT_EQ(ChestController::Instance, chests);
  auto gift = chests->GetChestGift();  // finds UserController::Instance
  // Gold and the fixed level-5 gift of three Freeze.
  ASSERT_EQ(gift.Gifts.size(), 2u);
  EXPECT_EQ(gift.Amount(GiftType::Freeze), 3);
}

TEST_F(ProgressionTest, LuckySpinPiggyBankAndStoreAllowances) {
  EXPECT_TRUE(P::IsFreeSpinAvailable(*user));
  P::TakeFreeSpin(*user);
  EXPECT_EQ(user->GetLastFreeSpinDate(), now);
  // One second short of a day; the next second makes the spin free again, so the limit itself
  // counts as due.
  now += 86399;
  EXPECT_FALSE(P::IsFreeSpinAvailable(*user));
  now += 1;
  EXPECT_TRUE(P::IsFreeSpinAvailable(*user));

  int gold = user->GetGold();
  P::ClaimRouletteReward(*user, {25, RouletteReward::RewardType::Gold, 0});
  P::ClaimRouletteReward(*user, {2, RouletteReward::RewardType::Freeze, 3});
  P::ClaimRouletteReward(*user, {1, RouletteReward::RewardType::SupportArmy, 5});
  EXPECT_EQ(user->GetGold(), gold + 25);
  EXPECT_EQ(user->GetPowerUpFreezeCount(), 2);
  EXPECT_EQ(user->GetPowerUpArmyCount(), 1);

  // 300 is the smallest amount that can be taken out. A refusal at 299 leaves the bank as it is.
  user->SetPiggyBankGold(299);
  EXPECT_FALSE(P::EmptyPiggyBank(*user));
  EXPECT_EQ(user->GetPiggyBankGold(), 299);
  user->SetPiggyBankGold(300);
  gold = user->GetGold();
  EXPECT_TRUE(P::EmptyPiggyBank(*user));
  EXPECT_EQ(user->GetGold(), gold + 300);
  EXPECT_EQ(user->GetPiggyBankGold(), 0);

  gold = user->GetGold();
  EXPECT_TRUE(P::TakeFreeGold(*user)) << "-1 means now";
  EXPECT_EQ(user->GetGold(), gold + 10);
  EXPECT_EQ(user->GetFreeGoldTime(), now + 4 * 3600);
  EXPECT_FALSE(P::TakeFreeGold(*user));
  // One second past the stored time, so the next gift is due.
  now += 4 * 3600 + 1;
  EXPECT_TRUE(P::TakeFreeGold(*user));

  EXPECT_TRUE(P::RefreshLimitedOffer(*user));
  EXPECT_EQ(user->GetLimitedTime(), now + 48 * 3600);
  now += 3600;
  EXPECT_FALSE(P::RefreshLimitedOffer(*user)) << "a running offer keeps its end";
  // Together with the hour above, 49 hours have passed since the offer began, one more than it
  // runs.
  now += 48 * 3600;
  EXPECT_TRUE(P::RefreshLimitedOffer(*user));

  // A pack costs 100 and holds 3: 150 gold leave 50, and the 2 Freeze won on the roulette become
  // 5.
  user->SetGold(150);
  EXPECT_TRUE(P::BuyPowerUpPack(*user, GiftType::Freeze));
  EXPECT_EQ(user->GetGold(), 50);
  EXPECT_EQ(user->GetPowerUpFreezeCount(), 5);
  EXPECT_FALSE(P::BuyPowerUpPack(*user, GiftType::SupportArmy)) << "too little gold";
  EXPECT_EQ(user->GetGold(), 50);
  // Here the caller passes the price: 60 is more than the 50 left, while 50 is paid exactly and
  // leaves 0.
  EXPECT_FALSE(P::BuyBoosterPack(*user, GiftType::Mana, 60));
  EXPECT_TRUE(P::BuyBoosterPack(*user, GiftType::Lightning, 50));
  EXPECT_EQ(user->GetBoosterLightningCount(), 3);
  EXPECT_EQ(user->GetGold(), 0);
}

TEST_F(ProgressionTest, CardsUnlockAndUpgradeWithGoldOrARewardedAd) {
  std::vector<std::string> events;
  auto onUnlock = P::CardUnlocked.Subscribe([&](int id) { events.push_back("unlocked " + std::to_string(id)); });
  auto onUpgrade = P::CardUpgraded.Subscribe([&](int id) { events.push_back("upgraded " + std::to_string(id)); });
  // The numbers are the card's id, the player level that unlocks it and its highest upgrade level.
  CardLimits card2{2, 4, 10};
  EXPECT_EQ(P::UnlockCard(*user, card2), P::CardResult::Locked);
  EXPECT_EQ(P::CardLockedText(card2), "Reach level 4 to unlock card");
  user->SetLevel(4);
  // One gold below the unlock price of 300.
  user->SetGold(299);
  EXPECT_EQ(P::UnlockCard(*user, card2), P::CardResult::NotEnoughGold);
  user->SetGold(300);
  EXPECT_EQ(P::UnlockCard(*user, card2), P::CardResult::Done);
  EXPECT_EQ(user->GetGold(), 0);
  EXPECT_EQ(user->GetSelectedCardId(), 2);
  ASSERT_NE(user->GetCardWithId(2), nullptr);
  EXPECT_EQ(user->GetCardWithId(2)->UpgradeLevel, 1);
  // Unlocking also reports an upgrade, for the card's first level, and the unlock event comes
  // first.
  EXPECT_EQ(events, (std::vector<std::string>{"unlocked 2", "upgraded 2"}));
  events.clear();
  user->SetGold(1000);
  EXPECT_EQ(P::UnlockCard(*user, card2), P::CardResult::AlreadyOwned);
  EXPECT_EQ(user->GetGold(), 1000) << "nothing charged for an owned card";
  // Card 0, owned from the start, and card 2; the refused second unlock adds no duplicate.
  EXPECT_EQ(user->GetCardInventory().size(), 2u);

  struct Cost {
    // Levels 0 and -1 are no upgrade levels and still get a price, the same 40000 as level 10.
    int level, cost;
  } costs[] = {{1, 80}, {2, 200}, {5, 2000}, {9, 8000}, {10, 40000}, {0, 40000}, {-1, 40000}};
  for (auto& c : costs) EXPECT_EQ(P::CardUpgradeCost(c.level), c.cost) << c.level;

  user->SetSelectedCardId(0);
  // Exactly the price of going from level 1 to 2. The next step costs 200, so the second attempt
  // below finds too little gold.
  user->SetGold(80);
  int flushes = store.FlushCount();
  EXPECT_EQ(P::UpgradeCardWithGold(*user, {0, 1, 3}), P::CardResult::Done);
  EXPECT_GT(store.FlushCount(), flushes) << "the inventory is stored with a forced save";
  EXPECT_EQ(user->GetCardWithId(0)->UpgradeLevel, 2);
  EXPECT_EQ(user->GetGold(), 0);
  EXPECT_EQ(user->GetSelectedCardId(), 0);
  EXPECT_EQ(P::UpgradeCardWithGold(*user, {0, 1, 3}), P::CardResult::NotEnoughGold);
  // The gold is 0 here too, so this answer shows that ownership is checked before the price.
  EXPECT_EQ(P::UpgradeCardWithGold(*user, {7, 1, 3}), P::CardResult::NotOwned);

  // Cannot afford: the rewarded upgrade is offered once a day.
  CardLimits card0{0, 1, 3};
  EXPECT_TRUE(P::IsRewardedUpgradeOffered(*user, card0));
  // The day's allowance is used up when the advert starts, before the upgrade is completed.
  P::StartRewardedUpgrade(*user);
  EXPECT_EQ(user->GetLastUpgradeRewardedTime(), now);
  EXPECT_EQ(P::CompleteRewardedUpgrade(*user, card0), P::CardResult::Done);
  EXPECT_EQ(user->GetCardWithId(0)->UpgradeLevel, 3);
  // The maximum is raised to 5 because card 0 now stands at 3; with the old limit the cap would
  // refuse the offer and hide the daily rule.
  EXPECT_FALSE(P::IsRewardedUpgradeOffered(*user, {0, 1, 5})) << "one a day";
  now += 86400;
  EXPECT_TRUE(P::IsRewardedUpgradeOffered(*user, {0, 1, 5}));
  EXPECT_FALSE(P::IsRewardedUpgradeOffered(*user, card0)) << "at MaxLevel";
  // The rewarded path answers Done at the cap without raising the level, whereas the gold path
  // below answers AtMaxLevel and charges nothing.
  EXPECT_EQ(P::CompleteRewardedUpgrade(*user, card0), P::CardResult::Done);
  EXPECT_EQ(user->GetCardWithId(0)->UpgradeLevel, 3) << "not beyond MaxLevel";
  user->SetGold(100000);
  EXPECT_EQ(P::UpgradeCardWithGold(*user, card0), P::CardResult::AtMaxLevel);
  EXPECT_EQ(user->GetGold(), 100000);
  EXPECT_FALSE(P::IsRewardedUpgradeOffered(*user, {0, 1, 5})) << "affordable: no rewarded offer";
  // One event per completed upgrade (gold, rewarded, rewarded at the cap), none for refusals.
  EXPECT_EQ(events, (std::vector<std::string>{"upgraded 0", "upgraded 0", "upgraded 0"}));
}

TEST_F(ProgressionTest, ShippedCardTableGatesUnlocks) {
  std::string err;
  auto cards = LoadCardConfigs(&err);
  ASSERT_TRUE(cards) << err;
  // Points into `cards`, so the loaded table has to stay alive for the rest of the test.
  const CardConfig* later = nullptr;
  // Searching for the first card with a later unlock level, instead of naming an id, keeps the
  // test valid when the shipped table is changed.
  for (auto& c : *cards)
    if (c.UnlocksAtLevel > 1) {
      later = &c;
      break;
    }
  ASSERT_TRUE(later) << "some card unlocks after level 1";
  user->SetGold(100000);
  // One level below the limit, with plenty of gold, so the level alone can be the reason for the
  // refusal.
  user->SetLevel(later->UnlocksAtLevel - 1);
  EXPECT_FALSE(P::IsCardOffered(*user, *later));
  EXPECT_EQ(P::UnlockCard(*user, *later), P::CardResult::Locked);
  user->SetLevel(later->UnlocksAtLevel);
  EXPECT_EQ(P::UnlockCard(*user, *later), P::CardResult::Done);
  EXPECT_EQ(user->GetGold(), 100000 - later->GetUnlockCost());
}

}  // namespace
