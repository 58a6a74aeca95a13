#pragma once
// Vectors and quaternions. World space is y-up; an object's forward axis is +z.
#include <cmath>
#include <algorithm>

namespace fh {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  // Exact comparison of each component; computed positions usually need NearlyEqual instead.
  constexpr bool operator==(const Vec3&) const = default;

  // Avoids the square root, so compare it with a squared distance: within 3 units means below 9.
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // A length of 1e-6 or less gives the zero vector instead of a division by almost nothing.
  // LookRotation tests for that zero.
  Vec3 Normalized() const {
    float m = Magnitude();
    return m > 1e-6f ? *this / m : Vec3{};
  }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
[[gnu::always_inline]] constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr float SqrDistance(Vec3 a, Vec3 b) { return (a - b).SqrMagnitude(); }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 MoveTowards(Vec3 from, Vec3 to, float maxDelta) {
  Vec3 d = to - from;
  float m = d.Magnitude();
  if (m <= maxDelta || m < 1e-9f) return to;
  return from + d / m * maxDelta;
}
inline bool NearlyEqual(Vec3 a, Vec3 b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// Unit quaternion. Euler angles are degrees applied z, then x, then y
// (roll, pitch, yaw), so Euler(0, y, 0) turns the forward axis about up.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat Identity() { return {}; }

  static Quat AngleAxis(float degrees, Vec3 axis);
  static Quat Euler(Vec3 degrees);
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
  // Rotation whose forward axis points along `forward`, with up as close to `up` as possible.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  // The general formula, and the shortcut LookRotation takes for a forward
  // (x, +0, z) on the ground with up (+0, 1, +0): the same bits, or false
  // where it leaves the case to the general formula.
  static Quat LookRotationFull(Vec3 forward, Vec3 up = Vec3::Up());
  static bool LookRotationOnGround(float x, float z, Quat& out);
  static Quat Slerp(Quat a, Quat b, float t);
  // Turns `from` towards `to` by at most maxDegrees.
  static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
  static float Angle(Quat a, Quat b);  // degrees

  Vec3 ToEuler() const;  // degrees in [0, 360)
  Quat Inverse() const { return {-x, -y, -z, w}; }
  // Divided by its length, unless that is 1 (where dividing would give the same bits).
  Quat Normalized() const {
    bool unit;
    return Normalized(unit);
  }
  // The same, telling whether the result is known to have length 1 as
  // computed here (so that normalizing it again returns it as it is).
  Quat Normalized(bool& unit) const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    unit = true;
    if (m < 1e-9f) return Identity();
    if (m == 1.0f) return *this;
    unit = false;
    return {x / m, y / m, z / m, w / m};
  }

  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Inlined everywhere (a call costs as much as the product here).
  [[gnu::always_inline]] Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
  }
  bool operator==(const Quat&) const = default;
};

inline bool NearlySame(Quat a, Quat b, float eps = 1e-4f) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return d >= 1.0f - eps;
}

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace fh
