#pragma once
// Screen-space drawing commands in pixels, origin bottom-left: world labels
// and the UI canvases both end up here, in drawing order.
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Picture.h"

namespace fh {

class RenderTexture;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: bottom-left corner
  bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  float CenterX() const { return x + w * 0.5f; }
  float CenterY() const { return y + h * 0.5f; }
  bool operator==(const Rect&) const = default;
  bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  Rect Intersect(const Rect& o) const {
    float x0 = x > o.x ? x : o.x, y0 = y > o.y ? y : o.y;
    float x1 = x + w < o.x + o.w ? x + w : o.x + o.w, y1 = y + h < o.y + o.h ? y + h : o.y + o.h;
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  }
};

enum class TextAlign { Left, Center, Right };

struct DrawCommand2D {
  enum class Kind { Rect, Text, Picture } kind = Kind::Rect;
  Rect rect;
  Color color;        // rect: bottom colour; text: fill
  Color colorTop;     // rect: top colour (a vertical gradient)
  float radius = 0;   // rounded corners in pixels; >= half the short side gives a pill or circle
  Color borderColor = Color::Clear();
  float borderWidth = 0;
  // Text.
  std::string text;
  float fontPx = 0;   // pixel height of the font
  bool bold = false;
  TextAlign align = TextAlign::Center;
  Color outlineColor = Color::Clear();
  float outlinePx = 0;
  float rotationDeg = 0;
  // Picture: drawn over the rect, tinted by color.
  PictureRef picture;
  // Rect: a texture drawn inside the rounded shape, tinted by the colours.
  const RenderTexture* texture = nullptr;
  // Drawn only inside `clip` (a mask's rectangle) when set.
  bool clipped = false;
  Rect clip;
};

struct DrawList2D {
  std::vector<DrawCommand2D> commands;
  void Clear() { commands.clear(); }
  void AddRect(Rect r, Color bottom, Color top, float radius = 0) {
    DrawCommand2D c;
    c.kind = DrawCommand2D::Kind::Rect;
    c.rect = r;
    c.color = bottom;
    c.colorTop = top;
    c.radius = radius;
    commands.push_back(std::move(c));
  }
  void AddText(Rect r, std::string text, float fontPx, Color color, TextAlign align, bool bold, Color outline,
               float outlinePx) {
    DrawCommand2D c;
    c.kind = DrawCommand2D::Kind::Text;
    c.rect = r;
    c.text = std::move(text);
    c.fontPx = fontPx;
    c.color = color;
    c.align = align;
    c.bold = bold;
    c.outlineColor = outline;
    c.outlinePx = outlinePx;
    commands.push_back(std::move(c));
  }
  void AddPicture(Rect r, PictureRef picture, Color tint) {
    DrawCommand2D c;
    c.kind = DrawCommand2D::Kind::Picture;
    c.rect = r;
    c.color = tint;
    c.colorTop = tint;
    c.picture = std::move(picture);
    commands.push_back(std::move(c));
  }
  // Texts in drawing order (what a test may look for).
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& c : commands)
      if (c.kind == DrawCommand2D::Kind::Text && c.color.a > 0.01f) out.push_back(c.text);
    return out;
  }
};

}  // namespace fh
