/*
 * Acts as a complete ad network inside the game: it fills requests from a list of creatives, draws
 * them on its own canvas and reports each stage through the callbacks in cb_. Tick drives it by
 * game time, finishing initialisation, completing loads whose latency has passed, refreshing the
 * banner and running the fullscreen countdown. A completed load leaves a creative index in the
 * slot of its format. Showing a fullscreen ad takes that index out, so each show needs a new load,
 * while the banner keeps its creative until the next fill.
 */
#include "services/HouseAdNetwork.h"
#include "engine/resources/JsonText.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "services/OverlayGuard.h"
#include "services/ServiceSettings.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {
namespace {

// Writes out only on success, so a creative without a valid colour never gets a half-read one.
// "#ff8000" becomes 0xff8000.
bool ParseColor(const nlohmann::json& j, Color& out) {
  if (!j.is_string()) return false;
  std::string s = j.get<std::string>();
  if (s.size() != 7 || s[0] != '#') return false;
  unsigned v = 0;
  if (std::sscanf(s.c_str() + 1, "%6x", &v) != 1) return false;
  out = Color::Hex(v);
  return true;
}

// Takes the numeric value of a Format, as cast in Impression; anything but 0 and 1 is named
// BANNER.
const char* FormatName(int f) { return f == 0 ? "INTER" : f == 1 ? "REWARDED" : "BANNER"; }

}  // namespace

// Builds the result in a local list and replaces out only at the very end, so a text with one bad
// creative leaves the caller's list as it was. The message names the creative by its zero-based
// index.
bool ParseCreatives(const std::string& text, std::vector<AdCreative>& out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = "ads/creatives: " + m;
    return false;
  };
  std::string why;
  nlohmann::json j = ParseJsonOrDiscarded(text, &why);
  if (!j.is_object() || !j.contains("creatives") || !j["creatives"].is_array())
    return fail("expected an object with a \"creatives\" array" + (why.empty() ? "" : " (" + why + ")"));
  std::vector<AdCreative> list;
  for (size_t i = 0; i < j["creatives"].size(); ++i) {
    const auto& c = j["creatives"][i];
    std::string at = "creative " + std::to_string(i);
    if (!c.is_object()) return fail(at + " is not an object");
    AdCreative a;
    if (!c.contains("id") || !c["id"].is_string() || c["id"].get<std::string>().empty())
      return fail(at + ": \"id\" must be a non-empty string");
    a.Id = c["id"];
    if (!c.contains("line") || !c["line"].is_string()) return fail(at + ": \"line\" must be a string");
    a.Line = c["line"];
    a.Headline = c.value("headline", std::string());
    if (c.contains("top") && !ParseColor(c["top"], a.Top)) return fail(at + ": \"top\" must be \"#rrggbb\"");
    if (c.contains("bottom") && !ParseColor(c["bottom"], a.Bottom))
      return fail(at + ": \"bottom\" must be \"#rrggbb\"");
    if (c.contains("picture")) {
      if (!c["picture"].is_array()) return fail(at + ": \"picture\" must be an array of shapes");
      for (const auto& s : c["picture"]) {
        AdCreative::Shape sh;
        if (!s.is_object() || !s.contains("rect") || !s["rect"].is_array() || s["rect"].size() != 4)
          return fail(at + ": a shape needs \"rect\": [x, y, w, h]");
        for (const auto& v : s["rect"])
          if (!v.is_number()) return fail(at + ": a shape's rect holds numbers");
        sh.x = s["rect"][0];
        sh.y = s["rect"][1];
        sh.w = s["rect"][2];
        sh.h = s["rect"][3];
        sh.radius = s.value("radius", 0.0f);
        // Unlike "top" and "bottom", a shape's colour is required: a missing one arrives here as a
        // JSON null, which ParseColor refuses.
        if (!ParseColor(s.value("color", nlohmann::json()), sh.color))
          return fail(at + ": a shape needs \"color\": \"#rrggbb\"");
        a.Picture.push_back(sh);
      }
    }
    list.push_back(std::move(a));
  }
  if (list.empty()) return fail("no creatives");
  out = std::move(list);
  return true;
}

