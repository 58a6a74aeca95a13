#pragma once
// The once-per-battle rewarded power-up offer and the boosters spent when a
// battle starts, with their announcements. The effects are carried out by the
// level, buildings, units, bots, purse and input.
#include <functional>
#include <optional>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class IPlayerProgress;
class Level;
class IPowerUpStock;
class IRewardedVideoSource;

// A HUD picture moved by an announcement: anchored position in canvas units
// and a uniform scale. The HUD draws it; until then it is plain data.
struct AnnouncementPicture {
  Vec2 Position;
  float Scale = 1.0f;
  bool Visible = false;  // while its announcement plays
  Vec2 AnchoredPosition() const { return Position; }
  void SetAnchoredPosition(Vec2 p) { Position = p; }
};

class PowerUpController : public Component {
 public:
  static inline Event<> LightningBoosterUsed;
  static inline Event<> ManaBoosterUsed;
  // The offer was decided: true when it was shown (a video was loaded), and
  // the power-up it offers (meaningful when shown). The bubble shows that type.
  static inline Event<bool, PowerUpType> PowerUpOfferDecided;

  static constexpr double kOfferDelayAfterWin = 30.0;
  static constexpr double kOfferDelayAfterLoss = 2.0;

  // Scene data (the HUD is not built yet: the pictures are plain data).
  // Start positions above the screen's top edge; the HUD sets them from its data.
  AnnouncementPicture LightningImage{{0, 1320}, 1.0f};
  AnnouncementPicture ManaImage{{0, 1320}, 1.0f};
  Vec2 ManaIconPosition{-380, 880};
  Vec2 SpawnPosition{0, 400};

  // Seconds from Playing to the timed offer; none on level 1.
  static std::optional<double> OfferDelay(int playerLevel, bool lastLevelWon);
  // The power-up an offer gives: one draw from {0, 1}; with power-ups enabled
  // the smaller stock wins and the draw only breaks a tie.
  static PowerUpType ChooseOfferType(const IPowerUpStock* stock);

  void OnStateChanged(GameState state, int level);
  void OnBuildingLost();
  // The battle's level, for a controller used without a level controller.
  void SetLevel(Level* level) { _level = level; }

  bool IsPowerUpSpawned() const { return _isPowerUpSpawned; }
  // The offer on screen (a video was loaded when it was decided), until it is used.
  bool IsOfferShown() const { return _offerShown; }
  std::optional<PowerUpType> OfferType() const { return _offerType; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void HandleSpawn();
  void SpawnPowerUp();
  void UseBoosters();
  void UseLightningBooster(std::function<void()> onComplete);
  void UseManaBooster(std::function<void()> onComplete);
  Level* CurrentLevel() const;

  bool _isPowerUpSpawned = false;
  bool _offerShown = false;
  std::optional<PowerUpType> _offerType;
  const IPlayerProgress* _userController = nullptr;
  IPowerUpStock* _stock = nullptr;
  const IRewardedVideoSource* _advertisementController = nullptr;
  Level* _level = nullptr;
  SubscriptionSet _subs;
};

}  // namespace fh
