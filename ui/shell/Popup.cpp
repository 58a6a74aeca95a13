/*
 * Runs the fades of modal popups and decides which one is active. Opening goes through Open, which
 * first closes the active popup or, for the two booster kinds, puts it aside, and creates the new
 * one in the completion of that fade. Closing ends in queued steps that clear the active popup,
 * run the caller's callback and then bring back a popup put aside. With nothing active the
 * callbacks run at once, so callers must cope with both immediate and delayed completion.
 */
#include "ui/shell/Popup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "ui/battle/PurchasePopups.h"
#include "ui/battle/PausePopup.h"
#include "ui/menus/LifePopup.h"
#include "ui/menus/PlayPopup.h"
#include "battle/BattleLog.h"

namespace fh {

// ---- Popup

CanvasGroup* Popup::Group() {
  // Looked up on first use and added if the object has none, so callers get a usable group.
  if (!_canvasGroup) _canvasGroup = gameObject()->GetComponent<CanvasGroup>();
  if (!_canvasGroup) _canvasGroup = gameObject()->AddComponent<CanvasGroup>();
  return _canvasGroup;
}

// Scaling starts from the current size: Open sets a new popup to 0, and a scaled Hide has already
// shrunk one that returns.
void Popup::Show(bool scale) {
  _scale = scale;
  _hiding = false;
  CanvasGroup* g = Group();
  g->alpha = 0;
  g->interactable = true;
  Tween::Fade(g, 1.0f, kShowSeconds).SetEase(Ease::OutQuad);
  if (scale) Tween::Scale(transform(), 1.0f, kShowSeconds).SetEase(Ease::OutQuad);
}

void Popup::Hide(std::function<void()> onComplete, bool destroy) {
  _hiding = true;
  CanvasGroup* g = Group();
  // Switched off before the fade, so the popup stops taking input while it is still visible.
  g->interactable = false;
  if (_scale) Tween::Scale(transform(), 0.0f, kHideSeconds).SetEase(Ease::InQuad);
  GameObject* go = gameObject();
  // The callback runs before the destruction, so it may still use the popup.
  Tween::Fade(g, 0.0f, kHideSeconds).SetEase(Ease::InQuad).OnComplete([this, go, onComplete, destroy] {
    _hiding = false;
    if (onComplete) onComplete();
    if (destroy) go->scene().Destroy(go);
  });
}

// Skips the fade and takes no callback, so nobody is told of the end through a completion.
void Popup::Kill() {
  Group()->alpha = 0;
  Tween::Kill(gameObject());
  scene().Destroy(gameObject());
}

// ---- PopupController

const char* ToString(PopupKind k) {
  // Indexed by the enum's value, so both lists must keep the same order: Pause is 10 and finds
  // "PausePopup". Values out of range give "?".
  static const char* kNames[] = {"RateUsPopup",    "SettingsPopup",   "ChestRewardPopup", "SupportPopup",
                                 "BuyFreezePopup", "BuyGoldFreezePopup", "BuyArmyPopup", "BuyGoldArmyPopup",
                                 "PlayPopup",      "LifePopup",       "PausePopup",       "NicknamePopup",
                                 "PiggyBankPopup", "CardPopup",       "NoGoldPopup",      "BuyManaBoosterPopup",
                                 "BuyLightningBoosterPopup"};
  int i = static_cast<int>(k);
  return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "?";
}

void PopupController::Awake() { Instance = this; }
void PopupController::OnDestroy() {
  // A newer controller may have taken over Instance, and then it must stay.
  if (Instance == this) Instance = nullptr;
}

void PopupController::EmitEvent(const char* event, const Popup* popup) {
  // The kind is -1 until Open sets it, and such popups are not reported.
  if (!BattleLog::Enabled() || !popup || popup->KindIndex() < 0) return;
  BattleLog::Emit(event, {{"popup", ToString(static_cast<PopupKind>(popup->KindIndex()))}});
}

void PopupController::Breadcrumb(const std::string& line) {
  if (SendCrashlyticsLog)
    SendCrashlyticsLog(line);
  else
    Log::Info(line);
}

void PopupController::CloseActivePopup(bool closeDark, std::function<void()> onComplete) {
  Breadcrumb("CloseActivePopup");
  Popup* closing = _activePopup;
  if (!closing) {
    if (onComplete) onComplete();
    return;
  }
  auto steps = [this, closing, closeDark, onComplete] {
    // Another popup may already be active (opened by an earlier request's callback).
    if (_activePopup == closing) _activePopup = nullptr;
    // Several queued requests can share one popup; the first to run clears the marker, so
    // popup_closed is emitted once.
    if (closing == _closedNow) {
      EmitEvent("popup_closed", closing);
      _closedNow = nullptr;
    }
    // Goes before onComplete, because a completion that opens another popup may switch the
    // backdrop on again.
    if (closeDark && DarkImage) DarkImage->SetActive(false);
    if (onComplete) onComplete();
    // The popup put aside comes back unless the completion opened another one: then it waits for that one.
    if (_hiddenPopup && !_activePopup) {
      Popup* back = _hiddenPopup;
      _hiddenPopup = nullptr;
      _activePopup = back;
      if (DarkImage) DarkImage->SetActive(back->KindIndex() != static_cast<int>(PopupKind::RateUs));
      back->Show(true);
    }
  };
  // Two close requests during one fade give one Hide and two entries in the queue, run in order.
  if (_closing == closing) {
    // Already closing: this request's steps run after the earlier ones, and the popup is destroyed once.
    _closingSteps.push_back(steps);
    return;
  }
  _closing = closing;
  _closingSteps.assign(1, steps);
  closing->Hide(
      [this] {
        // Moved out and reset before running, since a step may itself close a popup and start a
        // new queue.
        auto run = std::move(_closingSteps);
        _closingSteps.clear();
        _closedNow = _closing;
        _closing = nullptr;
        for (auto& s : run) s();
      },
      true);
}

// Keeps the popup alive in _hiddenPopup; the steps of a later CloseActivePopup show it again.
void PopupController::HideActivePopup(std::function<void()> onComplete) {
  Popup* hiding = _activePopup;
  if (!hiding) {
    if (onComplete) onComplete();
    return;
  }
  hiding->Hide(
      [this, hiding, onComplete] {
        _hiddenPopup = hiding;
        if (_activePopup == hiding) _activePopup = nullptr;
        if (onComplete) onComplete();
      },
      false);
}

void PopupController::KillActivePopup() {
  Breadcrumb("KillActivePopup");
  if (_activePopup) {
    if (DarkImage) DarkImage->SetActive(false);
    // The queued steps are dropped together with the popup they waited for, so their callbacks do
    // not run.
    if (_closing == _activePopup) {
      _closing = nullptr;
      _closingSteps.clear();
    }
    EmitEvent("popup_closed", _activePopup);
    _activePopup->Kill();
  }
  _activePopup = nullptr;
}

// Checks the template before touching the active popup, so a false result leaves the screen
// unchanged.
bool PopupController::ShowPopup(PopupKind kind, std::function<void(Popup&)> init) {
  if (!HasTemplate(kind)) {
    Log::Error("PopupController: no template for ", ToString(kind));
    return false;
  }
  Open(kind, std::move(init));
  return true;
}

void PopupController::Open(PopupKind kind, std::function<void(Popup&)> init) {
  bool rateUs = kind == PopupKind::RateUs;
  bool booster = kind == PopupKind::BuyManaBooster || kind == PopupKind::BuyLightningBooster;
  // Run as a completion, when the previous popup has left _activePopup.
  auto create = [this, kind, rateUs, init] {
    if (DarkImage) DarkImage->SetActive(!rateUs);
    auto it = Templates.find(kind);
    if (it == Templates.end() || !it->second) {
      Log::Error("PopupController: no template for ", ToString(kind));
      return;
    }
    Popup* p = it->second(PopupCanvas ? &PopupCanvas->transform() : transform());
    if (!p) return;
    // Filled in before Show, so the content is ready when the fade starts.
    if (init) init(*p);
    // Lets Show grow it from nothing; RateUs keeps its size and just fades in, without the
    // backdrop.
    if (!rateUs) p->transform()->SetLocalScale({0, 0, 0});
    p->SetKindIndex(static_cast<int>(kind));
    _activePopup = p;
    p->Show(!rateUs);
    EmitEvent("popup_opened", p);
  };
  // With a Play popup active, a booster purchase fades it out but keeps it, and closing the
  // booster popup brings it back. Other kinds destroy the active popup, leaving the backdrop to
  // create.
  if (booster)
    HideActivePopup(create);
  else
    CloseActivePopup(false, create);
}

namespace {
// Adapts an initialiser for one popup class to the general signature. On a mismatch the error is
// logged and the popup still opens, without its arguments.
template <typename P, typename F>
std::function<void(Popup&)> InitAs(F&& init) {
  return [init = std::forward<F>(init)](Popup& p) {
    if (auto* typed = dynamic_cast<P*>(&p))
      init(*typed);
    else
      Log::Error("PopupController: a template made the wrong kind of popup");
  };
}
}  // namespace

// The callback is captured by value here and in the methods below, because the initialiser may run
// after the old popup's 0.2 second fade, when the parameters are gone.
void PopupController::ShowPausePopup(std::function<void(PauseState)> cb) {
  Open(PopupKind::Pause, InitAs<PausePopup>([cb](PausePopup& p) { p.Init(cb); }));
}
void PopupController::ShowBuyGoldFreezePopup(std::function<void()> cb) {
  Open(PopupKind::BuyGoldFreeze, InitAs<BuyGoldFreezePopup>([cb](BuyGoldFreezePopup& p) { p.Init(cb); }));
}
void PopupController::ShowBuyGoldArmyPopup(std::function<void()> cb) {
  Open(PopupKind::BuyGoldArmy, InitAs<BuyGoldArmyPopup>([cb](BuyGoldArmyPopup& p) { p.Init(cb); }));
}
void PopupController::ShowBuyFreezePopup(std::function<void(bool)> cb) {
  Open(PopupKind::BuyFreeze, InitAs<BuyFreezePopup>([cb](BuyFreezePopup& p) { p.Init(cb); }));
}
void PopupController::ShowBuyArmyPopup(std::function<void(bool)> cb) {
  Open(PopupKind::BuyArmy, InitAs<BuyArmyPopup>([cb](BuyArmyPopup& p) { p.Init(cb); }));
}
void PopupController::ShowBuyManaBoosterPopup(std::function<void(bool)> cb) {
  Open(PopupKind::BuyManaBooster, InitAs<BuyManaBoosterPopup>([cb](BuyManaBoosterPopup& p) { p.Init(cb); }));
}
void PopupController::ShowBuyLightningBoosterPopup(std::function<void(bool)> cb) {
  Open(PopupKind::BuyLightningBooster,
       InitAs<BuyLightningBoosterPopup>([cb](BuyLightningBoosterPopup& p) { p.Init(cb); }));
}

void PopupController::ShowPlayPopup(bool hideClose, bool showInterstitial, std::function<void(bool)> cb) {
  Open(PopupKind::Play, InitAs<PlayPopup>([=](PlayPopup& p) { p.Init(hideClose, showInterstitial, cb); }));
}
void PopupController::ShowLifePopup(std::function<void()> cb) {
  Open(PopupKind::Life, InitAs<LifePopup>([cb](LifePopup& p) { p.Init(cb); }));
}

}  // namespace fh
