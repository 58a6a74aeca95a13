#pragma once
// The end of a level: waits a moment, lets the lucky spin and the piggy bank
// have their turn, may ask for a rating, then shows the results page, pays the
// level's reward into the record, offers the multiplier slider for a rewarded
// video, and returns to the menu (with an interstitial after wins when allowed).
#include <functional>
#include <string>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/tween/Ease.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class CollectCoinUI;
class GameObject;
class RectTransform;
class RewardedSliderUI;
class Scene;
class Text;
class UserController;

// The lucky-spin page as the end of a level calls it: it shows itself when
// its rule allows, otherwise it calls back at once; the callback tells whether
// a rewarded video was watched on it.
class ILuckySpinPage {
 public:
  virtual ~ILuckySpinPage() = default;
  virtual void OpenPage(int level, std::function<void(bool rewardedWatched)> onComplete) = 0;
};

// The piggy bank after a level: after a win (not on Android) it plays its fill
// and fills the bank, then calls back; otherwise it calls back at once.
class IPiggyBankPage {
 public:
  virtual ~IPiggyBankPage() = default;
  virtual void ShowPiggyBank(bool isWin, std::function<void()> onComplete) = 0;
};

// The two screens' own "show or call back at once" rules.
inline bool IsLuckySpinDue(int level, bool rewardedReady) { return level > 2 && level % 3 == 0 && rewardedReady; }
inline bool IsPiggyBankFillDue(bool isWin, bool isAndroid) { return isWin && !isAndroid; }

// What the editor would set: counts, sizes, places and colours of the results card.
struct EndGameLook {
  int CoinImages = 10;
  Vec2 CardSize{900, 1020};
  float CardY = -30;
  float StarsY = 320;
  float RewardY = 150;
  float SliderY = -40;
  float SliderScale = 1.6f;
  float ButtonY = -215;
  float NoThanksY = -385;
  // Without the no-thanks button the card ends this far below the continue button.
  float CardBottomMargin = 80;
  Color WinGlow = Color::Hex(0xffd54a);
  Color LossGlow = Color::Hex(0x7d8aa6);
  Color LossRibbon = Color::Hex(0xd9534a);
  // Canvas height kept in view on landscape screens (portrait ones use the 1080 x 1920 canvas).
  float LandscapeHeight = 1560;
  // From assets/ui/EndGame.json; the built-in values (and a logged error) when it cannot be read.
  static EndGameLook Load();
};

class EndGamePage : public Component {
 public:
  static constexpr float kWaitSeconds = 1.5f;
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr float kRewardGroupDelay = 0.3f;
  static constexpr float kClaimDelay = 1.0f;
  static constexpr float kClaimButtonExtraDelay = 0.7f;
  static constexpr float kNoThanksDelay = 4.0f;
  static constexpr float kGrowSeconds = 0.75f;
  static constexpr float kCoinDelay = 1.0f;
  static constexpr float kMultipliedCoinDelay = 0.3f;
  static constexpr float kCreativeDelay = 4.0f;
  static constexpr int kRatingFromLevel = 4;

  // Set by the template.
  Canvas* PageCanvas = nullptr;
  CanvasGroup* PageGroup = nullptr;
  GameObject* Page = nullptr;  // "EndGamePage"
  GameObject* GoldParent = nullptr;
  Text* GoldText = nullptr;
  Text* ResultText = nullptr;
  Text* RewardGoldText = nullptr;
  GameObject* RewardGoldParent = nullptr;
  CollectCoinUI* CollectCoin = nullptr;
  RewardedSliderUI* Slider = nullptr;
  Button* ContinueButton = nullptr;
  GameObject* WinBackground = nullptr;
  GameObject* LossBackground = nullptr;
  GameObject* Ribbon = nullptr;
  Text* StarsText = nullptr;
  Text* LifeText = nullptr;  // lives left, after a loss
  Button* RewardedButton = nullptr;  // "ClaimButton"
  Button* NoThanksButton = nullptr;
  // The card and its shadow: they end below the lowest button shown.
  RectTransform* Card = nullptr;
  RectTransform* CardShadow = nullptr;
  // The later screens; until they exist their turn passes at once.
  ILuckySpinPage* RouletteUI = nullptr;
  IPiggyBankPage* PiggyBankUI = nullptr;
  EndGameLook Look;
  // The analytics service's first-session level events (sent for levels 3 to 15 won in the
  // first session); nothing while no analytics service is wired.
  std::function<void(int level)> SendFirstSessionLevelEvents;

  void OnStateChanged(GameState state, int level);
  void ShowEndGamePage(bool isLevelCompleted, int level, int starCount);
  void OnRewardedButtonClicked(int multiplier);
  void OnNextButtonClicked();
  void ShowInterstitial(bool isWin, int level);
  void ClosePopup();

  // State, for the screens that follow and for tests.
  bool IsShown() const;
  bool IsLeaving() const { return _leaving; }
  int RewardGold() const { return _rewardGold; }
  int GoldBefore() const { return _goldBefore; }
  int RewardedMultiplier() const { return _rewardedMultiplier; }
  bool IsRewardedVideoWatched() const { return _isRewardedVideoWatched; }
  bool IsAtLeastOneRewardedWatched() const { return _isAtLeastOneRewardedWatched; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine RateUsRoutine(int level);
  Routine EndGameRoutine(bool isLevelCompleted, int level, int starCount);
  void SetUpResultsPage(int starCount, bool isLevelCompleted, int level);
  void StartRewardedTimers();
  void FitCard(bool noThanksRoom);
  void Grow(GameObject* go, float delay, Ease ease);
  void PlayCoins(int amount);
  void OnRewardedAdRewarded();
  void OnRewardedAdClosed();
  int LevelStars() const;
  UserController* User() const;

  bool _isLevelCompleted = false;
  int _level = 0;
  int _goldBefore = 0;
  int _rewardGold = 0;
  int _rewardStar = 0;
  int _rewardedMultiplier = 1;
  bool _isRewardedVideoWatched = false;
  bool _isAtLeastOneRewardedWatched = false;
  bool _leaving = false;
  bool _started = false;   // a level end is being shown (one per scene load)
  bool _offering = false;  // the multiplier is offered and not yet closed
  bool _claimed = false;
  RoutineScheduler::Id _noThanksTimer = 0;
  SubscriptionSet _subs;
  Subscription _rewardedClosed;
  Subscription _rewardedRewarded;
  Subscription _interstitialClosed;
};

// The results canvas of the gameplay scene, with its page hidden.
EndGamePage* MakeEndGamePage(Scene& scene);
// Makes the page and hands it to the scene's GameController.
EndGamePage* AddEndGamePage(Scene& scene);

}  // namespace fh
