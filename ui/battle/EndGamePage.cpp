/*
 * Carries the player from a level's last moment back to the menu. A win or fail announcement
 * starts a chain of coroutines: perhaps a rating popup, then the roulette's turn, the piggy bank's
 * turn and finally the results card, each waiting for the one before. The card pays the reward as
 * it opens, and a rewarded video can then raise a win's gold by a multiplier. The second half
 * builds that card from code and a JSON look, leaving its parts in the page's public fields, which
 * the sequence mostly checks for null before use.
 */
#include "ui/battle/EndGamePage.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "battle/BattleLog.h"
#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/ConfigController.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AnalyticsController.h"
#include "ui/menus/PiggyBank.h"
#include "ui/menus/RouletteUI.h"
#include "ui/menus/StarChestUI.h"
#include "ui/shell/Ads.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/shell/Popup.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/RewardedSliderUI.h"
#include "ui/shell/SceneFlow.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {
std::string Plus(int gold) { return "+" + std::to_string(gold); }
}  // namespace

// ---- the sequence ----

void EndGamePage::Awake() {
  // Both handlers capture this, so the subscriptions are kept in _subs and dropped in OnDestroy. A
  // handler left behind would be called on a destroyed page.
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int level) { OnStateChanged(s, level); });
  _subs += RewardedSliderUI::ButtonClicked.Subscribe([this](int m) { OnRewardedButtonClicked(m); });
  if (Slider) Slider->gameObject()->SetActive(false);
  if (Page) Page->SetActive(false);
  if (PageCanvas) PageCanvas->SetEnabled(false);
}

// The ad subscriptions are held apart from _subs because each belongs to one ad and is normally
// reset by its own handler. They are reset here as well, since the page may go while an ad is
// still open.
void EndGamePage::OnDestroy() {
  _subs.Clear();
  _rewardedClosed.Reset();
  _rewardedRewarded.Reset();
  _interstitialClosed.Reset();
}

void EndGamePage::Update() {
  // Landscape windows: the canvas matches the window's height so the whole card stays on screen.
  if (!PageCanvas) return;
  auto* scaler = PageCanvas->gameObject()->GetComponent<CanvasScaler>();
  if (!scaler) return;
  bool landscape = Screen::Width() > Screen::Height();
  // With matchWidthOrHeight at 1 only the height sets the scale: a LandscapeHeight of 2160 in a
  // window 1080 high draws the canvas at half size, whatever the width. Portrait weighs width and
  // height equally, and a square window counts as portrait. It is set every frame, so a resized
  // window is followed at once.
  scaler->referenceResolution = landscape ? Vec2{1920, Look.LandscapeHeight} : Vec2{1080, 1920};
  scaler->matchWidthOrHeight = landscape ? 1.0f : 0.5f;
}

UserController* EndGamePage::User() const { return UserController::Instance; }

// Any missing link on the way to the current level gives 0 stars rather than a failure.
int EndGamePage::LevelStars() const {
  GameController* g = GameController::Instance;
  LevelController* lc = g ? g->GetLevelController() : nullptr;
  return lc && lc->CurrentLevel ? lc->CurrentLevel->StarCount() : 0;
}

bool EndGamePage::IsShown() const { return Page && Page->activeSelf(); }

// A loss goes straight to the results. A win takes the detour through RateUsRoutine only from
// kRatingFromLevel on, and only when there is a user who has neither rated nor been asked this
// session.
void EndGamePage::OnStateChanged(GameState state, int level) {
  if (state != GameState::Win && state != GameState::Fail) return;
  // One level end per scene load: a repeated announcement must not pay twice.
  if (_started) return;
  _started = true;
  if (state == GameState::Fail) {
    ShowEndGamePage(false, level, 0);
    return;
  }
  UserController* u = User();
  bool rated = u && (u->IsRateUsSubmitted() || u->IsRateUsRequestedCurrentSession);
  if (level < kRatingFromLevel || rated || !u)
    ShowEndGamePage(true, level, LevelStars());
  else
    StartRoutine(RateUsRoutine(level));
}

