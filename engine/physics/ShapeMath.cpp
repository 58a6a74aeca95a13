#include "engine/physics/ShapeMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace fh::phys {

namespace {

// Boxes and prisms scaled below this on any axis are marked invalid, since the move to their local
// frame divides by the scale.
constexpr float kMinScale = 1e-6f;

float Axis(Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
Vec3 UnitAxis(int i) { return i == 0 ? Vec3{1, 0, 0} : (i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}); }
Vec3 Min3(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 Max3(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
Vec3 Div(Vec3 a, Vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
Vec3 Abs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }

// (cos, sin) of 30-degree steps: hex corners and side normals without trig.
constexpr float kC30 = 0.866025404f;
// Entry i points at i * 30 degrees. Pointy-top corner 5 is (3 + 10) % 12 = 1, at 30 degrees, and
// pointy-top side 1 is entry 2, at 60. Corners and sides use entries of opposite parity, so a side
// normal falls midway between two corners.
constexpr float kDirs[12][2] = {{1, 0},     {kC30, 0.5f},   {0.5f, kC30},   {0, 1},     {-0.5f, kC30}, {-kC30, 0.5f},
                                {-1, 0},    {-kC30, -0.5f}, {-0.5f, -kC30}, {0, -1},    {0.5f, -kC30}, {kC30, -0.5f}};
// Corner k of a hexagon: pointy-top starts at 90 degrees, flat-top at 0.
int HexCorner(bool pointyTop, int k) { return (pointyTop ? 3 + 2 * k : 2 * k) % 12; }
// Side normal k: pointy-top starts at 0 degrees, flat-top at 30.
int HexSide(bool pointyTop, int k) { return pointyTop ? 2 * k : 2 * k + 1; }

// By the bits: a zero of either sign; a finite number.
[[gnu::always_inline]] inline bool IsZero(float f) { return (std::bit_cast<uint32_t>(f) & 0x7fffffffu) == 0; }
[[gnu::always_inline]] inline bool IsFinite(float f) {
  return (std::bit_cast<uint32_t>(f) & 0x7f800000u) != 0x7f800000u;
}

// Bounds of the core segment grown by the radius; a, b and r must be set first. A sphere has a
// equal to b.
[[gnu::always_inline]] inline void CoreBounds(WorldShape& s) {
  Vec3 r{s.r, s.r, s.r};
  s.box = {Min3(s.a, s.b) - r, Max3(s.a, s.b) + r};
}

// Starts from the first corner, so at least one must have been filled in.
void PolyBounds(WorldShape& s) {
  s.box = {s.verts[0], s.verts[0]};
  for (int i = 1; i < s.nverts; ++i) {
    s.box.min = Min3(s.box.min, s.verts[i]);
    s.box.max = Max3(s.box.max, s.verts[i]);
  }
}

// Forced inline, like CoreBounds and Support: hot in the contact pass.
[[gnu::always_inline]] inline Vec3 ToWorld(const WorldShape& s, Vec3 local) {
  return s.origin + s.rot * Scale(s.scale, local);
}
// Undoes ToWorld in reverse order: translation, rotation, then scale. It needs a scale without
// zeros, which the `valid` flag of boxes and prisms ensures.
Vec3 ToLocal(const WorldShape& s, Vec3 world) { return Div(s.rot.Inverse() * (world - s.origin), s.scale); }

// Outward planes n.x <= d of a polytope in its local frame.
int LocalPlanes(const WorldShape& s, Vec3* n, float* d) {
  // The planes ignore scale, so points and rays have to be brought through ToLocal first. Returns
  // 6 or 8 planes; the callers' arrays hold 8.
  const Vec3 c = s.lcenter;
  if (s.kind == ColliderShape::Box) {
    for (int i = 0; i < 3; ++i) {
      Vec3 e = UnitAxis(i);
      // With centre 1 and half size 2 the distances are 3 for the positive side and 1 for the
      // negative, which covers -1 to 3.
      float ci = Axis(c, i), hi = Axis(s.half, i);
      n[2 * i] = e;
      d[2 * i] = ci + hi;
      n[2 * i + 1] = -e;
      d[2 * i + 1] = hi - ci;
    }
    return 6;
  }
  // half.x is the distance to a corner; the sides are closer by cos 30. A radius of 2 puts them at
  // about 1.73.
  const float apothem = s.half.x * kC30;
  for (int k = 0; k < 6; ++k) {
    const float* dir = kDirs[HexSide(s.pointyTop, k)];
    n[k] = {dir[0], 0, dir[1]};
    d[k] = Dot(n[k], c) + apothem;
  }
  n[6] = {0, 1, 0};
  d[6] = c.y + s.half.y;
  n[7] = {0, -1, 0};
  d[7] = s.half.y - c.y;
  return 8;
}

// Solves the quadratic with leading term 1, so dir must be a unit vector. From 5 units away
// towards radius 1: b = -5, cc = 24, disc = 1, and t = 5 - 1 = 4.
bool RaySphere(Vec3 o, Vec3 dir, Vec3 c, float r, float& t) {
  Vec3 oc = o - c;
  float cc = Dot(oc, oc) - r * r;
  if (cc < 0) return false;  // starts inside
  float b = Dot(oc, dir);
  float disc = b * b - cc;
  if (disc < 0) return false;
  float tt = -b - std::sqrt(disc);
  // The nearer crossing lies behind the origin. As the origin isn't inside, the whole sphere is
  // behind.
  if (tt < 0) return false;
  t = tt;
  return true;
}

// Tries the cylinder wall first and the two end spheres if that gives nothing. The terms are
// doubles because h subtracts large products that can nearly cancel.
bool RayCapsule(Vec3 o, Vec3 dir, Vec3 pa, Vec3 pb, float r, float& t) {
  if (PointSegmentSqrDistance(o, pa, pb) < r * r) return false;
  double best = INFINITY;
  Vec3 ba = pb - pa, oa = o - pa;
  double baba = Dot(ba, ba), bard = Dot(ba, dir), baoa = Dot(ba, oa), rdoa = Dot(dir, oa), oaoa = Dot(oa, oa);
  double a = baba - bard * bard;
  // Skips the wall when the core has no length or the ray runs along it, as `a` would then be zero
  // or nearly so; such rays can hit just the ends.
  if (baba > 1e-12 && a > 1e-9 * baba) {
    double b = baba * rdoa - baoa * bard;
    double c = baba * oaoa - baoa * baoa - double(r) * r * baba;
    double h = b * b - a * c;
    if (h >= 0) {
      double tt = (-b - std::sqrt(h)) / a;
      double y = baoa + tt * bard;
      // y is the position along the core multiplied by the core's length. For a core of length 4,
      // baba is 16 and y = 8 is the middle; outside 0 to 16 the wall has ended.
      if (y > 0 && y < baba && tt >= 0) best = tt;
    }
  }
  if (best == INFINITY) {
    float ts;
    if (RaySphere(o, dir, pa, r, ts)) best = ts;
    if (RaySphere(o, dir, pb, r, ts) && ts < best) best = ts;
  }
  if (best == INFINITY) return false;
  t = static_cast<float>(best);
  return true;
}

// Farthest point of the shape along d, the one question GJK asks of a shape. Polytopes answer from
// their corners, so these must have been computed; round shapes move from the farther core end by
// the radius.
[[gnu::always_inline]] inline Vec3 Support(const WorldShape& s, Vec3 d) {
  if (s.kind == ColliderShape::Sphere || s.kind == ColliderShape::Capsule) {
    Vec3 p = Dot(d, s.b - s.a) > 0 ? s.b : s.a;
    float m = d.Magnitude();
    return m > 0 ? p + d * (s.r / m) : p;
  }
  int best = 0;
  float bestDot = Dot(s.verts[0], d);
  for (int i = 1; i < s.nverts; ++i) {
    float v = Dot(s.verts[i], d);
    if (v > bestDot) {
      bestDot = v;
      best = i;
    }
  }
  return s.verts[best];
}

// Boolean GJK on the Minkowski difference a - b.
struct Simplex {
  // Newest point first; the region tests below rely on p[0] being the last one added.
  Vec3 p[4];
  int n = 0;
  void PushFront(Vec3 v) {
    for (int i = std::min(n, 3); i > 0; --i) p[i] = p[i - 1];
    p[0] = v;
    n = std::min(n + 1, 4);
  }
  void Set(Vec3 a) { p[0] = a; n = 1; }
  void Set(Vec3 a, Vec3 b) { p[0] = a; p[1] = b; n = 2; }
  void Set(Vec3 a, Vec3 b, Vec3 c) { p[0] = a; p[1] = b; p[2] = c; n = 3; }
};

// Strict, so a perpendicular direction counts as not facing.
bool Same(Vec3 a, Vec3 b) { return Dot(a, b) > 0; }

// Reduces the segment to the part nearest the origin and aims dir from there towards it. If the
// origin is on the line, the double cross product is zero, which Gjk reads as contact. A segment
// encloses no volume, hence false.
bool Line(Simplex& s, Vec3& dir) {
  Vec3 a = s.p[0], b = s.p[1], ab = b - a, ao = -a;
  if (Same(ab, ao)) {
    dir = Cross(Cross(ab, ao), ab);
  } else {
    s.Set(a);
    dir = ao;
  }
  return false;
}

bool Triangle(Simplex& s, Vec3& dir) {
  Vec3 a = s.p[0], b = s.p[1], c = s.p[2];
  Vec3 ab = b - a, ac = c - a, ao = -a, abc = Cross(ab, ac);
  // The origin is beyond edge ac. If it isn't ahead along ac either, the choice is left to edge ab
  // or the point a.
  if (Same(Cross(abc, ac), ao)) {
    if (Same(ac, ao)) {
      s.Set(a, c);
      dir = Cross(Cross(ac, ao), ac);
      return false;
    }
    s.Set(a, b);
    return Line(s, dir);
  }
  if (Same(Cross(ab, abc), ao)) {
    s.Set(a, b);
    return Line(s, dir);
  }
  if (Same(abc, ao)) {
    dir = abc;
  } else {
    // Swapping b and c turns the winding, so the stored face's normal points towards the origin.
    // Tetrahedron depends on that to know which way its faces look.
    s.Set(a, c, b);
    dir = -abc;
  }
  return false;
}

// Checks the three faces that meet at the newest point. The face opposite needs no test, because a
// was searched for on the origin's side of it. Behind all three, the origin is enclosed and the
// shapes overlap.
bool Tetrahedron(Simplex& s, Vec3& dir) {
  Vec3 a = s.p[0], b = s.p[1], c = s.p[2], d = s.p[3];
  Vec3 ab = b - a, ac = c - a, ad = d - a, ao = -a;
  Vec3 abc = Cross(ab, ac), acd = Cross(ac, ad), adb = Cross(ad, ab);
  if (Same(abc, ao)) {
    s.Set(a, b, c);
    return Triangle(s, dir);
  }
  if (Same(acd, ao)) {
    s.Set(a, c, d);
    return Triangle(s, dir);
  }
  if (Same(adb, ao)) {
    s.Set(a, d, b);
    return Triangle(s, dir);
  }
  return true;
}

// Two convex shapes overlap when their difference a - b contains the origin. The loop grows a
// simplex towards the origin until it encloses it or a direction proves that it can't.
bool Gjk(const WorldShape& A, const WorldShape& B) {
  Vec3 dir = B.box.Center() - A.box.Center();
  // Coinciding centres give no direction, so any fixed one serves as a start.
  if (dir.SqrMagnitude() < 1e-12f) dir = {1, 0, 0};
  Simplex s;
  Vec3 p = Support(A, dir) - Support(B, -dir);
  s.PushFront(p);
  dir = -p;
  for (int iter = 0; iter < 64; ++iter) {
    if (dir.SqrMagnitude() < 1e-14f) return true;  // origin on the simplex
    p = Support(A, dir) - Support(B, -dir);
    // Even the farthest point this way doesn't pass the origin, so a plane separates the shapes.
    // Exactly zero counts as separated here.
    if (Dot(p, dir) <= 0) return false;
    s.PushFront(p);
    bool inside = false;
    switch (s.n) {
      case 2: inside = Line(s, dir); break;
      case 3: inside = Triangle(s, dir); break;
      default: inside = Tetrahedron(s, dir); break;
    }
    if (inside) return true;
  }
  // If 64 rounds bring no decision, the shapes count as apart.
  return false;
}

bool IsRound(const WorldShape& s) { return s.kind == ColliderShape::Sphere || s.kind == ColliderShape::Capsule; }

// Points of the world in a box's frame without scale (its world half sizes
// are exact there): their offsets from its centre turned back by its rotation.
// A box turned by nothing (a rotation of zero x, y and z and a finite w, the
// level buildings and walls) leaves a finite offset as it is in value: every
// product in the turn has a zero factor, so each part adds a zero, which can
// only change the sign of a zero part. The tests below take such points
// through sums, products, comparisons and divisions by a nonzero, whose
// answers do not tell the two zeros apart, so the turn is skipped then.
// (Out of line: the unturned case keeps its few values in registers.)
[[gnu::noinline]] Vec3 TurnBack(Quat rot, Vec3 d) { return rot.Inverse() * d; }
[[gnu::always_inline]] inline __m128 Lanes(Vec3 v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); }
// Zero x, y, z and a finite w: times (1, 1, 1, 0) all four compare equal to zero.
[[gnu::always_inline]] inline bool Unturned(const Quat& q) {
  const __m128 v = _mm_mul_ps(_mm_loadu_ps(&q.x), _mm_setr_ps(1, 1, 1, 0));
  return _mm_movemask_ps(_mm_cmpeq_ps(v, _mm_setzero_ps())) == 0xf;
}
// The offsets of a and b from the box's centre in its frame, in lanes x, y, z.
[[gnu::always_inline]] inline void InBoxFrame(const WorldShape& box, Vec3 a, Vec3 b, __m128& pa, __m128& pb) {
  const __m128 c = Lanes(box.wcenter);
  pa = _mm_sub_ps(Lanes(a), c);
  pb = _mm_sub_ps(Lanes(b), c);
  // Finite lanes times zero are zero, the others NaN.
  const __m128 zero = _mm_setzero_ps();
  const bool finite = (_mm_movemask_ps(_mm_cmpord_ps(_mm_mul_ps(pa, zero), _mm_mul_ps(pb, zero))) & 7) == 7;
  if (finite && Unturned(box.rot)) return;
  pa = Lanes(TurnBack(box.rot, a - box.wcenter));
  pb = Lanes(TurnBack(box.rot, b - box.wcenter));
}
// std::clamp(p, -h, h) in each lane: p < -h ? -h : (h < p ? h : p).
[[gnu::always_inline]] inline __m128 ClampLanes(__m128 p, __m128 h, __m128 minusH) {
  const __m128 below = _mm_cmplt_ps(p, minusH), inner = _mm_min_ps(h, p);
  return _mm_or_ps(_mm_and_ps(below, minusH), _mm_andnot_ps(below, inner));
}
// x + y + z, in that order.
[[gnu::always_inline]] inline float SumXYZ(__m128 v) {
  const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)), z = _mm_movehl_ps(v, v);
  return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(v, y), z));
}

