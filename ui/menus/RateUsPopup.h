#pragma once
// The rating popup: five stars, then "rate" opens the game's store page (four
// or five stars) or just closes; "later" closes. Offered once per launch.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class GameObject;
class Transform;
class UserController;

// Where "rate" sends the player (assets/ui/RateUs.json).
struct RateUsSettings {
  std::string StoreLink = "market://details?id=";
  std::string PackageId = "com.forthold.game";
  std::string Url() const { return StoreLink + PackageId; }
  // The built-in values (and a logged error) when the file is missing or wrong.
  static RateUsSettings Load();
  static bool IsValidPackageId(const std::string& id);
};

class RateUsStarBehaviour : public Component {
 public:
  int StarId = 1;  // 1..5
  GameObject* FilledPart = nullptr;
  Event<int> StarClicked;

  void OnStarClicked() { StarClicked.Raise(StarId); }
  void ToggleStar(bool on);
  bool IsFilled() const;

 protected:
  // A disabled star never shows filled.
  void OnDisable() override { ToggleStar(false); }
};

class RateUsPopup : public Popup {
 public:
  static constexpr int kStoreFromStars = 4;

  std::vector<RateUsStarBehaviour*> Stars;
  Button* RateButton = nullptr;
  Button* LaterButton = nullptr;
  RateUsSettings Settings;
  // Opens a store page; on the desktop it is logged and reported, never launched.
  std::function<void(const std::string& url)> OpenUrl;

  void Init(std::function<void()> onComplete) { _onComplete = std::move(onComplete); }
  void OnRateUsStarClicked(int starId);
  void OnRateButtonClicked();
  void OnLaterButtonClicked();
  int RateValue() const { return _rateValue; }

 protected:
  void Awake() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  void End(bool openStore);

  UserController* _user = nullptr;
  int _rateValue = 0;
  bool _ended = false;
  std::function<void()> _onComplete;
  SubscriptionSet _subs;
};

RateUsPopup* MakeRateUsPopup(Transform* parent);

}  // namespace fh
