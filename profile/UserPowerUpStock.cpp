/*
 * Passes the battle's stock reads and writes straight to UserController, keeping no counts of its
 * own, so a change is in the player record at once. The controller must outlive this object.
 */
#include "profile/UserPowerUpStock.h"

#include "profile/UserController.h"

namespace fh {

// Depends on the first opened version and AbGroup, not on the counts, so a player can hold stock
// while this is false.
bool UserPowerUpStock::GetPowerUpEnabled() const { return user_.GetPowerUpEnabled(); }
int UserPowerUpStock::GetFreezeCount() const { return user_.GetPowerUpFreezeCount(); }
void UserPowerUpStock::SetFreezeCount(int count) { user_.SetPowerUpFreezeCount(count); }
int UserPowerUpStock::GetArmyCount() const { return user_.GetPowerUpArmyCount(); }
void UserPowerUpStock::SetArmyCount(int count) { user_.SetPowerUpArmyCount(count); }
int UserPowerUpStock::GetLightningBoosterCount() const { return user_.GetBoosterLightningCount(); }
void UserPowerUpStock::SetLightningBoosterCount(int count) { user_.SetLightningBoosterCount(count); }
int UserPowerUpStock::GetManaBoosterCount() const { return user_.GetManaBoosterCount(); }
void UserPowerUpStock::SetManaBoosterCount(int count) { user_.SetBoosterManaCount(count); }
bool UserPowerUpStock::IsLightningBoosterSelected() const { return user_.IsLightningBoosterSelected(); }
bool UserPowerUpStock::IsManaBoosterSelected() const { return user_.IsManaBoosterSelected(); }

}  // namespace fh
