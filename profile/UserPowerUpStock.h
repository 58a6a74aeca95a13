#pragma once
// The battle's power-up stocks and booster choices, served by the stored record.
#include "players/PowerUpStock.h"

namespace fh {

class UserController;

class UserPowerUpStock : public IPowerUpStock {
 public:
  explicit UserPowerUpStock(UserController& user) : user_(user) {}

  bool GetPowerUpEnabled() const override;
  int GetFreezeCount() const override;
  void SetFreezeCount(int count) override;  // forced save, as every stock change
  int GetArmyCount() const override;
  void SetArmyCount(int count) override;
  int GetLightningBoosterCount() const override;
  void SetLightningBoosterCount(int count) override;
  int GetManaBoosterCount() const override;
  void SetManaBoosterCount(int count) override;
  bool IsLightningBoosterSelected() const override;
  bool IsManaBoosterSelected() const override;

 private:
  UserController& user_;
};

}  // namespace fh