// Each setting falls back to the value Config starts with. Out-of-range values are pulled to the
// nearest limit rather than refused: a fillRate of 1.7 becomes 1, and a negative time or price
// becomes 0.
HouseAdNetwork::Config HouseAdNetwork::Config::FromSettings() {
  Config c;
  const std::string s = "ads";
  c.Network = ServiceSettings::Get(s, "network", c.Network);
  c.InitSeconds = std::max(0.0, ServiceSettings::Get(s, "initSeconds", c.InitSeconds));
  c.LatencySeconds = std::max(0.0, ServiceSettings::Get(s, "latencySeconds", c.LatencySeconds));
  c.FillRate = std::clamp(ServiceSettings::Get(s, "fillRate", c.FillRate), 0.0, 1.0);
  nlohmann::json ecpm = ServiceSettings::Get(s, "ecpm", nlohmann::json::object());
  if (ecpm.is_object()) {
    c.EcpmInterstitial = std::max(0.0, ecpm.value("interstitial", c.EcpmInterstitial));
    c.EcpmRewarded = std::max(0.0, ecpm.value("rewarded", c.EcpmRewarded));
    c.EcpmBanner = std::max(0.0, ecpm.value("banner", c.EcpmBanner));
  }
  nlohmann::json cd = ServiceSettings::Get(s, "countdownSeconds", nlohmann::json::object());
  if (cd.is_object()) {
    c.CountdownInterstitial = std::max(0.0, cd.value("interstitial", c.CountdownInterstitial));
    c.CountdownRewarded = std::max(0.0, cd.value("rewarded", c.CountdownRewarded));
  }
  // The one-second floor keeps the refresh deadline ahead of the current time; at 0 the banner
  // would be due for a reload again as soon as one finished.
  c.BannerRefreshSeconds = std::max(1.0, ServiceSettings::Get(s, "bannerRefreshSeconds", c.BannerRefreshSeconds));
  c.AutoClose = ServiceSettings::Get(s, "autoClose", c.AutoClose);
  c.Seed = ServiceSettings::Get(s, "seed", c.Seed);
  return c;
}

// A failed read is only logged. As long as creatives_ is empty, each load ends without a fill.
HouseAdNetwork::HouseAdNetwork() : HouseAdNetwork(Config::FromSettings()) {
  std::string err;
  if (!LoadCreatives(&err)) Log::Warning(err);
}

// The seed is read from config_ because the parameter has already been moved from; this needs
// config_ to be declared before rng_.
HouseAdNetwork::HouseAdNetwork(Config config, std::vector<AdCreative> creatives)
    : config_(std::move(config)), creatives_(std::move(creatives)), rng_(config_.Seed) {}

// The guard's callback holds this object's pointer, so it is cleared before the canvas is
// destroyed; otherwise ForgetOverlay could run on an object already gone. An ad still on screen
// ends here without a Hidden callback.
HouseAdNetwork::~HouseAdNetwork() {
  showing_.reset();
  if (canvas_ && Engine::Exists()) {
    if (auto* g = canvas_->GetComponent<OverlayGuard>()) g->OnGone = nullptr;
    Scene::Current().Destroy(canvas_);
  }
}

bool HouseAdNetwork::LoadCreatives(std::string* error) {
  auto text = Resources::LoadText("ads/creatives", error);
  if (!text) return false;
  std::vector<AdCreative> list;
  if (!ParseCreatives(*text, list, error)) return false;
  creatives_ = std::move(list);
  return true;
}

// Only sets the deadline. Tick raises SdkInitialized, so even with a wait of 0 the answer comes on
// a later Tick, not inside this call. Repeated calls change nothing.
void HouseAdNetwork::Initialize() {
  if (initialized_ || initializing_) return;
  initializing_ = true;
  initAt_ = Time::GameTime() + config_.InitSeconds;
}

