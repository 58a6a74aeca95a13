/*
 * Builds affine, view and projection matrices and applies them to points. Each builder starts from
 * the identity that Mat4 defaults to and overwrites only the cells it needs, so untouched cells
 * keep their 0 or 1. Vectors are columns multiplied on the right, so in a product such as
 * projection * view * model the rightmost matrix acts first. Nothing here keeps state; each call
 * returns a new matrix.
 */
#include "engine/render/Mat4.h"

#include <cmath>

namespace fh {

Mat4 Mat4::Translation(Vec3 t) {
  Mat4 r;
  r.At(0, 3) = t.x;
  r.At(1, 3) = t.y;
  r.At(2, 3) = t.z;
  return r;
}

Mat4 Mat4::Scaling(Vec3 s) {
  Mat4 r;
  r.At(0, 0) = s.x;
  r.At(1, 1) = s.y;
  r.At(2, 2) = s.z;
  return r;
}

// Expects a unit quaternion; another length would also scale and distort. For a quarter turn about
// z, z = w = 0.7071, so cell (0,0) becomes 1 - 2 * 0.5 = 0 and cell (1,0) becomes 2 * 0.5 = 1: the
// x axis lands on y.
Mat4 Mat4::Rotation(Quat q) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.At(0, 0) = 1 - 2 * (yy + zz);
  r.At(0, 1) = 2 * (xy - wz);
  r.At(0, 2) = 2 * (xz + wy);
  r.At(1, 0) = 2 * (xy + wz);
  r.At(1, 1) = 1 - 2 * (xx + zz);
  r.At(1, 2) = 2 * (yz - wx);
  r.At(2, 0) = 2 * (xz - wy);
  r.At(2, 1) = 2 * (yz + wx);
  r.At(2, 2) = 1 - 2 * (xx + yy);
  return r;
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = Rotation(q);
  // Multiplying each column of the rotation by one scale factor equals Rotation * Scaling without
  // a full product, so scale acts along the object's own axes before it turns.
  for (int row = 0; row < 3; ++row) {
    r.At(row, 0) *= s.x;
    r.At(row, 1) *= s.y;
    r.At(row, 2) *= s.z;
  }
  r.At(0, 3) = t.x;
  r.At(1, 3) = t.y;
  r.At(2, 3) = t.z;
  return r;
}

Mat4 Mat4::LookAlong(Vec3 eye, Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  Vec3 s = Cross(f, up).Normalized();
  // When forward is parallel to up, as when looking straight down with y up, the first cross
  // product vanishes and gives no sideways axis, so z stands in for up.
  if (s.SqrMagnitude() < 1e-8f) s = Cross(f, Vec3{0, 0, 1}).Normalized();
  Vec3 u = Cross(s, f);
  Mat4 r;
  r.At(0, 0) = s.x; r.At(0, 1) = s.y; r.At(0, 2) = s.z;
  r.At(1, 0) = u.x; r.At(1, 1) = u.y; r.At(1, 2) = u.z;
  r.At(2, 0) = -f.x; r.At(2, 1) = -f.y; r.At(2, 2) = -f.z;
  // The last column is the rotated eye negated, which moves the eye to the origin. The third row
  // already holds -f, so its sign comes out positive: eye (0,0,5) looking along -z puts the world
  // origin at view z -5.
  r.At(0, 3) = -Dot(s, eye);
  r.At(1, 3) = -Dot(u, eye);
  r.At(2, 3) = Dot(f, eye);
  return r;
}

// Needs n different from f and a non-zero aspect. With n = 1 and f = 3 the depth cells are -2 and
// -3: view z -1 gives -1 / 1 = -1, and view z -3 gives 3 / 3 = 1.
Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
  float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  Mat4 r;
  r.At(0, 0) = t / aspect;
  r.At(1, 1) = t;
  r.At(2, 2) = (f + n) / (n - f);
  r.At(2, 3) = 2 * f * n / (n - f);
  // Copies -z into w, so the later divide shrinks distant points; the identity's 1 at (3,3) must
  // be cleared or it would be added to that distance.
  r.At(3, 2) = -1;
  r.At(3, 3) = 0;
  return r;
}

// Maps each range linearly onto -1..1 and leaves w at 1. With l = 0 and r_ = 800, x 0 goes to -1
// and 800 to 1. Opposite bounds must differ; passing b greater than t flips y.
Mat4 Mat4::Ortho(float l, float r_, float b, float t, float n, float f) {
  Mat4 r;
  r.At(0, 0) = 2 / (r_ - l);
  r.At(1, 1) = 2 / (t - b);
  r.At(2, 2) = -2 / (f - n);
  r.At(0, 3) = -(r_ + l) / (r_ - l);
  r.At(1, 3) = -(t + b) / (t - b);
  r.At(2, 3) = -(f + n) / (f - n);
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  // The product is gathered in a separate matrix, so assigning the result back to either operand
  // is fine.
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(rr, k) * o.At(k, c);
      r.At(rr, c) = s;
    }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z + At(0, 3) * v.w,
          At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z + At(1, 3) * v.w,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z + At(2, 3) * v.w,
          At(3, 0) * v.x + At(3, 1) * v.y + At(3, 2) * v.z + At(3, 3) * v.w};
}

Vec3 Mat4::TransformPoint(Vec3 p) const {
  Vec4 v = *this * Vec4{p.x, p.y, p.z, 1};
  // Keeps the divide finite for points on the plane where w is 0. Larger negative w, from points
  // behind a perspective camera, is kept, so their x and y come out mirrored.
  float w = std::fabs(v.w) > 1e-9f ? v.w : 1e-9f;
  return {v.x / w, v.y / w, v.z / w};
}

// Computes the adjugate from cofactors and divides it by the determinant, so it handles
// projections as well as affine matrices.
Mat4 Mat4::Inverse() const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the first stored column, reusing the cofactors already in inv.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A near-singular matrix yields the identity, which callers cannot tell from a real result. Tiny
  // scales count too: a uniform 0.00005 has determinant 1.25e-13 and falls under the limit.
  if (std::fabs(det) < 1e-12f) return r;
  det = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
  return r;
}

}  // namespace fh