bool SphereBox(const WorldShape& sph, const WorldShape& box) {
  __m128 p, same;
  InBoxFrame(box, sph.a, sph.a, p, same);
  const __m128 h = Lanes(box.whalf), d = _mm_sub_ps(p, ClampLanes(p, h, _mm_xor_ps(h, _mm_set1_ps(-0.0f))));
  return SumXYZ(_mm_mul_ps(d, d)) < sph.r * sph.r;
}

// Whether a capsule lies clearly apart from a box, or clearly into it (by
// more than rounding can blur), in the box's frame: the distance from the
// box to the box around the capsule's core is a lower bound of the true
// distance, and that of a point of the core an upper bound. The pairs it
// leaves undecided go to GJK, which answers the decided ones the same way,
// only much slower (a unit standing against a wall is a contact every frame).
// The lanes x, y, z of each vector hold the scalar sums, products, minima
// and maxima of the three axes (the same operations on the same numbers, so
// the same bits), and every sum over the axes adds x, y, then z.
enum class Verdict { Apart, Into, Unsure };
[[gnu::always_inline]] inline Verdict CapsuleAgainstBox(const WorldShape& cap, const WorldShape& box) {
  __m128 pa, pb;
  InBoxFrame(box, cap.a, cap.b, pa, pb);
  const Vec3 hw = box.whalf;
  const __m128 h = Lanes(hw), zero = _mm_setzero_ps(), minusH = _mm_xor_ps(h, _mm_set1_ps(-0.0f));
  const float slack = 1e-3f * (1 + hw.x + hw.y + hw.z);
  // Per axis: lo = std::min(a, b), hi = std::max(a, b), and the gap
  // std::max({0, lo - h, -h - hi}) (the first of the largest: minps and
  // maxps give their second operand on a tie, as the scalar forms keep the
  // first).
  const __m128 lo = _mm_min_ps(pb, pa), hi = _mm_max_ps(pb, pa);
  __m128 gap = _mm_max_ps(_mm_sub_ps(lo, h), zero);
  gap = _mm_max_ps(_mm_sub_ps(minusH, hi), gap);
  const float apart = cap.r * 1.001f + slack;
  if (SumXYZ(_mm_mul_ps(gap, gap)) > apart * apart) return Verdict::Apart;
  // The point of the core nearest the box's centre.
  const __m128 ab = _mm_sub_ps(pb, pa);
  const float len2 = SumXYZ(_mm_mul_ps(ab, ab));
  const float t = len2 > 1e-12f ? std::clamp(-SumXYZ(_mm_mul_ps(pa, ab)) / len2, 0.0f, 1.0f) : 0.0f;
  const __m128 p = _mm_add_ps(pa, _mm_mul_ps(ab, _mm_set1_ps(t)));
  const __m128 d = _mm_sub_ps(p, ClampLanes(p, h, minusH));
  const float into = cap.r * 0.999f - slack;
  if (into > 0 && SumXYZ(_mm_mul_ps(d, d)) < into * into) return Verdict::Into;
  return Verdict::Unsure;
}

}  // namespace

