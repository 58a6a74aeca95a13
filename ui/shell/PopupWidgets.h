#pragma once
// The common dress of popups: a rounded card with a ribbon title and a round
// close button, and the colours every popup shares.
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace fh {

class Button;
class GameObject;
class Text;
class Transform;

struct PopupStyle {
  static constexpr Color Card() { return Color::Hex(0xfff6e5); }
  static constexpr Color CardTop() { return Color::Hex(0xffffff); }
  static constexpr Color Ribbon() { return Color::Hex(0x3b7de0); }
  static constexpr Color Ink() { return Color::Hex(0x4a3a2a); }
  static constexpr Color Green() { return Color::Hex(0x3fbf4a); }
  static constexpr Color Orange() { return Color::Hex(0xff9b2e); }
  static constexpr Color Red() { return Color::Hex(0xe8453c); }
  static constexpr Color Gold() { return Color::Hex(0xffc934); }
};

// Creates a popup root under `parent` (full canvas, with a CanvasGroup) and
// its card of `size`; returns the card. The popup component goes on the root.
GameObject* MakePopupCard(GameObject* root, Vec2 size, const std::string& title);
GameObject* MakePopupRoot(Transform* parent, const std::string& name);
// A round close button at the card's top-right corner.
Button* MakeCloseButton(GameObject* card, std::function<void()> onClick);
// A gold coin: a disc with a rim, `size` across.
GameObject* MakeCoin(GameObject* parent, Vec2 anchor, Vec2 pos, float size);

}  // namespace fh
