/*
 * Turns ground triangles and obstacle footprints into a one-tile Detour mesh by way of Recast,
 * answers nearest-point, path and triangle queries on it, and steps the registered agents. Build
 * takes finished bytes from a small cache shared by all systems or runs the whole Recast pipeline;
 * both ways end in Install, which swaps in the mesh, its query and the lookup tables together.
 * SamplePosition and CalculatePath reach the mesh through NearestPoly, which uses those tables to
 * shorten Detour's search without changing its answer. The tables and the kept answers describe
 * the installed tile only, so they must be replaced whenever the mesh is.
 */
#include "engine/nav/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/nav/NavImpl.h"
#include "engine/nav/NavMeshAgent.h"

namespace fh {

// ---- NavBuildInput ----

void NavBuildInput::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
  // Indices are absolute, so base is read before the vertices go in. Corners are not shared
  // between triangles, and either winding will do because Build turns faces that point down.
  int base = static_cast<int>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

// c is the centre and sx, sz are full side lengths: 4 by 2 around the origin gives corners at x ±2
// and z ±1. The two triangles share the diagonal from a to d, stored as six vertices.
void NavBuildInput::AddRectangle(Vec3 c, float sx, float sz) {
  float hx = sx * 0.5f, hz = sz * 0.5f;
  Vec3 a{c.x - hx, c.y, c.z - hz}, b{c.x + hx, c.y, c.z - hz}, d{c.x + hx, c.y, c.z + hz}, e{c.x - hx, c.y, c.z + hz};
  AddTriangle(a, b, d);
  AddTriangle(a, d, e);
}

// A fan of six triangles around a centre vertex, seven vertices in all. radius runs from centre to
// corner, and pointyTop puts the first corner on +z instead of +x.
void NavBuildInput::AddHexagon(Vec3 c, float radius, bool pointyTop) {
  int base = static_cast<int>(vertices.size());
  vertices.push_back(c);
  float start = pointyTop ? 90.0f : 0.0f;
  for (int k = 0; k < 6; ++k) {
    float ang = (start + 60.0f * static_cast<float>(k)) * kDeg2Rad;
    vertices.push_back({c.x + radius * std::cos(ang), c.y, c.z + radius * std::sin(ang)});
  }
  // The remainder closes the fan: k = 5 gives base, base + 6, base + 1.
  for (int k = 0; k < 6; ++k) triangles.insert(triangles.end(), {base, base + 1 + k, base + 1 + (k + 1) % 6});
}

namespace {

// Convex hull on x/z (monotone chain), counter-clockwise.
std::vector<Vec2> Hull(std::vector<Vec2> p) {
  // The chain needs points ordered by x, then y. Duplicates must go as well, since a repeated
  // point has no direction to turn by.
  std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  // One or two points come back as they are; Build passes over footprints with fewer than three
  // corners.
  if (p.size() < 3) return p;
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  // Both chains are written into one array, so twice the point count is room enough. A cross
  // product of 0 also drops a point, so corners lying on a straight edge vanish, and points all on
  // one line leave just two.
  std::vector<Vec2> h(p.size() * 2);
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The way back starts at the second-last point, as the last already ends the lower chain. t
  // keeps the pops from eating into that finished chain.
  for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The return chain ends on the starting point again, so the last entry is a repeat and is cut
  // off.
  h.resize(k - 1);
  return h;
}

}  // namespace

// The points may come in any order and may include inner ones, because the hull is what gets
// stored. A concave outline therefore blocks its hollows too.
void NavBuildInput::AddPolygonObstacle(std::vector<Vec2> points, float minY, float maxY) {
  NavObstacle o;
  o.footprint = Hull(std::move(points));
  o.minY = minY;
  o.maxY = maxY;
  obstacles.push_back(std::move(o));
}

// Flattens the rotated box to the hull of its eight corners on x/z and keeps its full height
// range. A tilted box thus blocks everything under its outline from its lowest to its highest
// corner.
void NavBuildInput::AddBoxObstacle(Vec3 center, Vec3 size, Quat rotation) {
  std::vector<Vec2> pts;
  float minY = INFINITY, maxY = -INFINITY;
  Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the signs: i = 5 (binary 101) is the corner at +x, -y, +z.
    Vec3 l{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    Vec3 w = center + rotation * l;
    pts.push_back({w.x, w.z});
    minY = std::min(minY, w.y);
    maxY = std::max(maxY, w.y);
  }
  AddPolygonObstacle(std::move(pts), minY, maxY);
}

// base is the centre of the foot, not of the body. The corners come out convex and in order, so
// they skip Hull.
void NavBuildInput::AddCylinderObstacle(Vec3 base, float radius, float height, int segments) {
  NavObstacle o;
  // Three is the least that encloses an area; two would also make the cosine below practically
  // zero. With 3 segments the corners lie at twice the radius, with 8 at about 1.08 times.
  segments = std::max(segments, 3);
  // Circumscribe the circle so the polygon covers it.
  float r = radius / std::cos(kPi / static_cast<float>(segments));
  for (int k = 0; k < segments; ++k) {
    float ang = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
    o.footprint.push_back({base.x + r * std::cos(ang), base.z + r * std::sin(ang)});
  }
  o.minY = base.y;
  o.maxY = base.y + height;
  obstacles.push_back(std::move(o));
}

// ---- NavSystem ----

NavSystem::NavSystem() : impl_(std::make_unique<Impl>()) {}

// Agents are not owned, only told that their system is gone. Slots emptied by Remove are still
// null here if no tick has closed them.
NavSystem::~NavSystem() {
  for (NavMeshAgent* a : agents_)
    if (a) a->system_ = nullptr;
}

bool NavSystem::HasMesh() const { return impl_->mesh != nullptr; }
int NavSystem::PolygonCount() const { return impl_->polygons; }

// Drops the mesh but keeps the registered agents. version_ rises here and in Install, so a changed
// value means that the mesh was replaced or removed.
void NavSystem::Clear() {
  impl_->Reset();
  ++version_;
}

// Keeps a bare pointer, so an agent has to be removed before it is destroyed. It must not be
// registered already: index_ remembers one slot, and Remove would empty just that one.
void NavSystem::Add(NavMeshAgent* a) {
  a->system_ = this;
  a->index_ = agents_.size();
  agents_.push_back(a);
}

// Does nothing for an agent of another system or of none, so a second call is harmless. Emptying
// the slot instead of erasing it keeps the indices valid if an agent is removed while Tick is
// looping.
void NavSystem::Remove(NavMeshAgent* a) {
  if (a->system_ != this) return;
  // The slot is emptied now and closed up by the next tick, which keeps
  // registration order (agents step in a fixed order).
  size_t i = a->index_;
  // The slot is checked to hold this very agent before it is emptied, so a stale index cannot
  // unregister another one.
  if (i < agents_.size() && agents_[i] == a) {
    agents_[i] = nullptr;
    ++holes_;
  }
  a->system_ = nullptr;
}

// Compacts in place and in order: A, null, C becomes A, C, and the index_ of C drops from 2 to 1.
// The write position never passes the read position, so nothing is overwritten before it is read.
void NavSystem::CloseHoles() {
  if (holes_ == 0) return;
  size_t n = 0;
  for (NavMeshAgent* a : agents_)
    if (a) {
      a->index_ = n;
      agents_[n++] = a;
    }
  agents_.resize(n);
  holes_ = 0;
}

// Holes close first, so separation starts on a list without gaps, and separation runs before any
// agent steps. A zero or negative dt does none of this and leaves the holes for a later tick.
void NavSystem::Tick(float dt) {
  if (dt <= 0) return;
  CloseHoles();
  SeparateAgents(dt);
  // Index loop: an agent step never adds agents, but stay safe.
  for (size_t i = 0; i < agents_.size(); ++i)
    if (agents_[i]) agents_[i]->Step(dt);
}

namespace {

// Owns Recast's intermediate results so that each early return in Build frees whatever was
// allocated so far. The free functions accept null, which covers the stages not reached.
struct RecastScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

}  // namespace

// Records the height of each ground polygon whose own and detail vertices all share one y, and NaN
// for the others. NearestPoly can then take the height over such a polygon without asking Detour.
// Needs tile to be set; without one the tables become empty.
void NavSystem::Impl::FindLevelPolygons() {
  levelHeight.assign(tile && tile->header ? static_cast<size_t>(tile->header->polyCount) : 0, NAN);
  edgeLinesKnown.assign(levelHeight.size(), 0);
  edgeLines.assign(levelHeight.size() * DT_VERTS_PER_POLYGON * 3, 0.0f);
  for (size_t i = 0; i < levelHeight.size(); ++i) {
    const dtPoly& p = tile->polys[i];
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount == 0) continue;
    const float y = tile->verts[p.verts[0] * 3 + 1];
    bool level = true;
    // Compared exactly, with no tolerance, because the stored height stands in for Detour's result
    // and has to match it bit for bit.
    for (int k = 1; k < p.vertCount && level; ++k) level = tile->verts[p.verts[k] * 3 + 1] == y;
    const dtPolyDetail& pd = tile->detailMeshes[i];
    // vertCount here counts just the vertices the detail mesh adds; the polygon's own corners were
    // checked above. One raised detail vertex is enough to make the polygon uneven.
    for (unsigned k = 0; k < pd.vertCount && level; ++k) level = tile->detailVerts[(pd.vertBase + k) * 3 + 1] == y;
    if (level) levelHeight[i] = y;
  }
}

