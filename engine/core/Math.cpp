#include "engine/core/Math.h"

#include <cstring>
#include <limits>

namespace fh {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  // Quaternions store the half angle: 90 degrees about up gives h = pi/4, so y and w both come out
  // near 0.7071.
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

namespace {

// AngleAxis about a unit axis (1, 0, 0), (0, 1, 0) or (0, 0, 1): its length is
// 1 exactly, so normalizing it divides each component by 1 and changes nothing.
Quat AxisTurn(float degrees, float ax, float ay, float az) {
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {ax * s, ay * s, az * s, std::cos(h)};
}

}  // namespace

Quat Quat::Euler(Vec3 d) {
  Quat qx = AxisTurn(d.x, 1, 0, 0);
  Quat qy = AxisTurn(d.y, 0, 1, 0);
  Quat qz = AxisTurn(d.z, 0, 0, 1);
  return qy * qx * qz;
}

static float WrapDegrees(float a) {
  // fmod by 360 returns a finite value smaller than 360 as it is.
  if (!(std::fabs(a) < 360.0f)) a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

Vec3 Quat::ToEuler() const {
  // Inverse of qy * qx * qz: read the rotation matrix entries.
  float sinX = 2.0f * (w * x - y * z);
  // Rounding can push the sine just past 1, where asin returns NaN.
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  // At a pitch of 90 degrees up or down, yaw and roll turn about the same axis. Roll is set to 0
  // and yaw takes both: Euler(90, 30, 10) reads back as about (90, 20, 0).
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

namespace {

bool SameFloatBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// LookRotation below for a forward (x, +0, z) on the ground and up (+0, 1, +0),
// with the terms that are known zeros of a known sign or products by one left
// out, and a zero divided by a positive length taken as it is. Every value
// that remains is computed by the same operations in the same order, so the
// result is the general one to the bit. Whatever the shortcut cannot vouch
// for (a length that is not positive and finite) is left to the general code:
// false. The body is inlined in LookRotation.
namespace {

[[gnu::always_inline]] inline bool GroundLook(float x, float z, Quat& out) {
  // forward.Normalized(): x*x + (+0) is x*x.
  const float m = std::sqrt(x * x + z * z);
  if (!(m > 1e-6f && m <= std::numeric_limits<float>::max())) return false;
  const float fx = x / m, fz = z / m;  // f.y = +0 / m = +0
  // r = Cross(up, f) = (fz - (+0), (+0)fx - (+0)fz, (+0) - fx); its squared
  // length (fz*fz + (+0)) + fx*fx is f's, and is about 1.
  const float f2 = fx * fx + fz * fz;
  const float mr = std::sqrt(f2);
  if (!(f2 >= 1e-12f && mr > 1e-6f)) return false;
  const float Rx = fz / mr;
  const float Ry = 0.0f * fx - 0.0f * fz;  // a zero: divided by mr it stays
  const float Rz = (0.0f - fx) / mr;
  // u = Cross(f, r); its x and z are zeros too.
  const float ux = 0.0f * Rz - fz * Ry;
  const float uy = fz * Rx - fx * Rz;
  const float uz = fx * Ry - 0.0f * Rx;
  // Matrix columns r, u, f: m00 Rx, m01 ux, m02 fx; m10 Ry, m11 uy, m12 +0;
  // m20 Rz, m21 uz, m22 fz. A zero minus +0 is itself, and +0 plus a zero is +0.
  const float trace = Rx + uy + fz;
  float s;
  Quat q;
  if (trace > 0) {
    s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {uz, (fx - Rz) / s, Ry - ux, 0.25f * s};
  } else if (Rx > uy && Rx > fz) {
    s = std::sqrt(1.0f + Rx - uy - fz) * 2.0f;
    q = {0.25f * s, ux + Ry, (fx + Rz) / s, uz};
  } else if (uy > fz) {
    s = std::sqrt(1.0f + uy - Rx - fz) * 2.0f;
    q = {ux + Ry, 0.25f * s, 0.0f + uz, (fx - Rz) / s};
  } else {
    s = std::sqrt(1.0f + fz - Rx - uy) * 2.0f;
    q = {(fx + Rz) / s, 0.0f + uz, 0.25f * s, Ry - ux};
  }
  // The zeros were not divided: s must be positive and finite for that.
  if (!(s > 0 && s <= std::numeric_limits<float>::max())) return false;
  out = q.Normalized();
  return true;
}

}  // namespace

bool Quat::LookRotationOnGround(float x, float z, Quat& out) { return GroundLook(x, z, out); }

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Quat ground;
  if (SameFloatBits(forward.y, 0.0f) && SameFloatBits(up.x, 0.0f) && SameFloatBits(up.y, 1.0f) && SameFloatBits(up.z, 0.0f) &&
      GroundLook(forward.x, forward.z, ground))
    return ground;
  return LookRotationFull(forward, up);
}

Quat Quat::LookRotationFull(Vec3 forward, Vec3 up) {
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
// Inlined in Slerp and RotateTowards (the call cost a tenth of it).
[[gnu::always_inline]] static inline Quat SlerpFrom(Quat a, Quat b, float t, float cosom, const float* knownOmega) {
  t = Clamp01(t);
  if (cosom < 0) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0, s1;
  if (1.0f - cosom > 1e-6f) {
    // omega is in (0, pi/2] here, its sine positive: at either end of t the
    // weights are sin(0) / sinom, a zero of t's sign, and sinom / sinom, 1.
    if (t == 1.0f) {
      s0 = 0.0f;
      s1 = 1.0f;
    } else if (t == 0.0f) {
      s0 = 1.0f;
      s1 = t;
    } else {
      float omega = knownOmega ? *knownOmega : std::acos(std::min(cosom, 1.0f));
      float sinom = std::sin(omega);
      s0 = std::sin((1.0f - t) * omega) / sinom;
      s1 = std::sin(t * omega) / sinom;
    }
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
namespace {

// The smallest float c such that every |dot| d >= c is an angle the full code
// finds within maxDegrees (2 acos(d) in degrees, rounded, <= maxDegrees, so
// that its step is 1): cos of the half angle less a margin far beyond the
// roundings of acosf and of the product, taken upwards to a float. For
// maxDegrees in (0, 179); otherwise 2, which no d reaches. Kept for the last
// maxDegrees asked (the agents of a level share one).
float ReachCosine(float maxDegrees) {
  thread_local float kept = std::numeric_limits<float>::quiet_NaN(), keptCos = 2;
  if (std::memcmp(&kept, &maxDegrees, sizeof kept) == 0) return keptCos;
  float c = 2;
  if (maxDegrees > 0 && maxDegrees < 179) {
    const double exact = std::cos(static_cast<double>(maxDegrees) * (1 - 1e-5) * 3.14159265358979323846 / 360);
    c = static_cast<float>(exact);
    if (static_cast<double>(c) < exact) c = std::nextafter(c, 2.0f);
  }
  kept = maxDegrees;
  keptCos = c;
  return c;
}

}  // namespace

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
  const float dot = QuatDot(from, to);
  const float d = std::min(std::fabs(dot), 1.0f);
  if (d > 1.0f - 1e-7f) return to;
  // Within reach: the step is 1, whose weights need no angle (nor its acos).
  if (d >= ReachCosine(maxDegrees)) return SlerpFrom(from, to, 1.0f, dot, nullptr);
  const float omega = std::acos(d);
  const float angle = 2.0f * omega * kRad2Deg;
  if (angle <= 1e-5f) return to;
  return SlerpFrom(from, to, std::min(1.0f, maxDegrees / angle), dot, &omega);
}

}  // namespace fh
