/*
 * Answers the battle's questions from UserController without keeping any state, so values are read
 * anew on each call. The controller must outlive this object.
 */
#include "profile/UserProgress.h"

#include "profile/UserController.h"

namespace fh {

int UserProgress::GetLevel() const { return user_.GetLevel(); }
int UserProgress::GetDifficultyLevel() const { return user_.GetDifficultyLevel(); }
int UserProgress::GetLastPlayedLevel() const { return user_.GetLastPlayedLevel(); }
void UserProgress::SetLastPlayedLevel(int level) { user_.SetLastPlayedLevel(level); }
bool UserProgress::IsLastPlayedLevelFailed() const { return user_.IsLastPlayedLevelFailed; }
void UserProgress::SetLastPlayedLevelFailed(bool failed) { user_.IsLastPlayedLevelFailed = failed; }
bool UserProgress::IsLastLevelWin() const { return user_.IsLastLevelWin(); }
int UserProgress::GetLastUpgradeLevel() const { return user_.GetLastUpgradeLevel(); }
int UserProgress::GetSelectedCardId() const { return user_.GetSelectedCardId(); }
bool UserProgress::IsNoAdsPurchased() const { return user_.IsNoAdsPurchased(); }

// Builds a fresh list in inventory order, with only the id and upgrade level of each card. The
// battle gets copies, so changing them leaves the record alone, and later upgrades need another
// call.
std::vector<OwnedCard> UserProgress::GetCards() const {
  std::vector<OwnedCard> cards;
  for (const CardModel& c : user_.CurrentUser().CardInventory) cards.push_back({c.Id, c.UpgradeLevel});
  return cards;
}

}  // namespace fh
