/*
 * Eases a transform from where it stands when the routine starts to a target, one step per frame
 * of game time.
 */
#include "battle/Motion.h"

namespace fh {

// Rereads the position for each write and replaces only y, so other code may move x and z
// meanwhile; MoveTo overwrites all three.
Routine MoveY(Transform* t, float target, float seconds, bool local) {
  auto get = [=] { return local ? t->LocalPosition().y : t->Position().y; };
  auto set = [=](float y) {
    if (local) {
      Vec3 p = t->LocalPosition();
      p.y = y;
      t->SetLocalPosition(p);
    } else {
      Vec3 p = t->Position();
      p.y = y;
      t->SetPosition(p);
    }
  };
  float from = get();
  double start = Time::GameTime();
  while (true) {
    // Zero or negative seconds jump straight to the target without dividing.
    float k = seconds <= 0 ? 1.0f : static_cast<float>((Time::GameTime() - start) / seconds);
    if (k >= 1.0f) break;
    set(Lerp(from, target, EaseOutQuad(k)));
    co_await NextFrame();
  }
  set(target);
}

}  // namespace fh

namespace fh {

Routine MoveTo(Transform* t, Vec3 target, float seconds) {
  Vec3 from = t->Position();
  double start = Time::GameTime();
  while (true) {
    float k = seconds <= 0 ? 1.0f : static_cast<float>((Time::GameTime() - start) / seconds);
    if (k >= 1.0f) break;
    t->SetPosition(Lerp(from, target, EaseOutQuad(k)));
    co_await NextFrame();
  }
  t->SetPosition(target);
}

}  // namespace fh