// Lays a grid over the tile on x/z and lists in each cell the ground polygons whose boxes touch
// it. The lists sit end to end in cellPolygons, and cellFirst gives where each begins. If there is
// no usable tile, cellsX stays 0, which PolygonNear reads as having no grid.
void NavSystem::Impl::FindPolygonCells() {
  cellsX = cellsZ = 0;
  cellFirst.clear();
  cellPolygons.clear();
  polygonBoxes.clear();
  if (!tile || !tile->header || tile->header->polyCount <= 0) return;
  const dtMeshHeader& h = *tile->header;
  const float width = h.bmax[0] - h.bmin[0], depth = h.bmax[2] - h.bmin[2];
  if (!(width > 0) || !(depth > 0) || !std::isfinite(width) || !std::isfinite(depth)) return;
  // About two cells a polygon, at most 256 a side.
  constexpr int kMaxCells = 256;
  // For 100 by 50 units and 100 polygons the first term is sqrt(5000 / 200) = 5, which gives 21 by
  // 11 cells. The other terms hold the grid to 256 a side and keep the size above zero on tiny
  // ground.
  cellSize = std::max({std::sqrt(width * depth / (2.0f * static_cast<float>(h.polyCount))), width / kMaxCells,
                       depth / kMaxCells, 1e-3f});
  cellMinX = h.bmin[0];
  cellMinZ = h.bmin[2];
  // The extra cell takes in vertices lying exactly on the far edge.
  cellsX = std::min(kMaxCells, static_cast<int>(width / cellSize) + 1);
  cellsZ = std::min(kMaxCells, static_cast<int>(depth / cellSize) + 1);
  // Each ground polygon's box and cells, counted, then listed in polygon order.
  std::vector<int> boxes;
  polygonBoxes.assign(static_cast<size_t>(h.polyCount) * 4, 0.0f);
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& p = tile->polys[i];
    // The ranges start inverted, so a polygon that is not ground, or has too few corners, covers
    // no cell in the loops below.
    int x0 = cellsX, x1 = -1, z0 = cellsZ, z1 = -1;
    float* box = &polygonBoxes[static_cast<size_t>(i) * 4];
    box[0] = box[2] = FLT_MAX;
    box[1] = box[3] = -FLT_MAX;
    if (p.getType() == DT_POLYTYPE_GROUND && p.vertCount >= 3) {
      for (int k = 0; k < p.vertCount; ++k) {
        const float* v = &tile->verts[p.verts[k] * 3];
        box[0] = std::min(box[0], v[0]), box[1] = std::max(box[1], v[0]);
        box[2] = std::min(box[2], v[2]), box[3] = std::max(box[3], v[2]);
        const int cx = std::clamp(static_cast<int>((v[0] - cellMinX) / cellSize), 0, cellsX - 1);
        const int cz = std::clamp(static_cast<int>((v[2] - cellMinZ) / cellSize), 0, cellsZ - 1);
        x0 = std::min(x0, cx), x1 = std::max(x1, cx), z0 = std::min(z0, cz), z1 = std::max(z1, cz);
      }
    }
    boxes.insert(boxes.end(), {x0, x1, z0, z1});
  }
  // Counts go one place to the right so that the running sum turns them into starts. Counts 2, 0,
  // 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5: the third cell owns entries 2 to 4 and the
  // last value is the total.
  cellFirst.assign(static_cast<size_t>(cellsX * cellsZ) + 1, 0);
  for (size_t i = 0; i < boxes.size(); i += 4)
    for (int z = boxes[i + 2]; z <= boxes[i + 3]; ++z)
      for (int x = boxes[i]; x <= boxes[i + 1]; ++x) ++cellFirst[static_cast<size_t>(z * cellsX + x) + 1];
  for (size_t c = 1; c < cellFirst.size(); ++c) cellFirst[c] += cellFirst[c - 1];
  cellPolygons.resize(static_cast<size_t>(cellFirst.back()));
  // Write positions advance in a copy, since cellFirst must keep the starts for lookups.
  std::vector<int> fill(cellFirst.begin(), cellFirst.end() - 1);
  for (size_t i = 0; i < boxes.size(); i += 4)
    for (int z = boxes[i + 2]; z <= boxes[i + 3]; ++z)
      for (int x = boxes[i]; x <= boxes[i + 1]; ++x)
        cellPolygons[static_cast<size_t>(fill[static_cast<size_t>(z * cellsX + x)]++)] = static_cast<int>(i / 4);
}

