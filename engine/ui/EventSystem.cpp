/*
 * Turns pointer state into button presses and clicks by hit-testing the canvases. Raycast walks
 * the tree of each canvas and keeps the last graphic hit, ButtonFor climbs from that graphic to a
 * button, and Tick remembers the button on pointer down and clicks it when the pointer goes up
 * over the same one. CancelPress forgets the remembered button in between.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"

namespace fh {

namespace {

void Collect(GameObject* go, float alpha, bool root, Vec2 p, Graphic*& top) {
  if (!go->activeSelf()) return;
  // A nested canvas is skipped because Raycast visits it as a root of its own, with alpha starting
  // again at 1.
  if (!root && go->GetComponent<Canvas>()) return;
  if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
    if (!g->blocksRaycasts) return;
    alpha *= g->alpha;
  }
  // Only group alphas are multiplied in, so a graphic whose own colour is transparent can still be
  // hit.
  if (alpha <= 0.001f) return;  // invisible parts do not catch taps
  if (auto* m = go->GetComponent<RectMask2D>(); m && m->enabled()) {
    auto* rt = go->GetComponent<RectTransform>();
    if (rt && !rt->ScreenRect().Contains(p.x, p.y)) return;  // clipped away
  }
  for (auto& c : go->Components())
    if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled() && gr->raycastTarget) {
      auto* rt = go->GetComponent<RectTransform>();
      if (rt && rt->ScreenRect().Contains(p.x, p.y)) top = gr;  // later in drawing order wins
    }
  for (Transform* ch : go->transform().Children()) Collect(ch->gameObject(), alpha, false, p, top);
}

}  // namespace

EventSystem::EventSystem() { Input::SetPointerOverUiQuery([](Vec2 p) { return EventSystem::IsOverUi(p); }); }
EventSystem::~EventSystem() { Input::SetPointerOverUiQuery({}); }

Graphic* EventSystem::Raycast(Vec2 screen) {
  if (!Engine::Exists()) return nullptr;
  Graphic* top = nullptr;
  for (Canvas* c : Canvas::SortedCanvases()) {
    Graphic* hit = nullptr;
    Collect(c->gameObject(), 1.0f, true, screen, hit);
    // Canvases come in ascending sortingOrder, so a hit in a later one replaces an earlier hit.
    if (hit) top = hit;
  }
  return top;
}

Button* EventSystem::ButtonFor(Graphic* g) {
  for (Transform* t = g ? g->transform() : nullptr; t; t = t->Parent()) {
    if (auto* b = t->gameObject()->GetComponent<Button>()) return b;
    if (t->gameObject()->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

void EventSystem::CancelPress() {
  if (!Engine::Exists()) return;
  EventSystem* es = Engine::Current().FindSystem<EventSystem>();
  if (!es) return;
  if (es->pressed_) es->pressed_->pressed_ = false;
  es->pressed_ = nullptr;
}

void EventSystem::Tick(float) {
  if (Input::GetPointerDown()) {
    Button* b = ButtonFor(Raycast(Input::PointerPosition()));
    pressed_ = b && b->IsClickable() ? b : nullptr;
    if (pressed_) pressed_->pressed_ = true;
  }
  if (Input::GetPointerUp()) {
    // The pressed button is only touched again when it is still under the
    // pointer, which proves it still exists.
    Button* b = ButtonFor(Raycast(Input::PointerPosition()));
    // The flag is cleared before Click, whose listeners may destroy the button; b is not used
    // after it.
    if (b) b->pressed_ = false;
    if (b && b == pressed_) b->Click();
    pressed_ = nullptr;
  }
}

}  // namespace fh
