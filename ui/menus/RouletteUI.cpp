/*
 * Runs a prize wheel whose stopping angle decides the prize, and a claim page that pays it.
 * OpenPage sets a random angle and random sectors, then offers a free spin or one for a rewarded
 * video; Spin sets the speed, Update turns and slows the wheel, and OnSpinStopped hands the sector
 * at the top to ClaimPage. The prize is stored when the claim button is pressed, and the claim
 * page's callback then closes the wheel page. The flags _closed and _claimed let one opening end,
 * and one prize be paid, just once. MakeWheelPage builds both pages.
 */
#include "ui/menus/RouletteUI.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/shell/Ads.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

GameObject* Disc(const std::string& name, GameObject* parent, Vec2 pos, float size, Color c, Color top = Color::Clear()) {
  GameObject* g = UiFactory::Panel(name, parent, {0.5f, 0.5f}, pos, {size, size}, c, size);
  auto* img = g->GetComponent<Image>();
  img->colorTop = top;
  img->raycastTarget = false;
  return g;
}
// Accepts just the form "#rrggbb": "#3b7de0" becomes 0x3b7de0, while "#fff" or a number gives the
// fallback. The digit check comes before std::stoul, which would throw on text with no digits and
// stop quietly at a bad character further on.
Color ReadColor(const nlohmann::json& j, Color fallback) {
  if (!j.is_string()) return fallback;
  std::string s = j.get<std::string>();
  if (s.size() != 7 || s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    return fallback;
  return Color::Hex(static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16)));
}
UserController* Player() { return UserController::Instance; }

// Something on the wheel that turns with it: its angle (0 is the pointer) and distance from the centre.
struct Spot : Component {
  // Fixed once the wheel is built; LayOutWheel combines it with the wheel's current turn.
  float Angle = 0;
  float Radius = 0;
};

}  // namespace

// ---- look ----

LuckySpinLook LuckySpinLook::Load() {
  LuckySpinLook look;
  std::string err;
  auto text = Resources::LoadText("ui/LuckySpin", &err);
  if (!text) {
    Log::Error(err, "; the lucky spin uses its built-in look");
    return look;
  }
  try {
    auto j = nlohmann::json::parse(*text);
    look.WheelY = j.value("WheelY", look.WheelY);
    // The clamps keep a wild number usable: a WheelSize of 2000 becomes 1060 and one of 50 becomes
    // 300. The Y positions are taken as they stand.
    look.WheelSize = std::clamp(j.value("WheelSize", look.WheelSize), 300.0f, 1060.0f);
    look.SectorRing = std::clamp(j.value("SectorRing", look.SectorRing), 0.3f, 0.8f);
    look.SectorSize = std::clamp(j.value("SectorSize", look.SectorSize), 60.0f, 300.0f);
    // An empty list is passed over because MakeWheel takes the sector index modulo the list's
    // size. A bad entry becomes the ribbon colour instead of being dropped, so the entries after
    // it keep their sectors.
    if (auto c = j.find("SectorColours"); c != j.end() && c->is_array() && !c->empty()) {
      std::vector<Color> colours;
      for (auto& e : *c) colours.push_back(ReadColor(e, PopupStyle::Ribbon()));
      look.SectorColours = colours;
    }
    // The null default is not a string, so an absent colour and a malformed one both keep the
    // built-in value.
    look.Rim = ReadColor(j.value("Rim", nlohmann::json()), look.Rim);
    look.Face = ReadColor(j.value("Face", nlohmann::json()), look.Face);
    look.Bulb = ReadColor(j.value("Bulb", nlohmann::json()), look.Bulb);
    look.ButtonY = j.value("ButtonY", look.ButtonY);
    look.NoThanksY = j.value("NoThanksY", look.NoThanksY);
  } catch (const std::exception& e) {
    Log::Error("ui/LuckySpin.json: ", e.what(), "; the lucky spin uses its built-in look");
    // A fresh object, because look may already hold values read before the exception, such as one
    // thrown by value() for a key of the wrong type.
    return LuckySpinLook{};
  }
  return look;
}

// ---- sectors ----