// Picks a polygon from the cell under p as a starting guess for NearestPoly, looking at x/z only
// and ignoring height. Returns 0 outside the grid or when the cell lists no polygon the filter
// accepts. holds is set only if the returned polygon itself contains p, not merely its box.
dtPolyRef NavSystem::Impl::PolygonNear(const float* p, bool& holds) const {
  holds = false;
  // Written as negated comparisons so that NaN fails them too.
  if (cellsX == 0 || !(p[0] >= cellMinX) || !(p[2] >= cellMinZ)) return 0;
  const float fx = (p[0] - cellMinX) / cellSize, fz = (p[2] - cellMinZ) / cellSize;
  // The upper limit is tested while still in floats, because converting an out-of-range float to
  // int is undefined.
  if (!(fx < static_cast<float>(cellsX)) || !(fz < static_cast<float>(cellsZ))) return 0;
  const size_t cell = static_cast<size_t>(static_cast<int>(fz) * cellsX + static_cast<int>(fx));
  const unsigned short include = filter.getIncludeFlags(), exclude = filter.getExcludeFlags();
  int nearest = -1;
  float least = FLT_MAX;
  for (int k = cellFirst[cell]; k < cellFirst[cell + 1]; ++k) {
    const int index = cellPolygons[static_cast<size_t>(k)];
    const dtPoly& poly = tile->polys[index];
    // The same flag test as Detour's filter, so the guess is a polygon the real search may also
    // return.
    if ((poly.flags & include) == 0 || (poly.flags & exclude) != 0) continue;
    const float* box = &polygonBoxes[static_cast<size_t>(index) * 4];
    const float dx = std::max({box[0] - p[0], p[0] - box[1], 0.0f}), dz = std::max({box[2] - p[2], p[2] - box[3], 0.0f});
    if (dx * dx + dz * dz >= least) continue;
    if (dx == 0 && dz == 0) {
      float verts[DT_VERTS_PER_POLYGON * 3];
      for (int i = 0; i < poly.vertCount; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly.verts[i] * 3]);
      if (NavPointInPolygon(p, verts, poly.vertCount)) {
        nearest = index;
        holds = true;
        break;
      }
    }
    nearest = index;
    least = dx * dx + dz * dz;
  }
  // A polygon reference is the tile's base reference with the polygon index in its low bits.
  return nearest < 0 ? 0 : mesh->getPolyRefBase(tile) | static_cast<dtPolyRef>(nearest);
}

