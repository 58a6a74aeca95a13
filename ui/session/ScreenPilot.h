#pragma once
// Operating the screens as a player's finger would: named UI objects are
// found through the layout, and taps land at their screen points through
// Input, between frames, exactly like a mouse click.
//
//   auto& taps = engine.System<TapFeeder>();
//   if (auto p = TappablePoint(scene, "PlayPopup/PlayButton")) taps.Tap(*p);
//
// The ScreenPilot decides, screen by screen, which button to tap next; the
// headless session and the window's --autoplay both use it.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace fh {

class GameObject;
class Scene;

// The active object at `path`: "Leaf" anywhere, or "Root/Leaf" (Leaf active
// below the active object named Root; more levels allowed).
GameObject* FindUiObject(const Scene& scene, const std::string& path);
// The centre of the object's screen rectangle (pixels, origin bottom-left),
// when it is active and laid out.
std::optional<Vec2> UiScreenPoint(const Scene& scene, const std::string& path);
// The centre of the object when a tap there would press its button now: the
// button is clickable and nothing above it takes the touch (a fade, a popup).
std::optional<Vec2> TappablePoint(const Scene& scene, const std::string& path);

// Why TappablePoint has nothing: "not on screen", "not clickable", "covered by \"Name\"".
std::string WhyNotTappable(const Scene& scene, const std::string& path);

// A named button is tapped only once its point has kept still for a moment
// (popups grow and slide in; a press and a release must both land on it).
class SteadyPoint {
 public:
  explicit SteadyPoint(double still = 0.1) : still_(still) {}  // game seconds
  // The point to tap now, or nothing while the button is not tappable or still moving.
  std::optional<Vec2> Ready(const Scene& scene, const std::string& path, double now);

 private:
  double still_;
  std::string path_;
  Vec2 last_{};
  double since_ = 0;
  bool seen_ = false;
};

// Feeds taps into Input: pressed at the start of one frame, released at the
// start of the next, one after the other.
class TapFeeder : public EngineSystem {
 public:
  int Order() const override { return -1001; }  // ahead of input scripts and the UI
  void Tick(float dt) override;

  void Tap(Vec2 screen) { queue_.push_back(screen); }
  bool Busy() const { return down_ || !queue_.empty(); }

 private:
  std::deque<Vec2> queue_;
  bool down_ = false;
  Vec2 at_{};
};

// What the pilot did, for the event log and tests.
struct PilotTap {
  std::string scene;
  std::string target;
  Vec2 point;
};

class ScreenPilot : public EngineSystem {
 public:
  // Game seconds between two taps (screens animate in between).
  static constexpr double kPause = 0.6;
  // How long a button must keep still before the pilot taps it (a player looks first).
  static constexpr double kLook = 0.5;
  // After the lives popup: how long before asking to play again.
  static constexpr double kNoLivesWait = 60;

  int Order() const override { return -1002; }
  void Tick(float dt) override;

  void SetEnabled(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }
  // Asked before tapping the menu's play button; the session stops at its
  // last battle this way.
  std::function<bool()> MayStartBattle;
  std::function<void(const PilotTap&)> OnTap;

  // The next button the pilot would tap on the current screen, if any.
  std::optional<std::string> Choose(const Scene& scene) const;

 private:
  bool enabled_ = true;
  double wait_ = 0;
  SteadyPoint steady_{kLook};
};

}  // namespace fh