// Ends in ShowEndGamePage whether or not the popup appears, so a win that comes this way still
// gets its results. The user's rating state is read again after the wait because it may have
// changed since OnStateChanged looked at it.
Routine EndGamePage::RateUsRoutine(int level) {
  CreativeController* creative = BattleServices::Current().Creative;
  if (creative && creative->DelayEndgamePage)
    co_await WaitSeconds(kCreativeDelay);
  else
    co_await NextFrame();
  UserController* u = User();
  bool skip = level < 3 || !u || u->IsRateUsSubmitted() || u->IsRateUsRequestedCurrentSession;
  PopupController* popups = PopupController::Instance;
  if (!skip && popups && popups->HasTemplate(PopupKind::RateUs)) {
    // Continues once the rating popup has come and gone.
    auto shown = std::make_shared<Popup*>(nullptr);
    // The slot stays null until the popup's setup callback fills it, so the wait below cannot end
    // before the popup exists. After that, it ends as soon as another popup, or none, is the
    // active one. A vanished controller ends it too, and a refused ShowPopup skips the wait.
    Popup** seen = shown.get();
    if (popups->ShowPopup(PopupKind::RateUs, [shown](Popup& p) { *shown = &p; }))
      co_await WaitUntil([seen] {
        PopupController* pc = PopupController::Instance;
        return !pc || (*seen && pc->ActivePopup() != *seen);
      });
  }
  ShowEndGamePage(true, level, LevelStars());
}

void EndGamePage::ShowEndGamePage(bool isLevelCompleted, int level, int starCount) {
  StartRoutine(EndGameRoutine(isLevelCompleted, level, starCount));
}

// The order matters: the level end is opened before the pause, the result is recorded after it,
// and the two optional screens each take a turn before the card. User() is asked again after each
// suspension instead of keeping a pointer across it, as the instance may be gone by then.
Routine EndGamePage::EndGameRoutine(bool isLevelCompleted, int level, int starCount) {
  if (UserController* u = User()) Progression::BeginLevelEnd(*u);
  co_await WaitSeconds(kWaitSeconds);
  if (UserController* u = User()) Progression::RecordLevelResult(*u, isLevelCompleted);
  _isAtLeastOneRewardedWatched = false;

  // The callbacks may come later (or after this page is gone): they write to shared state only.
  struct Turn {
    bool done = false;
    bool watched = false;
  };
  auto spin = std::make_shared<Turn>();
  auto onSpin = [spin](bool watched) {
    spin->watched = watched;
    spin->done = true;
  };
  if (RouletteUI) {
    RouletteUI->OpenPage(level, onSpin);
  } else {
    // No lucky-spin screen in this build: its turn passes at once, shown or not.
    if (IsLuckySpinDue(level, IAdService::Current().IsRewardedVideoLoaded()))
      Log::Info("EndGamePage: the lucky spin is due after level ", level, " (no lucky-spin screen yet)");
    onSpin(false);
  }
  // (Plain pointers in the awaited conditions: the frame's shared_ptr keeps them alive.)
  Turn* spinTurn = spin.get();
  // A callback that already ran inside OpenPage, or the direct call above, has set done by now, so
  // the condition simply holds when it is first checked and no signal is lost.
  co_await WaitUntil([spinTurn] { return spinTurn->done; });

  auto piggy = std::make_shared<Turn>();
  auto onPiggy = [piggy] { piggy->done = true; };
  if (PiggyBankUI) {
    PiggyBankUI->ShowPiggyBank(isLevelCompleted, onPiggy);
  } else {
    // No piggy-bank screen yet: the bank fills as its animation's end would.
    if (IsPiggyBankFillDue(isLevelCompleted, ConfigController::IsAndroid()))
      if (UserController* u = User()) Progression::FillPiggyBank(*u, false);
    onPiggy();
  }
  Turn* piggyTurn = piggy.get();
  co_await WaitUntil([piggyTurn] { return piggyTurn->done; });

  // A video watched in the roulette counts here, and OnRewardedAdRewarded can set the same flag
  // later. ShowInterstitial reads it to spare the player a second ad.
  _isAtLeastOneRewardedWatched = spin->watched;
  SetUpResultsPage(starCount, isLevelCompleted, level);
}

