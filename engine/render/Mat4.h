#pragma once
// 4x4 matrices, column-major (m[col*4 + row]) as OpenGL expects.
#include "engine/core/Math.h"

namespace fh {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(Vec3 t);
  static Mat4 Scaling(Vec3 s);
  static Mat4 Rotation(Quat q);
  // Translation * Rotation * Scale.
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  // Right-handed view looking from eye along `forward`; camera looks down -z in view space.
  static Mat4 LookAlong(Vec3 eye, Vec3 forward, Vec3 up);
  // Vertical field of view in degrees; depth mapped to -1..1.
  static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);

  float& At(int row, int col) { return m[col * 4 + row]; }
  float At(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(Vec4 v) const;
  Vec3 TransformPoint(Vec3 p) const;  // with perspective divide
  Mat4 Inverse() const;
};

}  // namespace fh