float PointSegmentSqrDistance(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float len2 = Dot(ab, ab);
  // A segment of almost no length is treated as the point a, avoiding a division by zero.
  float t = len2 > 1e-12f ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return SqrDistance(p, a + ab * t);
}

// Finds the closest parameters s and t on the two segments. Spheres come through here as segments
// without length, which the early branches handle without dividing.
float SegmentSegmentSqrDistance(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  const float eps = 1e-12f;
  float s = 0, t = 0;
  if (a <= eps && e <= eps) return Dot(r, r);
  if (a <= eps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = Dot(d1, r);
    if (e <= eps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = Dot(d1, d2);
      float denom = a * e - b * b;
      // Parallel segments have no single closest pair, so s = 0 is taken and t follows from it.
      s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // Once t is clamped, s has to be found again for that end point. From (0,0) to (4,0) against
      // (1,2) to (1,5): s = 0.25 and t = -0.67, so t becomes 0, s stays 4 / 16 = 0.25, and the
      // squared distance is 4.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return SqrDistance(p1 + d1 * s, p2 + d2 * t);
}

WorldShape MakeSphere(Vec3 center, float radius) {
  WorldShape s;
  s.kind = ColliderShape::Sphere;
  s.a = s.b = center;
  s.r = radius;
  s.valid = radius > 0;
  CoreBounds(s);
  return s;
}

WorldShape ComputeShape(const Collider& c, bool corners) {
  WorldShape s;
  ComputeShapeInto(c, corners, s);
  return s;
}

namespace {

// A round shape's core from its centre: the same sums whether the turn's
// parts are fresh or kept. Lane by lane the scalar sums: the centre origin +
// offset, the ends centre -+ half, and CoreBounds' box (std::min(a, b) is
// b < a ? b : a, minps(b, a); std::max(a, b) is a < b ? b : a, maxps(b, a)).
[[gnu::always_inline]] inline void PlaceCore(WorldShape& s, Vec3 offset, Vec3 half) {
  const __m128 wc = _mm_add_ps(Lanes(s.origin), Lanes(offset));
  __m128 a = wc, b = wc;
  if (s.kind != ColliderShape::Sphere) {
    const __m128 h = Lanes(half);
    a = _mm_sub_ps(wc, h);
    b = _mm_add_ps(wc, h);
  }
  const __m128 r = _mm_set1_ps(s.r);
  // box.min, box.max, a, b and r lie end to end: four stores of four lanes,
  // each lane past a Vec3 written again by the next, the last one r itself.
  static_assert(offsetof(WorldShape, a) == offsetof(WorldShape, box) + sizeof(Bounds) &&
                offsetof(WorldShape, b) == offsetof(WorldShape, a) + sizeof(Vec3) &&
                offsetof(WorldShape, r) == offsetof(WorldShape, b) + sizeof(Vec3) &&
                offsetof(Bounds, max) == sizeof(Vec3) && sizeof(Bounds) == 2 * sizeof(Vec3));
  float* at = &s.box.min.x;
  _mm_storeu_ps(at, _mm_sub_ps(_mm_min_ps(b, a), r));
  _mm_storeu_ps(at + 3, _mm_add_ps(_mm_max_ps(b, a), r));
  _mm_storeu_ps(at + 6, a);
  // (b.x, b.y, b.z, r): b's z and r's twice, then b's x, y and the pair's z, r.
  _mm_storeu_ps(at + 9, _mm_shuffle_ps(b, _mm_shuffle_ps(b, r, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0)));
}

static_assert(sizeof(Quat) == sizeof(ShapeCache::Turn::rotation) && sizeof(Vec3) == sizeof(ShapeCache::Turn::scale));
template <typename T>
void CopyBits(const T& v, uint32_t* out) {
  std::memcpy(out, &v, sizeof(T));
}
// Word by word, inlined (a call of memcmp costs more than the words); a
// quaternion's four at once.
template <typename T>
[[gnu::always_inline]] inline bool SameBits(const T& v, const uint32_t* bits) {
  static_assert(sizeof(T) == 12 || sizeof(T) == 16);
  if constexpr (sizeof(T) == 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v)),
                  b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xffff;
  }
  uint32_t w[4] = {};
  std::memcpy(w, &v, sizeof(T));
  return ((w[0] ^ bits[0]) | (w[1] ^ bits[1]) | (w[2] ^ bits[2])) == 0;
}

// A turn about y alone: zero x and z, finite y and w. Such a turn leaves a
// vector (+0, y, +0) of a finite y other than -0 as it is, bit for bit: each
// product in it has a zero factor and is a zero, and a zero added to +0 or to
// a nonzero y leaves it (round to nearest: +0 + -0 is +0).
[[gnu::always_inline]] inline bool AboutY(Quat q) {
  return IsZero(q.x) && IsZero(q.z) && IsFinite(q.y) && IsFinite(q.w);
}
// Whether a round shape's turned parts, the centre rot * v (v its scaled
// local centre) and a capsule's (rot * UnitAxis(axis)) * halfLength, are the
// same for every turn about y: v is such a vector, and so is the y axis.
[[gnu::always_inline]] inline bool Upright(ColliderShape kind, Vec3 v, int axis) {
  return std::bit_cast<uint32_t>(v.x) == 0 && std::bit_cast<uint32_t>(v.z) == 0 && IsFinite(v.y) &&
         std::bit_cast<uint32_t>(v.y) != 0x80000000u && (kind == ColliderShape::Sphere || axis == 1);
}

// `parentVersion` and `version`: the transform's ParentVersion() and Version() now.
void Compute(const Collider& c, bool corners, WorldShape& s, ShapeCache::Turn* turn, uint64_t parentVersion,
             uint64_t version) {
  const Transform& tr = *c.transform();
  s.kind = c.shape();
  s.origin = tr.PositionAt(version);
  s.rot = tr.RotationAt(version);
  s.scale = tr.LossyScale();
  s.lcenter = c.center;
  Vec3 as = Abs(s.scale);
  if (turn) turn->ok = false;
  auto keepTurn = [&](Vec3 offset, Vec3 half, int axis, float halfLength) {
    if (!turn) return;
    turn->upright = Upright(s.kind, Scale(s.scale, c.center), axis);
    turn->aboutY = turn->upright && AboutY(s.rot);
    const Transform* parent = tr.Parent();
    turn->ok = true;
    turn->parent = parent;
    turn->parentVersion = parentVersion;
    CopyBits(tr.LocalRotation(), turn->rotation);
    CopyBits(tr.LocalScale(), turn->scale);
    turn->offset = offset;
    turn->half = half;
    turn->axis = axis;
    turn->halfLength = halfLength;
  };
  switch (c.shape()) {
    case ColliderShape::Sphere: {
      const auto& sp = static_cast<const SphereCollider&>(c);
      const Vec3 offset = s.rot * Scale(s.scale, c.center);
      s.r = std::fabs(sp.radius) * std::max({as.x, as.y, as.z});
      s.valid = s.r > 0;
      PlaceCore(s, offset, {});
      keepTurn(offset, {}, 0, 0);
      return;
    }
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(c);
      const Vec3 offset = s.rot * Scale(s.scale, c.center);
      int ax = std::clamp(cp.direction, 0, 2);
      float radial = std::max(Axis(as, (ax + 1) % 3), Axis(as, (ax + 2) % 3));
      s.r = std::fabs(cp.radius) * radial;
      float halfLen = std::max(0.0f, std::fabs(cp.height) * Axis(as, ax) * 0.5f - s.r);
      Vec3 aw = s.rot * UnitAxis(ax);
      const Vec3 half = aw * halfLen;
      s.valid = s.r > 0;
      PlaceCore(s, offset, half);
      keepTurn(offset, half, ax, halfLen);
      return;
    }
    case ColliderShape::Box: {
      const auto& bx = static_cast<const BoxCollider&>(c);
      const Vec3 wc = ToWorld(s, c.center);
      s.half = Abs(bx.size) * 0.5f;
      s.wcenter = wc;
      s.whalf = Scale(s.half, as);
      s.valid = as.x > kMinScale && as.y > kMinScale && as.z > kMinScale;
      if (!corners) break;
      s.nverts = 8;
      // Corners from the world axes: centre +- each scaled half axis.
      const Vec3 ex = s.rot * Vec3{s.scale.x * s.half.x, 0, 0}, ey = s.rot * Vec3{0, s.scale.y * s.half.y, 0},
                 ez = s.rot * Vec3{0, 0, s.scale.z * s.half.z};
      for (int i = 0; i < 8; ++i)
        s.verts[i] = wc + ((i & 1) ? ex : -ex) + ((i & 2) ? ey : -ey) + ((i & 4) ? ez : -ez);
      PolyBounds(s);
      break;
    }
    case ColliderShape::HexPrism: {
      const auto& hx = static_cast<const HexPrismCollider&>(c);
      const Vec3 wc = ToWorld(s, c.center);
      s.half = {std::fabs(hx.radius), std::fabs(hx.height) * 0.5f, 0};
      s.pointyTop = hx.pointyTop;
      s.valid = as.x > kMinScale && as.y > kMinScale && as.z > kMinScale && s.half.x > 0;
      if (!corners) break;
      s.nverts = 12;
      const Vec3 ex = s.rot * Vec3{s.scale.x * s.half.x, 0, 0}, ey = s.rot * Vec3{0, s.scale.y * s.half.y, 0},
                 ez = s.rot * Vec3{0, 0, s.scale.z * s.half.x};
      for (int k = 0; k < 6; ++k) {
        const float* dir = kDirs[HexCorner(hx.pointyTop, k)];
        Vec3 ring = wc + ex * dir[0] + ez * dir[1];
        s.verts[k] = ring + ey;
        s.verts[k + 6] = ring - ey;
      }
      PolyBounds(s);
      break;
    }
  }
}

