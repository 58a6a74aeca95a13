/*
 * Runs the piggy bank in two places: an animation that fills it after a level and a popup that
 * pays it out. The animation takes its timings from JSON, fades in, plays seven hits, fades out,
 * and only then has Progression change the stored gold. The popup shows that stored gold and
 * empties it through a rewarded video on Android or a store purchase elsewhere. Each keeps a
 * completion callback that runs when it is finished. The Make functions at the end build the
 * objects and set the pointers these methods work on.
 */
#include "ui/menus/PiggyBank.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/ConfigController.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "services/PurchaseController.h"
#include "ui/menus/MenuHelpers.h"
#include "ui/shell/Ads.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {

UserController* CurrentUser() { return ControllerManager::User(); }

// A missing key counts as success and leaves the clip as it was, so a file may override just one
// clip. Values are gathered in a local copy, so a failure leaves the caller's clip untouched.
bool ReadClip(const nlohmann::json& j, const char* key, PiggyClip& clip, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  PiggyClip c;
  // A null value stands in for missing parts, so an entry of the wrong shape and an absent field
  // end in the same error below. The contains test has to come first because the const operator[]
  // needs an existing key.
  static const nlohmann::json kNone;
  const nlohmann::json& hits = it->is_object() && it->contains("Hits") ? (*it)["Hits"] : kNone;
  const nlohmann::json& seconds = it->is_object() && it->contains("Seconds") ? (*it)["Seconds"] : kNone;
  // Exactly seven, to match the seven hit handlers and coins that RunClip indexes.
  if (!hits.is_array() || hits.size() != 7 || !seconds.is_number()) {
    *error = std::string("\"") + key + "\" needs \"Hits\" (7 times in seconds) and \"Seconds\"";
    return false;
  }
  for (size_t i = 0; i < 7; ++i) {
    if (!hits[i].is_number()) {
      *error = std::string("\"") + key + "\": hit " + std::to_string(i + 1) + " is not a number";
      return false;
    }
    c.Hits[i] = hits[i].get<float>();
  }
  c.Seconds = seconds.get<float>();
  if (!PiggyBankLook::Valid(c, error)) {
    *error = std::string("\"") + key + "\": " + *error;
    return false;
  }
  clip = c;
  return true;
}

}  // namespace

// ---- timings

bool PiggyBankLook::Valid(const PiggyClip& clip, std::string* error) {
  // Starting at zero also refuses a negative first hit. Equal times pass: 0.5, 0.5 is accepted,
  // while 0.5, 0.4 fails and names hit 2.
  float last = 0;
  for (size_t i = 0; i < clip.Hits.size(); ++i) {
    if (clip.Hits[i] < last) {
      if (error) *error = "hit " + std::to_string(i + 1) + " comes before the one ahead of it";
      return false;
    }
    last = clip.Hits[i];
  }
  // By now this is the seventh hit; a clip may end exactly on it.
  if (clip.Seconds < last || clip.Seconds > 10) {
    if (error) *error = "the clip must end after its last hit and within 10 seconds";
    return false;
  }
  return true;
}

PiggyBankLook PiggyBankLook::Load() {
  PiggyBankLook look;
  auto j = LoadLookJson("ui/PiggyBank", "the piggy bank uses its built-in clips");
  if (!j) return look;
  std::string err;
  // Edits go to a second copy, so an error in either clip returns the built-in look whole instead
  // of a mix of old and new timings.
  PiggyBankLook next = look;
  if (!ReadClip(*j, "FillClip", next.Fill, &err) || !ReadClip(*j, "FullClip", next.Full, &err)) {
    Log::Error("ui/PiggyBank.json: ", err, "; the piggy bank uses its built-in clips");
    return look;
  }
  // Treated more gently than the clips: a value that is not a number is ignored, and a number is
  // pulled into range, so 3 becomes 1.
  if (auto it = j->find("CoinFallSeconds"); it != j->end() && it->is_number())
    next.CoinFallSeconds = std::clamp(it->get<float>(), 0.05f, 1.0f);
  return next;
}

// ---- the end-of-level piggy

void PiggyBankUI::Awake() {
  // Hidden until Play switches both the canvas and the page back on.
  if (_canvas) _canvas->SetEnabled(false);
  SetShown(Page, false);
}