// Fills and opens the card, then pays. The steps depend on each other: the old gold is noted
// before ApplyLevelReward changes it, the reward is known before the slider or the coins use it,
// and the record is saved before a button that leads away is shown.
void EndGamePage::SetUpResultsPage(int starCount, bool isLevelCompleted, int level) {
  _rewardStar = starCount;
  _isLevelCompleted = isLevelCompleted;
  _level = level;

  if (PageCanvas) PageCanvas->SetEnabled(true);
  if (PageGroup) {
    PageGroup->interactable = true;
    // Alpha goes to 0 before the page is activated, so the fade starts from nothing instead of
    // flashing the card at full strength.
    PageGroup->alpha = 0;
  }
  SetShown(Page, true);
  if (PageGroup) Tween::Fade(PageGroup, 1.0f, kFadeSeconds).SetEase(Ease::OutQuad);

  UserController* u = User();
  if (!u) Log::Warning("EndGamePage: no player record; the reward is shown but not stored");
  SetShown(GoldParent, false);
  SetShown(RewardGoldParent, false);
  if (u) u->IsLastPlayedLevelFailed = !isLevelCompleted;
  SetShown(WinBackground, isLevelCompleted);
  SetShown(LossBackground, !isLevelCompleted);
  if (Ribbon)
    if (auto* img = Ribbon->GetComponent<Image>()) {
      Color c = isLevelCompleted ? PopupStyle::Ribbon() : Look.LossRibbon;
      img->color = c;
      // The ribbon's shades derive from one colour: a channel of 0.4 becomes 0.58 at the top (30%
      // of the way to white) and 0.1 in the text's outline (75% of the way to black).
      img->colorTop = Lerp(c, Color::White(), 0.3f);
      if (ResultText) ResultText->outlineColor = Lerp(c, Color::Black(), 0.75f);
    }
  if (StarsText) {
    StarsText->color = isLevelCompleted ? PopupStyle::Gold() : Lerp(PopupStyle::Ink(), Color::White(), 0.2f);
    StarsText->outlineWidth = isLevelCompleted ? 5 : 0;
  }
  SetShown(ContinueButton, false);
  _isRewardedVideoWatched = false;
  int gold = u ? u->GetGold() : 0;
  if (GoldText) GoldText->text = std::to_string(gold);
  SetShown(NoThanksButton, false);
  if (NoThanksButton) NoThanksButton->interactable = true;
  if (Slider) Slider->gameObject()->SetActive(false);

  // This must stay ahead of ApplyLevelReward: PlayCoins passes it on as the amount the counter
  // starts from, and a later reading would already include the reward.
  _goldBefore = gold;
  StarChestUI::StarBefore = u ? u->GetStarChest() : 0;

  bool offer = false;
  if (isLevelCompleted) {
    // Only levels 3 to 15 of a player's first session are reported. A SendFirstSessionLevelEvents
    // callback, when set, replaces the analytics controller, so an event is not sent twice.
    if (u && u->GetSessionCount() == 1 && level >= 3 && level <= 15) {
      if (SendFirstSessionLevelEvents) SendFirstSessionLevelEvents(level);
      else if (AnalyticsController::Instance) AnalyticsController::Instance->SendFirstSessionLevelEvents(level);
    }
    // The single reward is paid here, before any offer is answered, so declining the video costs
    // nothing. Without a user the fixed kWinGold is only displayed.
    _rewardGold = u ? Progression::ApplyLevelReward(*u, true, starCount) : Progression::kWinGold;
    if (RewardGoldText) RewardGoldText->text = Plus(_rewardGold);
    StarChestUI::CollectedStar = starCount;
    SetShown(GoldParent, true);
    if (ResultText) ResultText->text = "LEVEL COMPLETED";
    if (StarsText) StarsText->text = "\u2605 " + std::to_string(starCount);
    // With a video ready, the timers bring in the reward, the claim button and the way out one
    // after another. Without one, the reward is shown at once and the coins follow after
    // kCoinDelay.
    if (IAdService::Current().IsRewardedVideoLoaded()) {
      offer = true;
      StartRewardedTimers();
      if (Slider) Slider->Play(_rewardGold);
    } else {
      SetShown(RewardGoldParent, true);
      Delay(kCoinDelay, [this] { PlayCoins(_rewardGold); });
    }
  } else {
    _rewardGold = u ? Progression::ApplyLevelReward(*u, false, 0) : Progression::kLossGold;
    if (RewardGoldText) RewardGoldText->text = Plus(_rewardGold);
    SetShown(RewardGoldParent, true);
    StarChestUI::CollectedStar = 0;
    // No coins fly after a loss: the counter shows the gold with the reward.
    SetShown(GoldParent, true);
    // Gold is read afresh because the local gold was taken before ApplyLevelReward.
    if (GoldText && u) GoldText->text = std::to_string(u->GetGold());
    if (ResultText) ResultText->text = "LEVEL FAILED";
    if (StarsText) StarsText->text = "LEVEL " + std::to_string(level);
    if (LifeText && u) LifeText->text = "\u2665 " + Progression::LifeCountText(*u);
  }
  if (LifeText) LifeText->gameObject()->SetActive(!isLevelCompleted && u);
  // Opens the offer: OnRewardedButtonClicked ignores clicks while this is false, and the claim
  // timer checks it when it fires.
  _offering = offer;
  if (u) u->SaveCurrentUser(true);  // the level's result is on disk before the player moves on
  BattleLog::Emit("level_reward",
                  {{"level", level}, {"won", isLevelCompleted}, {"gold", _rewardGold}, {"stars", isLevelCompleted ? starCount : 0}});
  // With an offer open, Continue stays hidden until the ad closes, and the delayed No Thanks
  // button is the way out until then.
  if (!offer) SetShown(ContinueButton, true);
  FitCard(offer);
}

