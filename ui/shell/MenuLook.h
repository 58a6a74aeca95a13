#pragma once
// The look of the start-up and menu screens, read from the resource "ui/menu"
// (the defaults below when it is missing or broken).
#include <array>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace fh {

class GameObject;

struct MenuLook {
  float SplashAspect = 0.5625f;
  Color SplashTop = Color::Hex(0x5fb8f0);
  Color SplashBottom = Color::Hex(0x2b5fb8);
  Color BackgroundTop = Color::Hex(0x7fd0f7);
  Color BackgroundBottom = Color::Hex(0x3a78d0);
  Color BarBack = Color::Hex(0x1d2c52, 0.8f);
  Color BarFill = Color::Hex(0x3fbf4a);
  Color BarFillTop = Color::Hex(0x8ae06a);
  Color Outline = Color::Hex(0x10204a, 0.9f);
  Color Pale = Color::Hex(0xe8f2ff, 0.87f);
  Color BottomBar = Color::Hex(0x1d3a78);
  Color BottomBarTop = Color::Hex(0x2c55a8);
  Color Highlight = Color::Hex(0xffc934);
  Color Panel = Color::Hex(0x14244a, 0.8f);
  Color LifeHeart = Color::Hex(0xe8453c);
  std::array<Color, 5> ArenaColours{Color::Hex(0x5cb848), Color::Hex(0x9fd4f0), Color::Hex(0xc8483a),
                                    Color::Hex(0xe0b060), Color::Hex(0x38b8d8)};

  static MenuLook Load();
  bool LoadFromJson(const std::string& text, std::string* error);
};

// "#rrggbb" or "#rrggbbaa"; false (and `out` untouched) for anything else.
bool ParseColourText(const std::string& text, Color& out);
bool ParseColour(const nlohmann::json& v, Color& out);

// The game's name in big outlined letters.
void MakeGameTitle(GameObject* parent, Vec2 anchor, Vec2 pos);

}  // namespace fh
