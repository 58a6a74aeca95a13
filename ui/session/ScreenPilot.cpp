/*
 * Finds UI objects by a path of names, works out whether a tap at their centre would press them,
 * and plays through the screens on that basis. On a tick the pilot asks Choose for a target, waits
 * until SteadyPoint reports that its point has kept still, and queues the point with TapFeeder,
 * which turns it into a press and a release in successive ticks. Choose itself changes nothing;
 * the pause between taps is kept in Tick.
 */
#include "ui/session/ScreenPilot.h"

#include <cmath>

#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

namespace fh {

namespace {

std::vector<std::string> SplitPath(const std::string& path) {
  // Empty parts are kept: "A/" gives "A" and "", and an empty path gives one empty part.
  // FindUiObject refuses such paths, and can rely on parts[0] being there.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

GameObject* FindActiveBelow(GameObject* root, const std::string& name) {
  for (Transform* ch : root->transform().Children()) {
    GameObject* go = ch->gameObject();
    if (!go->activeSelf() || go->Destroyed()) continue;
    if (go->name() == name) return go;
    if (GameObject* found = FindActiveBelow(go, name)) return found;
  }
  return nullptr;
}

}  // namespace

GameObject* FindUiObject(const Scene& scene, const std::string& path) {
  std::vector<std::string> parts = SplitPath(path);
  for (const std::string& p : parts)
    if (p.empty()) return nullptr;
  // Every active object of the first name is a candidate root (two canvases
  // may each hold a "PlayButton").
  for (const auto& o : scene.Objects()) {
    GameObject* go = o.get();
    if (go->Destroyed() || go->name() != parts[0] || !go->ActiveInHierarchy()) continue;
    // Within one root the first match of a name is final: if it lacks the next name, a second
    // object of the same name below that root is not tried, but the next root is.
    for (size_t i = 1; go && i < parts.size(); ++i) go = FindActiveBelow(go, parts[i]);
    if (go) return go;
  }
  return nullptr;
}

std::optional<Vec2> UiScreenPoint(const Scene& scene, const std::string& path) {
  GameObject* go = FindUiObject(scene, path);
  if (!go) return std::nullopt;
  auto* rect = go->GetComponent<RectTransform>();
  if (!rect) return std::nullopt;
  Rect r = rect->ScreenRect();
  if (r.w <= 0 || r.h <= 0) return std::nullopt;
  return Vec2{r.CenterX(), r.CenterY()};
}

std::optional<Vec2> TappablePoint(const Scene& scene, const std::string& path) {
  GameObject* go = FindUiObject(scene, path);
  if (!go) return std::nullopt;
  auto* button = go->GetComponent<Button>();
  if (!button || !button->IsClickable()) return std::nullopt;
  auto p = UiScreenPoint(scene, path);
  if (!p) return std::nullopt;
  if (EventSystem::ButtonFor(EventSystem::Raycast(*p)) != button) return std::nullopt;
  return p;
}

std::string WhyNotTappable(const Scene& scene, const std::string& path) {
  GameObject* go = FindUiObject(scene, path);
  if (!go) return "not on screen";
  auto* button = go->GetComponent<Button>();
  if (!button) return "not a button";
  if (!button->IsClickable()) return "not clickable";
  auto p = UiScreenPoint(scene, path);
  if (!p) return "not laid out";
  Graphic* hit = EventSystem::Raycast(*p);
  if (EventSystem::ButtonFor(hit) != button)
    return hit ? "covered by \"" + hit->gameObject()->name() + "\"" : "not hit by a tap at its centre";
  return "tappable";
}

// The wait restarts when the path changes, the point moves or the button stops being tappable.
// With still_ at 0.5, a button first seen at 10.0 that moves at 10.3 is ready at 10.8.
std::optional<Vec2> SteadyPoint::Ready(const Scene& scene, const std::string& path, double now) {
  auto p = TappablePoint(scene, path);
  if (!p) {
    seen_ = false;
    return std::nullopt;
  }
  // Measured from the point where the wait began, not from the last call, so slow drift adds up
  // and restarts the wait once it passes half a pixel.
  bool moved = std::abs(p->x - last_.x) > 0.5f || std::abs(p->y - last_.y) > 0.5f;
  if (!seen_ || path != path_ || moved) {
    path_ = path;
    last_ = *p;
    since_ = now;
    seen_ = true;
  }
  if (now - since_ + 1e-9 < still_) return std::nullopt;
  return p;
}

void TapFeeder::Tick(float) {
  // The release comes first and ends the tick, so two queued taps take four ticks: press, release,
  // press, release.
  if (down_) {
    Input::PointerRelease(at_);
    down_ = false;
    return;
  }
  if (queue_.empty()) return;
  at_ = queue_.front();
  queue_.pop_front();
  Input::PointerPress(at_);
  down_ = true;
}

// The order is the priority: the first tappable path wins, so pages and popups are dealt with
// before the menu's play button, which comes last.
std::optional<std::string> ScreenPilot::Choose(const Scene& scene) const {
  // The lucky spin: the free wheel is spun and its prize claimed, a wheel for
  // a video declined; the rating is left for later; a card's celebration closed.
  for (const char* path : {"ClaimPage/ClaimButton", "RouletteUI/SpinButton", "RouletteUI/NoThanksButton",
                           "RateUsPopup/LaterButton", "UpgradePageUI", "ChestRewardPopup/ClaimButton"})
    if (TappablePoint(scene, path)) return std::string(path);
  // The end of a level: on to the menu, without the rewarded video.
  for (const char* path : {"EndGamePage/ContinueButton", "EndGamePage/NoThanksButton"})
    if (TappablePoint(scene, path)) return std::string(path);
  if (TappablePoint(scene, "PlayPopup/PlayButton")) {
    // When no further battle is wanted the popup is closed rather than left open, so that the
    // session can come to rest in the menu.
    if (MayStartBattle && !MayStartBattle()) return std::string("PlayPopup/CloseButton");
    return std::string("PlayPopup/PlayButton");
  }
  // Any other popup is closed (the lives popup when none are left, offers),
  // and an advertisement once its close button shows.
  auto endsWith = [](const std::string& n, const char* tail) {
    size_t k = std::char_traits<char>::length(tail);
    return n.size() > k && n.compare(n.size() - k, k, tail) == 0;
  };
  for (const auto& o : scene.Objects()) {
    const GameObject* go = o.get();
    const std::string& n = go->name();
    if (!(endsWith(n, "Popup") || endsWith(n, "AdUI")) || n == "PausePopup") continue;
    std::string close = n + "/CloseButton";
    if (go->ActiveInHierarchy() && TappablePoint(scene, close)) return close;
  }
  // The skin shop is a page over the menu, not a popup: it is closed the same way.
  if (TappablePoint(scene, "ShopPage/CloseButton")) return std::string("ShopPage/CloseButton");
  if (MayStartBattle && !MayStartBattle()) return std::nullopt;
  if (TappablePoint(scene, "MainMenuUI/PlayButton")) return std::string("MainMenuUI/PlayButton");
  return std::nullopt;
}

void ScreenPilot::Tick(float dt) {
  if (!enabled_ || !Engine::Exists()) return;
  // A tick without a time step counts as one fixed step, or the wait would never run out.
  wait_ -= dt > 0 ? dt : Engine::kFixedStep;
  if (wait_ > 0) return;
  auto& taps = Engine::Current().System<TapFeeder>();
  if (taps.Busy() || Input::GetPointer()) return;
  Scene& scene = Engine::Current().scene();
  if (scene.HasPendingLoad()) return;
  auto target = Choose(scene);
  if (!target) return;
  // A new target begins its own wait here, after the pause is over, so two different buttons are
  // tapped about 0.6 + 0.5 = 1.1 game seconds apart or more.
  auto point = steady_.Ready(scene, *target, Time::GameTime());
  if (!point) return;
  taps.Tap(*point);
  // rfind at position 0 is a prefix test. The long wait holds back all of the pilot's taps, not
  // just the play button.
  wait_ = target->rfind("LifePopup/", 0) == 0 ? kNoLivesWait : kPause;
  PilotTap tap{scene.Name(), *target, *point};
  if (BattleLog::Enabled())
    BattleLog::Emit("tap", {{"target", tap.target}, {"x", tap.point.x}, {"y", tap.point.y}});
  if (OnTap) OnTap(tap);
}

}  // namespace fh