// The height runs from the card's top edge to its lowest button plus a margin, never beyond the
// full size. With a card 1200 high, ButtonY -300, a button 170 high and a margin of 60 it is 600 +
// 300 + 85 + 60 = 1045. With noThanksRoom the full height stays, leaving space for the lower
// button.
void EndGamePage::FitCard(bool noThanksRoom) {
  if (!Card) return;
  float full = Look.CardSize.y;
  float h = full;
  if (!noThanksRoom && ContinueButton)
    if (auto* r = ContinueButton->gameObject()->GetComponent<RectTransform>())
      h = std::min(full, full * 0.5f - Look.ButtonY + r->sizeDelta.y * 0.5f + Look.CardBottomMargin);
  Card->sizeDelta.y = h;
  if (CardShadow) CardShadow->sizeDelta.y = h;
}

// The scale is set to zero before activation, so the object is never drawn at full size ahead of
// its tween. During a delay it is already active but has no size.
void EndGamePage::Grow(GameObject* go, float delay, Ease ease) {
  if (!go) return;
  go->transform().SetLocalScale({0, 0, 0});
  go->SetActive(true);
  TweenHandle t = Tween::Scale(&go->transform(), 1.0f, kGrowSeconds).SetEase(ease);
  if (delay > 0) t.SetDelay(delay);
}

// The reward group needs no check since it belongs on the card either way. The claim timer looks
// at _offering, and the No Thanks timer is the one that is cancelled, which is why its handle is
// kept.
void EndGamePage::StartRewardedTimers() {
  Delay(kRewardGroupDelay, [this] { Grow(RewardGoldParent, 0, Ease::OutBack); });
  Delay(kClaimDelay, [this] {
    if (!_offering) return;
    Grow(RewardedButton ? RewardedButton->gameObject() : nullptr, kClaimButtonExtraDelay, Ease::OutBack);
    Grow(Slider ? Slider->gameObject() : nullptr, 0, Ease::OutBack);
  });
  _noThanksTimer = Delay(kNoThanksDelay, [this] {
    // Clearing the handle tells OnRewardedAdClosed that this timer has fired and there is nothing
    // left to stop.
    _noThanksTimer = 0;
    Grow(NoThanksButton ? NoThanksButton->gameObject() : nullptr, 0, Ease::OutQuad);
  });
}

void EndGamePage::PlayCoins(int amount) {
  if (CollectCoin) CollectCoin->CollectCoin(_goldBefore, amount, nullptr);
}

// ---- the multiplier ----