// Adds up the same three stages that Play, RunClip and OnAnimationEnded go through, so a change to
// their timing must be repeated here. The timings are loaded afresh, not taken from a component.
float PiggyBankUI::TurnSeconds(bool full) {
  PiggyBankLook look = PiggyBankLook::Load();
  return kFadeInSeconds + (full ? look.Full : look.Fill).Seconds + kFadeOutSeconds;
}

// The amount for each hit is added to the gold stored at the start, not to the previous label, so
// the table has to hold running totals. The clamp keeps the index valid: k = 0 uses the first
// entry and k = 9 the seventh.
std::string PiggyBankUI::HitLabel(int stored, int k) {
  int shown = stored + kHitGold[std::clamp(k, 1, 7) - 1];
  return shown >= Progression::kPiggyBankMax ? "FULL" : std::to_string(shown);
}

void PiggyBankUI::ShowPiggyBank(bool isWin, std::function<void()> onComplete) {
  UserController* u = CurrentUser();
  // When no fill is due or there is no user, the callback runs straight away so that the caller is
  // not left waiting.
  if (!IsPiggyBankFillDue(isWin, ConfigController::IsAndroid()) || !u) {
    if (onComplete) onComplete();
    return;
  }
  _onComplete = std::move(onComplete);
  // Read once for the whole turn. The labels and the choice of clip, coins and sounds follow from
  // these two values, so the running clip stays consistent even if the profile changes.
  _stored = u->GetPiggyBankGold();
  _isFull = _stored >= Progression::kPiggyBankMax;
  if (GoldText) GoldText->text = _isFull ? "FULL" : std::to_string(_stored);
  Play(_isFull ? kFullClip : kFillClip);
}

void PiggyBankUI::Play(const char* clip) {
  _clip = clip;
  _playing = true;
  if (_canvas) _canvas->SetEnabled(true);
  SetShown(Page, true);
  // Clears coins from an earlier turn; DropCoin shows each one when its fall begins.
  for (RectTransform* c : Coins)
    if (c) c->gameObject()->SetActive(false);
  if (_canvasGroup) {
    _canvasGroup->alpha = 0;
    // The clip starts only after the fade, so its first hit is not lost on a half-visible page.
    // Without a canvas group there is nothing to wait for.
    Tween::Fade(_canvasGroup, 1.0f, kFadeInSeconds).OnComplete([this] {
      StartRoutine(RunClip(_isFull ? Look.Full : Look.Fill, !_isFull));
    });
  } else {
    StartRoutine(RunClip(_isFull ? Look.Full : Look.Fill, !_isFull));
  }
}

// The clip is taken by value because a coroutine outlives the call that started it; a reference
// could dangle or change between waits.
Routine PiggyBankUI::RunClip(PiggyClip clip, bool coins) {
  // Every event timed from the clip's start, so frame steps do not add up.
  double start = Time::GameTime();
  if (coins)
    for (int k = 1; k <= 7; ++k) {
      float land = clip.Hits[k - 1];
      // A coin has to start early to land on its hit: for a hit at 1.0 and a fall of 0.3 it starts
      // at 0.7. For a hit at 0.2 the fall is cut to 0.2, so the delay is 0 and not negative.
      float fall = std::min(Look.CoinFallSeconds, land);
      Delay(land - fall, [this, k, fall] { DropCoin(k, fall); });
    }
  // Index 0 holds the first handler, so the zero-based loop below lines up with clip.Hits.
  void (PiggyBankUI::*hits[])() = {&PiggyBankUI::PlayPiggyHit1, &PiggyBankUI::PlayPiggyHit2,
                                   &PiggyBankUI::PlayPiggyHit3, &PiggyBankUI::PlayPiggyHit4,
                                   &PiggyBankUI::PlayPiggyHit5, &PiggyBankUI::PlayPiggyHit6,
                                   &PiggyBankUI::PlayPiggyHit7};
  for (int k = 0; k < 7; ++k) {
    // Waits for what is left until the hit: with a start at 10.0, a hit at 1.5 and the clock at
    // 11.2, that is 0.3 seconds.
    co_await WaitSeconds(start + clip.Hits[k] - Time::GameTime());
    (this->*hits[k])();
    // The full clip shakes the piggy; the fill clip squashes it as each coin lands.
    if (Piggy) Tween::PunchScale(Piggy, {_isFull ? 0.06f : 0.04f, _isFull ? -0.04f : -0.06f, 0}, 0.15f, 4);
  }
  // Lets the tail of the clip after the seventh hit play out before the page fades.
  co_await WaitSeconds(start + clip.Seconds - Time::GameTime());
  OnAnimationEnded();
}

