#include "engine/nav/DiscSeparation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>

namespace fh {

namespace {

constexpr size_t kDiscPad = 4;     // readable places after the last disc
constexpr float kPushShare = 0.25f;  // of the overlap, to each side, per frame
constexpr float kPushSide = 0.3f;    // sideways share, to each one's right
// The first `left` of four lanes.
constexpr unsigned kLanesLeft[5] = {0, 1, 3, 7, 15};
// For each mask of four lanes: the lanes set, in order (0 after them), and how many.
alignas(16) constexpr int kSetLanes[16][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                              {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                              {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                              {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
constexpr int kSetCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// v's whole part, for v in [0, top]; top above, 0 for less or not a number.
inline int WholeUpTo(float v, int top) {
  return v >= 0 ? (v < static_cast<float>(top) ? static_cast<int>(v) : top) : 0;
}

// Disc i's reach for four discs at a time.
struct Probe {
#if defined(__SSE2__)
  __m128 x, z, r;
  __m128i index;
  Probe(float px, float pz, float pr, int i)
      : x(_mm_set1_ps(px)), z(_mm_set1_ps(pz)), r(_mm_set1_ps(pr)), index(_mm_set1_epi32(i)) {}
#else
  float x, z, r;
  int index;
  Probe(float px, float pz, float pr, int i) : x(px), z(pz), r(pr), index(i) {}
#endif
};

// Bit k set when the disc at xs[k], zs[k], rs[k] is not clearly apart from the
// probe's: !(d2 >= reach * reach), the test of PushPair, alike in each lane.
inline unsigned Overlapping4(const Probe& p, const float* xs, const float* zs, const float* rs) {
#if defined(__SSE2__)
  // The differences taken the other way round: the same magnitudes, so the
  // same squares (and no copy of the probe's registers).
  const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs), p.x), dz = _mm_sub_ps(_mm_loadu_ps(zs), p.z);
  const __m128 reach = _mm_add_ps(_mm_loadu_ps(rs), p.r);
  const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d2, _mm_mul_ps(reach, reach))));
#else
  unsigned m = 0;
  for (int k = 0; k < 4; ++k) {
    float dx = p.x - xs[k], dz = p.z - zs[k], reach = p.r + rs[k];
    if (!(dx * dx + dz * dz >= reach * reach)) m |= 1u << k;
  }
  return m;
#endif
}

// Bit k set when items[k] comes after the probe's disc.
inline unsigned After4(const Probe& p, const int* items) {
#if defined(__SSE2__)
  const __m128i later = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(items)), p.index);
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(later)));
#else
  unsigned m = 0;
  for (int k = 0; k < 4; ++k)
    if (items[k] > p.index) m |= 1u << k;
  return m;
#endif
}

#if defined(__SSE2__)
using Places4 = __m128i;  // a group's first place, in each lane
inline Places4 PlacesAt(int k) { return _mm_set1_epi32(k); }
inline Places4 NextGroup(Places4 at) { return _mm_add_epi32(at, _mm_set1_epi32(4)); }
#else
using Places4 = int;
inline Places4 PlacesAt(int k) { return k; }
inline Places4 NextGroup(Places4 at) { return at + 4; }
#endif

// The places of the lanes set in m (of the group at `at`), in lane order,
// written at out[count] on without a branch (four always written); the new count.
inline int Append(int* out, int count, unsigned m, Places4 at) {
#if defined(__SSE2__)
  const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kSetLanes[m]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), _mm_add_epi32(lanes, at));
#else
  for (int l = 0; l < 4; ++l) out[count + l] = at + kSetLanes[m][l];
#endif
  return count + kSetCount[m];
}

// The push of the pair (i, j), whose discs overlap, to be added to i's and
// taken from j's.
inline Vec3 PairPush(size_t i, size_t j, float dx, float dz, float reach) {
  const float d2 = dx * dx + dz * dz;
  const float d = std::sqrt(d2);
  Vec3 nrm;
  if (d > 1e-5f) {
    nrm = {dx / d, 0, dz / d};
  } else {
    // Same spot: a direction from the pair's indices.
    float ang = static_cast<float>(i * 7 + j * 13) * 2.39996323f;
    nrm = {std::cos(ang), 0, std::sin(ang)};
  }
  Vec3 right{nrm.z, 0, -nrm.x};
  return (nrm + right * kPushSide) * ((reach - d) * kPushShare);
}