int RouletteItemUI::GoldFor(float r) {
  // The upper bounds are not included: 0.7 itself gives 30. For r spread evenly over 0 to 1 the
  // odds are 50, 20, 20 and 10 percent, so a sector is worth 5 + 4 + 6 + 10 = 25 gold on average.
  if (r < 0.5f) return 10;
  if (r < 0.7f) return 20;
  if (r < 0.9f) return 30;
  return 100;
}

// Each sector draws on its own, so amounts can repeat around the wheel and an opening may have no
// 100 at all.
void RouletteItemUI::Init() {
  Reward.Type = RouletteReward::RewardType::Gold;
  Reward.Amount = GoldFor(Random::Value());
  RefreshItem();
}

void RouletteItemUI::RefreshItem() {
  bool gold = Reward.Type == RouletteReward::RewardType::Gold;
  SetShown(GoldPart, gold);
  SetShown(ChestPart, !gold);
  if (AmountText) AmountText->text = std::to_string(Reward.Amount);
}

// ---- claim page ----

void ClaimPage::Awake() {
  SetShown(Page, false);
  if (PageCanvas) PageCanvas->SetEnabled(false);
  if (PageGroup) PageGroup->alpha = 0;
}

bool ClaimPage::IsOpen() const { return Page && Page->activeSelf(); }

// Stores the prize that ClaimButtonClicked pays later and picks its picture; it has to run before
// OpenPage, which shows whatever was set last.
void ClaimPage::SetReward(const RouletteReward& reward) {
  _reward = reward;
  SetShown(GoldPart, false);
  if (AmountText) AmountText->text = "+" + std::to_string(reward.Amount);
  SetShown(GoldPicture, reward.Type == RouletteReward::RewardType::Gold);
  SetShown(FreezePicture, reward.Type == RouletteReward::RewardType::Freeze);
  SetShown(ArmyPicture, reward.Type == RouletteReward::RewardType::SupportArmy);
  if (reward.Type == RouletteReward::RewardType::Gold) SetShown(GoldPart, true);
}

void ClaimPage::OpenPage(std::function<void()> onComplete) {
  // This is the balance before payment, since the prize is added in ClaimButtonClicked.
  if (GoldText) GoldText->text = std::to_string(Player() ? Player()->GetGold() : 0);
  Covered.clear();
  // Only a battle screen that is active now is hidden and remembered; one that is already off
  // stays out of Covered, so ClosePage does not switch it on.
  if (GameObject* battle = gameObject()->scene().Find("GameplayCanvas"); battle && battle->activeSelf()) {
    battle->SetActive(false);
    Covered.push_back(battle);
  }
  _claimed = false;
  // An earlier claim left the button disabled and shrunk to zero, so both are undone.
  if (ClaimButton) {
    ClaimButton->interactable = true;
    ClaimButton->gameObject()->transform().SetLocalScale({1, 1, 1});
  }
  if (PageCanvas) PageCanvas->SetEnabled(true);
  SetShown(Page, true);
  _onComplete = std::move(onComplete);
  if (PageGroup) {
    PageGroup->alpha = 0;
    Tween::Fade(PageGroup, 1.0f, kFadeSeconds).SetEase(Ease::OutQuad).SetTarget(gameObject());
  }
}

void ClaimPage::ClaimButtonClicked() {
  // _claimed stops a second tap while the button shrinks or the coins fly, which would pay the
  // prize twice.
  if (_claimed || !IsOpen()) return;
  _claimed = true;
  if (ClaimButton) {
    ClaimButton->interactable = false;
    Tween::Scale(&ClaimButton->gameObject()->transform(), 0.0f, kShrinkSeconds);
  }
  UserController* u = Player();
  // Read before the payment, so the coin animation gets the old balance and the gain apart: with
  // 250 gold and a prize of 30 it receives 250 and 30.
  int goldBefore = u ? u->GetGold() : 0;
  // Paid before the coins fly, so quitting during the animation loses nothing.
  if (u) {
    Progression::ClaimRouletteReward(*u, _reward);
    u->SaveCurrentUser(true);
  } else {
    Log::Warning("ClaimPage: no player record; the prize is shown but not stored");
  }
  BattleLog::Emit("roulette_reward", {{"type", static_cast<int>(_reward.Type)}, {"amount", _reward.Amount}});
  // For gold the page stays open until the coin animation calls back; other prizes close it at
  // once.
  if (_reward.Type == RouletteReward::RewardType::Gold && CollectCoin) {
    CollectCoin->CollectCoin(goldBefore, _reward.Amount, [this] { ClosePage(); });
    return;
  }
  ClosePage();
}