namespace {

// Detour's nearest-polygon rule: the polygon whose closest point is nearest,
// a point over a polygon within climbing height of it counting as on it, the
// earlier one kept on a tie. A polygon whose box on x/z lies farther than the
// nearest so far (by a margin far above rounding) cannot come strictly
// nearer and is not measured; once a polygon is at distance 0, none can.
// A guess (a polygon measured beforehand) bounds the nearest from the start;
// it holds for the search when the nearest found is no farther than the guess
// (every polygon set aside was farther than both).
class NearestPolyQuery final : public dtPolyQuery {
 public:
  // Keeps the pointer to the centre, not a copy, so the array must outlive the query object.
  NearestPolyQuery(const dtNavMeshQuery* query, const float* center) : query_(query), center_(center) {}
  // Squared distance. Over a polygon only the height beyond the climb counts: with a climb of 0.5,
  // a point 0.4 above is at 0 and one 1.5 above is at 1.
  static float Distance(const dtMeshTile* tile, const float* center, const float* closest, bool over) {
    float diff[3];
    dtVsub(diff, center, closest);
    if (!over) return dtVlenSqr(diff);
    const float d = dtAbs(diff[1]) - tile->header->walkableClimb;
    return d > 0 ? d * d : 0;
  }
  // `level`: the height of a level polygon holding the centre (not 0), else
  // NaN. Over such a polygon Detour's closest point is the centre at that
  // height (each of its triangles gives the height plus a zero).
  void Guess(const dtMeshTile* tile, dtPolyRef ref, float level) {
    // Adding a zero leaves any other height unchanged but can turn -0 into +0, so a height of 0
    // goes to Detour to keep the bits equal.
    if (!std::isnan(level) && level != 0) {
      dtVcopy(guessPoint_, center_);
      guessPoint_[1] = level;
      guessOver_ = true;
    } else {
      query_->closestPointOnPoly(ref, center_, guessPoint_, &guessOver_);
    }
    guessRef_ = ref;
    guess = Distance(tile, center_, guessPoint_, guessOver_);
  }
  // Detour hands over the polygons in batches; best, ref and point carry on from one batch to the
  // next.
  void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
    const float cx = center_[0], cz = center_[2];
    for (int i = 0; i < count; ++i) {
      if (best == 0) return;
      const float bound = std::min(best, guess);
      // While neither a result nor a guess exists there is nothing to compare against, and the box
      // would be worked out in vain.
      if (bound != FLT_MAX) {
        const dtPoly* p = polys[i];
        const float* v = &tile->verts[p->verts[0] * 3];
        float minx = v[0], maxx = v[0], minz = v[2], maxz = v[2];
        for (int k = 1; k < p->vertCount; ++k) {
          v = &tile->verts[p->verts[k] * 3];
          minx = std::min(minx, v[0]);
          maxx = std::max(maxx, v[0]);
          minz = std::min(minz, v[2]);
          maxz = std::max(maxz, v[2]);
        }
        const float dx = std::max({minx - cx, cx - maxx, 0.0f}), dz = std::max({minz - cz, cz - maxz, 0.0f});
        if (dx * dx + dz * dz > bound * 1.001f + 1e-5f) continue;
      }
      float closest[3];
      bool over = false;
      // The guess has been measured already, so its result is used again. It still has to win here
      // like any other polygon, which proves that it lies inside the search box.
      if (refs[i] == guessRef_) {
        dtVcopy(closest, guessPoint_);
        over = guessOver_;
      } else {
        query_->closestPointOnPoly(refs[i], center_, closest, &over);
      }
      const float d = Distance(tile, center_, closest, over);
      // Strictly less, so the earlier polygon stays on a tie, as in Detour.
      if (d < best) {
        dtVcopy(point, closest);
        best = d;
        ref = refs[i];
      }
    }
  }
  float best = FLT_MAX, guess = FLT_MAX;
  dtPolyRef ref = 0;
  float point[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery* query_;
  const float* center_;
  dtPolyRef guessRef_ = 0;
  float guessPoint_[3] = {0, 0, 0};
  bool guessOver_ = false;
};

}  // namespace