// Disc i's push (four floats a disc: x, y, z and a 0 beside them), read and
// written whole; lane by lane, sums of them are the sums of their Vec3s.
#if defined(__SSE2__)
inline __m128 LoadPush(const float* pushes, size_t i) { return _mm_loadu_ps(pushes + 4 * i); }
inline void StorePush(float* pushes, size_t i, __m128 p) { _mm_storeu_ps(pushes + 4 * i, p); }
inline __m128 PushOf(Vec3 p) { return _mm_setr_ps(p.x, p.y, p.z, 0); }
#else
inline Vec3 LoadPush(const float* pushes, size_t i) { return {pushes[4 * i], pushes[4 * i + 1], pushes[4 * i + 2]}; }
inline void StorePush(float* pushes, size_t i, Vec3 p) {
  pushes[4 * i] = p.x, pushes[4 * i + 1] = p.y, pushes[4 * i + 2] = p.z;
}
inline Vec3 PushOf(Vec3 p) { return p; }
#endif

}  // namespace

// Disc i pushed against the discs at the first `count` hit places of the
// cell-ordered arrays, in that order. Four pushes are computed at a time, each
// lane with PairPush's operations in its order (a pair on one spot takes
// PairPush itself); they are summed one by one, x, y and z side by side.
void DiscSeparation::PushHits(size_t i, int count) {
  const float ax = x_[i], az = z_[i], ar = r_[i];
  const float *sx = sortedX_.data(), *sz = sortedZ_.data(), *sr = sortedR_.data();
  const int *places = hitPlaces_.data(), *items = items_.data();
  float* pushes = pushes_.data();
#if defined(__SSE2__)
  __m128 sum = LoadPush(pushes, i);
  const __m128 side = _mm_set1_ps(kPushSide), share = _mm_set1_ps(kPushShare);
  const __m128 vx = _mm_set1_ps(ax), vz = _mm_set1_ps(az), vr = _mm_set1_ps(ar);
  for (int g = 0; g < count; g += 4) {
    // Places past the count are left from before, still within the arrays.
    const int *at = places + g;
    const __m128 dx = _mm_sub_ps(vx, _mm_setr_ps(sx[at[0]], sx[at[1]], sx[at[2]], sx[at[3]]));
    const __m128 dz = _mm_sub_ps(vz, _mm_setr_ps(sz[at[0]], sz[at[1]], sz[at[2]], sz[at[3]]));
    const __m128 reach = _mm_add_ps(vr, _mm_setr_ps(sr[at[0]], sr[at[1]], sr[at[2]], sr[at[3]]));
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)));
    const unsigned apart = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(d, _mm_set1_ps(1e-5f))));
    const __m128 nx = _mm_div_ps(dx, d), nz = _mm_div_ps(dz, d);
    const __m128 s = _mm_mul_ps(_mm_sub_ps(reach, d), share);
    // (nrm + right * side) * s, right = (nrm.z, 0, -nrm.x); turned into one
    // push (x, y, z, 0) a lane.
    __m128 p0 = _mm_mul_ps(_mm_add_ps(nx, _mm_mul_ps(nz, side)), s);
    __m128 p1 = _mm_mul_ps(_mm_setzero_ps(), s);
    __m128 p2 = _mm_mul_ps(_mm_add_ps(nz, _mm_mul_ps(_mm_xor_ps(nx, _mm_set1_ps(-0.0f)), side)), s);
    __m128 p3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    const __m128 lane[4] = {p0, p1, p2, p3};
    const int lanes = std::min(4, count - g);
    for (int l = 0; l < lanes; ++l) {
      const size_t j = static_cast<size_t>(items[at[l]]);
      const __m128 push =
          (apart >> l & 1) ? lane[l] : PushOf(PairPush(i, j, ax - sx[at[l]], az - sz[at[l]], ar + sr[at[l]]));
      sum = _mm_add_ps(sum, push);
      StorePush(pushes, j, _mm_sub_ps(LoadPush(pushes, j), push));
    }
  }
  StorePush(pushes, i, sum);