void ClaimPage::ClosePage() {
  if (PageGroup) PageGroup->alpha = 0;
  if (PageCanvas) PageCanvas->SetEnabled(false);
  SetShown(Page, false);
  for (GameObject* g : Covered) g->SetActive(true);
  Covered.clear();
  // Moved to a local first, so the callback can open this page again and store a new one without
  // overwriting the function that is running.
  if (auto done = std::move(_onComplete)) done();
}

// ---- the wheel page ----

void RouletteUI::Awake() {
  SetShown(Page, false);
  if (_canvas) _canvas->SetEnabled(false);
  if (_canvasGroup) _canvasGroup->alpha = 0;
}

// The ad handlers capture this, so they are dropped to keep a later ad event from calling into a
// destroyed page.
void RouletteUI::OnDestroy() {
  _adRewarded.Reset();
  _adClosed.Reset();
  _adFailed.Reset();
}

bool RouletteUI::IsShown() const { return Page && Page->activeSelf(); }

void RouletteUI::OpenPage(int level, std::function<void(bool)> onComplete) {
  _isRewardedVideoWatched = false;
  // When no spin is due the caller is answered with false straight away and the page is not shown.
  if (!IsLuckySpinDue(level, IAdService::Current().IsRewardedVideoLoaded())) {
    if (onComplete) onComplete(false);
    return;
  }
  _isRewardedClicked = false;
  // Clearing _closed also disarms a closing fade that is still running, because its completion
  // hides the page only while _closed is true.
  _closed = false;
  _isSpinStarted = false;
  if (_canvas) _canvas->SetEnabled(true);
  SetShown(Page, true);
  Randomise();
  SetShown(_spinFreeButton, false);
  SetShown(_rewardedSpinButton, false);
  SetShown(_noThanksButton, false);
  _onComplete = std::move(onComplete);
  if (_canvasGroup) {
    _canvasGroup->alpha = 0;
    _canvasGroup->interactable = true;
    Tween::Fade(_canvasGroup, 1.0f, kFadeSeconds).SetEase(Ease::OutQuad).SetTarget(gameObject());
  }
  EnableButtons();
  // Logged after EnableButtons, which decides _free.
  BattleLog::Emit("lucky_spin", {{"level", level}, {"free", _free}});
}

void RouletteUI::Randomise() {
  // The start angle shapes the result, since the spin only adds a turn that depends on frame
  // times.
  SetWheelAngle(static_cast<float>(Random::Range(0, 360)));
  for (RouletteItemUI* item : _rouletteItemUIList) item->Init();
}

// A free spin is offered alone, with no button to decline it. Otherwise the video button appears
// after 0.6 seconds and the refusal after 4, or both at once with RevealAtOnce.
void RouletteUI::EnableButtons() {
  UserController* u = Player();
  _noThanksTimer = 0;
  _free = u && Progression::IsFreeSpinAvailable(*u);
  if (_free) {
    // The daily free spin is used by being offered.
    Progression::TakeFreeSpin(*u);
    Reveal(_spinFreeButton, kRevealDelay);
    return;
  }
  SetShown(_noThanksButton, false);
  Reveal(_rewardedSpinButton, kRevealDelay);
  if (RevealAtOnce) {
    Reveal(_noThanksButton, 0);
    return;
  }
  // The id is kept so that a tap on the video button, or a close, can stop the wait; otherwise the
  // refusal would appear during the video or the spin. The routine zeroes the id when it fires, as
  // 0 means there is nothing to stop.
  _noThanksTimer = Delay(kNoThanksDelay, [this] {
    _noThanksTimer = 0;
    Reveal(_noThanksButton, 0);
  });
}

// Undoes what Shrink leaves behind, a disabled button at scale zero. With a delay the object's
// activity is left alone until the growth starts.
void RouletteUI::Reveal(Button* b, float delay) {
  if (!b) return;
  b->interactable = true;
  GameObject* go = b->gameObject();
  if (RevealAtOnce) {
    go->transform().SetLocalScale({1, 1, 1});
    go->SetActive(true);
    return;
  }
  auto grow = [go] {
    go->transform().SetLocalScale({0, 0, 0});
    go->SetActive(true);
    Tween::Scale(&go->transform(), 1.0f, kGrowSeconds).SetEase(Ease::OutBack);
  };
  if (delay <= 0)
    grow();
  else
    Delay(delay, grow);
}

