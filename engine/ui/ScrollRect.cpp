/*
 * Scrolls content by changing its anchoredPosition, working in canvas units throughout. Update
 * follows the pointer from press to threshold to drag, feeds the movement into a smoothed
 * velocity, and lets inertia use that velocity after the release. Each Update ends with Clamp,
 * which pushes the content back inside the view and stops the velocity on the axis it corrected.
 * The normalized positions are computed from the current rectangles and are not stored.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

namespace fh {

namespace {
constexpr float kStopSpeed = 1.0f;  // canvas units per second below which inertia ends
}

RectTransform* ScrollRect::View() const { return viewport ? viewport : GetComponent<RectTransform>(); }

Vec2 ScrollRect::ScrollRange() const {
  RectTransform* view = View();
  if (!content || !view) return {};
  Rect v = view->CanvasRect(), c = content->CanvasRect();
  return {std::max(0.0f, c.w - v.w), std::max(0.0f, c.h - v.h)};
}

void ScrollRect::MoveContent(Vec2 d) {
  if (!content) return;
  Vec2 scale{1, 1};
  // ComputeFrame multiplies anchoredPosition by the parent's scale, so a canvas distance is
  // divided by it: under a parent of scale 2, moving 10 units adds 5. An axis with zero scale is
  // left alone to avoid dividing by zero.
  if (RectTransform* parent = content->ParentRect()) scale = parent->ComputeFrame().scale;
  if (scale.x != 0) content->anchoredPosition.x += d.x / scale.x;
  if (scale.y != 0) content->anchoredPosition.y += d.y / scale.y;
}

Vec2 ScrollRect::Clamp() {
  RectTransform* view = View();
  if (!content || !view) return {};
  Rect v = view->CanvasRect(), c = content->CanvasRect();
  Vec2 d{};
  if (vertical) {
    float vTop = v.y + v.h, cTop = c.y + c.h;
    // With a view spanning 0 to 200 and taller content whose top is at 180, d.y is 20 and the gap
    // closes.
    if (c.h <= v.h || cTop < vTop) d.y = vTop - cTop;  // it fits, or a gap above: top to top
    else if (c.y > v.y) d.y = v.y - c.y;               // a gap below: bottom to bottom
  }
  if (horizontal) {
    float vRight = v.x + v.w, cRight = c.x + c.w;
    if (c.w <= v.w || c.x > v.x) d.x = v.x - c.x;
    else if (cRight < vRight) d.x = vRight - cRight;
  }
  if (std::fabs(d.x) > 1e-4f || std::fabs(d.y) > 1e-4f) MoveContent(d);
  return d;
}

void ScrollRect::ScrollBy(Vec2 delta) {
  if (!vertical) delta.y = 0;
  if (!horizontal) delta.x = 0;
  MoveContent(delta);
  Clamp();
}

float ScrollRect::VerticalNormalizedPosition() const {
  RectTransform* view = View();
  float range = ScrollRange().y;
  if (!content || !view || range <= 0) return 1.0f;
  Rect v = view->CanvasRect(), c = content->CanvasRect();
  // The distance of the content's top above the view's top, as a share of the range: 75 units out
  // of 300 gives 0.75.
  return std::clamp(1.0f - ((c.y + c.h) - (v.y + v.h)) / range, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
  RectTransform* view = View();
  float range = ScrollRange().y;
  if (!content || !view) return;
  Rect v = view->CanvasRect(), c = content->CanvasRect();
  float want = (1.0f - std::clamp(value, 0.0f, 1.0f)) * range;
  // Moves by the difference between wanted and present offset: for 0.75 and a range of 300 the top
  // should be 75 above the view, so content now level with it goes up 75.
  MoveContent({0, want - ((c.y + c.h) - (v.y + v.h))});
}

float ScrollRect::HorizontalNormalizedPosition() const {
  RectTransform* view = View();
  float range = ScrollRange().x;
  if (!content || !view || range <= 0) return 0.0f;
  Rect v = view->CanvasRect(), c = content->CanvasRect();
  return std::clamp((v.x - c.x) / range, 0.0f, 1.0f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
  RectTransform* view = View();
  float range = ScrollRange().x;
  if (!content || !view) return;
  Rect v = view->CanvasRect(), c = content->CanvasRect();
  MoveContent({(v.x - c.x) - std::clamp(value, 0.0f, 1.0f) * range, 0});
}

bool ScrollRect::StartsHere(Vec2 screen) const {
  RectTransform* view = View();
  if (!view || !view->ScreenRect().Contains(screen.x, screen.y)) return false;
  // Only when the list is what the finger touches (not a popup above it).
  Graphic* hit = EventSystem::Raycast(screen);
  // The hit must be the view or something below it, so a press where no graphic takes rays starts
  // no drag.
  for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->Parent())
    if (t == view->transform()) return true;
  return false;
}

void ScrollRect::EndDrag() {
  // The guard lets OnDisable and every idle Update call this without raising OnEndDrag twice for
  // one drag.
  if (!_dragging) return;
  _dragging = false;
  OnEndDrag.Raise();
}

void ScrollRect::OnDisable() {
  _tracking = false;
  _velocity = {};
  EndDrag();
}

void ScrollRect::Update() {
  RectTransform* view = View();
  if (!content || !view) return;
  Canvas* canvas = view->GetCanvas();
  float sf = canvas ? canvas->ScaleFactor() : 1.0f;
  if (sf <= 0) sf = 1.0f;
  float dt = Time::DeltaTime();
  Vec2 pos = Input::PointerPosition();

  if (Input::GetPointerDown()) {
    _tracking = StartsHere(pos);
    if (_tracking) {
      _pressPos = _lastPos = pos;
      _velocity = {};  // a touch stops the list
    }
  }
  if (_tracking && (Input::GetPointer() || Input::GetPointerUp())) {
    if (!_dragging) {
      // Screen pixels are divided by the canvas scale, so at scale 2 a move of 50 pixels counts as
      // 25 units against dragThreshold. The larger axis must be an enabled one, which leaves a
      // sideways swipe on a vertical list to others.
      Vec2 d = (pos - _pressPos) / sf;
      bool v = vertical && std::fabs(d.y) > dragThreshold && std::fabs(d.y) >= std::fabs(d.x);
      bool h = horizontal && std::fabs(d.x) > dragThreshold && std::fabs(d.x) >= std::fabs(d.y);
      if (v || h) {
        _dragging = true;
        EventSystem::CancelPress();
        OnBeginDrag.Raise();
      }
    }
    if (_dragging && !vertical && !horizontal) EndDrag();  // scrolling was switched off
    if (_dragging) {
      // _lastPos stays at the press position until a drag begins, so the first step covers the
      // whole threshold distance and the content catches up with the pointer.
      Vec2 delta = (pos - _lastPos) / sf;
      if (!vertical) delta.y = 0;
      if (!horizontal) delta.x = 0;
      MoveContent(delta);
      // Averages old and new speed to even out jitter: a steady 500 units per second from rest
      // reads 250, then 375. A zero dt is skipped because of the division.
      if (dt > 0) _velocity = _velocity * 0.5f + (delta / dt) * 0.5f;
      _lastPos = pos;
    }
  }
  if (Input::GetPointerUp() || !Input::GetPointer()) {
    _tracking = false;
    EndDrag();
  }

  if (!vertical) _velocity.y = 0;
  if (!horizontal) _velocity.x = 0;
  if (!_dragging && inertia && dt > 0 && _velocity.Magnitude() > kStopSpeed) {
    MoveContent(_velocity * dt);
    // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, half a second
    // in any number of steps keeps about 0.37 of the speed.
    _velocity = _velocity * std::pow(decelerationRate, dt);
  } else if (!_dragging && (!inertia || _velocity.Magnitude() <= kStopSpeed)) {
    _velocity = {};
  }
  Vec2 pushed = Clamp();
  // An axis that hit its bound loses its speed, or inertia would keep pushing against the edge
  // every frame.
  if (std::fabs(pushed.x) > 1e-4f) _velocity.x = 0;
  if (std::fabs(pushed.y) > 1e-4f) _velocity.y = 0;
}

}  // namespace fh