void EndGamePage::OnRewardedButtonClicked(int multiplier) {
  // _claimed is never reset, so one page grants at most one multiplier attempt, even when the
  // video is closed without a reward.
  if (!_offering || _claimed) return;
  _claimed = true;
  _rewardedMultiplier = multiplier;
  if (Slider) Slider->gameObject()->SetActive(false);
  IAdService& ads = IAdService::Current();
  // Both subscriptions come before ShowRewardedVideo, so an announcement made during that call is
  // heard as well.
  _rewardedClosed = ads.OnRewardedAdClosed.Subscribe([this] { OnRewardedAdClosed(); });
  _rewardedRewarded = ads.OnRewardedAdRewarded.Subscribe([this] { OnRewardedAdRewarded(); });
  ads.ShowRewardedVideo(RewardedType::MultiplyGold);
}

// Only notes that the reward was earned; the gold is paid in OnRewardedAdClosed, once the video is
// off the screen.
void EndGamePage::OnRewardedAdRewarded() {
  _isAtLeastOneRewardedWatched = true;
  _isRewardedVideoWatched = true;
  _rewardedRewarded.Reset();
}

// Runs for a watched and for an abandoned video alike: only the payment depends on
// _isRewardedVideoWatched, while the offer ends and Continue appears in both cases.
void EndGamePage::OnRewardedAdClosed() {
  _rewardedClosed.Reset();
  _rewardedRewarded.Reset();
  _offering = false;
  if (_isRewardedVideoWatched) {
    if (ConfigController::Instance) ConfigController::Instance->ConsumeDailyRewarded();
    // With a reward of 20 and a multiplier of 3 the total is 60 and the extra 40. From 100 gold
    // the player has 120 already and ends at 160, which agrees with the coins: they start at
    // _goldBefore, 100, and bring the full 60.
    int total = _rewardedMultiplier * _rewardGold;
    int extra = total - _rewardGold;  // the single reward is already paid
    if (UserController* u = User()) {
      u->SetGold(u->GetGold() + extra);
      u->SaveCurrentUser(true);
    }
    if (RewardGoldText) RewardGoldText->text = Plus(total);
    Delay(kMultipliedCoinDelay, [this, total] { PlayCoins(total); });
    BattleLog::Emit("multiplier_reward", {{"multiplier", _rewardedMultiplier}, {"gold", extra}});
  }
  // A No Thanks timer still pending would fire after the button is hidden below and bring it back
  // beside Continue.
  if (_noThanksTimer) {
    StopRoutine(_noThanksTimer);
    _noThanksTimer = 0;
  }
  SetShown(ContinueButton, true);
  SetShown(NoThanksButton, false);
  SetShown(RewardedButton, false);
  FitCard(false);
}

// ---- leaving ----

void EndGamePage::OnNextButtonClicked() {
  if (_leaving) return;  // one scene change, however many taps
  _leaving = true;
  if (NoThanksButton) NoThanksButton->interactable = false;
  // The scene change follows at once; nothing here waits for the interstitial to close.
  ShowInterstitial(_isLevelCompleted, _level);
  ClosePopup();
}

// Losses, levels 1 and 2, players who bought the no-ads option and anyone who watched a rewarded
// video at this level end see no interstitial. Neither does anyone when none is loaded, so leaving
// is never held up for an ad.
void EndGamePage::ShowInterstitial(bool isWin, int level) {
  if (!isWin || level <= 2 || _isAtLeastOneRewardedWatched) return;
  UserController* u = User();
  if (u && u->IsNoAdsPurchased()) return;
  IAdService& ads = IAdService::Current();
  if (!ads.IsInterstitialLoaded()) return;
  _interstitialClosed = ads.OnInterstitialClosed.Subscribe([this] { _interstitialClosed.Reset(); });
  ads.ShowInterstitial();
}

void EndGamePage::ClosePopup() { SceneFlow::Open(SceneFlow::kMenuScene, SceneTransition::Black); }

}  // namespace fh

// ---- the look ----

