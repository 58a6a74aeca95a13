#pragma once
// Small helpers the screens share when they build and switch their parts.
#include "engine/core/GameObject.h"
#include "engine/ui/Ui.h"
#include "ui/shell/MenuLook.h"

namespace fh {

// The dark blue edge most menu labels carry.
inline constexpr Color kLabelOutline = Color(0.06f, 0.1f, 0.25f, 0.85f);

// Shows or hides a part; nothing when there is none.
inline void SetShown(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
inline void SetShown(Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// Taps pass through the part's own image (its children keep theirs).
inline void Unclickable(GameObject* go) {
  if (Image* img = go ? go->GetComponent<Image>() : nullptr) img->raycastTarget = false;
}

inline Text* Outlined(Text* t, Color outline = kLabelOutline, float width = 4) {
  t->outlineColor = outline;
  t->outlineWidth = width;
  return t;
}
inline Text* Outlined(Text* t, const MenuLook& look, float width = 5) { return Outlined(t, look.Outline, width); }

}  // namespace fh