// Gives the answer of Detour's findNearestPoly with less work: first from the kept answers, then
// by a search narrowed around a guess. Finding nothing is a success with *ref set to 0 and nearest
// left alone; on failure neither is written. Although const, it writes to the kept answers without
// a lock, so one system must not be queried from two threads at once.
dtStatus NavSystem::Impl::NearestPoly(const float* center, const float* halfExtents, dtPolyRef* ref,
                                      float* nearest) const {
  dtStatus status = DT_SUCCESS;
  dtPolyRef found = 0;
  float point[3] = {0, 0, 0};
  // The same question as lately (bit for bit): the same answer.
  const bool finite = dtVisfinite(center) && dtVisfinite(halfExtents);
  const KeptNearest* kept = nullptr;
  for (int i = 0; finite && i < keptNearestCount && !kept; ++i)
    if (std::memcmp(keptNearest[i].center, center, sizeof(float) * 3) == 0 &&
        std::memcmp(keptNearest[i].halfExtents, halfExtents, sizeof(float) * 3) == 0)
      kept = &keptNearest[i];
  if (kept) {
    found = kept->ref;
    dtVcopy(point, kept->point);
  } else {
    NearestPolyQuery q(query, center);
    bool holds = false;
    const dtPolyRef under = finite ? PolygonNear(center, holds) : 0;
    float reach[3];
    dtVcopy(reach, halfExtents);
    if (under) {
      const size_t index = mesh->decodePolyIdPoly(under);
      // The level height is valid only when the polygon contains the centre; otherwise NaN makes
      // Guess ask Detour.
      q.Guess(tile, under, holds && index < levelHeight.size() ? levelHeight[index] : NAN);
      // Nor are the polygons farther than the guess measured: the box need not
      // reach them (a smaller box finds a part of the same polygons, in order).
      const float r = std::sqrt(q.guess * 1.001f + 1e-5f) * 1.001f + 0.01f;
      // A guess at squared distance 0.25 shrinks the box to about 0.51 on x and z. The height is
      // not shrunk: the climb allowance can make a polygon above or below the centre count as
      // nearer than its real gap.
      reach[0] = std::min(reach[0], r);
      reach[2] = std::min(reach[2], r);
    }
    status = query->queryPolygons(center, reach, &filter, &q);
    if (under && !dtStatusFailed(status) && !(q.ref && q.best <= q.guess)) {
      // The guess lay outside the search (above its box, say): search again without it.
      if (NavMeshAgent::shortcutCheck.on) ++NavMeshAgent::shortcutCheck.nearestAgain;
      q = NearestPolyQuery(query, center);
      status = query->queryPolygons(center, halfExtents, &filter, &q);
    }
    found = q.ref;
    dtVcopy(point, q.point);
    // An answer of no polygon is kept as well, so repeated misses are cheap too. Failures are not
    // kept and will be asked again.
    if (finite && !dtStatusFailed(status)) {
      // The slots are used in a ring, so the oldest answer is the one overwritten.
      KeptNearest& k = keptNearest[keptNearestNext];
      keptNearestNext = (keptNearestNext + 1) % kKeptNearest;
      keptNearestCount = std::min(keptNearestCount + 1, kKeptNearest);
      dtVcopy(k.center, center);
      dtVcopy(k.halfExtents, halfExtents);
      k.ref = found;
      dtVcopy(k.point, point);
    }
  }
  NavMeshAgent::ShortcutCheck& check = NavMeshAgent::shortcutCheck;
  // With checking on, Detour's own search runs as well and differences are counted. The result
  // handed back does not change.
  if (check.on) {
    dtPolyRef r = 0;
    float p[3] = {0, 0, 0};
    const dtStatus s = query->findNearestPoly(center, halfExtents, &filter, &r, p);
    ++check.nearest;
    if (s != status || (!dtStatusFailed(s) && r != found) || (r && std::memcmp(p, point, sizeof p) != 0))
      ++check.differed;
  }
  if (dtStatusFailed(status)) return status;
  *ref = found;
  if (nearest && found) dtVcopy(nearest, point);
  return DT_SUCCESS;
}

namespace {

NavBuildResult Fail(std::string why) {
  NavBuildResult r;
  r.error = "navigation mesh: " + std::move(why);
  return r;
}

}  // namespace

namespace {

// Compares bytes, not values: 0 and -0 differ, while a NaN equals the same NaN. T must have no
// padding, or equal elements could seem different. The empty case is separate because data() may
// then be null.
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Obstacle and vertex order count, so the same ground added in another order is a miss and gets
// built again.
bool SameInput(const NavBuildInput& a, const NavBuildInput& b) {
  if (!SameBits(a.vertices, b.vertices) || a.triangles != b.triangles || a.obstacles.size() != b.obstacles.size())
    return false;
  for (size_t i = 0; i < a.obstacles.size(); ++i) {
    const NavObstacle &x = a.obstacles[i], &y = b.obstacles[i];
    if (!SameBits(x.footprint, y.footprint) || std::memcmp(&x.minY, &y.minY, sizeof x.minY) != 0 ||
        std::memcmp(&x.maxY, &y.maxY, sizeof x.maxY) != 0)
      return false;
  }
  return true;
}

// The meshes built lately, as Detour data: a battle played again on the same
// ground (the level check, the benchmarks) takes its mesh from here instead of
// building it again. The same input gives the same bytes either way.
struct BuiltMesh {
  NavBuildInput input;
  NavBuildSettings settings;
  std::vector<unsigned char> data;
  int polygons = 0;
  float minY = 0, maxY = 0;
};
constexpr size_t kBuiltMeshes = 4;
// Guards g_built, which all systems share. Build holds it through Install on a hit, as the entry
// being read lives in that vector.
std::mutex g_builtMutex;
std::vector<BuiltMesh> g_built;  // the most recent last

}  // namespace