// A request made while a load is running changes the unit but not the deadline: with a latency of
// 1.5, loads asked for at 10 and 11 both end at 11.5, for the second unit. A creative already in
// the slot stays there meanwhile.
void HouseAdNetwork::StartLoad(Format f, const std::string& unit) {
  Slot& s = SlotFor(f);
  s.unit = unit;
  if (s.loading) return;
  s.loading = true;
  s.dueAt = Time::GameTime() + config_.LatencySeconds;
}

void HouseAdNetwork::LoadInterstitial(const std::string& unit) { StartLoad(Format::Interstitial, unit); }
void HouseAdNetwork::LoadRewarded(const std::string& unit) { StartLoad(Format::Rewarded, unit); }
void HouseAdNetwork::CreateBanner(const std::string& unit) { StartLoad(Format::Banner, unit); }

// StartLoad overwrites the unit at once, so a creative counts as ready only for the unit requested
// last.
bool HouseAdNetwork::IsInterstitialReady(const std::string& unit) const {
  return inter_.creative.has_value() && inter_.unit == unit;
}
bool HouseAdNetwork::IsRewardedReady(const std::string& unit) const {
  return rewarded_.creative.has_value() && rewarded_.unit == unit;
}

// Clears loading before any callback runs, so a handler may start the next load straight away. The
// roll lies in [0, 1) and is compared with "<", so a fill rate of 1 always fills, given creatives,
// and 0 never does.
void HouseAdNetwork::FinishLoad(Format f) {
  Slot& s = SlotFor(f);
  s.loading = false;
  std::uniform_real_distribution<double> roll(0.0, 1.0);
  bool filled = !creatives_.empty() && roll(rng_) < config_.FillRate;
  if (!cb_) {
    if (filled) s.creative = nextCreative_++ % creatives_.size();
    return;
  }
  // A miss leaves an earlier creative in the slot. For a banner the refresh time is not moved
  // either, so Tick tries again after another latency, provided the banner already had a creative.
  if (!filled) {
    auto& failed = f == Format::Interstitial ? cb_->InterstitialLoadFailed
                   : f == Format::Rewarded   ? cb_->RewardedLoadFailed
                                             : cb_->BannerLoadFailed;
    if (failed) failed(s.unit, kNoFill);
    return;
  }
  // One counter serves all the formats in turn: with three creatives, successive fills take 0, 1,
  // 2, 0, whichever format asks.
  s.creative = nextCreative_++ % creatives_.size();
  AdInfo info = Impression(f, s.unit, "", *s.creative);
  // Loading earns nothing; revenue is reported separately, when the ad is displayed.
  info.Revenue = 0;
  if (f == Format::Banner) {
    bannerRefreshAt_ = Time::GameTime() + config_.BannerRefreshSeconds;
    // A hidden banner goes on loading new creatives but is neither drawn nor paid. While visible,
    // each refresh counts as a new paid impression.
    if (bannerVisible_) {
      BuildBanner();
      if (cb_->RevenuePaid) cb_->RevenuePaid(Impression(f, s.unit, "", *s.creative));
    }
  }
  auto& loaded = f == Format::Interstitial ? cb_->InterstitialLoaded
                 : f == Format::Rewarded   ? cb_->RewardedLoaded
                                           : cb_->BannerLoaded;
  if (loaded) loaded(info);
}

AdInfo HouseAdNetwork::Impression(Format f, const std::string& unit, const std::string& placement,
                                  size_t creative) const {
  AdInfo a;
  a.NetworkName = config_.Network;
  a.AdUnitIdentifier = unit;
  a.Placement = placement;
  a.AdFormat = FormatName(static_cast<int>(f));
  double ecpm = f == Format::Interstitial ? config_.EcpmInterstitial
                : f == Format::Rewarded   ? config_.EcpmRewarded
                                          : config_.EcpmBanner;
  // eCPM is the price of a thousand impressions, so an eCPM of 12 pays 0.012 for one.
  a.Revenue = ecpm / 1000.0;
  if (creative < creatives_.size()) a.CreativeId = creatives_[creative].Id;
  return a;
}

void HouseAdNetwork::ShowInterstitial(const std::string& unit, const std::string& placement) {
  ShowFullscreen(Format::Interstitial, unit, placement);
}
void HouseAdNetwork::ShowRewarded(const std::string& unit, const std::string& placement) {
  ShowFullscreen(Format::Rewarded, unit, placement);
}