// The button stops taking taps at once, but its object is switched off only after the tween, or
// the shrinking would not be seen.
void RouletteUI::Shrink(Button* b) {
  if (!b) return;
  b->interactable = false;
  GameObject* go = b->gameObject();
  Tween::Scale(&go->transform(), 0.0f, kShrinkSeconds).OnComplete([go] { go->SetActive(false); });
}

void RouletteUI::FreeSpinButtonClicked() {
  if (_closed || _isSpinStarted) return;
  Shrink(_spinFreeButton);
  Spin();
}

void RouletteUI::RewardedSpinButtonClicked() {
  // _isRewardedClicked covers the time between the tap and the end of the video, when
  // _isSpinStarted is still false.
  if (_closed || _isSpinStarted || _isRewardedClicked) return;
  _isRewardedClicked = true;
  if (_noThanksTimer) {
    StopRoutine(_noThanksTimer);
    _noThanksTimer = 0;
  }
  SetShown(_noThanksButton, false);
  AudioController::Click();
  IAdService& ads = IAdService::Current();
  // The subscriptions come before ShowRewardedVideo so that an event fired during that call is not
  // missed. The reward is only noted here; the spin waits for the close event, so the wheel does
  // not turn behind the video.
  _adRewarded = ads.OnRewardedAdRewarded.Subscribe([this] {
    _isRewardedVideoWatched = true;
    _adRewarded.Reset();
  });
  _adClosed = ads.OnRewardedAdClosed.Subscribe([this] { OnAdClosed(); });
  // A video that cannot be shown ends like one closed without reward.
  _adFailed = ads.OnRewardedAdFailedToDisplay.Subscribe([this] { OnAdClosed(); });
  // Asked again because the video that was ready when the page opened may no longer be.
  if (!ads.IsRewardedVideoLoaded()) {
    OnAdClosed();
    return;
  }
  ads.ShowRewardedVideo(RewardedType::LuckySpin);
}

void RouletteUI::OnAdClosed() {
  // All three go together, so one video is handled once even if both the closed and the failed
  // event arrive.
  _adClosed.Reset();
  _adRewarded.Reset();
  _adFailed.Reset();
  if (!_isRewardedVideoWatched) {
    ClosePage(true);
    return;
  }
  Shrink(_rewardedSpinButton);
  Spin();
}

void RouletteUI::NoThanksButtonClicked() {
  if (_isSpinStarted) return;
  ClosePage(true);
}

// No prize is chosen here: it is read from the angle at which Update lets the wheel rest.
void RouletteUI::Spin() {
  if (AudioController::Instance) AudioController::Instance->PlayAudioSpin();
  _rotateSpeed = kStartSpeed;
  _isSpinStarted = true;
}

// From 420 degrees a second the speed loses 2 percent a frame and is about 199 after 37 frames,
// then loses 1.1 percent a frame and is about 79 after 83 more, just under kStopSpeed. At a steady
// 60 frames a second those 120 frames take two seconds and turn the wheel about 365 degrees.
void RouletteUI::Update() {
  if (!_isSpinStarted || _closed) return;
  SetWheelAngle(_angle + _rotateSpeed * Time::DeltaTime());
  // The slowdown is per frame: a faster frame rate stops sooner.
  if (_rotateSpeed > 200)
    _rotateSpeed -= _rotateSpeed * 0.02f;
  else if (_rotateSpeed > 50)
    _rotateSpeed -= _rotateSpeed * 0.011f;
  else if (_rotateSpeed > 20)
    _rotateSpeed -= _rotateSpeed * 0.01f;
  // Clearing the flag makes this run once per spin; the wheel then rests for a second before the
  // prize is shown.
  if (_rotateSpeed < kStopSpeed) {
    _isSpinStarted = false;
    Delay(kResultDelay, [this] { OnSpinStopped(); });
  }
}