// A round shape placed again after its own transform moved or turned, when
// the parent's pose, the local scale and the collider's settings are as they
// were at the last full computation: its size stands, its origin is read,
// and after a turn its rotation and the parts that hang on it.
// The caller has found the transform and the settings those of the slot, and
// read the transform's ParentVersion() and Version().
bool MoveRound(const Transform& tr, ShapeCache::Slot& slot, uint64_t parentVersion, uint64_t version) {
  ShapeCache::Turn& turn = slot.turn;
  if (!turn.ok) return false;
  // Without a parent both versions are 0.
  if (tr.Parent() != turn.parent || parentVersion != turn.parentVersion) return false;
  if (!SameBits(tr.LocalScale(), turn.scale)) return false;
  WorldShape& s = slot.shape;
  s.origin = tr.PositionAt(version);
  const Quat local = tr.LocalRotation();
  if (!SameBits(local, turn.rotation)) {
    s.rot = tr.RotationAt(version);
    // From a turn about y to another (a unit facing its way), an upright
    // shape's parts stand.
    const bool aboutY = AboutY(s.rot);
    if (!(aboutY && turn.aboutY)) {
      turn.offset = s.rot * Scale(s.scale, s.lcenter);
      if (s.kind == ColliderShape::Capsule) turn.half = (s.rot * UnitAxis(turn.axis)) * turn.halfLength;
      turn.aboutY = aboutY && turn.upright;
    }
    CopyBits(local, turn.rotation);
  }
  PlaceCore(s, turn.offset, turn.half);
  return true;
}

}  // namespace