// Takes the hit number from 1 to 7, hence the minus one. A missing coin is skipped and its hit
// still plays.
void PiggyBankUI::DropCoin(int k, float seconds) {
  RectTransform* coin = Coins[k - 1];
  if (!coin) return;
  // Coins and slot share the piggy as parent, so the slot's position can be used directly; without
  // a slot the coin falls to the centre.
  Vec2 slot = Slot ? Vec2{Slot->anchoredPosition.x, Slot->anchoredPosition.y} : Vec2{0, 0};
  coin->anchoredPosition = {slot.x, slot.y + 240};
  coin->gameObject()->SetActive(true);
  GameObject* go = coin->gameObject();
  // Speeds up like a real fall. Hiding the coin on landing makes it look swallowed and leaves it
  // ready for the next turn.
  Tween::AnchorMove(coin, slot, seconds).SetEase(Ease::InQuad).OnComplete([go] { go->SetActive(false); });
}

void PiggyBankUI::PlayPiggyHit(int k) {
  // A full bank keeps its "FULL" label and makes no coin sound; the shake comes from RunClip,
  // which runs it either way.
  if (_isFull) return;
  if (GoldText) GoldText->text = HitLabel(_stored, k);
  if (GoldRect) Tween::PunchScale(GoldRect->transform(), {kPunch, kPunch, 0}, kPunchSeconds);
  if (AudioController::Instance) AudioController::Instance->PlayPiggyHit(k);
}

void PiggyBankUI::OnAnimationEnded() {
  // Shared by both branches below, so the turn ends in the same way with or without a fade.
  auto finish = [this] {
    // The profile changes only here, after the show; until then the rising label is display only.
    // The user is looked up again because time has passed since the start.
    if (UserController* u = CurrentUser()) Progression::FillPiggyBank(*u, false);
    if (_canvas) _canvas->SetEnabled(false);
    SetShown(Page, false);
    _playing = false;
    _clip = "";
    // The member is emptied before the call, so a callback that starts another turn can store a
    // new one without having it wiped.
    auto done = std::move(_onComplete);
    _onComplete = nullptr;
    if (done) done();
  };
  if (_canvasGroup)
    Tween::Fade(_canvasGroup, 0.0f, kFadeOutSeconds).OnComplete(finish);
  else
    finish();
}

// ---- the popup

void PiggyBankPopup::Awake() {
  _user = CurrentUser();
  // A video may finish loading while the popup is open; this turns the button on then. Elsewhere
  // the button depends on the store product instead.
  _subs += IAdService::Current().OnRewardedAdLoaded.Subscribe([this] {
    if (ConfigController::IsAndroid()) UpdateButton();
  });
  UpdateUI();
}

// The subscribed lambdas hold a raw pointer to this popup, so each must be dropped before it goes,
// including those of a video still running.
void PiggyBankPopup::OnDestroy() {
  _subs.Clear();
  _purchaseSubs.Clear();
  _adRewarded.Reset();
  _adClosed.Reset();
  _adFailed.Reset();
}

void PiggyBankPopup::Init(std::function<void()> onComplete) {
  _onComplete = std::move(onComplete);
  // Makes a repeated Init replace the handlers; otherwise one purchase would be handled twice.
  _purchaseSubs.Clear();
  _purchaseSubs += PurchaseController::PurchaseSuccessful.Subscribe([this](int gold) { OnPurchaseSuccessful(gold); });
  _purchaseSubs += PurchaseController::PurchaseFailed.Subscribe([this] { OnPurchaseFailed(); });
  // Prices can arrive after the popup has opened, so the button is refreshed when they do.
  _purchaseSubs += PurchaseController::ProductsReady.Subscribe([this] { UpdateUI(); });
  UpdateUI();
  if (FillImage && _user) {
    // The cast comes before the division, since whole numbers would give 0 for any bank below the
    // maximum. Half the maximum gives half of kFillWidth, and the tween's target is capped at the
    // full width.
    float to = static_cast<float>(_user->GetPiggyBankGold()) / Progression::kPiggyBankMax * kFillWidth;
    RectTransform* fill = FillImage;
    fill->sizeDelta = {0, kFillHeight};
    Tween::To<float>(
        fill->gameObject(), [fill] { return fill->sizeDelta.x; }, [fill](float w) { fill->sizeDelta.x = w; },
        std::min(to, kFillWidth), kFillSeconds)
        .SetDelay(kFillDelay)
        .SetEase(Ease::OutBounce);
  }
}