void RouletteUI::OnSpinStopped() {
  // The page may have been closed during that second, and its caller has then been answered
  // already.
  if (_closed) return;
  RouletteReward reward = GetSpinRewardItem();
  if (!_claimPage) {
    ClosePage(false);
    return;
  }
  _claimPage->SetReward(reward);
  // The wheel page stays open under the claim page and closes without a fade once that is done.
  _claimPage->OpenPage([this] { ClosePage(false); });
}

// A sector reaches 22.5 degrees to either side of its centre, so half a sector is added before
// dividing: 30 gives 52.5 / 45, sector 1, and -30 becomes 330, then 352.5 / 45, sector 7. From
// 337.5 up the division gives 8, which the modulo turns back into sector 0.
int RouletteUI::SectorAt(float degrees) {
  float z = std::fmod(degrees, 360.0f);
  if (z < 0) z += 360.0f;
  return static_cast<int>(std::floor((z + 22.5f) / 45.0f)) % kSectors;
}

RouletteReward RouletteUI::GetSpinRewardItem() {
  WinIndex = SectorAt(_angle);
  // With fewer items than sectors a default reward is returned instead of reading past the list.
  if (WinIndex >= static_cast<int>(_rouletteItemUIList.size())) return {};
  RouletteReward r = _rouletteItemUIList[WinIndex]->Reward;
  r.Id = WinIndex;
  return r;
}

// fmod keeps the sign of its input, so a negative turn is lifted by 360: -30 becomes 330. Change
// the angle through this method, as it also moves the parts of the wheel.
void RouletteUI::SetWheelAngle(float degrees) {
  _angle = std::fmod(degrees, 360.0f);
  if (_angle < 0) _angle += 360.0f;
  if (_spinTransform) _spinTransform->SetLocalEulerAngles({0, 0, _angle});
  LayOutWheel();
}

void RouletteUI::LayOutWheel() {
  if (!_spinTransform) return;
  // The pointer is at the top: sector i sits i * 45 degrees clockwise of it on a wheel at rest.
  for (Transform* t : _spinTransform->Children()) {
    auto* spot = t->gameObject()->GetComponent<Spot>();
    auto* rt = t->gameObject()->GetComponent<RectTransform>();
    if (!spot || !rt) continue;
    // Here 90 degrees is the top and angles grow counter-clockwise. Sector 1 (Angle 45) gets 45 on
    // a wheel at rest, up and to the right; with the wheel turned by 45 it gets 90 and sits under
    // the pointer, which agrees with SectorAt(45).
    float a = (90.0f - spot->Angle + _angle) * kDegToRad;
    rt->anchoredPosition = {spot->Radius * std::cos(a), spot->Radius * std::sin(a)};
  }
}

void RouletteUI::ClosePage(bool isEase) {
  // _closed starts as true, so closing a page that was never opened does nothing.
  if (_closed) return;
  _closed = true;
  _isSpinStarted = false;
  if (_noThanksTimer) {
    StopRoutine(_noThanksTimer);
    _noThanksTimer = 0;
  }
  // The caller hears before the page is hidden. It gets true only when the video's reward arrived,
  // so a free spin reports false.
  if (auto done = std::move(_onComplete)) done(_isRewardedVideoWatched);
  if (isEase && _canvasGroup) {
    _canvasGroup->interactable = false;
    Tween::Fade(_canvasGroup, 0.0f, kFadeSeconds).SetEase(Ease::OutQuad).SetTarget(gameObject()).OnComplete([this] {
      if (!_closed) return;  // opened again meanwhile
      if (_canvas) _canvas->SetEnabled(false);
      SetShown(Page, false);
    });
    return;
  }
  if (_canvasGroup) _canvasGroup->alpha = 0;
  if (_canvas) _canvas->SetEnabled(false);
  SetShown(Page, false);
}

// ---- building ----