#else
  Vec3 sum = LoadPush(pushes, i);
  for (int h = 0; h < count; ++h) {
    const int at = places[h];
    const size_t j = static_cast<size_t>(items[at]);
    const Vec3 push = PairPush(i, j, ax - sx[at], az - sz[at], ar + sr[at]);
    sum += push;
    StorePush(pushes, j, LoadPush(pushes, j) - push);
  }
  StorePush(pushes, i, sum);
#endif
}

void DiscSeparation::Reserve(size_t capacity) {
  const size_t padded = capacity + kDiscPad;
  if (x_.size() >= padded) return;
  for (auto* v : {&x_, &z_, &r_, &sortedX_, &sortedZ_, &sortedR_}) v->resize(padded);
  cellX_.resize(padded);
  cellZ_.resize(padded);
  items_.resize(padded);
  placeOf_.resize(capacity);
  pushes_.resize(4 * capacity);
  hits_.resize(capacity);
  hitsB_.resize(capacity);
  hitPlaces_.resize(padded);
}

void DiscSeparation::Run(size_t n, size_t pairwise) {
  if (n < 2) return;
  float minx = INFINITY, minz = INFINITY, maxx = -INFINITY, maxz = -INFINITY, maxr = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Four at a time; minps(x, m) is std::min(m, x) and maxps(x, m) std::max(m, x),
  // a NaN left out alike. Which zero a bound keeps does not change any cell.
  __m128 lox = _mm_set1_ps(minx), loz = lox, hix = _mm_set1_ps(maxx), hiz = hix, hir = _mm_setzero_ps();
  for (; i + 4 <= n; i += 4) {
    const __m128 x = _mm_loadu_ps(&x_[i]), z = _mm_loadu_ps(&z_[i]);
    lox = _mm_min_ps(x, lox);
    hix = _mm_max_ps(x, hix);
    loz = _mm_min_ps(z, loz);
    hiz = _mm_max_ps(z, hiz);
    hir = _mm_max_ps(_mm_loadu_ps(&r_[i]), hir);
  }
  alignas(16) float lanes[5][4];
  _mm_store_ps(lanes[0], lox);
  _mm_store_ps(lanes[1], hix);
  _mm_store_ps(lanes[2], loz);
  _mm_store_ps(lanes[3], hiz);
  _mm_store_ps(lanes[4], hir);
  for (int l = 0; l < 4; ++l) {
    minx = std::min(minx, lanes[0][l]);
    maxx = std::max(maxx, lanes[1][l]);
    minz = std::min(minz, lanes[2][l]);
    maxz = std::max(maxz, lanes[3][l]);
    maxr = std::max(maxr, lanes[4][l]);
  }
#endif
  for (; i < n; ++i) {
    minx = std::min(minx, x_[i]);
    maxx = std::max(maxx, x_[i]);
    minz = std::min(minz, z_[i]);
    maxz = std::max(maxz, z_[i]);
    maxr = std::max(maxr, r_[i]);
  }
  // Uniform grid with cells of the widest diameter; neighbours are in the 3 x 3 block.
  const float cs = std::max({2 * maxr, (maxx - minx) / 512.0f, (maxz - minz) / 512.0f, 1e-3f});
  // At most 513 cells a side. The bounds only bite on discs that are not
  // finite, which land in a corner cell instead of outside the grid.
  const int nx = WholeUpTo((maxx - minx) / cs, 512) + 1, nz = WholeUpTo((maxz - minz) / cs, 512) + 1;
  i = 0;
#if defined(__SSE2__)
  // WholeUpTo four at a time (places past n get cells never read).
  auto cells4 = [cs](__m128 v, __m128 lo, int top) __attribute__((always_inline)) {
    v = _mm_div_ps(_mm_sub_ps(v, lo), _mm_set1_ps(cs));
    const __m128i below = _mm_castps_si128(_mm_cmplt_ps(v, _mm_set1_ps(static_cast<float>(top))));
    const __m128i whole = _mm_or_si128(_mm_and_si128(below, _mm_cvttps_epi32(v)), _mm_andnot_si128(below, _mm_set1_epi32(top)));
    return _mm_and_si128(whole, _mm_castps_si128(_mm_cmpge_ps(v, _mm_setzero_ps())));
  };
  const __m128 lx = _mm_set1_ps(minx), lz = _mm_set1_ps(minz);
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&cellX_[i]), cells4(_mm_loadu_ps(&x_[i]), lx, nx - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&cellZ_[i]), cells4(_mm_loadu_ps(&z_[i]), lz, nz - 1));
  }
