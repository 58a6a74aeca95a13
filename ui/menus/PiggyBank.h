#pragma once
// The piggy bank: the piggy on the end-of-level screen that fills after a won
// level, and the popup that empties it (by a store purchase, or on Android by
// a rewarded video).
#include <array>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "ui/battle/EndGamePage.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class GameObject;
class RectTransform;
class Scene;
class Text;
class Transform;
class UserController;

// One animator clip played as a timed routine: when its seven hit events and
// its end come, in seconds from its start.
struct PiggyClip {
  std::array<float, 7> Hits{};
  float Seconds = 0;
};

// The clips' timings (assets/ui/PiggyBank.json).
struct PiggyBankLook {
  PiggyClip Fill{{0.15f, 0.35f, 0.55f, 0.75f, 0.95f, 1.15f, 1.35f}, 1.75f};
  PiggyClip Full{{0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 1.0f}, 1.3f};
  float CoinFallSeconds = 0.2f;
  static PiggyBankLook Load();
  // False (and `error` says why) unless each clip's hits are in order and end by its length.
  static bool Valid(const PiggyClip& clip, std::string* error);
};

// The piggy on the end-of-level screen.
class PiggyBankUI : public Component, public IPiggyBankPage {
 public:
  static constexpr const char* kFillClip = "PiggyFillAnimation";
  static constexpr const char* kFullClip = "PiggyFullAnimation";
  static constexpr float kFadeInSeconds = 0.25f;
  static constexpr float kFadeOutSeconds = 0.2f;
  static constexpr float kPunch = 0.05f;
  static constexpr float kPunchSeconds = 0.1f;
  static constexpr std::array<int, 7> kHitGold{10, 20, 30, 35, 40, 45, 50};

  Canvas* _canvas = nullptr;
  CanvasGroup* _canvasGroup = nullptr;
  GameObject* Page = nullptr;  // "PiggyBankUI"
  Text* GoldText = nullptr;
  RectTransform* GoldRect = nullptr;
  Transform* Piggy = nullptr;
  std::array<RectTransform*, 7> Coins{};
  RectTransform* Slot = nullptr;
  PiggyBankLook Look;

  void ShowPiggyBank(bool isWin, std::function<void()> onComplete) override;
  void PlayPiggyHit1() { PlayPiggyHit(1); }
  void PlayPiggyHit2() { PlayPiggyHit(2); }
  void PlayPiggyHit3() { PlayPiggyHit(3); }
  void PlayPiggyHit4() { PlayPiggyHit(4); }
  void PlayPiggyHit5() { PlayPiggyHit(5); }
  void PlayPiggyHit6() { PlayPiggyHit(6); }
  void PlayPiggyHit7() { PlayPiggyHit(7); }
  void OnAnimationEnded();

  bool IsFull() const { return _isFull; }
  bool IsPlaying() const { return _playing; }
  // The clip playing, empty when none.
  const char* Clip() const { return _clip; }
  // How long its turn at the end of a won level lasts: fades and the clip.
  static float TurnSeconds(bool full = false);
  // What hit k (1..7) shows for a bank holding `stored`.
  static std::string HitLabel(int stored, int k);

 protected:
  void Awake() override;

 private:
  void PlayPiggyHit(int k);
  void Play(const char* clip);
  Routine RunClip(PiggyClip clip, bool coins);
  void DropCoin(int k, float seconds);

  bool _isFull = false;
  bool _playing = false;
  const char* _clip = "";
  int _stored = 0;
  std::function<void()> _onComplete;
};

class PiggyBankPopup : public Popup {
 public:
  static constexpr float kFillWidth = 560;
  static constexpr float kFillHeight = 44;
  static constexpr float kFillDelay = 0.2f;
  static constexpr float kFillSeconds = 1.0f;
  static constexpr float kWarningSeconds = 1.0f;
  static constexpr float kWarningFromY = -82;
  static constexpr float kWarningToY = -47;

  // The menu listens: a purchase started (freeze the gold, spinner), the bank paid out by a video.
  static inline Event<> PurchaseButtonClicked;
  static inline Event<int> CollectCoin;

  Text* GoldText = nullptr;
  RectTransform* FillImage = nullptr;
  Button* PurchaseButton = nullptr;
  Text* PriceText = nullptr;
  GameObject* AdPart = nullptr;
  CanvasGroup* WarningGroup = nullptr;
  RectTransform* WarningRect = nullptr;
  Button* CloseButton = nullptr;

  void Init(std::function<void()> onComplete);
  void UpdateUI();
  void UpdateButton();
  void OnPurchaseButtonClicked();
  void OnRewardedButtonClicked();
  void OnCloseButtonClicked();
  void OnPurchaseSuccessful(int gold);
  void OnPurchaseFailed();
  bool IsRewardedVideoWatched() const { return _isRewardedVideoWatched; }
  bool IsWarningShowing() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowWarning();
  void Close();

  UserController* _user = nullptr;
  bool _isRewardedVideoWatched = false;
  bool _closing = false;
  std::function<void()> _onComplete;
  SubscriptionSet _subs;         // the advertisement's loaded notice
  SubscriptionSet _purchaseSubs;  // the purchase service, from Init to closing
  Subscription _adRewarded, _adClosed, _adFailed;
};

// The end-of-level piggy on its own canvas of the gameplay scene, hidden.
PiggyBankUI* MakePiggyBankUI(Scene& scene);
PiggyBankPopup* MakePiggyBankPopup(Transform* parent);
// Opens the popup through the popup controller; false without its template.
bool ShowPiggyBankPopup(std::function<void()> onComplete);

}  // namespace fh