// Refuses with kNotReady when another fullscreen ad is up, the slot is empty or the unit is not
// the one loaded. Otherwise it moves the creative from the slot into showing_, builds the overlay
// and reports the impression as paid at the start, not when the ad ends.
void HouseAdNetwork::ShowFullscreen(Format f, const std::string& unit, const std::string& placement) {
  Slot& s = SlotFor(f);
  bool inter = f == Format::Interstitial;
  if (showing_ || !s.creative || s.unit != unit) {
    if (cb_) {
      auto& displayFailed = inter ? cb_->InterstitialDisplayFailed : cb_->RewardedDisplayFailed;
      if (displayFailed) displayFailed(unit, kNotReady);
    }
    return;
  }
  Showing sh;
  sh.format = f;
  sh.creative = *s.creative;
  sh.info = Impression(f, unit, placement, sh.creative);
  sh.endsAt = Time::GameTime() + (inter ? config_.CountdownInterstitial : config_.CountdownRewarded);
  // The creative is spent by this show. Tick reloads only banners, so the caller has to request
  // the next fullscreen ad.
  s.creative.reset();
  showing_ = sh;
  // BuildFullscreen stores the widget pointers in its argument, so it must be given the member and
  // not the local sh.
  BuildFullscreen(*showing_);
  // Sets the label and the close button now instead of leaving them unset until the next Tick.
  UpdateCountdown();
  if (!cb_) return;
  if (inter && cb_->InterstitialDisplayed) cb_->InterstitialDisplayed(showing_->info);
  AdInfo paid = showing_->info;
  if (cb_->RevenuePaid) cb_->RevenuePaid(paid);
}

// Reached from the close button and, with AutoClose, from Tick. The state is copied and showing_
// emptied before the Hidden callback, so a handler can show another ad from inside it.
void HouseAdNetwork::CloseFullscreen() {
  if (!showing_) return;
  Showing s = *showing_;
  showing_.reset();
  if (s.root && Engine::Exists()) Scene::Current().Destroy(s.root);
  if (!cb_) return;
  if (s.format == Format::Interstitial) {
    if (cb_->InterstitialHidden) cb_->InterstitialHidden(s.info);
  } else if (cb_->RewardedHidden) {
    cb_->RewardedHidden(s.info);
  }
}

double HouseAdNetwork::CountdownLeft() const {
  return showing_ ? std::max(0.0, showing_->endsAt - Time::GameTime()) : 0.0;
}

// Does not start a load. Without a creative it only records that the banner is wanted, and
// FinishLoad draws it once one arrives. Calling it again while visible updates the unit and pays
// nothing more.
void HouseAdNetwork::ShowBanner(const std::string& unit) {
  banner_.unit = unit;
  if (bannerVisible_) return;
  bannerVisible_ = true;
  if (banner_.creative) {
    BuildBanner();
    if (cb_ && cb_->RevenuePaid) cb_->RevenuePaid(Impression(Format::Banner, unit, "", *banner_.creative));
  }
}

// The creative stays in the slot, so a later ShowBanner draws at once and counts another
// impression.
void HouseAdNetwork::HideBanner(const std::string&) {
  bannerVisible_ = false;
  DestroyBanner();
}

void HouseAdNetwork::Tick() {
  double now = Time::GameTime();
  if (initializing_ && now >= initAt_) {
    initializing_ = false;
    initialized_ = true;
    if (cb_ && cb_->SdkInitialized) cb_->SdkInitialized();
  }
  // Each slot has its own deadline, so several loads can finish in one Tick. Once it has a
  // creative, the banner is then queued again when its refresh time has passed, unless a load is
  // already running.
  for (Format f : {Format::Interstitial, Format::Rewarded, Format::Banner})
    if (SlotFor(f).loading && now >= SlotFor(f).dueAt) FinishLoad(f);
  // The banner refreshes itself while it has a creative.
  if (banner_.creative && !banner_.loading && now >= bannerRefreshAt_) StartLoad(Format::Banner, banner_.unit);
  if (showing_) {
    UpdateCountdown();
    // Tested again because the reward handler called by UpdateCountdown may have closed the ad.
    // The update comes first, so an automatically closed rewarded ad has already granted its
    // reward.
    if (showing_ && config_.AutoClose && now >= showing_->endsAt) CloseFullscreen();
  }
}