#endif
  for (; i < n; ++i) {
    cellX_[i] = WholeUpTo((x_[i] - minx) / cs, nx - 1);
    cellZ_[i] = WholeUpTo((z_[i] - minz) / cs, nz - 1);
  }
  // Four-wide reads past the last disc read numbers, left out by the lane masks.
  for (size_t k = n; k < n + kDiscPad; ++k) x_[k] = z_[k] = r_[k] = 0;
  if (n <= pairwise)
    Pairwise(n);
  else
    Grid(n, nx, nz);
}

// Every later disc is tested; the overlapping ones of the block are sorted
// into the block's order (by place, stable: each place's in index order).
// Two discs at a time read the later discs once for both (the second's own
// place left out); the first's pushes are summed before the second's.
void DiscSeparation::Pairwise(size_t n) {
  const float *xs = x_.data(), *zs = z_.data(), *rs = r_.data();
  const int *cxs = cellX_.data(), *czs = cellZ_.data();
  float* pushes = pushes_.data();
  const int count = static_cast<int>(n);
  struct Taker {
    int cx, cz, found;
    Hit* hits;
  };
  // The lanes set in m, of the discs from j on, that lie in t's block.
  auto take = [cxs, czs](Taker& t, unsigned m, int j) __attribute__((always_inline)) {
    for (; m; m &= m - 1) {
      const int k = j + std::countr_zero(m);
      const unsigned ox = static_cast<unsigned>(cxs[k] - t.cx + 1), oz = static_cast<unsigned>(czs[k] - t.cz + 1);
      if (ox > 2 || oz > 2) continue;  // outside the block: never met
      const int place = static_cast<int>(oz * 3 + ox);
      int at = t.found++;
      while (at > 0 && t.hits[at - 1].place > place) {
        t.hits[at] = t.hits[at - 1];
        --at;
      }
      t.hits[at] = {place, k};
    }
  };
  auto push = [&](int i, const Taker& t) __attribute__((always_inline)) {
    const float ax = xs[i], az = zs[i], ar = rs[i];
    auto sum = LoadPush(pushes, static_cast<size_t>(i));
    for (int h = 0; h < t.found; ++h) {
      const size_t k = static_cast<size_t>(t.hits[h].j);
      const auto p = PushOf(PairPush(static_cast<size_t>(i), k, ax - xs[k], az - zs[k], ar + rs[k]));
      sum = sum + p;
      StorePush(pushes, k, LoadPush(pushes, k) - p);
    }
    StorePush(pushes, static_cast<size_t>(i), sum);
  };
  for (int i = 0; i + 1 < count; i += 2) {
    const int b = i + 1;
    const Probe pa(xs[i], zs[i], rs[i], i), pb(xs[b], zs[b], rs[b], b);
    Taker ta{cxs[i], czs[i], 0, hits_.data()}, tb{cxs[b], czs[b], 0, hitsB_.data()};
    // From b on: b itself is a later disc of i only.
    unsigned notSelf = ~1u;
    auto both = [&](unsigned left, int j) __attribute__((always_inline)) {
      take(ta, Overlapping4(pa, xs + j, zs + j, rs + j) & left, j);
      take(tb, Overlapping4(pb, xs + j, zs + j, rs + j) & left & notSelf, j);
      notSelf = ~0u;
    };
    // Eight at a time: one test of the two groups' lanes together (overlaps
    // are few here).
    int j = b;
    for (; j + 8 <= count; j += 8) {
      const unsigned ma = Overlapping4(pa, xs + j, zs + j, rs + j) | Overlapping4(pa, xs + j + 4, zs + j + 4, rs + j + 4) << 4;
      const unsigned mb = Overlapping4(pb, xs + j, zs + j, rs + j) | Overlapping4(pb, xs + j + 4, zs + j + 4, rs + j + 4) << 4;
      take(ta, ma, j);
      take(tb, mb & notSelf, j);
      notSelf = ~0u;
    }
    if (j + 4 <= count) {
      both(15u, j);
      j += 4;
    }
    if (j < count) both(kLanesLeft[count - j], j);
    push(i, ta);
    push(b, tb);
  }
}

