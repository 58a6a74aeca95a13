#include "engine/nav/DiscSeparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace fh;

namespace {

struct Discs {
  std::vector<float> x, z, r;
  std::vector<Vec3> pushes;  // starting values
  void Add(float px, float pz, float pr, Vec3 push = {}) {
    x.push_back(px);
    z.push_back(pz);
    r.push_back(pr);
    pushes.push_back(push);
  }
};

// The pass written plainly: disc i meets every later disc of each cell of its
// 3 x 3 block, cell by cell in rows, each cell's in index order.
std::vector<Vec3> PlainPushes(const Discs& d) {
  const size_t n = d.x.size();
  std::vector<Vec3> out = d.pushes;
  if (n < 2) return out;
  float minx = INFINITY, minz = INFINITY, maxx = -INFINITY, maxz = -INFINITY, maxr = 0;
  for (size_t i = 0; i < n; ++i) {
    minx = std::min(minx, d.x[i]);
    maxx = std::max(maxx, d.x[i]);
    minz = std::min(minz, d.z[i]);
    maxz = std::max(maxz, d.z[i]);
    maxr = std::max(maxr, d.r[i]);
  }
  const float cs = std::max({2 * maxr, (maxx - minx) / 512.0f, (maxz - minz) / 512.0f, 1e-3f});
  auto whole = [](float v, int top) { return v >= 0 ? (v < static_cast<float>(top) ? static_cast<int>(v) : top) : 0; };
  const int nx = whole((maxx - minx) / cs, 512) + 1, nz = whole((maxz - minz) / cs, 512) + 1;
  std::vector<int> cx(n), cz(n);
  for (size_t i = 0; i < n; ++i) {
    cx[i] = whole((d.x[i] - minx) / cs, nx - 1);
    cz[i] = whole((d.z[i] - minz) / cs, nz - 1);
  }
  for (size_t i = 0; i < n; ++i)
    for (int z = std::max(0, cz[i] - 1); z <= std::min(nz - 1, cz[i] + 1); ++z)
      for (int x = std::max(0, cx[i] - 1); x <= std::min(nx - 1, cx[i] + 1); ++x)
        for (size_t j = i + 1; j < n; ++j) {
          if (cx[j] != x || cz[j] != z) continue;
          float dx = d.x[i] - d.x[j], dz = d.z[i] - d.z[j], reach = d.r[i] + d.r[j];
          float d2 = dx * dx + dz * dz;
          if (d2 >= reach * reach) continue;
          float dist = std::sqrt(d2);
          Vec3 nrm;
          if (dist > 1e-5f) {
            nrm = {dx / dist, 0, dz / dist};
          } else {
            float ang = static_cast<float>(i * 7 + j * 13) * 2.39996323f;
            nrm = {std::cos(ang), 0, std::sin(ang)};
          }
          Vec3 right{nrm.z, 0, -nrm.x};
          Vec3 push = (nrm + right * 0.3f) * ((reach - dist) * 0.25f);
          out[i] += push;
          out[j] -= push;
        }
  return out;
}

// Bit for bit, except that any two NaNs match (which NaN an operation passes
// on may depend on how the compiler ordered its operands).
bool SameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const float u = (&a[i].x)[k], v = (&b[i].x)[k];
      if (!(std::isnan(u) && std::isnan(v)) && std::memcmp(&u, &v, sizeof u) != 0) return false;
    }
  return true;
}

std::vector<Vec3> PassPushes(DiscSeparation& sep, const Discs& d, size_t pairwise) {
  const size_t n = d.x.size();
  sep.Reserve(n);
  std::copy(d.x.begin(), d.x.end(), sep.X());
  std::copy(d.z.begin(), d.z.end(), sep.Z());
  std::copy(d.r.begin(), d.r.end(), sep.R());
  for (size_t i = 0; i < n; ++i) sep.SetPush(i, d.pushes[i]);
  sep.Run(n, pairwise);
  std::vector<Vec3> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = sep.Push(i);
  return out;
}

Discs Crowd(uint32_t seed, int n, float side, float minR, float maxR) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-side / 2, side / 2), radius(minR, maxR);
  Discs d;
  for (int i = 0; i < n; ++i) d.Add(at(rng), at(rng), radius(rng));
  return d;
}

}  // namespace