// Grants the reward when the time runs out and brings the label and close button up to date. The
// widgets may be null, without an engine or after the overlay was destroyed; timing and reward
// carry on regardless.
void HouseAdNetwork::UpdateCountdown() {
  if (!showing_) return;
  Showing& s = *showing_;
  double left = std::max(0.0, s.endsAt - Time::GameTime());
  bool over = left <= 0;
  if (s.format == Format::Rewarded && over && !s.rewarded) {
    // Set before the callback, so the reward is granted once per show although Tick keeps coming
    // back here.
    s.rewarded = true;
    if (cb_ && cb_->RewardedReceivedReward) {
      // The handler gets a copy, and showing_ is checked afterwards, because closing the ad from
      // the handler destroys the object s refers to.
      AdInfo info = s.info;
      cb_->RewardedReceivedReward(info);
      if (!showing_) return;
    }
  }
  // Rounding up shows 4.2 seconds as 5 and keeps the label at 1 until the time is really over.
  int secs = static_cast<int>(std::ceil(left));
  if (s.countdown) {
    if (s.format == Format::Rewarded)
      s.countdown->text = over ? "Reward earned!" : "Reward in " + std::to_string(secs);
    else
      s.countdown->text = over ? "" : "Close in " + std::to_string(secs);
  }
  // An interstitial can be closed once its countdown ran out; a rewarded
  // video any time (closing it early forfeits the reward).
  if (s.close) s.close->gameObject()->SetActive(s.format == Format::Rewarded || over);
}

// Made on first use and shared by the banner and the fullscreen ads. If it is destroyed from
// outside, the guard clears canvas_ and the next call builds a new one.
GameObject* HouseAdNetwork::Canvas() {
  if (canvas_) return canvas_;
  canvas_ = UiFactory::CanvasRoot("AdCanvas", kSortingOrder);
  canvas_->MarkPersistent();
  canvas_->AddComponent<OverlayGuard>()->OnGone = [this](GameObject* go) { ForgetOverlay(go); };
  return canvas_;
}

// The banner and fullscreen nodes are children of the canvas and go with it, so their pointers are
// dropped too; otherwise a later close or countdown update would touch destroyed objects. showing_
// itself is kept, so the ad still runs out and can report its end.
void HouseAdNetwork::ForgetOverlay(GameObject* root) {
  if (root == canvas_) {
    canvas_ = nullptr;
    bannerRoot_ = nullptr;
    if (showing_) {
      showing_->root = nullptr;
      showing_->countdown = nullptr;
      showing_->close = nullptr;
    }
  }
}

namespace {

// Position, size and corner radius share one scale, so a picture keeps its proportions. Pictures
// are laid out for a 600 by 600 area: in the 160-unit banner a shape 300 wide becomes 80.
void DrawPicture(GameObject* parent, const AdCreative& c, float scale) {
  for (size_t i = 0; i < c.Picture.size(); ++i) {
    const auto& s = c.Picture[i];
    UiFactory::Panel("Shape" + std::to_string(i), parent, {0.5f, 0.5f}, {s.x * scale, s.y * scale},
                     {s.w * scale, s.h * scale}, s.color, s.radius * scale);
  }
}

}  // namespace