void ComputeShapeInto(const Collider& c, bool corners, WorldShape& s) {
  const uint64_t parentVersion = c.transform()->ParentVersion();
  Compute(c, corners, s, nullptr, parentVersion, c.transform()->VersionOver(parentVersion));
}

// Expects a unit dir and reports nothing when the ray starts inside. On false, t may already have
// been overwritten.
bool RaycastShape(const WorldShape& s, Vec3 o, Vec3 dir, float maxDistance, float& t, Vec3& normal) {
  if (!s.valid) return false;
  switch (s.kind) {
    case ColliderShape::Sphere:
      if (!RaySphere(o, dir, s.a, s.r, t) || t > maxDistance) return false;
      normal = ((o + dir * t) - s.a).Normalized();
      return true;
    case ColliderShape::Capsule: {
      if (!RayCapsule(o, dir, s.a, s.b, s.r, t) || t > maxDistance) return false;
      Vec3 p = o + dir * t;
      Vec3 ab = s.b - s.a;
      float len2 = Dot(ab, ab);
      // The normal points away from the nearest core point, which works for the wall and the ends
      // alike.
      float u = len2 > 1e-12f ? std::clamp(Dot(p - s.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      normal = (p - (s.a + ab * u)).Normalized();
      return true;
    }
    default: break;
  }
  Vec3 n[8];
  float d[8];
  int count = LocalPlanes(s, n, d);
  Vec3 lo = ToLocal(s, o);
  // Not normalized again, so t remains a world distance. Under scale 2, a world length of 4 is 2
  // locally, and ld has length 0.5: 2 / 0.5 = 4.
  Vec3 ld = Div(s.rot.Inverse() * dir, s.scale);
  float tEnter = -INFINITY, tExit = INFINITY;
  int enter = -1;
  // Clips the ray against each plane, keeping the latest entry and the earliest exit. An entry
  // later than an exit means the ray misses the shape.
  for (int i = 0; i < count; ++i) {
    float denom = Dot(n[i], ld);
    float dist = d[i] - Dot(n[i], lo);
    // Running parallel to a plane, the ray misses if it is outside; otherwise that plane sets no
    // limit.
    if (std::fabs(denom) < 1e-12f) {
      if (dist < 0) return false;
      continue;
    }
    float tt = dist / denom;
    if (denom < 0) {
      if (tt > tEnter) {
        tEnter = tt;
        enter = i;
      }
    } else if (tt < tExit) {
      tExit = tt;
    }
    if (tEnter > tExit) return false;
  }
  if (enter < 0 || tEnter < 0 || tEnter > maxDistance) return false;  // inside, behind or too far
  t = tEnter;
  // Normals are divided by the scale, not multiplied, to stay perpendicular to a stretched face:
  // (1, 1, 0) under scale (2, 1, 1) turns towards (0.5, 1, 0).
  normal = (s.rot * Div(n[enter], s.scale)).Normalized();
  return true;
}

// Cheap rejection with a sphere around the shape. It may pass a ray that misses, so a true result
// still needs RaycastShape. It reads neither box nor corners.
bool RayMayHit(const WorldShape& s, Vec3 o, Vec3 dirUnit, float maxDistance) {
  Vec3 c;
  float r;
  if (IsRound(s)) {
    c = (s.a + s.b) * 0.5f;
    r = s.r + (s.b - s.a).Magnitude() * 0.5f;
  } else {
    c = ToWorld(s, s.lcenter);
    Vec3 h = s.kind == ColliderShape::Box ? s.half : Vec3{s.half.x, s.half.y, s.half.x};
    r = Scale(Abs(s.scale), h).Magnitude();
  }
  float t = std::clamp(Dot(c - o, dirUnit), 0.0f, maxDistance);
  // The small margin keeps rounding from rejecting a ray that grazes the shape.
  return SqrDistance(o + dirUnit * t, c) <= r * r * 1.0001f + 1e-6f;
}

bool ContainsPoint(const WorldShape& s, Vec3 p) {
  if (!s.valid) return false;
  // Points exactly on the surface count as inside, for round shapes and for the planes below.
  if (IsRound(s)) return PointSegmentSqrDistance(p, s.a, s.b) <= s.r * s.r;
  Vec3 n[8];
  float d[8];
  int count = LocalPlanes(s, n, d);
  Vec3 l = ToLocal(s, p);
  for (int i = 0; i < count; ++i)
    if (Dot(n[i], l) > d[i]) return false;
  return true;
}

bool OverlapShapes(const WorldShape& a, const WorldShape& b) {
  if (!a.valid || !b.valid || !a.box.Overlaps(b.box)) return false;
  // One branch on the pair of kinds (a unit's capsule against a box first).
  constexpr auto pair = [](ColliderShape x, ColliderShape y) { return static_cast<int>(x) * 4 + static_cast<int>(y); };
  using enum ColliderShape;
  Verdict v = Verdict::Unsure;
  switch (pair(a.kind, b.kind)) {
    case pair(Box, Capsule): v = CapsuleAgainstBox(b, a); break;
    case pair(Capsule, Box): v = CapsuleAgainstBox(a, b); break;
    case pair(Sphere, Box): return SphereBox(a, b);
    case pair(Box, Sphere): return SphereBox(b, a);
    case pair(Sphere, Sphere):
    case pair(Sphere, Capsule):
    case pair(Capsule, Sphere):
    case pair(Capsule, Capsule): {
      const float r = a.r + b.r;
      return SegmentSegmentSqrDistance(a.a, a.b, b.a, b.b) < r * r;
    }
    default: break;
  }
  if (v != Verdict::Unsure) return v == Verdict::Into;
  return Gjk(a, b);
}

namespace {

// Inlined into the shape cache's check, which runs for every collider every pass.
[[gnu::always_inline]] inline void ReadSettings(ShapeKey& k, const Collider& c) {
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  k.settings[0] = bits(c.center.x);
  k.settings[1] = bits(c.center.y);
  k.settings[2] = bits(c.center.z);
  switch (c.shape()) {
    case ColliderShape::Sphere:
      k.settings[3] = bits(static_cast<const SphereCollider&>(c).radius);
      break;
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(c);
      k.settings[3] = bits(cp.radius);
      k.settings[4] = bits(cp.height);
      k.settings[5] = static_cast<uint32_t>(cp.direction);
      break;
    }
    case ColliderShape::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size;
      k.settings[3] = bits(size.x);
      k.settings[4] = bits(size.y);
      k.settings[5] = bits(size.z);
      break;
    }
    case ColliderShape::HexPrism: {
      const auto& hx = static_cast<const HexPrismCollider&>(c);
      k.settings[3] = bits(hx.radius);
      k.settings[4] = bits(hx.height);
      k.settings[5] = hx.pointyTop;
      break;
    }
  }
}

}  // namespace