namespace fh {

namespace {
// Searches direct children only and returns the first match, or null.
GameObject* Child(GameObject* go, const std::string& name) {
  for (Transform* t : go->transform().Children())
    if (t->gameObject()->name() == name) return t->gameObject();
  return nullptr;
}
// A value of the wrong shape gives the fallback, but a pair holding something other than numbers
// throws, which EndGameLook::Load catches.
Vec2 ReadVec2(const nlohmann::json& j, Vec2 fallback) {
  if (!j.is_array() || j.size() != 2) return fallback;
  return {j[0].get<float>(), j[1].get<float>()};
}
// Accepts exactly seven characters, so "#ff8000" becomes 0xff8000, while a short form such as
// "#f80" gives the fallback.
Color ReadColor(const nlohmann::json& j, Color fallback) {
  if (!j.is_string()) return fallback;
  std::string s = j.get<std::string>();
  if (s.size() != 7 || s[0] != '#') return fallback;
  return Color::Hex(static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16)));
}
// Soft rings of `color` behind the card.
GameObject* Glow(GameObject* parent, const char* name, Vec2 pos, Color color) {
  GameObject* g = UiFactory::Node(name, parent, {0.5f, 0.5f}, pos, {0, 0});
  // The rings overlap, so their opacities add up towards the middle: 0.08 in the outer band, about
  // 0.19 in the next and about 0.34 in the centre (1 - 0.92 * 0.88 * 0.82). Passing the size as
  // corner radius as well rounds each square into a disc.
  const float sizes[] = {1380, 1180, 1000};
  const float alphas[] = {0.08f, 0.12f, 0.18f};
  for (int i = 0; i < 3; ++i) {
    Color c = color;
    c.a = alphas[i];
    Unclickable(UiFactory::Panel("Ring" + std::to_string(i), g, {0.5f, 0.5f}, {0, 0}, {sizes[i], sizes[i]}, c, sizes[i]));
  }
  return g;
}
}  // namespace

// A key absent from the file keeps its built-in value, so the JSON may list just what it changes.
// Numbers that could break the layout are clamped: a CoinImages of 0 becomes 1 and 100 becomes 40.
EndGameLook EndGameLook::Load() {
  EndGameLook look;
  std::string err;
  auto text = Resources::LoadText("ui/EndGame", &err);
  if (!text) {
    Log::Error(err, "; the results card uses its built-in look");
    return look;
  }
  try {
    auto j = nlohmann::json::parse(*text);
    look.CoinImages = std::clamp(j.value("CoinImages", look.CoinImages), 1, 40);
    // The empty json stands in for an absent key; it is no array, so ReadVec2 returns the
    // fallback. The colours below work the same way with ReadColor.
    look.CardSize = ReadVec2(j.value("CardSize", nlohmann::json()), look.CardSize);
    look.CardY = j.value("CardY", look.CardY);
    look.StarsY = j.value("StarsY", look.StarsY);
    look.RewardY = j.value("RewardY", look.RewardY);
    look.SliderY = j.value("SliderY", look.SliderY);
    look.SliderScale = j.value("SliderScale", look.SliderScale);
    look.ButtonY = j.value("ButtonY", look.ButtonY);
    look.NoThanksY = j.value("NoThanksY", look.NoThanksY);
    look.CardBottomMargin = std::clamp(j.value("CardBottomMargin", look.CardBottomMargin), 0.0f, 400.0f);
    look.WinGlow = ReadColor(j.value("WinGlow", nlohmann::json()), look.WinGlow);
    look.LossGlow = ReadColor(j.value("LossGlow", nlohmann::json()), look.LossGlow);
    look.LossRibbon = ReadColor(j.value("LossRibbon", nlohmann::json()), look.LossRibbon);
    look.LandscapeHeight = std::clamp(j.value("LandscapeHeight", look.LandscapeHeight), 800.0f, 4000.0f);
  } catch (const std::exception& e) {
    Log::Error("ui/EndGame.json: ", e.what(), "; the results card uses its built-in look");
    // Returns a fresh look rather than the one being filled, so an error halfway through cannot
    // leave a mix of file and built-in values.
    return EndGameLook{};
  }
  return look;
}