// Installs a mesh for the input, from the cache or newly built, and reports the polygon count and
// time taken. On failure the result carries a message and the mesh installed before stays in use,
// because Install replaces it only once the new one works.
NavBuildResult NavSystem::Build(const NavBuildInput& in, const NavBuildSettings& st) {
  auto t0 = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(g_builtMutex);
    for (size_t i = 0; i < g_built.size(); ++i) {
      const BuiltMesh& b = g_built[i];
      // This comes before the input checks because an entry is stored only after its input has
      // passed them and built successfully.
      if (std::memcmp(&b.settings, &st, sizeof st) != 0 || !SameInput(b.input, in)) continue;
      if (Install(b.data, b.polygons, b.minY, b.maxY, st)) {
        // Moves the entry to the end as the most recent: with i = 1, A B C D becomes A C D B. b
        // then refers to a different mesh, so the result is read from impl_.
        std::rotate(g_built.begin() + static_cast<std::ptrdiff_t>(i), g_built.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    g_built.end());
        NavBuildResult r;
        r.ok = true;
        r.polygons = impl_->polygons;
        r.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return r;
      }
      break;
    }
  }
  const int nverts = static_cast<int>(in.vertices.size());
  const int ntris = static_cast<int>(in.triangles.size() / 3);
  if (ntris == 0 || in.triangles.size() % 3 != 0) return Fail("no ground triangles");
  // Every index is checked here because the loops below and Recast use them unchecked.
  for (int idx : in.triangles)
    if (idx < 0 || idx >= nverts) return Fail("triangle index " + std::to_string(idx) + " out of range");
  for (const Vec3& v : in.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return Fail("vertex is not finite");
  // The negated comparisons refuse NaN as well as values out of range.
  if (!(st.cellSize > 0) || !(st.cellHeight > 0) || !(st.agentHeight > 0) || !(st.agentRadius >= 0) ||
      st.maxVertsPerPoly < 3 || st.maxVertsPerPoly > DT_VERTS_PER_POLYGON)
    return Fail("invalid build settings");

  std::vector<float> verts(static_cast<size_t>(nverts) * 3);
  for (int i = 0; i < nverts; ++i) {
    verts[static_cast<size_t>(i) * 3] = in.vertices[static_cast<size_t>(i)].x;
    verts[static_cast<size_t>(i) * 3 + 1] = in.vertices[static_cast<size_t>(i)].y;
    verts[static_cast<size_t>(i) * 3 + 2] = in.vertices[static_cast<size_t>(i)].z;
  }
  // Recast wants walkable faces wound with their normal up.
  std::vector<int> tris(in.triangles);
  for (int t = 0; t < ntris; ++t) {
    const Vec3& a = in.vertices[static_cast<size_t>(tris[static_cast<size_t>(t) * 3])];
    const Vec3& b = in.vertices[static_cast<size_t>(tris[static_cast<size_t>(t) * 3 + 1])];
    const Vec3& c = in.vertices[static_cast<size_t>(tris[static_cast<size_t>(t) * 3 + 2])];
    // For a = (0,0,0), b = (1,0,0), c = (0,0,1) the cross product has y = -1, so b and c change
    // places and the face points up.
    if (Cross(b - a, c - a).y < 0) std::swap(tris[static_cast<size_t>(t) * 3 + 1], tris[static_cast<size_t>(t) * 3 + 2]);
  }

  rcConfig cfg{};
  cfg.cs = st.cellSize;
  cfg.ch = st.cellHeight;
  cfg.walkableSlopeAngle = st.agentMaxSlope;
  // Each rounding goes to the strict side. With cells 0.3 high, a height of 2 needs 7 voxels and a
  // climb of 0.5 allows 1; with cells 0.2 wide, a radius of 0.5 takes 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(st.maxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = st.maxSimplificationError;
  // The setting is a side length in cells while Recast wants an area: 8 becomes 64 cells.
  cfg.minRegionArea = static_cast<int>(st.minRegionSize * st.minRegionSize);
  cfg.mergeRegionArea = static_cast<int>(st.mergeRegionSize * st.mergeRegionSize);
  cfg.maxVertsPerPoly = st.maxVertsPerPoly;
  // Recast's detail pass crashes with no sampling at all; one cell is the least.
  cfg.detailSampleDist = cfg.cs * std::max(1.0f, st.detailSampleDistance);
  cfg.detailSampleMaxError = cfg.ch * st.detailSampleMaxError;
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  // Recast puts a surface on the next voxel boundary above the ground (a whole
  // voxel up when the ground lies on one). Starting the field just under one
  // voxel below the lowest ground puts that boundary on the ground itself, so
  // the mesh, and the agents on it, sit on floors at the lowest height (and
  // at whole voxels above it) rather than a voxel above them.
  cfg.bmin[1] -= cfg.ch * (1.0f - 1e-3f);
  // The raised top is also handed to Install as maxY, which SamplePosition uses to size its
  // column.
  for (const NavObstacle& o : in.obstacles) cfg.bmax[1] = std::max(cfg.bmax[1], o.maxY);
  cfg.bmax[1] += st.agentHeight;
  // A margin so that walls at the edge are still inside the field.
  cfg.borderSize = 0;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return Fail("empty ground bounds");
  // Multiplied as long long since two large sides can overflow an int: 50000 by 50000 is 2.5
  // billion.
  if (static_cast<long long>(cfg.width) * cfg.height > 16'000'000LL)
    return Fail("ground of " + std::to_string(cfg.width) + "x" + std::to_string(cfg.height) +
                " cells is too large for the cell size");

  rcContext ctx(false);
  RecastScratch s;
  s.solid = rcAllocHeightfield();
  if (!s.solid || !rcCreateHeightfield(&ctx, *s.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail("cannot allocate the height field");
  // Zero means not walkable; the marking step sets only triangles within the slope limit.
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *s.solid, cfg.walkableClimb))
    return Fail("cannot rasterise the ground");
  // This filter can make spans walkable again, while the next two only take that away. Run later,
  // it could bring back spans they had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.solid);
  s.chf = rcAllocCompactHeightfield();
  if (!s.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid, *s.chf))
    return Fail("cannot build the compact height field");
  // Walls first, then erosion, so agents keep their radius from walls too.
  std::vector<float> poly;
  for (const NavObstacle& o : in.obstacles) {
    // Points that lie on one line, or are too few, enclose no area and block nothing.
    if (o.footprint.size() < 3) continue;
    poly.clear();
    // The y of a footprint point is world z.
    for (Vec2 p : o.footprint) poly.insert(poly.end(), {p.x, o.minY, p.y});
    // Reach below the wall's foot: the ground under it is blocked too.
    rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(o.footprint.size()), o.minY - st.agentHeight, o.maxY,
                         RC_NULL_AREA, *s.chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.chf)) return Fail("cannot erode the walkable area");
  if (!rcBuildRegionsMonotone(&ctx, *s.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail("cannot build regions");
  s.cset = rcAllocContourSet();
  if (!s.cset || !rcBuildContours(&ctx, *s.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.cset))
    return Fail("cannot build contours");
  s.pmesh = rcAllocPolyMesh();
  if (!s.pmesh || !rcBuildPolyMesh(&ctx, *s.cset, cfg.maxVertsPerPoly, *s.pmesh))
    return Fail("cannot build polygons");
  if (s.pmesh->npolys == 0) return Fail("no walkable area left (ground too small or covered by walls)");
  s.dmesh = rcAllocPolyMeshDetail();
  if (!s.dmesh || !rcBuildPolyMeshDetail(&ctx, *s.pmesh, *s.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *s.dmesh))
    return Fail("cannot build the detail mesh");
  // A polygon with flags 0 matches no include mask, so searches pass over it.
  for (int i = 0; i < s.pmesh->npolys; ++i) s.pmesh->flags[i] = s.pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams params{};
  params.verts = s.pmesh->verts;
  params.vertCount = s.pmesh->nverts;
  params.polys = s.pmesh->polys;
  params.polyAreas = s.pmesh->areas;
  params.polyFlags = s.pmesh->flags;
  params.polyCount = s.pmesh->npolys;
  params.nvp = s.pmesh->nvp;
  params.detailMeshes = s.dmesh->meshes;
  params.detailVerts = s.dmesh->verts;
  params.detailVertsCount = s.dmesh->nverts;
  params.detailTris = s.dmesh->tris;
  params.detailTriCount = s.dmesh->ntris;
  // These are world units again, not voxels. The climb ends up in the tile header, where
  // NearestPolyQuery reads it.
  params.walkableHeight = st.agentHeight;
  params.walkableRadius = st.agentRadius;
  params.walkableClimb = st.agentMaxClimb;
  rcVcopy(params.bmin, s.pmesh->bmin);
  rcVcopy(params.bmax, s.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  // Vertex indices are 16 bits wide. Detour would refuse this too, but without saying why.
  if (s.pmesh->nverts >= 0xffff) return Fail("too many vertices for one tile");
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return Fail("cannot create the Detour data");
  // Keeps copies of the input and settings for later comparison. Detour's buffer must go back
  // through dtFree once its bytes are copied.
  BuiltMesh built{in, st, std::vector<unsigned char>(data, data + dataSize), s.pmesh->npolys, cfg.bmin[1], cfg.bmax[1]};
  dtFree(data);
  if (!Install(built.data, built.polygons, built.minY, built.maxY, st))
    return Fail("cannot initialise the Detour mesh or its path query");
  {
    std::lock_guard<std::mutex> lock(g_builtMutex);
    // The front entry is the one unused for longest, since a hit moves its entry to the back.
    if (g_built.size() >= kBuiltMeshes) g_built.erase(g_built.begin());
    g_built.push_back(std::move(built));
  }

  NavBuildResult r;
  r.ok = true;
  r.polygons = impl_->polygons;
  r.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

// Makes a mesh and query from the bytes and puts them in place of the current ones. Everything
// that can fail comes before Reset, so returning false leaves the system as it was.
bool NavSystem::Install(const std::vector<unsigned char>& data, int polygons, float minY, float maxY,
                        const NavBuildSettings& st) {
  // Detour writes links into the tile data and frees it with its own allocator, so it gets a
  // private copy and the cached bytes stay unchanged.
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
  if (!copy) return false;
  std::memcpy(copy, data.data(), data.size());
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
    // The mesh owns the copy only after init succeeds, so here it is freed by hand. Further down,
    // freeing the mesh frees the copy too.
    dtFree(copy);
    dtFreeNavMesh(mesh);
    return false;
  }
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  // The number caps the search nodes; a path search that runs out of them ends at the best polygon
  // reached so far.
  if (!query || dtStatusFailed(query->init(mesh, 4096))) {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    return false;
  }
  impl_->Reset();
  impl_->mesh = mesh;
  impl_->query = query;
  impl_->polygons = polygons;
  impl_->minY = minY;
  impl_->maxY = maxY;
  // The cast selects the const overload of getTile, the public one. The data holds a single tile,
  // in slot 0.
  impl_->tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
  // Both tables are worked out from tile, so they come after it is set.
  impl_->FindLevelPolygons();
  impl_->FindPolygonCells();
  settings_ = st;
  ++version_;
  return true;
}

// Finds the mesh point nearest to p and accepts it within maxDistance measured on x/z. out is
// written only on success.
bool NavSystem::SamplePosition(Vec3 p, float maxDistance, Vec3& out) const {
  if (!impl_->query) return false;
  // The reach is horizontal: search the whole column, nearest height first.
  float ext[3];
  // With p.y = 5 and a mesh range of 0 to 12 the vertical reach is 7 + 1 = 8, enough to cover the
  // range from p both ways.
  NavExtents(maxDistance, std::max(std::fabs(p.y - impl_->minY), std::fabs(impl_->maxY - p.y)) + 1.0f, ext);
  float pos[3] = {p.x, p.y, p.z}, nearest[3];
  dtPolyRef ref = 0;
  if (dtStatusFailed(impl_->NearestPoly(pos, ext, &ref, nearest)) || !ref) return false;
  Vec3 n{nearest[0], nearest[1], nearest[2]};
  float dx = n.x - p.x, dz = n.z - p.z;
  // The search area is a box, so its corners reach past maxDistance: for 2, a point 1.8 away on
  // both axes is really 2.55 away and is refused.
  if (dx * dx + dz * dz > maxDistance * maxDistance) return false;
  out = n;
  return true;
}

// Snaps both ends to the mesh, finds a corridor of polygons and pulls it straight into corner
// points, starting with the snapped start. Partial means that the corners lead only part of the
// way; Invalid leaves corners empty.
NavPathStatus NavSystem::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  corners.clear();
  if (!impl_->query) return NavPathStatus::Invalid;
  dtNavMeshQuery* q = impl_->query;
  float ext[3];
  NavExtents(2.0f, settings_.agentHeight * 2, ext);
  float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z}, na[3], nb[3];
  dtPolyRef ra = 0, rb = 0;
  // The status can be ignored because a failed search leaves the reference at 0, which is tested
  // next.
  impl_->NearestPoly(a, ext, &ra, na);
  impl_->NearestPoly(b, ext, &rb, nb);
  if (!ra || !rb) return NavPathStatus::Invalid;
  constexpr int kMax = 512;
  dtPolyRef path[kMax];
  int n = 0;
  q->findPath(ra, rb, na, nb, &impl_->filter, path, &n, kMax);
  if (n == 0) return NavPathStatus::Invalid;
  // findPath also succeeds when the goal is out of reach or the corridor is longer than kMax, so
  // only the last polygon tells whether it arrived.
  bool complete = path[n - 1] == rb;
  // Moves the end onto the last polygon reached; otherwise the straight path would aim at a point
  // outside the corridor.
  if (!complete) q->closestPointOnPoly(path[n - 1], nb, nb, nullptr);
  float straight[kMax * 3];
  int ns = 0;
  q->findStraightPath(na, nb, path, n, straight, nullptr, nullptr, &ns, kMax);
  for (int i = 0; i < ns; ++i) corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
  return complete ? NavPathStatus::Complete : NavPathStatus::Partial;
}

