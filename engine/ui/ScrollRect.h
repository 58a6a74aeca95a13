#pragma once
// A dragged list: the pointer moves `content` inside `viewport` along the
// enabled axes, with inertia after the release, kept within the content's
// bounds. A drag that starts on a button takes the press away from it, so
// scrolling never taps what the finger started on. RectMask2D clips drawing
// and taps below it to its rectangle (put one on the viewport).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class RectTransform;

// Everything below this object is drawn and hit only inside its rectangle.
class RectMask2D : public Component {};

class ScrollRect : public Component {
 public:
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // this object's rectangle when unset
  bool vertical = true;
  bool horizontal = false;
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the velocity kept after one second
  float dragThreshold = 20.0f;      // canvas units the pointer moves before a drag begins

  // A drag of the list begins and ends (another gesture may then step aside).
  Event<> OnBeginDrag;
  Event<> OnEndDrag;

  bool IsDragging() const { return _dragging; }
  Vec2 Velocity() const { return _velocity; }  // canvas units per second
  void StopMovement() { _velocity = {}; }

  // 1 with the top of the content showing, 0 with its bottom; 1 when it all fits.
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value);
  // 0 with the left edge showing, 1 with the right edge.
  float HorizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);
  // Canvas units the content can move along each axis (0 when it fits).
  Vec2 ScrollRange() const;
  // Moves the content by `delta` canvas units, within its bounds.
  void ScrollBy(Vec2 delta);

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  RectTransform* View() const;
  bool StartsHere(Vec2 screen) const;
  void EndDrag();
  // Keeps the content within its bounds; true when it had to be moved on an axis with velocity.
  Vec2 Clamp();
  void MoveContent(Vec2 canvasDelta);

  bool _tracking = false;
  bool _dragging = false;
  Vec2 _pressPos, _lastPos;  // screen pixels
  Vec2 _velocity;
};

}  // namespace fh
