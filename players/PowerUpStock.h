#pragma once
// The player's power-up stocks and booster choices as a battle sees them. The
// stored player record implements this; InMemoryPowerUpStock serves tests and
// the sim until then.

namespace fh {

class IPowerUpStock {
 public:
  virtual ~IPowerUpStock() = default;

  // Power-up buttons and boosters exist only for records that enable them.
  virtual bool GetPowerUpEnabled() const = 0;
  virtual int GetFreezeCount() const = 0;
  virtual void SetFreezeCount(int count) = 0;
  virtual int GetArmyCount() const = 0;
  virtual void SetArmyCount(int count) = 0;
  virtual int GetLightningBoosterCount() const = 0;
  virtual void SetLightningBoosterCount(int count) = 0;
  virtual int GetManaBoosterCount() const = 0;
  virtual void SetManaBoosterCount(int count) = 0;
  virtual bool IsLightningBoosterSelected() const = 0;
  virtual bool IsManaBoosterSelected() const = 0;
};

class InMemoryPowerUpStock : public IPowerUpStock {
 public:
  bool PowerUpEnabled = true;
  int FreezeCount = 0;
  int ArmyCount = 0;
  int LightningBoosterCount = 0;
  int ManaBoosterCount = 0;
  bool LightningBoosterSelected = false;
  bool ManaBoosterSelected = false;

  bool GetPowerUpEnabled() const override { return PowerUpEnabled; }
  int GetFreezeCount() const override { return FreezeCount; }
  void SetFreezeCount(int c) override { FreezeCount = c; }
  int GetArmyCount() const override { return ArmyCount; }
  void SetArmyCount(int c) override { ArmyCount = c; }
  int GetLightningBoosterCount() const override { return LightningBoosterCount; }
  void SetLightningBoosterCount(int c) override { LightningBoosterCount = c; }
  int GetManaBoosterCount() const override { return ManaBoosterCount; }
  void SetManaBoosterCount(int c) override { ManaBoosterCount = c; }
  bool IsLightningBoosterSelected() const override { return LightningBoosterSelected; }
  bool IsManaBoosterSelected() const override { return ManaBoosterSelected; }
};

// Whether a booster is spent at the next battle start: selected and in stock.
// The play popup recomputes these before each battle; they keep their value
// until then.
struct BoosterChoice {
  static inline bool IsLightningBoosterUsed = false;
  static inline bool IsManaBoosterUsed = false;
  static void Recompute(const IPowerUpStock& s) {
    IsLightningBoosterUsed = s.IsLightningBoosterSelected() && s.GetLightningBoosterCount() > 0;
    IsManaBoosterUsed = s.IsManaBoosterSelected() && s.GetManaBoosterCount() > 0;
  }
};

// The advertising service as the rewarded power-up offer needs it.
class IRewardedVideoSource {
 public:
  virtual ~IRewardedVideoSource() = default;
  virtual bool IsRewardedVideoLoaded() const = 0;
};

// No advertising network in this build: never a video, so never an offer.
class NoRewardedVideo : public IRewardedVideoSource {
 public:
  bool IsRewardedVideoLoaded() const override { return false; }
};

// Where the power-up parts of a battle find the stocks and the advertising
// service. Empty pointers mean a record without stocks and no video.
struct PowerUpServices {
  IPowerUpStock* Stock = nullptr;
  const IRewardedVideoSource* Ads = nullptr;

  static PowerUpServices& Current() {
    static PowerUpServices current;
    return current;
  }
  static void Install(PowerUpServices s) { Current() = s; }
};

}  // namespace fh