// Builds the whole hierarchy and wires it to the page. Siblings are added from back to front:
// backdrop, glows, card, gold counter and last the flying coins. The buttons start inactive and
// wait for SetUpResultsPage or its timers.
EndGamePage* MakeEndGamePage(Scene& scene) {
  Scene::BuildScope scope(scene);
  EndGameLook look = EndGameLook::Load();
  GameObject* root = UiFactory::CanvasRoot("EndGameCanvas", 50);
  auto* ui = root->AddComponent<EndGamePage>();
  ui->Look = look;
  ui->PageCanvas = root->GetComponent<Canvas>();

  GameObject* page = UiFactory::Node("EndGamePage", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  page->GetComponent<RectTransform>()->Stretch();
  ui->Page = page;
  ui->PageGroup = page->AddComponent<CanvasGroup>();
  GameObject* backdrop = UiFactory::Panel("Backdrop", page, {0.5f, 0.5f}, {0, 0}, {0, 0}, Color(0.02f, 0.03f, 0.08f, 0.74f));
  backdrop->GetComponent<RectTransform>()->Stretch();

  ui->LossBackground = Glow(page, "LossBackground", {0, look.CardY}, look.LossGlow);
  ui->WinBackground = Glow(page, "WinBackground", {0, look.CardY}, look.WinGlow);

  GameObject* holder = UiFactory::Node("Results", page, {0.5f, 0.5f}, {0, look.CardY}, look.CardSize);
  GameObject* card = MakePopupCard(holder, look.CardSize, "LEVEL COMPLETED");
  // Ribbon and title are found by the names MakePopupCard gave them. If a name no longer matches,
  // the field stays null and SetUpResultsPage skips that part.
  ui->Ribbon = Child(card, "Ribbon");
  if (ui->Ribbon)
    if (GameObject* title = Child(ui->Ribbon, "Title")) {
      title->SetName("ResultText");
      ui->ResultText = title->GetComponent<Text>();
      ui->ResultText->fontSize = 66;
    }

  ui->StarsText = Outlined(UiFactory::Label("StarsText", card, {0.5f, 0.5f}, {0, look.StarsY}, {700, 120}, "", 92,
                                            PopupStyle::Gold()),
                           Color::Hex(0x9a5a08), 5);

  // The reward: a coin and "+20".
  ui->RewardGoldParent = UiFactory::Panel("RewardGoldParent", card, {0.5f, 0.5f}, {0, look.RewardY}, {520, 190},
                                          Color::Hex(0xf6e2b8), 60);
  Unclickable(ui->RewardGoldParent);
  // The offset of -130 is repeated in the start point of the flying coins below; change the two
  // together.
  GameObject* rewardCoin = MakeCoin(ui->RewardGoldParent, {0.5f, 0.5f}, {-130, 0}, 140);
  ui->RewardGoldText = Outlined(UiFactory::Label("RewardGoldText", ui->RewardGoldParent, {0.5f, 0.5f}, {60, 0},
                                                 {320, 170}, "+20", 120, PopupStyle::Gold()),
                                Color::Hex(0x9a5a08), 6);
  (void)rewardCoin;

  // After a loss, the lives left where the slider would be.
  ui->LifeText = UiFactory::Label("LifeText", card, {0.5f, 0.5f}, {0, look.SliderY}, {600, 100}, "", 72,
                                  PopupStyle::Red());
  ui->LifeText->gameObject()->SetActive(false);

  // The buttons: claim (with the slider above it), continue in the same place, no thanks below.
  ui->RewardedButton = UiFactory::MakeButton("ClaimButton", card, {0.5f, 0.5f}, {0, look.ButtonY}, {620, 170},
                                             PopupStyle::Green(), "CLAIM +100", 70, nullptr);
  // Taken before the badge adds a second label to the button, so this is the caption and not the
  // "AD" text. The slider receives it below.
  Text* claimText = ui->RewardedButton->gameObject()->GetComponentInChildren<Text>(true);
  GameObject* adBadge = UiFactory::Panel("AdBadge", ui->RewardedButton->gameObject(), {1, 1}, {-20, -10}, {110, 60},
                                         PopupStyle::Orange(), 30);
  Unclickable(adBadge);
  UiFactory::Label("Label", adBadge, {0.5f, 0.5f}, {0, 0}, {110, 60}, "\u25B6 AD", 34);
  ui->RewardedButton->gameObject()->SetActive(false);

  GameObject* sliderHolder = UiFactory::Node("SliderHolder", card, {0.5f, 0.5f}, {0, look.SliderY}, {474, 100});
  sliderHolder->transform().SetLocalScale({look.SliderScale, look.SliderScale, 1});
  ui->Slider = MakeRewardedSliderUI(sliderHolder, {0, 0}, claimText);
  RewardedSliderUI* slider = ui->Slider;
  // The click goes to the slider, which knows the multiplier; the page hears of it through the
  // ButtonClicked event subscribed in Awake.
  ui->RewardedButton->AddListener([slider] { slider->OnRewardedButtonClicked(); });

  ui->ContinueButton = UiFactory::MakeButton("ContinueButton", card, {0.5f, 0.5f}, {0, look.ButtonY}, {560, 170},
                                             PopupStyle::Ribbon(), "CONTINUE", 70, [ui] { ui->OnNextButtonClicked(); });
  ui->ContinueButton->gameObject()->SetActive(false);
  ui->NoThanksButton = UiFactory::MakeButton("NoThanksButton", card, {0.5f, 0.5f}, {0, look.NoThanksY}, {440, 110},
                                             Color(1, 1, 1, 0), "", 48, [ui] { ui->OnNextButtonClicked(); });
  // The image has a separate top colour, so both must be transparent for the words alone to show.
  ui->NoThanksButton->gameObject()->GetComponent<Image>()->colorTop = Color(1, 1, 1, 0);
  UiFactory::Label("Label", ui->NoThanksButton->gameObject(), {0.5f, 0.5f}, {0, 0}, {440, 110}, "NO, THANKS", 50,
                   Lerp(PopupStyle::Ink(), Color::White(), 0.25f));
  ui->NoThanksButton->gameObject()->SetActive(false);

  // The card keeps its top where it is and ends below its lowest button: its
  // contents hang from the top edge.
  float half = look.CardSize.y * 0.5f;
  ui->Card = card->GetComponent<RectTransform>();
  // With the pivot on the top edge, FitCard can change sizeDelta.y and only the bottom edge moves.
  ui->Card->pivot = {0.5f, 1};
  ui->Card->anchoredPosition = {0, half};
  if (GameObject* shadow = Child(holder, "Shadow")) {
    ui->CardShadow = shadow->GetComponent<RectTransform>();
    ui->CardShadow->pivot = {0.5f, 1};
    ui->CardShadow->anchoredPosition = {0, half - 14};
  }
  // Moves each vertically centred child's anchor to the top edge without shifting it: on a card
  // 1200 high, y -300 from the centre becomes -900 from the top. Otherwise the contents would
  // slide whenever FitCard shortens the card. This has to follow the last child added to the card;
  // children anchored elsewhere are left alone.
  for (Transform* t : card->transform().Children()) {
    auto* r = t->gameObject()->GetComponent<RectTransform>();
    if (!r || r->anchorMin.y != 0.5f || r->anchorMax.y != 0.5f) continue;
    r->anchorMin.y = r->anchorMax.y = 1;
    r->anchoredPosition.y -= half;
  }

  // The gold counter at the top of the screen: where the coins fly.
  ui->GoldParent = UiFactory::Panel("GoldParent", page, {0.5f, 1}, {0, -130}, {400, 124}, Color(0, 0, 0, 0.42f), 62);
  Unclickable(ui->GoldParent);
  GameObject* goldIcon = MakeCoin(ui->GoldParent, {0, 0.5f}, {62, 0}, 108);
  ui->GoldText = Outlined(UiFactory::Label("GoldText", ui->GoldParent, {0.5f, 0.5f}, {40, 0}, {290, 110}, "0", 70),
                          Color(0, 0, 0, 0.5f), 3);

  // Coins start on the reward's coin, above everything else of the page.
  Vec2 from{-130, look.CardY + look.RewardY};
  // The node hangs from the page, not the card, so the start point adds CardY to RewardY to land
  // on the reward's coin.
  GameObject* coins = UiFactory::Node("RewardCoins", page, {0.5f, 0.5f}, from, {0, 0});
  ui->CollectCoin = MakeCollectCoinUI(coins, goldIcon->GetComponent<RectTransform>(), ui->GoldText, look.CoinImages);
  return ui;
}

// Adds the two screens that take their turns before the card. A page from MakeEndGamePage alone
// has neither, and EndGameRoutine then passes both turns at once. The game controller is given the
// page only if the scene has one.
EndGamePage* AddEndGamePage(Scene& scene) {
  EndGamePage* page = MakeEndGamePage(scene);
  page->RouletteUI = MakeRouletteUI(scene);
  page->PiggyBankUI = MakePiggyBankUI(scene);
  if (auto* game = scene.FindObjectOfType<GameController>()) game->_endgamePage = page;
  return page;
}

}  // namespace fh
