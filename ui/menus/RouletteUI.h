#pragma once
// The lucky spin after every third level: a wheel of eight gold prizes, free
// once a day and otherwise for a rewarded video, slowing down frame by frame;
// the prize under the pointer goes to the claim page, which pays it.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Color.h"
#include "profile/Progression.h"
#include "ui/battle/EndGamePage.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class CollectCoinUI;
class GameObject;
class RectTransform;
class Scene;
class Text;
class Transform;

// What the editor would set: the wheel's size and colours (assets/ui/LuckySpin.json).
struct LuckySpinLook {
  float WheelY = 130;
  float WheelSize = 880;
  float SectorRing = 0.62f;  // sector centres, as a fraction of the wheel's radius
  float SectorSize = 200;
  std::vector<Color> SectorColours{Color::Hex(0x3b7de0), Color::Hex(0xff9b2e), Color::Hex(0x3fbf4a),
                                   Color::Hex(0xe8453c)};
  Color Rim = Color::Hex(0x1d3a78);
  Color Face = Color::Hex(0xfff6e5);
  Color Bulb = Color::Hex(0xffe487);
  float ButtonY = -560;
  float NoThanksY = -740;
  static LuckySpinLook Load();
};

// One prize sector: its prize and what shows it.
class RouletteItemUI : public Component {
 public:
  RouletteReward Reward;
  GameObject* GoldPart = nullptr;
  Text* AmountText = nullptr;
  GameObject* ChestPart = nullptr;

  // A new gold prize: 10 (half the time), 20, 30 or 100.
  void Init();
  void RefreshItem();
  static int GoldFor(float r);
};

class ClaimPage : public Component {
 public:
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr float kShrinkSeconds = 0.3f;

  Canvas* PageCanvas = nullptr;
  CanvasGroup* PageGroup = nullptr;
  GameObject* Page = nullptr;  // "ClaimPage"
  Text* AmountText = nullptr;
  GameObject* GoldPicture = nullptr;
  GameObject* FreezePicture = nullptr;
  GameObject* ArmyPicture = nullptr;
  GameObject* GoldPart = nullptr;
  Text* GoldText = nullptr;
  Button* ClaimButton = nullptr;
  CollectCoinUI* CollectCoin = nullptr;
  // Hidden while the page shows: the battle screen under it.
  std::vector<GameObject*> Covered;

  void SetReward(const RouletteReward& reward);
  void OpenPage(std::function<void()> onComplete);
  void ClaimButtonClicked();
  void ClosePage();
  const RouletteReward& Reward() const { return _reward; }
  bool IsOpen() const;

 protected:
  void Awake() override;

 private:
  RouletteReward _reward;
  std::function<void()> _onComplete;
  bool _claimed = false;
};

class RouletteUI : public Component, public ILuckySpinPage {
 public:
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr float kRevealDelay = 0.6f;
  static constexpr float kNoThanksDelay = 4.0f;
  static constexpr float kGrowSeconds = 0.75f;
  static constexpr float kShrinkSeconds = 0.3f;
  static constexpr float kStartSpeed = 420;
  static constexpr float kStopSpeed = 80;
  static constexpr float kResultDelay = 1.0f;
  static constexpr int kSectors = 8;

  // Set by the template.
  Canvas* _canvas = nullptr;
  CanvasGroup* _canvasGroup = nullptr;
  GameObject* Page = nullptr;  // "RouletteUI"
  Transform* _spinTransform = nullptr;
  Button* _noThanksButton = nullptr;
  Button* _rewardedSpinButton = nullptr;
  Button* _spinFreeButton = nullptr;
  ClaimPage* _claimPage = nullptr;
  std::vector<RouletteItemUI*> _rouletteItemUIList;  // in angular order
  // The popup twin shows its buttons at once, without delay or growth.
  bool RevealAtOnce = false;
  int WinIndex = -1;

  void OpenPage(int level, std::function<void(bool rewardedWatched)> onComplete) override;
  void FreeSpinButtonClicked();
  void RewardedSpinButtonClicked();
  void NoThanksButtonClicked();
  RouletteReward GetSpinRewardItem();
  void ClosePage(bool isEase);

  // The wheel's turn in degrees (counter-clockwise), as the sectors are drawn.
  float WheelAngle() const { return _angle; }
  void SetWheelAngle(float degrees);
  // The sector under the pointer for a wheel turned by `degrees`.
  static int SectorAt(float degrees);
  bool IsShown() const;
  bool IsSpinning() const { return _isSpinStarted; }
  float RotateSpeed() const { return _rotateSpeed; }
  bool IsRewardedVideoWatched() const { return _isRewardedVideoWatched; }
  bool IsFreeSpin() const { return _free; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Randomise();
  void EnableButtons();
  void Reveal(Button* b, float delay);
  void Shrink(Button* b);
  void Spin();
  void OnSpinStopped();
  void OnAdClosed();
  void LayOutWheel();

  float _angle = 0;
  float _rotateSpeed = 0;
  bool _isSpinStarted = false;
  bool _isRewardedVideoWatched = false;
  bool _isRewardedClicked = false;
  bool _closed = true;
  bool _free = false;  // this opening offers the daily free spin
  std::function<void(bool)> _onComplete;
  RoutineScheduler::Id _noThanksTimer = 0;
  Subscription _adRewarded;
  Subscription _adClosed;
  Subscription _adFailed;
};

// The twin of the end-of-level popup: its buttons show at once, without delay or growth.
class RoulettePopup : public RouletteUI {
 public:
  RoulettePopup() { RevealAtOnce = true; }
};

// The wheel page ("RouletteUI") and its claim page on their own canvas, hidden.
RouletteUI* MakeRouletteUI(Scene& scene);
// The same wheel as the popup twin ("RoulettePopup").
RoulettePopup* MakeRoulettePopup(Scene& scene);

}  // namespace fh
