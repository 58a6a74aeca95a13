/*
 * A colour value with constexpr helpers that return new colours, so constants can be built at
 * compile time.
 */
#pragma once
#include <cstdint>

namespace fh {

// Linear RGBA, components in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  // 0xRRGGBB
  static constexpr Color Hex(uint32_t rgb, float a = 1) {
    // Hex(0x87c5e8) gives r = 0x87 / 255 = 135 / 255, about 0.53; no gamma conversion is applied.
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
  }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color WithAlpha(float na) const { return {r, g, b, na}; }
  constexpr Color Scaled(float s) const { return {r * s, g * s, b * s, a}; }
  constexpr bool operator==(const Color&) const = default;
};

// t is not clamped: 0 gives x, 1 gives y, and values outside 0..1 go beyond them.
constexpr Color Lerp(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

}  // namespace fh