namespace {

// Only records the place; the object moves there when LayOutWheel next runs.
GameObject* AtSpot(GameObject* go, float angle, float radius) {
  auto* s = go->AddComponent<Spot>();
  s->Angle = angle;
  s->Radius = radius;
  return go;
}


Button* AdButton(const std::string& name, GameObject* parent, Vec2 pos, const std::string& label,
                 std::function<void()> onClick) {
  Button* b = UiFactory::MakeButton(name, parent, {0.5f, 0.5f}, pos, {600, 170}, PopupStyle::Green(), label, 72,
                                    std::move(onClick));
  GameObject* badge = UiFactory::Panel("AdBadge", b->gameObject(), {1, 1}, {-20, -10}, {110, 60}, PopupStyle::Orange(), 30);
  // The badge lies on the button, so it has to let taps through.
  Unclickable(badge);
  UiFactory::Label("Label", badge, {0.5f, 0.5f}, {0, 0}, {110, 60}, "\u25B6 AD", 34);
  return b;
}

Button* TextButton(const std::string& name, GameObject* parent, Vec2 pos, const std::string& label,
                   std::function<void()> onClick) {
  // The invisible image gives the text an area to tap. MakeButton gets an empty label because the
  // visible one is made separately to carry an outline.
  Button* b = UiFactory::MakeButton(name, parent, {0.5f, 0.5f}, pos, {440, 110}, Color(1, 1, 1, 0), "", 48,
                                    std::move(onClick));
  b->gameObject()->GetComponent<Image>()->colorTop = Color(1, 1, 1, 0);
  Outlined(UiFactory::Label("Label", b->gameObject(), {0.5f, 0.5f}, {0, 0}, {440, 110}, label, 50,
                            Color(1, 1, 1, 0.85f)),
           Color(0, 0, 0, 0.4f), 3);
  return b;
}

void MakeWheel(RouletteUI* ui, GameObject* page, const LuckySpinLook& look) {
  // Nearly everything scales with the wheel: at 880 the radius is 440, the bulbs sit at 409.2 and
  // the sector centres at 0.62 * 440 = 272.8.
  const float size = look.WheelSize;
  const float r = size * 0.5f;
  GameObject* holder = UiFactory::Node("WheelHolder", page, {0.5f, 0.5f}, {0, look.WheelY}, {size, size});
  // Soft glow, rim with bulbs, face.
  Disc("Glow", holder, {0, 0}, size * 1.16f, Color::Hex(0xffd54a, 0.16f));
  Disc("Shadow", holder, {0, -16}, size * 1.02f, Color(0, 0, 0, 0.35f));
  GameObject* rim = Disc("Rim", holder, {0, 0}, size, look.Rim, Lerp(look.Rim, Color::White(), 0.25f));
  rim->GetComponent<Image>()->borderColor = PopupStyle::Gold();
  rim->GetComponent<Image>()->borderWidth = 10;
  Disc("Face", holder, {0, 0}, size * 0.86f, look.Face, Color::White());

  // Only children of this node turn; the rim, face, hub and pointer hang on the holder and stay
  // still.
  GameObject* wheel = UiFactory::Node("Wheel", holder, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ui->_spinTransform = &wheel->transform();
  const int n = RouletteUI::kSectors;
  const float step = 360.0f / static_cast<float>(n);
  // Bulbs on the rim and dotted spokes between the sectors.
  for (int i = 0; i < n; ++i) {
    // The border after sector i, 22.5 degrees for the first, which is where SectorAt changes its
    // answer.
    float edge = step * static_cast<float>(i) + step * 0.5f;
    AtSpot(Disc("Bulb" + std::to_string(i), wheel, {0, 0}, size * 0.045f, look.Bulb, Color::White()), edge, r * 0.93f);
    AtSpot(Disc("BulbMid" + std::to_string(i), wheel, {0, 0}, size * 0.03f, Color(1, 1, 1, 0.8f)), edge - step * 0.5f,
           r * 0.93f);
    for (int d = 0; d < 5; ++d) {
      // Five dots from 0.24 to 0.68 of the radius; the first lies just outside the hub, which
      // reaches 0.2.
      float rr = r * (0.24f + 0.11f * static_cast<float>(d));
      AtSpot(Disc("Spoke" + std::to_string(i) + "_" + std::to_string(d), wheel, {0, 0}, size * 0.018f,
                  Color::Hex(0xd8b98a)),
             edge, rr);
    }
  }
  // The eight prizes.
  for (int i = 0; i < n; ++i) {
    // Colours repeat when the list is shorter than the wheel: with four, sector 5 takes colour 1.
    Color c = look.SectorColours[static_cast<size_t>(i) % look.SectorColours.size()];
    GameObject* sector = Disc("Sector" + std::to_string(i), wheel, {0, 0}, look.SectorSize, c,
                              Lerp(c, Color::White(), 0.3f));
    sector->GetComponent<Image>()->borderColor = Color(1, 1, 1, 0.9f);
    sector->GetComponent<Image>()->borderWidth = 6;
    AtSpot(sector, step * static_cast<float>(i), r * look.SectorRing);
    auto* item = sector->AddComponent<RouletteItemUI>();
    float s = look.SectorSize;
    item->GoldPart = UiFactory::Node("GoldPart", sector, {0.5f, 0.5f}, {0, 0}, {s, s});
    MakeCoin(item->GoldPart, {0.5f, 0.5f}, {0, s * 0.2f}, s * 0.34f);
    item->AmountText = Outlined(UiFactory::Label("AmountText", item->GoldPart, {0.5f, 0.5f}, {0, -s * 0.18f},
                                                 {s, s * 0.4f}, "10", s * 0.3f),
                                Color(0, 0, 0, 0.45f), 4);
    item->ChestPart = UiFactory::Panel("ChestPart", sector, {0.5f, 0.5f}, {0, 0}, {s * 0.5f, s * 0.4f},
                                       Color::Hex(0x9a5a08), 10);
    Unclickable(item->ChestPart);
    item->ChestPart->SetActive(false);
    // The order matters: GetSpinRewardItem uses the number from SectorAt as an index into this
    // list.
    ui->_rouletteItemUIList.push_back(item);
  }
  // Hub and pointer.
  GameObject* hub = Disc("Hub", holder, {0, 0}, size * 0.2f, PopupStyle::Gold(), Color::Hex(0xffe487));
  hub->GetComponent<Image>()->borderColor = Color::Hex(0xe8a317);
  hub->GetComponent<Image>()->borderWidth = 8;
  Disc("HubDot", hub, {0, 0}, size * 0.07f, PopupStyle::Red(), Lerp(PopupStyle::Red(), Color::White(), 0.3f));
  GameObject* pointer = UiFactory::Node("Pointer", holder, {0.5f, 0.5f}, {0, r * 0.93f}, {200, 200});
  Outlined(UiFactory::Label("Arrow", pointer, {0.5f, 0.5f}, {0, 0}, {200, 200}, "\u25BC", 170, PopupStyle::Red()),
           Color::White(), 8);
}

}  // namespace

namespace {

template <typename W>
W* MakeWheelPage(Scene& scene, const std::string& name) {
  Scene::BuildScope scope(scene);
  LuckySpinLook look = LuckySpinLook::Load();

  // The claim page, above the wheel.
  GameObject* claimRoot = UiFactory::CanvasRoot("ClaimCanvas", 61);
  auto* claim = claimRoot->AddComponent<ClaimPage>();
  claim->PageCanvas = claimRoot->GetComponent<Canvas>();
  GameObject* cpage = UiFactory::Node("ClaimPage", claimRoot, {0.5f, 0.5f}, {0, 0}, {0, 0});
  cpage->GetComponent<RectTransform>()->Stretch();
  claim->Page = cpage;
  claim->PageGroup = cpage->AddComponent<CanvasGroup>();
  GameObject* cback = UiFactory::Panel("Backdrop", cpage, {0.5f, 0.5f}, {0, 0}, {0, 0}, Color(0.02f, 0.03f, 0.08f, 0.9f));
  cback->GetComponent<RectTransform>()->Stretch();
  Disc("Glow", cpage, {0, 80}, 1100, Color::Hex(0xffd54a, 0.14f));
  Disc("GlowInner", cpage, {0, 80}, 760, Color::Hex(0xffd54a, 0.2f));
  GameObject* card = MakePopupCard(UiFactory::Node("Holder", cpage, {0.5f, 0.5f}, {0, 0}, {820, 820}), {820, 820},
                                   "YOU WON!");
  claim->GoldPicture = UiFactory::Node("GoldPicture", card, {0.5f, 0.5f}, {0, 90}, {260, 260});
  MakeCoin(claim->GoldPicture, {0.5f, 0.5f}, {0, 0}, 260);
  claim->FreezePicture = UiFactory::Panel("FreezePicture", card, {0.5f, 0.5f}, {0, 90}, {240, 240},
                                          Color::Hex(0x6fd0f7), 60);
  claim->ArmyPicture = UiFactory::Panel("ArmyPicture", card, {0.5f, 0.5f}, {0, 90}, {240, 240}, PopupStyle::Red(), 60);
  claim->AmountText = Outlined(UiFactory::Label("AmountText", card, {0.5f, 0.5f}, {0, -110}, {600, 150}, "+10", 130,
                                                PopupStyle::Gold()),
                               Color::Hex(0x9a5a08), 6);
  claim->ClaimButton = UiFactory::MakeButton("ClaimButton", card, {0.5f, 0}, {0, 120}, {560, 170}, PopupStyle::Green(),
                                             "CLAIM", 76, [claim] { claim->ClaimButtonClicked(); });
  // The gold counter the coins fly to.
  claim->GoldPart = UiFactory::Panel("GoldPart", cpage, {0.5f, 1}, {0, -130}, {400, 124}, Color(0, 0, 0, 0.42f), 62);
  Unclickable(claim->GoldPart);
  GameObject* goldIcon = MakeCoin(claim->GoldPart, {0, 0.5f}, {62, 0}, 108);
  claim->GoldText = Outlined(UiFactory::Label("GoldText", claim->GoldPart, {0.5f, 0.5f}, {40, 0}, {290, 110}, "0", 70),
                             Color(0, 0, 0, 0.5f), 3);
  GameObject* coins = UiFactory::Node("RewardCoins", cpage, {0.5f, 0.5f}, {0, 90}, {0, 0});
  claim->CollectCoin = MakeCollectCoinUI(coins, goldIcon->GetComponent<RectTransform>(), claim->GoldText, 10);

  // The wheel page.
  GameObject* root = UiFactory::CanvasRoot("RouletteCanvas", 60);
  auto* ui = root->AddComponent<W>();
  ui->_canvas = root->GetComponent<Canvas>();
  ui->_claimPage = claim;
  GameObject* page = UiFactory::Node(name, root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  page->GetComponent<RectTransform>()->Stretch();
  ui->Page = page;
  ui->_canvasGroup = page->AddComponent<CanvasGroup>();
  GameObject* back = UiFactory::Panel("Backdrop", page, {0.5f, 0.5f}, {0, 0}, {0, 0}, Color(0.02f, 0.03f, 0.08f, 0.84f));
  back->GetComponent<RectTransform>()->Stretch();
  // The ribbon follows the wheel's upper edge: 130 + 440 + 170 = 740 with the built-in look.
  GameObject* ribbon = UiFactory::Panel("Ribbon", page, {0.5f, 0.5f}, {0, look.WheelY + look.WheelSize * 0.5f + 170},
                                        {760, 160}, PopupStyle::Ribbon(), 44);
  ribbon->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Ribbon(), Color::White(), 0.3f);
  Unclickable(ribbon);
  Outlined(UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {740, 150}, "LUCKY SPIN", 84),
           Color(0.05f, 0.15f, 0.35f, 0.9f), 6);
  MakeWheel(ui, page, look);