// Both passes against the plain one, bit for bit, on crowds built to meet the
// edge cases: discs exactly on cell borders, on one spot, wider than their
// cells' share, spread so far that cells outgrow the discs, sizes around the
// lane width and the pairwise limit, leftover pushes (signed zeros among
// them), and discs that are not finite or have a radius without bound. One
// object serves every case, so each also runs over what the larger ones
// before it left in its arrays.
TEST(DiscSeparation, BothPassesSumThePushesInTheBlocksOrder) {
  struct Case {
    const char* name;
    Discs discs;
  };
  std::vector<Case> cases;
  cases.push_back({"dense crowd of 2000", Crowd(1, 2000, 14, 0.15f, 0.45f)});
  {
    // Centres on a lattice of half cells: every other one on a cell border.
    Discs d;
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) d.Add(0.25f * static_cast<float>(i), -3.0f + 0.25f * static_cast<float>(j), 0.25f);
    cases.push_back({"cell borders", d});
  }
  {
    Discs d;
    for (int i = 0; i < 150; ++i) d.Add(i % 3 == 0 ? 1.0f : 1.0f + 1e-6f * static_cast<float>(i % 5), 2.0f, 0.3f);
    cases.push_back({"pile on one spot", d});
  }
  for (int n : {2, 3, 4, 5, 7, 8, 9, 33, 95, 96, 97}) {
    Discs d = Crowd(static_cast<uint32_t>(100 + n), n, 0.4f * std::sqrt(static_cast<float>(n)), 0.2f, 0.35f);
    d.x[1] = d.x[0] + 0.1f, d.z[1] = d.z[0];
    cases.push_back({"small crowd", d});
  }
  {
    // Two clusters far apart: the cells are set by the spread, not the radius.
    Discs d = Crowd(7, 300, 3, 0.2f, 0.4f);
    Discs far = Crowd(8, 300, 3, 0.2f, 0.4f);
    for (size_t i = 0; i < far.x.size(); ++i) d.Add(far.x[i] + 900, far.z[i] - 700, far.r[i]);
    cases.push_back({"spread clusters", d});
  }
  {
    Discs d = Crowd(9, 400, 8, 0.1f, 0.3f);
    d.Add(0, 0, 3.0f);  // one wide disc sets the cells for all
    for (size_t i = 0; i < d.pushes.size(); ++i)
      d.pushes[i] = {i % 3 == 0 ? -0.0f : 0.01f * static_cast<float>(i % 7), i % 2 ? -0.0f : 0.0f, -0.0f};
    cases.push_back({"leftover pushes and a wide disc", d});
  }
  for (int across : {1, 2, 3})
    for (bool alongX : {true, false}) {
      // Grids one to three cells across, either way: every block at an edge
      // of the grid, cells of either column parity side by side.
      Discs d;
      std::mt19937 rng(static_cast<uint32_t>(20 + across));
      std::uniform_real_distribution<float> along(0, 12), side(0, 0.6f * static_cast<float>(across) - 0.01f);
      for (int i = 0; i < 200; ++i) {
        const float a = along(rng), b = side(rng);
        alongX ? d.Add(a, b, 0.3f) : d.Add(b, a, 0.3f);
      }
      cases.push_back({"thin strip", d});
    }
  {
    Discs d = Crowd(10, 120, 5, 0.2f, 0.4f);
    d.x[17] = NAN;
    d.z[40] = INFINITY;
    d.Add(-INFINITY, 1, 0.3f);
    cases.push_back({"discs not finite", d});
  }
  {
    // A radius without bound: one cell for all, every disc overlapping it,
    // and discs already met reading as apart from it all the same.
    Discs d = Crowd(11, 60, 4, 0.2f, 0.4f);
    d.r[30] = INFINITY;
    cases.push_back({"a radius without bound", d});
  }
  DiscSeparation sep;
  for (const Case& c : cases) {
    const size_t n = c.discs.x.size();
    const std::vector<Vec3> plain = PlainPushes(c.discs);
    const std::vector<Vec3> pairwise = PassPushes(sep, c.discs, n), grid = PassPushes(sep, c.discs, 0);
    EXPECT_TRUE(SameBits(plain, pairwise)) << c.name << ", pairwise, " << n;
    EXPECT_TRUE(SameBits(plain, grid)) << c.name << ", grid, " << n;
    // The discs did overlap: something was pushed.
    EXPECT_NE(0, std::memcmp(plain.data(), c.discs.pushes.data(), n * sizeof(Vec3))) << c.name << ", " << n;
  }
}
