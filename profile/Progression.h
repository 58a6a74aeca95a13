#pragma once
// The rules that move the player record between battles. The screens call
// these; each change goes through UserController, whose setters save.
#include <string>

#include "engine/core/Event.h"
#include "players/CardConfig.h"
#include "profile/ChestController.h"

namespace fh {

class UserController;

// What the card rules need of a card's configuration.
struct CardLimits {
  int Id = 0;
  int UnlocksAtLevel = 1;
  int MaxLevel = 10;
  CardLimits(int id, int unlocksAtLevel, int maxLevel) : Id(id), UnlocksAtLevel(unlocksAtLevel), MaxLevel(maxLevel) {}
  CardLimits(const CardConfig& c) : Id(c.Id), UnlocksAtLevel(c.UnlocksAtLevel), MaxLevel(c.MaxLevel) {}  // NOLINT
};

// One prize of the lucky spin.
struct RouletteReward {
  enum class RewardType : int { Gold = 0, Freeze = 1, SupportArmy = 2 };
  int Amount = 0;
  RewardType Type = RewardType::Gold;
  int Id = 0;  // the prize's slot
};

class Progression {
 public:
  static constexpr int kMaxLife = 5;
  static constexpr int kLifeRefillSeconds = 1800;
  static constexpr int kLevelChestFull = 5;
  static constexpr int kStarChestFull = 1000;
  static constexpr int kMaxDifficulty = 4;
  static constexpr int kDifficultyDropOnLoss = 3;
  static constexpr int kWinGold = 20;
  static constexpr int kLossGold = 10;
  static constexpr int kPiggyBankMax = 600;
  static constexpr int kPiggyBankPerWin = 50;
  static constexpr int kPiggyBankMinToEmpty = 300;
  static constexpr int kDaySeconds = 86400;
  static constexpr int kFreeGold = 10;
  static constexpr int kFreeGoldPeriod = 4 * 3600;
  static constexpr int kLimitedOfferPeriod = 48 * 3600;
  static constexpr int kPowerUpPackSize = 3;
  static constexpr int kPowerUpPackPrice = 100;

  // Raised with the card id: on unlock CardUnlocked then CardUpgraded; on
  // every upgrade CardUpgraded.
  static inline Event<int> CardUnlocked;
  static inline Event<int> CardUpgraded;

  // ---- end of a level, in the order the end screen runs them ----
  static void BeginLevelEnd(UserController& u);                // the in-game flag is cleared
  static void RecordLevelResult(UserController& u, bool won);  // IsLastLevelWin
  // Last-played-failed flag, difficulty, gold, level, chests, lives; the reward gold.
  static int ApplyLevelReward(UserController& u, bool won, int stars);
  // All steps at once (no screens): result, piggy bank on a win, reward.
  static int FinishLevel(UserController& u, bool won, int stars, bool isAndroid);

  // ---- lives ----
  // Starts the refill clock when lives are full, then takes one (not below 0).
  static void LoseLife(UserController& u);
  // The application quits: a battle in progress costs a life.
  static void OnApplicationQuit(UserController& u);
  // Whether the life widget runs the refill check this frame.
  static bool IsRefillDue(const UserController& u);
  static void RefillLives(UserController& u);
  static int LifeRefillSecondsLeft(const UserController& u);  // to LostTime + 1800, not below 0
  static std::string LifeTimerText(const UserController& u);  // "mm:ss"
  static std::string LifeCountText(const UserController& u);  // "3/5"
  static void AddLifeFromRewarded(UserController& u);

  // ---- chests ----
  static bool IsLevelChestReady(const UserController& u);
  static bool IsStarChestReady(const UserController& u);
  // Adds every gift to its stock, in insertion order.
  static void GiveGift(UserController& u, const ChestController::ChestGift& gift);
  // Gives the gift and resets the chest's progress.
  static void ClaimChest(UserController& u, ChestController::ChestType chest, const ChestController::ChestGift& gift);

  // ---- lucky spin ----
  static bool IsFreeSpinAvailable(const UserController& u);
  static void TakeFreeSpin(UserController& u);  // stores now
  static void ClaimRouletteReward(UserController& u, const RouletteReward& reward);

  // ---- piggy bank ----
  // After a won level; skipped on Android. True when it filled.
  static bool FillPiggyBank(UserController& u, bool isAndroid);
  static bool CanEmptyPiggyBank(const UserController& u);
  // Moves the whole content to the gold; false (nothing changes) below 300.
  static bool EmptyPiggyBank(UserController& u);

  // ---- cards ----
  enum class CardResult { Done, Locked, NotEnoughGold, AlreadyOwned, NotOwned, AtMaxLevel };
  static int CardUnlockCost(int cardId) { return cardId * 100 + 100; }
  static int CardUpgradeCost(int upgradeLevel) { return CardConfig::UpgradeCost(upgradeLevel); }
  static bool IsCardOffered(const UserController& u, const CardLimits& card);
  static std::string CardLockedText(const CardLimits& card);
  static CardResult UnlockCard(UserController& u, const CardLimits& card);
  static CardResult UpgradeCardWithGold(UserController& u, const CardLimits& card);
  // The rewarded upgrade replaces the gold price: owned, below MaxLevel, not
  // affordable, and none taken in the last 24 hours.
  static bool IsRewardedUpgradeOffered(UserController& u, const CardLimits& card);
  static void StartRewardedUpgrade(UserController& u);  // stores now
  static CardResult CompleteRewardedUpgrade(UserController& u, const CardLimits& card);

  // ---- store allowances and booster packs ----
  static bool IsFreeGoldAvailable(const UserController& u);
  static bool TakeFreeGold(UserController& u);      // +10 gold, next in 4 hours
  static bool RefreshLimitedOffer(UserController& u);  // a new 48-hour offer when none runs
  // 3 army or 3 freeze power-ups for 100 gold; false (nothing spent) without the gold.
  static bool BuyPowerUpPack(UserController& u, ChestController::GiftType type);
  // 3 lightning or 3 mana boosters for `price` gold.
  static bool BuyBoosterPack(UserController& u, ChestController::GiftType type, int price);
};

const char* ToString(Progression::CardResult r);

}  // namespace fh