[[gnu::always_inline]] inline void ReadKey(ShapeKey& k, const Collider& c) {
  k.transform = c.transform();
  k.version = k.transform->Version();
  ReadSettings(k, c);
}

void ReadShapeKey(ShapeKey& k, const Collider& c) { ReadKey(k, c); }

bool SameSettings(const ShapeKey& k, const Collider& c) {
  ShapeKey now;
  ReadSettings(now, c);
  for (int i = 0; i < 6; ++i)
    if (now.settings[i] != k.settings[i]) return false;
  return true;
}

namespace {

// Whether the collider's settings are those a ReadSettings into a fresh key
// gave: the words its kind does not use are zero in both, and so are not read.
[[gnu::always_inline]] inline bool SameSettingsAs(const uint32_t* k, const Collider& c) {
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  if (bits(c.center.x) != k[0] || bits(c.center.y) != k[1] || bits(c.center.z) != k[2]) return false;
  switch (c.shape()) {
    case ColliderShape::Sphere:
      return bits(static_cast<const SphereCollider&>(c).radius) == k[3];
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(c);
      return bits(cp.radius) == k[3] && bits(cp.height) == k[4] && static_cast<uint32_t>(cp.direction) == k[5];
    }
    case ColliderShape::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size;
      return bits(size.x) == k[3] && bits(size.y) == k[4] && bits(size.z) == k[5];
    }
    case ColliderShape::HexPrism: {
      const auto& hx = static_cast<const HexPrismCollider&>(c);
      return bits(hx.radius) == k[3] && bits(hx.height) == k[4] && static_cast<uint32_t>(hx.pointyTop) == k[5];
    }
  }
  return false;
}

