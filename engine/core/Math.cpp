#include "engine/core/Math.h"

namespace fh {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::Euler(Vec3 d) {
  Quat qx = AngleAxis(d.x, Vec3::Right());
  Quat qy = AngleAxis(d.y, Vec3::Up());
  Quat qz = AngleAxis(d.z, Vec3::Forward());
  return qy * qx * qz;
}

static float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

Vec3 Quat::ToEuler() const {
  // Inverse of qy * qx * qz: read the rotation matrix entries.
  float sinX = 2.0f * (w * x - y * z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    ex = std::asin(sinX);
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  }
  return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrMagnitude() < 1e-12f) return Identity();
  Vec3 r = Cross(up, f);
  if (r.SqrMagnitude() < 1e-12f) r = Cross(Vec3{0, 0, 1}, f);
  if (r.SqrMagnitude() < 1e-12f) r = Vec3::Right();
  r = r.Normalized();
  Vec3 u = Cross(f, r);
  // Matrix columns r, u, f -> quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

// Slerp with the angle's cosine (the dot product, not yet made positive) and,
// when known, acos of its absolute value clamped to 1.
static Quat SlerpFrom(Quat a, Quat b, float t, float cosom, const float* knownOmega) {
  t = Clamp01(t);
  if (cosom < 0) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0, s1;
  if (1.0f - cosom > 1e-6f) {
    float omega = knownOmega ? *knownOmega : std::acos(std::min(cosom, 1.0f));
    float sinom = std::sin(omega);
    s0 = std::sin((1.0f - t) * omega) / sinom;
    s1 = std::sin(t * omega) / sinom;
  } else {
    s0 = 1.0f - t;
    s1 = t;
  }
  return Quat{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w}
      .Normalized();
}

static float QuatDot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat Quat::Slerp(Quat a, Quat b, float t) { return SlerpFrom(a, b, t, QuatDot(a, b), nullptr); }

float Quat::Angle(Quat a, Quat b) {
  float d = std::fabs(QuatDot(a, b));
  d = std::min(d, 1.0f);
  return d > 1.0f - 1e-7f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

// Angle and Slerp as above, the dot product and its acos computed once
// (acos is even at zero, so the sign Slerp's test leaves on a zero does not matter).
Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
  const float dot = QuatDot(from, to);
  const float d = std::min(std::fabs(dot), 1.0f);
  if (d > 1.0f - 1e-7f) return to;
  const float omega = std::acos(d);
  const float angle = 2.0f * omega * kRad2Deg;
  if (angle <= 1e-5f) return to;
  return SlerpFrom(from, to, std::min(1.0f, maxDegrees / angle), dot, &omega);
}

}  // namespace fh