void PiggyBankPopup::UpdateButton() {
  if (AdPart) AdPart->SetActive(true);
  if (PriceText) PriceText->text = "CLAIM";
  // An active _adClosed subscription means a video is in progress, so the button stays off until
  // it has ended.
  if (PurchaseButton) PurchaseButton->interactable = IAdService::Current().IsRewardedVideoLoaded() && !_adClosed.Active();
}

void PiggyBankPopup::UpdateUI() {
  if (GoldText && _user) GoldText->text = std::to_string(_user->GetPiggyBankGold());
  if (ConfigController::IsAndroid()) {
    UpdateButton();
    return;
  }
  if (AdPart) AdPart->SetActive(false);
  // Stays null when the controller, the collection or the product is missing; the price is then
  // blank and the button disabled.
  const StoreProduct* product = nullptr;
  if (PurchaseController* pc = PurchaseController::Instance)
    if (const auto* products = pc->GetProductCollection())
      for (const StoreProduct& p : *products)
        if (p.Id == PurchaseController::PIGGY_BANK_ID) product = &p;
  if (PriceText) PriceText->text = product ? product->LocalizedPriceString : "";
  if (PurchaseButton) PurchaseButton->interactable = product != nullptr;
}

void PiggyBankPopup::OnPurchaseButtonClicked() {
  if (_closing || !_user) return;
  // Checked ahead of the platform split, so the video and the purchase obey the same minimum.
  if (!Progression::CanEmptyPiggyBank(*_user)) {
    ShowWarning();
    return;
  }
  if (ConfigController::IsAndroid()) {
    OnRewardedButtonClicked();
    return;
  }
  PurchaseController* pc = PurchaseController::Instance;
  if (!pc) return;
  // Raised before the purchase begins, so listeners have prepared themselves before a result can
  // arrive. Without a controller nothing is raised.
  PurchaseButtonClicked.Raise();
  // Blocks a second tap while the purchase runs; a failure turns the button back on through
  // UpdateUI.
  if (PurchaseButton) PurchaseButton->interactable = false;
  pc->OnPurchaseClicked(PurchaseController::PIGGY_BANK_ID);
}

void PiggyBankPopup::OnRewardedButtonClicked() {
  IAdService& ads = IAdService::Current();
  // The same subscription that disables the button also guards against starting a second video
  // over a running one.
  if (_adClosed.Active() || !ads.IsRewardedVideoLoaded()) return;
  if (PurchaseButton) PurchaseButton->interactable = false;
  // Cleared for each video, so a reward from an earlier one cannot pay out again. The reward event
  // just sets this flag; the gold is paid when the video closes.
  _isRewardedVideoWatched = false;
  _adRewarded = ads.OnRewardedAdRewarded.Subscribe([this] { _isRewardedVideoWatched = true; });
  // Serves both a closed video and one that failed to display; without a reward both simply
  // restore the button.
  auto closed = [this] {
    // Must come before UpdateButton, which keeps the button off while this subscription is active.
    _adClosed.Reset();
    _adRewarded.Reset();
    _adFailed.Reset();
    if (!_isRewardedVideoWatched || !_user) {
      UpdateButton();
      return;
    }
    // Read before the bank is zeroed. CollectCoin is raised while the profile still holds the old
    // gold, so with 500 gold and 300 banked, listeners get 300 and see 500; then the gold becomes
    // 800 and the bank 0.
    int gold = _user->GetPiggyBankGold();
    CollectCoin.Raise(gold);
    _user->SetGold(_user->GetGold() + gold);
    _user->SetPiggyBankGold(0);
    Close();
  };
  // Both endings are subscribed before the video is shown, so even an immediate result is caught.
  _adClosed = ads.OnRewardedAdClosed.Subscribe(closed);
  _adFailed = ads.OnRewardedAdFailedToDisplay.Subscribe(closed);
  ads.ShowRewardedVideo(RewardedType::PiggyBank);
}