// The kept shape computed again (out of line: rare).
[[gnu::noinline]] const WorldShape& Recompute(const Collider& c, ShapeCache::Slot& slot, bool corners,
                                              uint64_t parentVersion, uint64_t version) {
  Compute(c, corners, slot.shape, &slot.turn, parentVersion, version);
  ShapeKey key;
  ReadSettings(key, c);
  key.transform = c.transform();
  key.version = version;
  slot.key = key;
  slot.valid = true;
  return slot.shape;
}

// The kept shape shifted, or computed again (out of line: the check before it
// is what nearly every call does; the computation is a call of its own, so
// that the shift saves fewer registers).
[[gnu::noinline]] const WorldShape& Refresh(const Collider& c, ShapeCache::Slot& slot, bool corners,
                                            uint64_t parentVersion, uint64_t version) {
  const Transform& tr = *c.transform();
  // A kept shape of the same settings and transform that only moved is shifted.
  if (slot.valid && &tr == slot.key.transform && SameSettingsAs(slot.key.settings, c) &&
      MoveRound(tr, slot, parentVersion, version)) {
    slot.key.version = version;
    return slot.shape;
  }
  return Recompute(c, slot, corners, parentVersion, version);
}

}  // namespace

const WorldShape& CachedShape(const Collider& c, bool corners) {
  if (!c.shapeCache_) c.shapeCache_ = new ShapeCache();
  ShapeCache::Slot& slot = c.shapeCache_->slots[corners ? 1 : 0];
  // One walk up the parents for every version read here and in Refresh.
  const Transform& tr = *c.transform();
  const uint64_t parentVersion = tr.ParentVersion();
  const uint64_t version = tr.VersionOver(parentVersion);
  if (slot.valid && version == slot.key.version && &tr == slot.key.transform && SameSettingsAs(slot.key.settings, c))
    return slot.shape;
  return Refresh(c, slot, corners, parentVersion, version);
}

}  // namespace fh::phys