// Without an engine it returns with the widget pointers still null, and the ad then runs on time
// and callbacks alone.
void HouseAdNetwork::BuildFullscreen(Showing& s) {
  if (!Engine::Exists()) return;
  Scene::BuildScope scope(Scene::Current());
  const AdCreative& c = creatives_[s.creative];
  bool rewarded = s.format == Format::Rewarded;
  GameObject* root = UiFactory::Node(rewarded ? "RewardedAdUI" : "InterstitialAdUI", Canvas(), {0.5f, 0.5f}, {0, 0},
                                     {0, 0});
  // The node is created with no size and then stretched over its parent, so the background covers
  // the whole canvas.
  root->GetComponent<RectTransform>()->Stretch();
  auto* bg = root->AddComponent<Image>();
  bg->color = c.Bottom;
  bg->colorTop = c.Top;
  GameObject* pic = UiFactory::Node("AdPicture", root, {0.5f, 0.58f}, {0, 0}, {600, 600});
  DrawPicture(pic, c, 1.0f);
  UiFactory::Label("AdHeadline", root, {0.5f, 0.36f}, {0, 0}, {960, 110}, c.Headline, 84, Color::White());
  Text* line = UiFactory::Label("AdText", root, {0.5f, 0.29f}, {0, 0}, {960, 90}, c.Line, 50, Color::White());
  line->bold = false;
  GameObject* tag = UiFactory::Panel("AdBadge", root, {0, 1}, {110, -80}, {150, 64}, Color(0, 0, 0, 0.45f), 32);
  UiFactory::Label("AdBadgeText", tag, {0.5f, 0.5f}, {0, 0}, {150, 64}, "AD", 40, Color::White());
  GameObject* pill = UiFactory::Panel("CountdownBack", root, {0.5f, 0.12f}, {0, 0}, {520, 110}, Color(0, 0, 0, 0.4f), 55);
  s.countdown = UiFactory::Label("CountdownText", pill, {0.5f, 0.5f}, {0, 0}, {520, 110}, "", 56, PopupStyle::Gold());
  // Both formats get the button; UpdateCountdown decides when it is visible. Pressing it early on
  // a rewarded ad raises RewardedHidden without the reward callback.
  Button* close = UiFactory::MakeButton("CloseButton", root, {1, 1}, {-100, -90}, {120, 120}, Color(0, 0, 0, 0.55f), "X",
                                        60, [this] { CloseFullscreen(); });
  close->gameObject()->GetComponent<Image>()->cornerRadius = 60;
  close->gameObject()->GetComponent<Image>()->borderColor = Color::White();
  close->gameObject()->GetComponent<Image>()->borderWidth = 5;
  s.close = close;
  s.root = root;
}

// Also used for refreshes, so it removes the previous banner before drawing the new creative.
// Paying the impression is left to the callers.
void HouseAdNetwork::BuildBanner() {
  if (!Engine::Exists() || !banner_.creative) return;
  DestroyBanner();
  Scene::BuildScope scope(Scene::Current());
  const AdCreative& c = creatives_[*banner_.creative];
  GameObject* root = UiFactory::Node("BannerAdUI", Canvas(), {0.5f, 0}, {0, 90}, {1080, 180});
  auto* bg = root->AddComponent<Image>();
  bg->color = c.Bottom;
  bg->colorTop = c.Top;
  GameObject* pic = UiFactory::Node("AdPicture", root, {0, 0.5f}, {100, 0}, {160, 160});
  DrawPicture(pic, c, 160.0f / 600.0f);
  Text* head = UiFactory::Label("AdHeadline", root, {0.5f, 0.5f}, {80, 32}, {760, 70}, c.Headline, 48, Color::White());
  head->alignment = TextAlign::Left;
  Text* line = UiFactory::Label("AdText", root, {0.5f, 0.5f}, {80, -34}, {760, 60}, c.Line, 34, Color::White());
  line->alignment = TextAlign::Left;
  line->bold = false;
  GameObject* tag = UiFactory::Panel("AdBadge", root, {1, 1}, {-50, -28}, {76, 40}, Color(0, 0, 0, 0.45f), 20);
  UiFactory::Label("AdBadgeText", tag, {0.5f, 0.5f}, {0, 0}, {76, 40}, "AD", 26, Color::White());
  bannerRoot_ = root;
}

// With no banner up this changes nothing, so BuildBanner and HideBanner call it without checking.
void HouseAdNetwork::DestroyBanner() {
  if (bannerRoot_ && Engine::Exists()) Scene::Current().Destroy(bannerRoot_);
  bannerRoot_ = nullptr;
}

}  // namespace fh