// Writes three points per detail triangle, with shared corners repeated, so out.size() / 3 is the
// triangle count. Without a mesh out ends up empty.
void NavSystem::GetTriangles(std::vector<Vec3>& out) const {
  out.clear();
  const dtNavMesh* m = impl_->mesh;
  if (!m) return;
  for (int t = 0; t < m->getMaxTiles(); ++t) {
    const dtMeshTile* tile = m->getTile(t);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& p = tile->polys[i];
      if (p.getType() != DT_POLYTYPE_GROUND) continue;
      const dtPolyDetail& pd = tile->detailMeshes[i];
      for (int j = 0; j < pd.triCount; ++j) {
        // Each detail triangle takes four bytes: three corner indices and a flag byte, which is
        // not needed here.
        const unsigned char* tv = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        for (int k = 0; k < 3; ++k) {
          // Indices below vertCount name the polygon's own corners and the rest its added detail
          // vertices. With 4 corners, index 5 is the detail vertex at vertBase + 1.
          const float* v = tv[k] < p.vertCount ? &tile->verts[p.verts[tv[k]] * 3]
                                               : &tile->detailVerts[(pd.vertBase + tv[k] - p.vertCount) * 3];
          out.push_back({v[0], v[1], v[2]});
        }
      }
    }
  }
}

}  // namespace fh