  // The free and the video button share one place, as EnableButtons reveals just one of them.
  ui->_spinFreeButton = UiFactory::MakeButton("SpinButton", page, {0.5f, 0.5f}, {0, look.ButtonY}, {600, 170},
                                              PopupStyle::Green(), "FREE SPIN", 72, [ui] { ui->FreeSpinButtonClicked(); });
  ui->_rewardedSpinButton = AdButton("RewardedSpinButton", page, {0, look.ButtonY}, "SPIN",
                                     [ui] { ui->RewardedSpinButtonClicked(); });
  ui->_noThanksButton = TextButton("NoThanksButton", page, {0, look.NoThanksY}, "NO, THANKS",
                                   [ui] { ui->NoThanksButtonClicked(); });
  for (Button* b : {ui->_spinFreeButton, ui->_rewardedSpinButton, ui->_noThanksButton}) b->gameObject()->SetActive(false);
  // Gives bulbs, spokes and sectors their first positions; until this call they all lie at the
  // wheel's centre.
  ui->SetWheelAngle(0);
  return ui;
}

}  // namespace

RouletteUI* MakeRouletteUI(Scene& scene) { return MakeWheelPage<RouletteUI>(scene, "RouletteUI"); }
RoulettePopup* MakeRoulettePopup(Scene& scene) { return MakeWheelPage<RoulettePopup>(scene, "RoulettePopup"); }

}  // namespace fh