// Through the grid: each disc reads its block row by row, a row's three cells
// being one run of the cell-ordered arrays, and takes the later overlapping
// discs in the run's order. The run starts after the discs of its first cell
// already met (a cursor per cell, moved on as its discs take their turn).
void DiscSeparation::Grid(size_t n, int nx, int nz) {
  // Counting sort by cell, each cell's discs in index order. Counted into
  // place c + 2 and filled through place c + 1, cell c ends up at
  // cellStart_[c] .. cellStart_[c + 1].
  const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(nz);
  cellStart_.assign(cells + 2, 0);
  int* start = cellStart_.data();
  const int *cxs = cellX_.data(), *czs = cellZ_.data();
  for (size_t i = 0; i < n; ++i) ++start[static_cast<size_t>(czs[i]) * nx + cxs[i] + 2];
  for (size_t c = 2; c < cells + 2; ++c) start[c] += start[c - 1];
  float *sx = sortedX_.data(), *sz = sortedZ_.data(), *sr = sortedR_.data();
  int* items = items_.data();
  for (size_t i = 0; i < n; ++i) {
    const int at = start[static_cast<size_t>(czs[i]) * nx + cxs[i] + 1]++;
    items[at] = static_cast<int>(i);
    placeOf_[i] = at;
    sx[at] = x_[i];
    sz[at] = z_[i];
    sr[at] = r_[i];
  }
  for (size_t k = n; k < n + kDiscPad; ++k) sx[k] = sz[k] = sr[k] = 0, items[k] = -1;
  cursor_.assign(start, start + cells);

  const float *xs = x_.data(), *zs = z_.data(), *rs = r_.data();
  const int* placeOf = placeOf_.data();
  int* cursor = cursor_.data();
  int* places = hitPlaces_.data();
  const int count = static_cast<int>(n);
  for (int i = 0; i < count; ++i) {
    const float ax = xs[i], az = zs[i], ar = rs[i];
    const int cx = cxs[i], cz = czs[i];
    ++cursor[static_cast<size_t>(cz) * nx + cx];  // i itself, the first of its cell not yet met
    // Met: from here on i reads as far from every disc with a finite centre
    // and a radius (the difference infinite, its square too, never below a
    // reach's square), so such a disc's runs need no test of the order.
    const int own = placeOf[i];
    sx[own] = sz[own] = INFINITY;
    sr[own] = 0;
    const bool finite = std::isfinite(ax) && std::isfinite(az) && !std::isnan(ar);
    const int x0 = std::max(0, cx - 1), x1 = std::min(nx - 1, cx + 1);
    const Probe probe(ax, az, ar, i);
    int found = 0;
    // A row's run, four at a time: the later overlapping discs' places
    // appended. The run of a probe that is not finite also holds earlier
    // discs that test as overlapping, left out by their indices.
    auto scan = [&]<bool kByIndex>(int k, int end) __attribute__((always_inline)) {
      auto near = [&](int k) __attribute__((always_inline)) {
        const unsigned m = Overlapping4(probe, sx + k, sz + k, sr + k);
        return kByIndex ? m & After4(probe, items + k) : m;
      };
      Places4 at = PlacesAt(k);
      for (; k + 4 <= end; k += 4, at = NextGroup(at)) found = Append(places, found, near(k), at);
      if (k < end) found = Append(places, found, near(k) & kLanesLeft[end - k], at);
    };
    const int z1 = std::min(nz - 1, cz + 1);
    for (int z = std::max(0, cz - 1); z <= z1; ++z) {
      const size_t row = static_cast<size_t>(z) * nx;
      if (finite)
        scan.template operator()<false>(cursor[row + x0], start[row + x1 + 1]);
      else
        scan.template operator()<true>(cursor[row + x0], start[row + x1 + 1]);
    }
    if (found) PushHits(static_cast<size_t>(i), found);
  }
}

}  // namespace fh