// Adds no gold itself, unlike the video path; it just ends the popup.
void PiggyBankPopup::OnPurchaseSuccessful(int) { Close(); }

// Re-enables the button that the purchase click switched off, so the player can try again.
void PiggyBankPopup::OnPurchaseFailed() { UpdateUI(); }

void PiggyBankPopup::OnCloseButtonClicked() {
  if (_closing) return;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  Close();
}

// The common exit for the close button, the video and the purchase. The flag lets only the first
// through, so the completion callback runs once and a later tap cannot start a payout.
void PiggyBankPopup::Close() {
  if (_closing) return;
  _closing = true;
  // Dropped at once, because the popup may still exist for a while as it closes and should not
  // react to purchase events.
  _purchaseSubs.Clear();
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
  if (_onComplete) _onComplete();
}

void PiggyBankPopup::ShowWarning() {
  if (!WarningGroup || !WarningRect) return;
  // Stops a warning that is still rising, so a quick second tap restarts it from the bottom at
  // full opacity without two sets of tweens pulling at it.
  Tween::Kill(WarningRect->gameObject());
  WarningGroup->alpha = 1;
  WarningRect->anchoredPosition = {WarningRect->anchoredPosition.x, kWarningFromY};
  Tween::Fade(WarningGroup, 0.0f, kWarningSeconds);
  RectTransform* r = WarningRect;
  // Puts the faded text back at its starting height; the lambda holds just the rect, not the
  // popup.
  Tween::AnchorMoveY(r, kWarningToY, kWarningSeconds).OnComplete([r] {
    r->anchoredPosition = {r->anchoredPosition.x, kWarningFromY};
  });
}

// Goes by the opacity, so it turns false just before the fade is complete.
bool PiggyBankPopup::IsWarningShowing() const { return WarningGroup && WarningGroup->alpha > 0.01f; }

// ---- the templates

namespace {

// For decoration only: raycasts are switched off so these shapes do not take taps meant for
// something else.
GameObject* Blob(const char* name, GameObject* parent, Vec2 pos, Vec2 size, Color c, Color top = Color::Clear()) {
  GameObject* go = UiFactory::Panel(name, parent, {0.5f, 0.5f}, pos, size, c, std::min(size.x, size.y));
  go->GetComponent<Image>()->raycastTarget = false;
  go->GetComponent<Image>()->colorTop = top;
  return go;
}

// A pink piggy about 500 x 420, facing right, with its coin slot on the back.
GameObject* MakePiggyPicture(GameObject* parent, Vec2 pos, float scale, RectTransform** slot) {
  GameObject* root = UiFactory::Node("Piggy", parent, {0.5f, 0.5f}, pos, {500, 420});
  root->transform().SetLocalScale({scale, scale, 1});
  Color pink = Color::Hex(0xf59ab8), light = Color::Hex(0xffc8da), deep = Color::Hex(0xe0708f);
  Color dark = Color::Hex(0x5a2a3a);
  for (float x : {-140.0f, -55.0f, 70.0f, 150.0f}) Blob("Leg", root, {x, -150}, {72, 110}, deep, pink);
  Blob("Tail", root, {-232, 40}, {56, 56}, deep);
  Blob("EarBack", root, {10, 160}, {84, 100}, deep);
  Blob("Body", root, {0, 10}, {460, 340}, pink, light);
  Blob("Ear", root, {70, 165}, {88, 104}, deep, pink);
  Blob("Cheek", root, {140, -30}, {70, 44}, Color::Hex(0xff8fb0, 0.8f));
  Blob("Snout", root, {205, 10}, {130, 110}, deep, pink);
  Blob("Nostril", root, {188, 10}, {22, 36}, dark);
  Blob("Nostril", root, {224, 10}, {22, 36}, dark);
  GameObject* eye = Blob("Eye", root, {130, 60}, {40, 44}, dark);
  Blob("Shine", eye, {6, 8}, {14, 14}, Color::White());
  // Handed back through an optional out parameter: the animation needs it as the target for its
  // coins, while the popup passes null.
  GameObject* s = Blob("Slot", root, {-90, 168}, {150, 26}, dark);
  if (slot) *slot = s->GetComponent<RectTransform>();
  return root;
}

}  // namespace

