#pragma once
// The battle's view of the player record, served by UserController.
#include "battle/PlayerProgress.h"

namespace fh {

class UserController;

class UserProgress : public IPlayerProgress {
 public:
  explicit UserProgress(UserController& user) : user_(user) {}

  int GetLevel() const override;
  int GetDifficultyLevel() const override;
  int GetLastPlayedLevel() const override;
  void SetLastPlayedLevel(int level) override;  // forced save
  bool IsLastPlayedLevelFailed() const override;
  void SetLastPlayedLevelFailed(bool failed) override;  // per process, not stored
  bool IsLastLevelWin() const override;                   // stored
  int GetLastUpgradeLevel() const override;
  std::vector<OwnedCard> GetCards() const override;
  int GetSelectedCardId() const override;
  bool IsNoAdsPurchased() const override;

 private:
  UserController& user_;
};

}  // namespace fh
