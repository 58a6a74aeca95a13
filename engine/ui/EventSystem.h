#pragma once
// Pointer events for the UI: finds the topmost raycast target under the
// pointer, presses and clicks buttons, and answers Input::IsPointerOverUI.
// Runs before the components' Update, so a tap on a button is known to be
// "over UI" by the time game input reads it.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace fh {

class Button;
class Graphic;

class EventSystem : public EngineSystem {
 public:
  EventSystem();
  ~EventSystem() override;
  int Order() const override { return -100; }
  void Tick(float dt) override;

  // Topmost graphic that takes rays at a screen point (pixels, bottom-left origin).
  static Graphic* Raycast(Vec2 screen);
  static bool IsOverUi(Vec2 screen) { return Raycast(screen) != nullptr; }
  // The button a hit on `g` would press (itself or an ancestor), or none.
  static Button* ButtonFor(Graphic* g);

  // Takes the press away from the pressed button (a drag began): its release clicks nothing.
  static void CancelPress();

  // Creates the system for the current engine (idempotent).
  static EventSystem& Ensure() { return Engine::Current().System<EventSystem>(); }

 private:
  Button* pressed_ = nullptr;
};

}  // namespace fh