PiggyBankUI* MakePiggyBankUI(Scene& scene) {
  Scene::BuildScope scope(scene);
  GameObject* root = UiFactory::CanvasRoot("PiggyBankCanvas", 55);
  auto* ui = root->AddComponent<PiggyBankUI>();
  ui->Look = PiggyBankLook::Load();
  ui->_canvas = root->GetComponent<Canvas>();
  // The content sits on its own page under the canvas, so it can be faded as a group and switched
  // off separately.
  GameObject* page = UiFactory::Node("PiggyBankUI", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  page->GetComponent<RectTransform>()->Stretch();
  ui->Page = page;
  ui->_canvasGroup = page->AddComponent<CanvasGroup>();
  GameObject* back = UiFactory::Panel("Backdrop", page, {0.5f, 0.5f}, {0, 0}, {0, 0}, Color(0.02f, 0.03f, 0.08f, 0.74f));
  back->GetComponent<RectTransform>()->Stretch();
  Blob("Glow", page, {0, 20}, {900, 900}, Color::Hex(0xff9bc0, 0.16f));
  Text* title = UiFactory::Label("TitleText", page, {0.5f, 0.5f}, {0, 560}, {1000, 140}, "PIGGY BANK", 110);
  title->outlineColor = Color::Hex(0x7a2040, 0.9f);
  title->outlineWidth = 8;

  // The amount in the bank, above the piggy.
  GameObject* label = UiFactory::Panel("GoldParent", page, {0.5f, 0.5f}, {0, 380}, {440, 140}, Color(0, 0, 0, 0.45f), 70);
  label->GetComponent<Image>()->raycastTarget = false;
  ui->GoldRect = label->GetComponent<RectTransform>();
  MakeCoin(label, {0, 0.5f}, {70, 0}, 116);
  ui->GoldText = UiFactory::Label("GoldText", label, {0.5f, 0.5f}, {50, 0}, {300, 120}, "0", 84, PopupStyle::Gold());
  ui->GoldText->outlineColor = Color::Hex(0x5a2a08, 0.9f);
  ui->GoldText->outlineWidth = 5;

  // The slot position handed back is local to the piggy, which is why the coins are made as its
  // children and scale with it.
  GameObject* piggy = MakePiggyPicture(page, {0, -20}, 1.2f, &ui->Slot);
  ui->Piggy = &piggy->transform();
  // The coins fall into the slot (in the piggy's own units), in front of it.
  for (size_t i = 0; i < ui->Coins.size(); ++i) {
    GameObject* coin = MakeCoin(piggy, {0.5f, 0.5f}, {0, 0}, 80);
    coin->SetName("Coin" + std::to_string(i + 1));
    // Kept out of sight until DropCoin places it above the slot.
    coin->SetActive(false);
    ui->Coins[i] = coin->GetComponent<RectTransform>();
  }
  Text* note = UiFactory::Label("NoteText", page, {0.5f, 0.5f}, {0, -380}, {1000, 80},
                                "+50 gold for the level won", 56, Color::Hex(0xffd6e4));
  note->outlineColor = Color(0, 0, 0, 0.4f);
  note->outlineWidth = 3;
  return ui;
}

PiggyBankPopup* MakePiggyBankPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "PiggyBankPopup");
  auto* p = root->AddComponent<PiggyBankPopup>();
  GameObject* card = MakePopupCard(root, {840, 1060}, "PIGGY BANK");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  MakePiggyPicture(card, {0, 200}, 0.72f, nullptr);

  GameObject* gold = UiFactory::Node("GoldParent", card, {0.5f, 0.5f}, {0, -40}, {420, 120});
  MakeCoin(gold, {0, 0.5f}, {60, 0}, 104);
  p->GoldText = UiFactory::Label("GoldText", gold, {0.5f, 0.5f}, {50, 0}, {300, 110}, "0", 92, PopupStyle::Gold());
  p->GoldText->outlineColor = Color::Hex(0x9a5a08);
  p->GoldText->outlineWidth = 6;

  // The fill: how close the bank is to its 600.
  float w = PiggyBankPopup::kFillWidth, h = PiggyBankPopup::kFillHeight;
  // Twenty units larger than the bar each way, which leaves a margin of 10 on each side; the bar's
  // x offset of 10 matches it.
  GameObject* back = UiFactory::Panel("FillBack", card, {0.5f, 0.5f}, {0, -150}, {w + 20, h + 20},
                                      Color::Hex(0x1d2c52, 0.8f), (h + 20) * 0.5f);
  back->GetComponent<Image>()->raycastTarget = false;
  GameObject* fill = UiFactory::Panel("FillImage", back, {0, 0.5f}, {10, 0}, {0, h}, Color::Hex(0xf07aa0), h * 0.5f);
  // With the pivot on the left edge, widening the bar in Init moves only its right end; a centred
  // pivot would grow it both ways.
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  fill->GetComponent<Image>()->colorTop = Color::Hex(0xffc8da);
  fill->GetComponent<Image>()->raycastTarget = false;
  p->FillImage = fill->GetComponent<RectTransform>();
  UiFactory::Label("MaxText", back, {0.5f, 0.5f}, {0, 0}, {w, h + 10}, "MAX " + std::to_string(Progression::kPiggyBankMax),
                   36)
      ->outlineWidth = 0;
  Text* hint = UiFactory::Label("HintText", card, {0.5f, 0.5f}, {0, -230}, {760, 60},
                                "Break it open from " + std::to_string(Progression::kPiggyBankMinToEmpty) + " gold", 44,
                                PopupStyle::Ink());
  hint->bold = false;

  // Rises and fades above the button when the bank holds too little.
  GameObject* warnParent = UiFactory::Node("WarningParent", card, {0.5f, 0}, {0, 382}, {760, 0});
  GameObject* warn = UiFactory::Node("WarningText", warnParent, {0.5f, 0.5f}, {0, PiggyBankPopup::kWarningFromY},
                                     {760, 70});
  p->WarningRect = warn->GetComponent<RectTransform>();
  p->WarningGroup = warn->AddComponent<CanvasGroup>();
  // Invisible until ShowWarning, which also makes IsWarningShowing false at the start. Raycasts
  // stay off so the unseen text does not cover anything.
  p->WarningGroup->alpha = 0;
  p->WarningGroup->blocksRaycasts = false;
  Text* wt = UiFactory::Label("Label", warn, {0.5f, 0.5f}, {0, 0}, {760, 70},
                              "Fill it to " + std::to_string(Progression::kPiggyBankMinToEmpty) + " gold first!", 50,
                              PopupStyle::Red());
  wt->outlineColor = Color::White();
  wt->outlineWidth = 4;

  // Made without text of its own: PriceText on top carries the wording, so UpdateUI can switch
  // between a price and "CLAIM".
  p->PurchaseButton = UiFactory::MakeButton("PurchaseButton", card, {0.5f, 0}, {0, 140}, {560, 170},
                                            PopupStyle::Green(), "", 70, [p] { p->OnPurchaseButtonClicked(); });
  p->PurchaseButton->gameObject()->GetComponent<Image>()->cornerRadius = 60;
  p->PriceText = UiFactory::Label("PriceText", p->PurchaseButton->gameObject(), {0.5f, 0.5f}, {0, 0}, {520, 150}, "", 74);
  p->PriceText->outlineColor = Color::Hex(0x1f7a2a);
  p->PriceText->outlineWidth = 5;
  p->AdPart = UiFactory::Panel("AdPart", p->PurchaseButton->gameObject(), {1, 1}, {-20, -10}, {110, 60},
                               PopupStyle::Orange(), 30);
  p->AdPart->GetComponent<Image>()->raycastTarget = false;
  UiFactory::Label("Label", p->AdPart, {0.5f, 0.5f}, {0, 0}, {110, 60}, "\u25B6 AD", 34);
  // Run again now that the pointers are set; UpdateUI skips null widgets, so an earlier run would
  // have left the texts and the button unfilled.
  p->UpdateUI();
  return p;
}

// The callback is copied into the setup function and reaches the popup through Init, which also
// connects the purchase events.
bool ShowPiggyBankPopup(std::function<void()> onComplete) {
  return ShowPopupAs<PiggyBankPopup>(PopupKind::PiggyBank,
                                     [onComplete](PiggyBankPopup& p) { p.Init(onComplete); });
}

}  // namespace fh
