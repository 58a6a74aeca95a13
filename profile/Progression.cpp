/*
 * Applies the rules of progress to the player record: level results, lives, chests, spins, the
 * piggy bank, cards and store purchases. The functions hold no state; they read and write the
 * record through UserController and take the time from its clock. FinishLevel runs the steps of a
 * level's end in their order, while claims and timers are separate calls. Gold and stock rewards
 * are added through Plus, and purchases compare the purse with the price before changing anything.
 */
#include "profile/Progression.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "profile/UserController.h"

namespace fh {

// Stops the build if the two ceilings drift apart, since ApplyLevelReward clamps to one and the
// record is bound by the other.
static_assert(Progression::kMaxDifficulty == kRecordMaxDifficulty);

using GiftType = ChestController::GiftType;

namespace {
// Widened before subtracting, so an extreme stored time cannot overflow. The result is negative
// for a time in the future; markers such as -1 must be ruled out by the caller.
int64_t Since(const UserController& u, int time) { return static_cast<int64_t>(u.Now()) - time; }

// A stock or purse plus a reward, saturating at the record's ceiling so no
// amount of play (or a record read with extreme values) overflows.
int Plus(int stock, int64_t amount) {
  return static_cast<int>(std::clamp<int64_t>(int64_t(stock) + amount, std::numeric_limits<int>::min(), kRecordMaxCount));
}

void AddToStock(UserController& u, GiftType type, int amount) {
  switch (type) {
    case GiftType::SupportArmy: u.SetPowerUpArmyCount(Plus(u.GetPowerUpArmyCount(), amount)); break;
    case GiftType::Freeze: u.SetPowerUpFreezeCount(Plus(u.GetPowerUpFreezeCount(), amount)); break;
    case GiftType::Lightning: u.SetLightningBoosterCount(Plus(u.GetBoosterLightningCount(), amount)); break;
    case GiftType::Mana: u.SetBoosterManaCount(Plus(u.GetManaBoosterCount(), amount)); break;
    case GiftType::Gold: u.SetGold(Plus(u.GetGold(), amount)); break;
  }
}
}  // namespace

// ---- end of a level ----

void Progression::BeginLevelEnd(UserController& u) { u.SetUserInGame(false); }

void Progression::RecordLevelResult(UserController& u, bool won) { u.SetLastLevelWin(won); }

// Returns the nominal reward, which can exceed what the purse gained if Plus hit the ceiling.
int Progression::ApplyLevelReward(UserController& u, bool won, int stars) {
  u.IsLastPlayedLevelFailed = !won;
  if (won) {
    u.SetDifficultyLevel(std::min(kMaxDifficulty, u.GetDifficultyLevel() + 1));
    u.SetGold(Plus(u.GetGold(), kWinGold));
    u.SetLevel(Plus(u.GetLevel(), 1));
    // Surplus stars are dropped, because IsStarChestReady tests for exactly kStarChestFull. A
    // negative star count adds nothing.
    if (u.GetStarChest() < kStarChestFull) u.SetStarChest(std::min(u.GetStarChest() + std::max(0, stars), kStarChestFull));
    // Counting stops at a full chest until ClaimChest restarts it.
    if (u.GetLevelChest() <= kLevelChestFull - 1) u.SetLevelChest(Plus(u.GetLevelChest(), 1));
    return kWinGold;
  }
  LoseLife(u);
  if (u.GetDifficultyLevel() > 0) u.SetDifficultyLevel(std::max(u.GetDifficultyLevel() - kDifficultyDropOnLoss, 0));
  u.SetGold(Plus(u.GetGold(), kLossGold));
  return kLossGold;
}

int Progression::FinishLevel(UserController& u, bool won, int stars, bool isAndroid) {
  // Clearing the in-game flag comes first: from here on OnApplicationQuit no longer takes a life,
  // so a lost level is not paid for twice.
  BeginLevelEnd(u);
  RecordLevelResult(u, won);
  if (won) FillPiggyBank(u, isAndroid);
  return ApplyLevelReward(u, won, stars);
}

// ---- lives ----

void Progression::LoseLife(UserController& u) {
  // The refill clock starts at the first life lost from a full set, and later losses leave it
  // running. The test has to precede SetLife, which changes the count it reads.
  if (u.GetLife() == kMaxLife) u.SetLostTime(u.Now());
  u.SetLife(std::max(0, u.GetLife() - 1));
}

void Progression::OnApplicationQuit(UserController& u) {
  if (u.IsUserInGame()) LoseLife(u);
}

bool Progression::IsRefillDue(const UserController& u) {
  return u.GetLife() < kMaxLife && u.GetLostTime() != -1 && Since(u, u.GetLostTime()) >= kLifeRefillSeconds;
}

void Progression::RefillLives(UserController& u) {
  if (u.GetLostTime() == -1) return;
  int64_t minutes = Since(u, u.GetLostTime()) / 60;
  // One life for each full half hour, with the remainder cut off by integer division: 95 minutes
  // give 95 / 30 = 3 lives, limited by kMaxLife.
  if (minutes >= 30) u.SetLife(static_cast<int>(std::min<int64_t>(kMaxLife, u.GetLife() + minutes / 30)));
  u.SetUserInGame(false);
}

// 0 means either that no loss is recorded or that the wait is over; IsRefillDue tells the two
// apart.
int Progression::LifeRefillSecondsLeft(const UserController& u) {
  if (u.GetLostTime() == -1) return 0;
  return static_cast<int>(std::max<int64_t>(0, kLifeRefillSeconds - Since(u, u.GetLostTime())));
}

std::string Progression::LifeTimerText(const UserController& u) {
  int left = LifeRefillSecondsLeft(u);
  char buf[16];
  // Minutes are not carried into hours: 754 seconds read 12:34 and 3725 read 62:05.
  std::snprintf(buf, sizeof buf, "%02d:%02d", left / 60, left % 60);
  return buf;
}

std::string Progression::LifeCountText(const UserController& u) { return std::to_string(u.GetLife()) + "/5"; }

void Progression::AddLifeFromRewarded(UserController& u) { u.SetLife(std::min(kMaxLife, u.GetLife() + 1)); }

// ---- chests ----

bool Progression::IsLevelChestReady(const UserController& u) { return u.GetLevelChest() >= kLevelChestFull; }
bool Progression::IsStarChestReady(const UserController& u) { return u.GetStarChest() == kStarChestFull; }

void Progression::GiveGift(UserController& u, const ChestController::ChestGift& gift) {
  for (auto& [type, amount] : gift.Gifts) AddToStock(u, type, amount);
}

// Readiness is not tested here, so the caller has to ask first.
void Progression::ClaimChest(UserController& u, ChestController::ChestType chest,
                             const ChestController::ChestGift& gift) {
  GiveGift(u, gift);
  // The count restarts at the level's remainder, not at 0: if a chest took 5 levels, claiming at
  // level 12 would leave 2.
  if (chest == ChestController::ChestType::LevelChest) u.SetLevelChest(u.GetLevel() % kLevelChestFull);
  else u.SetStarChest(0);
}

// ---- lucky spin ----

bool Progression::IsFreeSpinAvailable(const UserController& u) {
  // A date of 0 means no spin was taken yet. In whole seconds, more than kDaySeconds - 1 is the
  // same as at least kDaySeconds.
  return u.GetLastFreeSpinDate() == 0 || Since(u, u.GetLastFreeSpinDate()) > kDaySeconds - 1;
}

// Only starts the day's wait; the prize is added separately by ClaimRouletteReward.
void Progression::TakeFreeSpin(UserController& u) { u.SetLastFreeSpinDate(u.Now()); }

void Progression::ClaimRouletteReward(UserController& u, const RouletteReward& reward) {
  switch (reward.Type) {
    case RouletteReward::RewardType::Gold: u.SetGold(Plus(u.GetGold(), reward.Amount)); break;
    case RouletteReward::RewardType::Freeze: u.SetPowerUpFreezeCount(Plus(u.GetPowerUpFreezeCount(), reward.Amount)); break;
    case RouletteReward::RewardType::SupportArmy: u.SetPowerUpArmyCount(Plus(u.GetPowerUpArmyCount(), reward.Amount)); break;
  }
}

// ---- piggy bank ----

bool Progression::FillPiggyBank(UserController& u, bool isAndroid) {
  // The Android build has no filling piggy bank; false tells the caller that nothing was added.
  if (isAndroid) return false;
  u.SetPiggyBankGold(std::min(kPiggyBankMax, u.GetPiggyBankGold() + kPiggyBankPerWin));
  return true;
}

bool Progression::CanEmptyPiggyBank(const UserController& u) { return u.GetPiggyBankGold() >= kPiggyBankMinToEmpty; }

bool Progression::EmptyPiggyBank(UserController& u) {
  if (!CanEmptyPiggyBank(u)) return false;
  int content = u.GetPiggyBankGold();
  u.SetGold(Plus(u.GetGold(), content));
  u.SetPiggyBankGold(0);
  return true;
}

// ---- cards ----

bool Progression::IsCardOffered(const UserController& u, const CardLimits& card) {
  return u.GetLevel() >= card.UnlocksAtLevel;
}

std::string Progression::CardLockedText(const CardLimits& card) {
  return "Reach level " + std::to_string(card.UnlocksAtLevel) + " to unlock card";
}

Progression::CardResult Progression::UnlockCard(UserController& u, const CardLimits& card) {
  if (!IsCardOffered(u, card)) return CardResult::Locked;
  if (u.GetCardWithId(card.Id)) return CardResult::AlreadyOwned;  // nothing to buy
  int cost = CardUnlockCost(card.Id);
  if (u.GetGold() < cost) return CardResult::NotEnoughGold;
  // Gold and selection first: the inventory's forced save then writes all three at once.
  u.SetGold(u.GetGold() - cost);
  u.SetSelectedCardId(card.Id);
  // A copy is extended and handed back whole, so the change passes through the setter. The new
  // card starts at upgrade level 1.
  auto cards = u.GetCardInventory();
  cards.emplace_back(card.Id, 1);
  u.SetCardInventory(std::move(cards));
  // Raised after the record is complete, so listeners already see the card, the selection and the
  // reduced purse.
  CardUnlocked.Raise(card.Id);
  CardUpgraded.Raise(card.Id);
  return CardResult::Done;
}

Progression::CardResult Progression::UpgradeCardWithGold(UserController& u, const CardLimits& card) {
  CardModel* owned = u.GetCardWithId(card.Id);
  if (!owned) return CardResult::NotOwned;
  if (owned->UpgradeLevel >= card.MaxLevel) return CardResult::AtMaxLevel;
  // The price depends on the level before the upgrade, so it is taken before the increment below.
  int cost = CardUpgradeCost(owned->UpgradeLevel);
  if (u.GetGold() < cost) return CardResult::NotEnoughGold;
  u.SetGold(u.GetGold() - cost);
  owned->UpgradeLevel += 1;
  u.SetSelectedCardId(card.Id);
  // The level was raised through the pointer, bypassing the setters. Passing the inventory to its
  // own setter forces the save, and doing it last includes the gold and selection.
  u.SetCardInventory(u.GetCardInventory());
  CardUpgraded.Raise(card.Id);
  return CardResult::Done;
}

bool Progression::IsRewardedUpgradeOffered(UserController& u, const CardLimits& card) {
  CardModel* owned = u.GetCardWithId(card.Id);
  if (!owned || owned->UpgradeLevel >= card.MaxLevel) return false;
  // The video is an alternative for players who cannot pay: enough gold for the upgrade withdraws
  // the offer.
  if (u.GetGold() >= CardUpgradeCost(owned->UpgradeLevel)) return false;
  int last = u.GetLastUpgradeRewardedTime();
  return last == 0 || Since(u, last) > kDaySeconds - 1;
}

// Stamped separately from CompleteRewardedUpgrade, so the day's wait runs from the start even if
// the upgrade is never completed.
void Progression::StartRewardedUpgrade(UserController& u) { u.SetLastUpgradeRewardedTime(u.Now()); }

Progression::CardResult Progression::CompleteRewardedUpgrade(UserController& u, const CardLimits& card) {
  CardModel* owned = u.GetCardWithId(card.Id);
  if (!owned) return CardResult::NotOwned;
  // A card already at its maximum keeps its level, yet it is still selected, saved and announced,
  // and the result is Done.
  if (owned->UpgradeLevel < card.MaxLevel) owned->UpgradeLevel += 1;
  u.SetSelectedCardId(card.Id);
  u.SetCardInventory(u.GetCardInventory());
  CardUpgraded.Raise(card.Id);
  return CardResult::Done;
}

// ---- store ----

bool Progression::IsFreeGoldAvailable(const UserController& u) {
  // Unlike the spin date, this is the time the wait ends, with -1 for none. The comparison is
  // strict, so the gold is still withheld in that very second.
  return u.GetFreeGoldTime() == -1 || u.GetFreeGoldTime() < u.Now();
}

bool Progression::TakeFreeGold(UserController& u) {
  if (!IsFreeGoldAvailable(u)) return false;
  u.SetGold(Plus(u.GetGold(), kFreeGold));
  u.SetFreeGoldTime(u.Now() + kFreeGoldPeriod);
  return true;
}

// True means a new offer period has just begun; while the stored end has not passed, the record is
// left alone.
bool Progression::RefreshLimitedOffer(UserController& u) {
  if (u.GetLimitedTime() != -1 && u.GetLimitedTime() >= u.Now()) return false;
  u.SetLimitedTime(u.Now() + kLimitedOfferPeriod);
  return true;
}

bool Progression::BuyPowerUpPack(UserController& u, GiftType type) {
  // Lightning and Mana are sold by BuyBoosterPack, and Gold by neither.
  if (type != GiftType::SupportArmy && type != GiftType::Freeze) return false;
  if (u.GetGold() < kPowerUpPackPrice) return false;
  u.SetGold(u.GetGold() - kPowerUpPackPrice);
  AddToStock(u, type, kPowerUpPackSize);
  return true;
}

bool Progression::BuyBoosterPack(UserController& u, GiftType type, int price) {
  if (type != GiftType::Lightning && type != GiftType::Mana) return false;
  // A negative price would pass the purse test and then add gold when subtracted.
  if (price < 0 || u.GetGold() < price) return false;
  u.SetGold(u.GetGold() - price);
  AddToStock(u, type, kPowerUpPackSize);
  return true;
}

const char* ToString(Progression::CardResult r) {
  switch (r) {
    case Progression::CardResult::Done: return "Done";
    case Progression::CardResult::Locked: return "Locked";
    case Progression::CardResult::NotEnoughGold: return "NotEnoughGold";
    case Progression::CardResult::AlreadyOwned: return "AlreadyOwned";
    case Progression::CardResult::NotOwned: return "NotOwned";
    case Progression::CardResult::AtMaxLevel: return "AtMaxLevel";
  }
  // Reached only by a value outside the enumerators; a new result needs its own case above.
  return "?";
}

}  // namespace fh
