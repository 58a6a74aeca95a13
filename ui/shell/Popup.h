#pragma once
// Modal windows: every popup is made from its kind's template on the popup
// canvas, one is active at a time, and one can be put aside and brought back.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace fh {

class CanvasGroup;
class GameObject;
class Transform;

class Popup : public Component {
 public:
  static constexpr float kShowSeconds = 0.25f;
  static constexpr float kHideSeconds = 0.2f;

  // Fades in (and grows from the current scale to 1 with `scale`).
  void Show(bool scale);
  // Fades out (and shrinks with the show's scale); then onComplete, then destruction when asked.
  void Hide(std::function<void()> onComplete, bool destroy);
  // At once: alpha 0 and destroyed.
  void Kill();
  bool ShownWithScale() const { return _scale; }
  bool IsHiding() const { return _hiding; }
  // The kind it was opened as (set by the controller).
  int KindIndex() const { return _kind; }
  void SetKindIndex(int kind) { _kind = kind; }

 protected:
  CanvasGroup* Group();

 private:
  CanvasGroup* _canvasGroup = nullptr;
  bool _scale = false;
  bool _hiding = false;
  int _kind = -1;
};

enum class PauseState : int { Home = 0, Play = 1, Restart = 2 };

enum class PopupKind : int {
  RateUs, Settings, ChestReward, Support, BuyFreeze, BuyGoldFreeze, BuyArmy, BuyGoldArmy, Play, Life, Pause,
  Nickname, PiggyBank, Card, NoGold, BuyManaBooster, BuyLightningBooster
};
const char* ToString(PopupKind k);

class PausePopup;
class BuyGoldFreezePopup;
class BuyGoldArmyPopup;
class BuyFreezePopup;
class BuyArmyPopup;
class BuyManaBoosterPopup;
class BuyLightningBoosterPopup;
class PlayPopup;
class LifePopup;

class PopupController : public Component {
 public:
  static inline PopupController* Instance = nullptr;
  // Makes one popup of a kind under `parent`; the popup's root carries a CanvasGroup.
  using Template = std::function<Popup*(Transform* parent)>;

  GameObject* PopupCanvas = nullptr;
  GameObject* DarkImage = nullptr;
  std::map<PopupKind, Template> Templates;
  Event<> OnOpenStoreTriggered;
  // Crash-report breadcrumbs ("CloseActivePopup", "KillActivePopup"); the log when unset.
  std::function<void(const std::string&)> SendCrashlyticsLog;

  bool IsPopupActive() const { return _activePopup != nullptr; }
  Popup* ActivePopup() const { return _activePopup; }
  Popup* HiddenPopup() const { return _hiddenPopup; }
  bool HasTemplate(PopupKind k) const { return Templates.count(k) != 0 && Templates.at(k); }

  void CloseActivePopup(bool closeDark, std::function<void()> onComplete);
  void HideActivePopup(std::function<void()> onComplete);
  void KillActivePopup();
  void TriggerOpenStore() { OnOpenStoreTriggered.Raise(); }

  void ShowPausePopup(std::function<void(PauseState)> onComplete);
  void ShowBuyGoldFreezePopup(std::function<void()> onComplete);
  void ShowBuyGoldArmyPopup(std::function<void()> onComplete);
  void ShowBuyFreezePopup(std::function<void(bool)> onComplete);
  void ShowBuyArmyPopup(std::function<void(bool)> onComplete);
  void ShowBuyManaBoosterPopup(std::function<void(bool)> onComplete);
  void ShowBuyLightningBoosterPopup(std::function<void(bool)> onComplete);
  void ShowPlayPopup(bool hideClose, bool showInterstitial, std::function<void(bool)> onComplete);
  void ShowLifePopup(std::function<void()> onComplete);
  // Kinds whose content comes with their own screens: `init` hands the
  // popup its arguments. False (and nothing opens) without a template.
  bool ShowPopup(PopupKind kind, std::function<void(Popup&)> init);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Open(PopupKind kind, std::function<void(Popup&)> init);
  void Breadcrumb(const std::string& line);
  static void EmitEvent(const char* event, const Popup* popup);

  Popup* _activePopup = nullptr;
  Popup* _hiddenPopup = nullptr;
  // Completion steps waiting for the hide of the popup being closed.
  Popup* _closing = nullptr;
  Popup* _closedNow = nullptr;  // the popup whose hide has just completed
  std::vector<std::function<void()>> _closingSteps;
};

}  // namespace fh
