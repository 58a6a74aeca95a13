#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavImpl.h"

namespace fh {

namespace {
constexpr int kMaxPath = 256;
constexpr int kMaxCorners = 3;
// A new destination this close to the old one slides the path's end instead
// of searching again.
constexpr float kRetargetDistance = 1.5f;
// Within this many radii of its end, an agent pushed by others stops there.
constexpr float kCrowdArrival = 3.0f;
// Path corners are found again after this many steps, or sooner when the
// agent enters another polygon, nears its corner or has been pushed aside by
// its radius; in between it walks at the corner it has.
constexpr int kCornerSteps = 6;
// Portals an agent keeps (the few the corner search reads ahead).
constexpr int kPortals = 8;

Vec3 V(const float* p) { return {p[0], p[1], p[2]}; }

// A point this far (world units) inside every edge line of a convex polygon
// is inside it for Detour's crossing test, and this far outside one is
// outside it, whatever the rounding: for corners within kEdgeReach of the
// origin that test's error is under a ten-thousandth.
constexpr float kEdgeMargin = 1e-3f;
constexpr float kEdgeReach = 500.0f;

// The lines of a convex polygon's edges as (a, b, c): a x + b z + c is the
// distance from the line, positive inside. False for a polygon that is not
// convex (beyond rounding), is too small or lies too far out.
bool KeepEdges(const float* v, int n, float* out) {
  if (n < 3) return false;
  float area = 0;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if (!(std::fabs(v[i * 3]) < kEdgeReach && std::fabs(v[i * 3 + 2]) < kEdgeReach)) return false;
    area += v[j * 3] * v[i * 3 + 2] - v[i * 3] * v[j * 3 + 2];
  }
  if (!(std::fabs(area) > 1e-6f)) return false;
  const float side = area > 0 ? 1.0f : -1.0f;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const float ex = v[i * 3] - v[j * 3], ez = v[i * 3 + 2] - v[j * 3 + 2];
    const float len = std::sqrt(ex * ex + ez * ez);
    if (!(len > 1e-4f)) return false;
    const float a = -ez / len * side, b = ex / len * side, c = -(a * v[j * 3] + b * v[j * 3 + 2]);
    for (int k = 0; k < n; ++k)
      if (a * v[k * 3] + b * v[k * 3 + 2] + c < -1e-5f) return false;
    out[j * 3] = a;
    out[j * 3 + 1] = b;
    out[j * 3 + 2] = c;
  }
  return true;
}

// 1: certainly inside the polygon of those edge lines, -1: certainly
// outside, 0: too near an edge to tell (Detour's test decides). `least` is
// the distance to the nearest edge line when inside.
int EdgeSide(const float* edges, int n, const float* p, float& least) {
  if (!std::isfinite(p[0]) || !std::isfinite(p[2])) return 0;
  int r = 1;
  least = FLT_MAX;
  for (int k = 0; k < n; ++k) {
    const float d = edges[k * 3] * p[0] + edges[k * 3 + 1] * p[2] + edges[k * 3 + 2];
    if (d < -kEdgeMargin) return -1;
    if (d <= kEdgeMargin) r = 0;
    least = std::min(least, d);
  }
  return r;
}
// Detour's closestPointOnPolyBoundary on a polygon's corners as read: the
// point itself when inside, else the nearest point of the nearest edge (the
// first of equals).
void ClampToPolygon(const float* verts, int nv, const float* pos, float* closest) {
  if (NavPointInPolygon(pos, verts, nv)) {
    dtVcopy(closest, pos);
    return;
  }
  float least = 0, along = 0;
  int edge = 0;
  for (int j = 0; j < nv; ++j) {
    float t;
    const float d = NavDistancePtSegSqr2D(pos, &verts[j * 3], &verts[((j + 1) % nv) * 3], t);
    if (j == 0 || d < least) least = d, edge = j, along = t;
  }
  dtVlerp(closest, &verts[edge * 3], &verts[((edge + 1) % nv) * 3], along);
}
float Dist2D(Vec3 a, Vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

// What every step reads and writes comes first, in the state's first few
// cache lines (a crowd's states lie all over the heap); the corridor, its
// portals and the first polygon's corners and edges after them.
struct alignas(64) NavMeshAgent::State {
  bool placed = false;
  bool wrote = false;
  bool hasPath = false;
  bool pending = false;  // a destination waits for a mesh / placement
  bool keptWrite = false;
  // The first polygon's edge lines (see KeepEdges) are kept, it being convex.
  bool firstEdges = false;
  uint64_t meshVersion = 0;
  Vec3 pos;          // on the surface
  Vec3 push;         // from SeparateAgents, applied by the next step
  Vec3 vel;
  Vec3 written;      // what the last step wrote into the Transform
  float remaining = 0;
  Vec3 steer;
  float beyondSteer = 0;      // path length from the steering corner on
  dtPolyRef cornerPoly = 0;   // first polygon when the corners were found
  int cornerAge = 0;          // steps since
  float pushedSince = 0;      // how far neighbours pushed it since
  // The corridor's first polygon (corridor.getFirstPoly(), kept in step by
  // every change of the corridor: the path itself lies elsewhere on the heap).
  dtPolyRef first = 0;
  // The Transform's version right after the last write, and the position
  // written: while the version stays, writing that position again is a no-op.
  uint64_t writtenVersion = 0;
  Vec3 writtenAt;
  // The corridor's first polygon as last looked up (of the mesh of that version).
  dtPolyRef firstPoly = 0;
  uint64_t firstMesh = 0;
  const dtMeshTile* firstTile = nullptr;
  const dtPoly* firstData = nullptr;
  // The first polygon's height when it is level (NavSystem::Impl::levelHeight), else NaN.
  float firstLevel = NAN;
  // A point found inside the first polygon's edges, and its distance to the
  // nearest one: a point nearer to it than that (less the margin) is inside too.
  float anchorX = 0, anchorZ = 0, anchorReach = 0;
  // A point (x, z) found inside a polygon by Detour's own test (of the mesh
  // of that version): corners found from there start at the point itself.
  dtPolyRef insideRef = 0;
  float insideX = 0, insideZ = 0;
  uint64_t insideMesh = 0;

  dtPathCorridor corridor;
  Vec3 dest;             // as requested
  Vec3 target;           // projected onto the mesh (end of the corridor)
  NavPathStatus status = NavPathStatus::Invalid;
  // The corridor's end clamped to its last polygon, for the end it came from.
  dtPolyRef endRef = 0;
  uint64_t endMesh = 0;
  float endFrom[3] = {0, 0, 0}, endAt[3] = {0, 0, 0};
  // The corridor's portals as last read (of the mesh of portalMesh).
  struct Portal {
    dtPolyRef from = 0, to = 0;
    float left[3], right[3];
    unsigned char toType;
  };
  Portal portals[kPortals];
  uint64_t portalMesh = 0;
  float firstEdge[DT_VERTS_PER_POLYGON * 3];
  float firstVerts[DT_VERTS_PER_POLYGON * 3];
  // Across each edge of the first polygon (after the j-th corner): the
  // neighbour passing the filter, 0 for a wall; and whether an edge links to
  // another tile.
  dtPolyRef firstNeis[DT_VERTS_PER_POLYGON];
  bool firstOuterLink = false;
  State() { corridor.init(kMaxPath); }
  // After every change of the corridor.
  void CorridorChanged() { first = corridor.getFirstPoly(); }
  // EdgeSide of p for the first polygon's edges (firstEdges set): inside
  // within reach of the anchor without testing them; a point found inside
  // becomes the anchor.
  int SideOfFirst(const float* p) {
    const float dx = p[0] - anchorX, dz = p[2] - anchorZ;
    if (dx * dx + dz * dz < anchorReach * anchorReach) return 1;
    float least = 0;
    const int side = EdgeSide(firstEdge, firstData->vertCount, p, least);
    if (side > 0) {
      anchorX = p[0];
      anchorZ = p[2];
      // Less the margin, and a margin again for the rounding of both.
      anchorReach = std::max(0.0f, least - 2 * kEdgeMargin);
    }
    return side;
  }
};

NavMeshAgent::ShortcutCheck NavMeshAgent::shortcutCheck;

NavMeshAgent::NavMeshAgent() : s_(std::make_unique<State>()) {}

NavMeshAgent::~NavMeshAgent() {
  if (system_) system_->Remove(this);
}

void NavMeshAgent::OnEnable() {
  if (system_ || !Engine::Exists()) return;
  Engine::Current().System<NavSystem>().Add(this);
  s_->placed = false;
  s_->wrote = false;
  s_->keptWrite = false;
  s_->vel = {};
  s_->push = {};
}

void NavMeshAgent::OnDisable() {
  if (system_) system_->Remove(this);
  s_->vel = {};
}

Vec3 NavMeshAgent::destination() const { return s_->hasPath ? s_->target : s_->dest; }
bool NavMeshAgent::hasPath() const { return s_->hasPath; }
NavPathStatus NavMeshAgent::pathStatus() const { return s_->status; }
bool NavMeshAgent::isOnNavMesh() const {
  return system_ && s_->placed && s_->meshVersion == system_->Version() && system_->HasMesh();
}
float NavMeshAgent::remainingDistance() const { return s_->hasPath ? s_->remaining : 0.0f; }
Vec3 NavMeshAgent::velocity() const { return s_->vel; }
Vec3 NavMeshAgent::nextPosition() const { return s_->placed ? s_->pos : transform()->Position(); }
Vec3 NavMeshAgent::steeringTarget() const { return s_->hasPath ? s_->steer : nextPosition(); }

void NavMeshAgent::ResetPath() {
  s_->hasPath = false;
  s_->pending = false;
  s_->remaining = 0;
  s_->status = NavPathStatus::Invalid;
  if (s_->placed) {
    float pos[3] = {s_->pos.x, s_->pos.y, s_->pos.z};
    s_->corridor.reset(s_->corridor.getFirstPoly(), pos);
    s_->CorridorChanged();
  }
}

bool NavMeshAgent::Place(Vec3 p) {
  s_->placed = false;
  if (!system_ || !system_->HasMesh()) return false;
  NavSystem::Impl& im = *system_->impl_;
  float ext[3];
  NavExtents(std::max(2.0f, radius * 4), system_->Settings().agentHeight * 2 + 2, ext);
  float pos[3] = {p.x, p.y, p.z}, nearest[3];
  dtPolyRef ref = 0;
  if (dtStatusFailed(im.NearestPoly(pos, ext, &ref, nearest)) || !ref) return false;
  s_->corridor.reset(ref, nearest);
  s_->CorridorChanged();
  s_->pos = V(nearest);
  s_->placed = true;
  s_->meshVersion = system_->Version();
  s_->hasPath = false;
  return true;
}

bool NavMeshAgent::Warp(Vec3 position) {
  bool had = s_->hasPath || s_->pending;
  Vec3 dest = s_->dest;
  if (!Place(position)) return false;
  s_->vel = {};
  WriteTransform(0, {});
  if (had) Plan(dest, true);
  return true;
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  // s_->dest still holds the previous request: Plan compares against it.
  if (!system_ || !system_->HasMesh()) {
    s_->dest = target;
    s_->pending = true;
    return false;
  }
  if (!s_->placed || s_->meshVersion != system_->Version()) {
    Vec3 from = transform()->Position() - Vec3{0, baseOffset, 0};
    if (!Place(from)) {
      s_->dest = target;
      s_->pending = true;
      return false;
    }
  }
  return Plan(target, false);
}

bool NavMeshAgent::Plan(Vec3 target, bool force) {
  State& s = *s_;
  s.pending = false;
  if (!force && s.hasPath && SqrDistance(target, s.dest) < 1e-8f && s.status != NavPathStatus::Invalid) {
    s.dest = target;
    return true;
  }
  s.dest = target;
  NavSystem::Impl& im = *system_->impl_;
  float ext[3];
  NavExtents(2.0f, system_->Settings().agentHeight * 2 + 2, ext);
  float tp[3] = {target.x, target.y, target.z}, end[3];
  dtPolyRef endRef = 0;
  im.NearestPoly(tp, ext, &endRef, end);
  if (!endRef) {
    ResetPath();
    return false;
  }
  if (!force && s.hasPath && s.status == NavPathStatus::Complete && Dist2D(V(end), s.target) < kRetargetDistance) {
    const bool moved = s.corridor.moveTargetPosition(end, im.query, &im.filter);
    s.CorridorChanged();
    if (moved && dtVdist2DSqr(s.corridor.getTarget(), end) < 1e-4f) {
      s.target = V(s.corridor.getTarget());
      UpdateCorners();
      return true;
    }
  }
  dtPolyRef path[kMaxPath];
  int n = 0;
  float start[3] = {s.pos.x, s.pos.y, s.pos.z};
  im.query->findPath(s.first, endRef, start, end, &im.filter, path, &n, kMaxPath);
  if (n == 0) {
    ResetPath();
    return false;
  }
  s.status = path[n - 1] == endRef ? NavPathStatus::Complete : NavPathStatus::Partial;
  if (s.status == NavPathStatus::Partial) im.query->closestPointOnPoly(path[n - 1], end, end, nullptr);
  s.corridor.setCorridor(end, path, n);
  s.CorridorChanged();
  s.target = V(end);
  s.hasPath = true;
  UpdateCorners();
  return true;
}

void NavMeshAgent::UpdateCorners() {
  State& s = *s_;
  NavSystem::Impl& im = *system_->impl_;
  float cv[kMaxCorners * 3];
  unsigned char cf[kMaxCorners];
  int nc = 0;
  // The corridor's own position is not kept (see MoveOnSurface): corners are
  // found from the agent's.
  const float pos[3] = {s.pos.x, s.pos.y, s.pos.z};
  if (!StraightCorners(pos, cv, cf, nc)) {
    im.query->findStraightPath(pos, s.corridor.getTarget(), s.corridor.getPath(), s.corridor.getPathCount(), cv, cf,
                               nullptr, &nc, kMaxCorners);
  } else if (shortcutCheck.on) {
    float dv[kMaxCorners * 3];
    unsigned char df[kMaxCorners];
    int nd = 0;
    im.query->findStraightPath(pos, s.corridor.getTarget(), s.corridor.getPath(), s.corridor.getPathCount(), dv, df,
                               nullptr, &nd, kMaxCorners);
    ++shortcutCheck.corners;
    if (nd != nc || std::memcmp(dv, cv, sizeof(float) * 3 * static_cast<size_t>(nc)) != 0 ||
        std::memcmp(df, cf, static_cast<size_t>(nc)) != 0)
      ++shortcutCheck.differed;
  }
  // Corners the agent already stands on are passed.
  constexpr float kPassed = 0.01f;
  int skip = 0;
  while (skip < nc && !(cf[skip] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
         dtVdist2DSqr(&cv[skip * 3], pos) <= kPassed * kPassed)
    ++skip;
  const float* corner = cv + skip * 3;
  const unsigned char* flag = cf + skip;
  nc -= skip;
  float rem = 0;
  Vec3 prev = s.pos;
  for (int i = 0; i < nc; ++i) {
    rem += Dist2D(prev, V(&corner[i * 3]));
    prev = V(&corner[i * 3]);
  }
  // Past the corners found, count the rest as a straight line.
  if (nc == 0 || !(flag[nc - 1] & DT_STRAIGHTPATH_END)) rem += Dist2D(prev, s.target);
  s.remaining = rem;
  s.steer = nc > 0 ? V(corner) : s.target;
  s.beyondSteer = rem - Dist2D(s.pos, s.steer);
  s.cornerPoly = s.first;
  s.cornerAge = 0;
  s.pushedSince = 0;
}

bool NavMeshAgent::StraightCorners(const float* pos, float* cv, unsigned char* cf, int& nc) {
  State& s = *s_;
  NavSystem::Impl& im = *system_->impl_;
  const dtPolyRef* path = s.corridor.getPath();
  const int n = s.corridor.getPathCount();
  const float* target = s.corridor.getTarget();
  if (n <= 0 || !path[0] || !dtVisfinite(pos) || !dtVisfinite(target)) return false;
  const uint64_t mesh = system_->Version();
  // Both ends clamped to their polygons, as Detour does; a point known to be
  // inside stays as it is.
  float start[3], least = 0;
  const bool foundThere = path[0] == s.insideRef && s.insideMesh == mesh &&
                          std::bit_cast<uint32_t>(pos[0]) == std::bit_cast<uint32_t>(s.insideX) &&
                          std::bit_cast<uint32_t>(pos[2]) == std::bit_cast<uint32_t>(s.insideZ);
  if (foundThere || (path[0] == s.firstPoly && s.firstMesh == mesh && s.firstEdges &&
                     EdgeSide(s.firstEdge, s.firstData->vertCount, pos, least) > 0))
    dtVcopy(start, pos);
  else if (path[0] == s.firstPoly && s.firstMesh == mesh)
    ClampToPolygon(s.firstVerts, s.firstData->vertCount, pos, start);
  else if (dtStatusFailed(im.query->closestPointOnPolyBoundary(path[0], pos, start)))
    return false;
  if (path[n - 1] != s.endRef || s.endMesh != mesh || std::memcmp(target, s.endFrom, sizeof s.endFrom) != 0) {
    s.endRef = 0;
    if (dtStatusFailed(im.query->closestPointOnPolyBoundary(path[n - 1], target, s.endAt))) return false;
    s.endRef = path[n - 1];
    s.endMesh = mesh;
    dtVcopy(s.endFrom, target);
  }
  const float* end = s.endAt;
  if (s.portalMesh != mesh) {
    for (State::Portal& p : s.portals) p.from = 0;
    s.portalMesh = mesh;
  }
  // The shared edge of the corridor's i-th and next polygon (ground ones), as
  // (left, right). It is kept in slot i (modulo the slots); after the
  // corridor's start moved it is found in another.
  auto portal = [&](int i, float* left, float* right, unsigned char& toType) {
    const dtPolyRef from = path[i], to = path[i + 1];
    State::Portal& slot = s.portals[static_cast<unsigned>(i) % kPortals];
    const State::Portal* hit = slot.from == from && slot.to == to ? &slot : nullptr;
    for (int k = 0; k < kPortals && !hit; ++k)
      if (s.portals[k].from == from && s.portals[k].to == to) hit = &s.portals[k];
    if (hit) {
      dtVcopy(left, hit->left);
      dtVcopy(right, hit->right);
      toType = hit->toType;
      return true;
    }
    const dtMeshTile *ft = nullptr, *tt = nullptr;
    const dtPoly *fp = nullptr, *tp = nullptr;
    if (dtStatusFailed(im.mesh->getTileAndPolyByRef(from, &ft, &fp)) ||
        dtStatusFailed(im.mesh->getTileAndPolyByRef(to, &tt, &tp)))
      return false;
    if (fp->getType() == DT_POLYTYPE_OFFMESH_CONNECTION || tp->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) return false;
    const dtLink* link = nullptr;
    for (unsigned k = fp->firstLink; k != DT_NULL_LINK; k = ft->links[k].next)
      if (ft->links[k].ref == to) {
        link = &ft->links[k];
        break;
      }
    if (!link || (link->side != 0xff && (link->bmin != 0 || link->bmax != 255))) return false;
    dtVcopy(left, &ft->verts[fp->verts[link->edge] * 3]);
    dtVcopy(right, &ft->verts[fp->verts[(link->edge + 1) % static_cast<int>(fp->vertCount)] * 3]);
    toType = tp->getType();
    slot.from = from;
    slot.to = to;
    dtVcopy(slot.left, left);
    dtVcopy(slot.right, right);
    slot.toType = toType;
    return true;
  };
  // A corner; false once the list is full or has reached the end (a corner
  // on the last one replaces it and goes on).
  nc = 0;
  auto add = [&](const float* p, unsigned char flags) __attribute__((always_inline)) {
    if (nc > 0 && dtVequal(&cv[(nc - 1) * 3], p)) {
      cf[nc - 1] = flags;
      return true;
    }
    dtVcopy(&cv[nc * 3], p);
    cf[nc++] = flags;
    return nc < kMaxCorners && flags != DT_STRAIGHTPATH_END;
  };
  if (!add(start, DT_STRAIGHTPATH_START)) return true;
  if (n > 1) {
    // The funnel: the apex and the two sides narrowed portal by portal; a
    // side crossing the other makes its end the next corner and the new apex.
    float apex[3], leftSide[3], rightSide[3];
    dtVcopy(apex, start);
    dtVcopy(leftSide, apex);
    dtVcopy(rightSide, apex);
    int apexAt = 0, leftAt = 0, rightAt = 0;
    unsigned char leftType = 0, rightType = 0;
    dtPolyRef leftRef = path[0], rightRef = path[0];
    // The funnel's apex moved to the end of one side, a corner: both sides
    // start again from it. False once the list of corners is full.
    auto moveApex = [&](const float* side, int sideAt, dtPolyRef sideRef, unsigned char sideType) {
      dtVcopy(apex, side);
      apexAt = sideAt;
      const unsigned char flags = !sideRef                                      ? DT_STRAIGHTPATH_END
                                  : sideType == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION
                                                                               : 0;
      if (!add(apex, flags)) return false;
      dtVcopy(leftSide, apex);
      dtVcopy(rightSide, apex);
      leftAt = rightAt = apexAt;
      return true;
    };
    for (int i = 0; i < n; ++i) {
      float l[3], r[3];
      unsigned char toType;
      if (i + 1 < n) {
        if (!portal(i, l, r, toType)) return false;
        // Starting on the first portal: it is passed.
        float t;
        if (i == 0 && NavDistancePtSegSqr2D(apex, l, r, t) < dtSqr(0.001f)) continue;
      } else {
        dtVcopy(l, end);
        dtVcopy(r, end);
        toType = DT_POLYTYPE_GROUND;
      }
      const dtPolyRef toRef = i + 1 < n ? path[i + 1] : 0;
      if (dtTriArea2D(apex, rightSide, r) <= 0.0f) {
        if (dtVequal(apex, rightSide) || dtTriArea2D(apex, leftSide, r) > 0.0f) {
          dtVcopy(rightSide, r);
          rightRef = toRef;
          rightType = toType;
          rightAt = i;
        } else {
          if (!moveApex(leftSide, leftAt, leftRef, leftType)) return true;
          i = apexAt;
          continue;
        }
      }
      if (dtTriArea2D(apex, leftSide, l) >= 0.0f) {
        if (dtVequal(apex, leftSide) || dtTriArea2D(apex, rightSide, l) < 0.0f) {
          dtVcopy(leftSide, l);
          leftRef = toRef;
          leftType = toType;
          leftAt = i;
        } else {
          if (!moveApex(rightSide, rightAt, rightRef, rightType)) return true;
          i = apexAt;
          continue;
        }
      }
    }
  }
  add(end, DT_STRAIGHTPATH_END);
  return true;
}

inline __attribute__((always_inline)) void NavMeshAgent::FollowCorners(float pushed) {
  State& s = *s_;
  const float toSteer = Dist2D(s.pos, s.steer);
  s.pushedSince += pushed;
  if (++s.cornerAge >= kCornerSteps || s.first != s.cornerPoly || s.pushedSince > radius ||
      toSteer < std::max(radius, speed * (1.0f / 30.0f))) {
    UpdateCorners();
    return;
  }
  s.remaining = toSteer + s.beyondSteer;
}

void NavMeshAgent::Step(float dt) {
  State& s = *s_;
  if (!system_ || !system_->HasMesh()) return;
  if (s.placed && s.meshVersion != system_->Version()) {
    s.placed = false;
    if (s.hasPath) s.pending = true;
    s.hasPath = false;
  }
  Vec3 here = transform()->Position() - Vec3{0, baseOffset, 0};
  bool moved = updatePosition && s.wrote && SqrDistance(here, s.written) > 1e-4f;
  if (!s.placed || moved) {
    bool had = s.hasPath || s.pending;
    if (!Place(here)) return;
    s.vel = {};
    if (had) s.pending = true;
  }
  if (s.pending) Plan(s.dest, true);

  Vec3 desired{};
  if (s.hasPath) {
    float left = s.remaining - stoppingDistance;
    // Pushed by neighbours close to the end: the crowd has arrived; walking
    // on into it would only make everyone jostle.
    const bool crowded = s.push.SqrMagnitude() > 0 && left < kCrowdArrival * radius;
    if (!isStopped && !crowded && left > 1e-3f) {
      Vec3 d = s.steer - s.pos;
      d.y = 0;
      float len = d.Magnitude();
      if (len > 1e-5f) {
        float sp = speed;
        if (autoBraking) sp = acceleration > 0 ? std::min(sp, std::sqrt(2 * acceleration * left)) : std::min(sp, left / dt);
        desired = d / len * sp;
      }
    }
  }
  if (acceleration > 0) {
    Vec3 dv = desired - s.vel;
    float m = dv.Magnitude(), maxDv = acceleration * dt;
    if (m > maxDv) dv = dv * (maxDv / m);
    s.vel += dv;
  } else {
    s.vel = desired;
  }
  float speedNow = s.vel.Magnitude();  // the heading's length below
  float stepLen = speedNow * dt;
  if (s.hasPath && autoBraking && !isStopped) {
    float left = std::max(0.0f, s.remaining - stoppingDistance);
    if (stepLen > left && stepLen > 0) {
      // Do not overshoot the end.
      s.vel = s.vel * (left / stepLen);
      stepLen = left;
      speedNow = s.vel.Magnitude();
    }
  }
  const Vec3 heading = s.vel;
  const Vec3 push = s.push;
  const Vec3 move = s.vel * dt + push;
  s.push = {};
  if (stepLen > 1e-6f || move.SqrMagnitude() > 1e-12f) {
    const Vec3 to{s.pos.x + move.x, s.pos.y, s.pos.z + move.z};
    Vec3 now;
    int side;
    const bool inside = MovesInside(to, now, side);
    if (!inside) now = MoveOnSurface(to, side);
    if (shortcutCheck.on) [[unlikely]]
      CheckMove(inside);
    // Velocity follows what the surface allowed (sliding along walls). The
    // neighbours' push moves the agent but gives it no speed of its own, and
    // the walk is never faster than it was before the step.
    Vec3 walked{(now.x - s.pos.x - push.x) / dt, 0, (now.z - s.pos.z - push.z) / dt};
    float cap = speedNow, m = walked.Magnitude();
    s.vel = m > cap ? (m > 1e-9f ? walked * (cap / m) : Vec3{}) : walked;
    s.pos = now;
    // Remaining distance and the next corner as seen from where the agent now is.
    if (s.hasPath) FollowCorners(push.Magnitude());
  } else {
    s.vel = {};
  }
  WriteTransform(dt, heading);
}

// For the shortcut check, after a step's move: the corridor's first polygon
// is the one kept, and after MovesInside answered (from s.pos, toward the
// point kept as found inside) Detour's walk ends there, in the first polygon,
// at the surface's height.
__attribute__((noinline, cold)) void NavMeshAgent::CheckMove(bool inside) {
  State& s = *s_;
  if (s.first != s.corridor.getFirstPoly()) ++shortcutCheck.differed;
  if (!inside) return;
  const float target[3] = {s.insideX, s.pos.y, s.insideZ};
  const Vec3 now{s.insideX, s.firstLevel, s.insideZ};
  NavSystem::Impl& im = *system_->impl_;
  const float from[3] = {s.pos.x, s.pos.y, s.pos.z};
  float r[3], h = NAN;
  dtPolyRef v[4];
  int nv = 0;
  const dtStatus st = im.query->moveAlongSurface(s.first, from, target, &im.filter, r, v, &nv, 4);
  ++shortcutCheck.inside;
  const bool walked = st == DT_SUCCESS && nv == 1 && v[0] == s.first &&
                      dtStatusSucceed(im.query->getPolyHeight(s.first, r, &h));
  const Vec3 detour{r[0], h, r[2]};
  if (!walked || std::memcmp(&detour, &now, sizeof now) != 0) ++shortcutCheck.differed;
}

// MoveOnSurface's answer for a step that ends surely inside the first
// polygon as looked up, a level one with its edge lines (nearly every step):
// the target itself at the polygon's height.
inline __attribute__((always_inline)) bool NavMeshAgent::MovesInside(Vec3 to, Vec3& now, int& side) {
  State& s = *s_;
  const uint64_t mesh = system_->Version();
  side = kSideUnknown;
  if (s.first != s.firstPoly || s.firstMesh != mesh || !s.firstEdges || std::isnan(s.firstLevel)) return false;
  const float target[3] = {to.x, to.y, to.z};
  side = s.SideOfFirst(target);
  if (side <= 0) return false;
  s.insideRef = s.first;
  s.insideX = to.x;
  s.insideZ = to.z;
  s.insideMesh = mesh;
  now = {to.x, s.firstLevel, to.z};
  return true;
}

Vec3 NavMeshAgent::MoveOnSurface(Vec3 to, int side) {
  State& s = *s_;
  NavSystem::Impl& im = *system_->impl_;
  const uint64_t mesh = system_->Version();
  dtPolyRef first = s.first;
  // An agent stays in one polygon for many steps: its corners are read once,
  // with the lines of its edges (see EdgeSide).
  auto lookUp = [&](dtPolyRef ref) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    s.firstPoly = 0;
    if (!ref || dtStatusFailed(im.mesh->getTileAndPolyByRef(ref, &tile, &poly))) return false;
    for (int i = 0; i < poly->vertCount; ++i) dtVcopy(&s.firstVerts[i * 3], &tile->verts[poly->verts[i] * 3]);
    const dtPolyRef base = im.mesh->getPolyRefBase(tile);
    const unsigned short include = im.filter.getIncludeFlags(), exclude = im.filter.getExcludeFlags();
    s.firstOuterLink = false;
    for (int j = 0; j < poly->vertCount; ++j) {
      const unsigned short nei = poly->neis[j];
      const dtPoly* np = nei && !(nei & DT_EXT_LINK) ? &tile->polys[nei - 1u] : nullptr;
      s.firstOuterLink |= (nei & DT_EXT_LINK) != 0;
      s.firstNeis[j] = np && (np->flags & include) != 0 && (np->flags & exclude) == 0 ? base | (nei - 1u) : 0;
    }
    s.firstPoly = ref;
    s.firstMesh = mesh;
    s.firstTile = tile;
    s.firstData = poly;
    s.anchorReach = 0;
    const size_t index = static_cast<size_t>(poly - tile->polys);
    const bool known = tile == im.tile && index < im.levelHeight.size();
    s.firstLevel = known ? im.levelHeight[index] : NAN;
    if (!known) {
      s.firstEdges = KeepEdges(s.firstVerts, poly->vertCount, s.firstEdge);
    } else {
      // Found once a mesh, for every agent that enters the polygon.
      float* lines = &im.edgeLines[index * DT_VERTS_PER_POLYGON * 3];
      signed char& found = im.edgeLinesKnown[index];
      if (found == 0) found = KeepEdges(s.firstVerts, poly->vertCount, lines) ? 1 : -1;
      s.firstEdges = found > 0;
      if (s.firstEdges) std::memcpy(s.firstEdge, lines, sizeof(float) * 3 * poly->vertCount);
    }
    return true;
  };
  if ((first != s.firstPoly || s.firstMesh != mesh) && !lookUp(first)) return s.pos;
  const dtMeshTile* tile = s.firstTile;
  const dtPoly* poly = s.firstData;
  float target[3] = {to.x, to.y, to.z}, result[3];
  // The target is inside polygon `ref` for Detour's test.
  auto foundInside = [&](dtPolyRef ref) {
    s.insideRef = ref;
    s.insideX = target[0];
    s.insideZ = target[2];
    s.insideMesh = mesh;
  };
  int inside = side;
  if (inside == kSideUnknown) inside = s.firstEdges ? s.SideOfFirst(target) : 0;
  if (inside > 0 || (inside == 0 && NavPointInPolygon(target, s.firstVerts, poly->vertCount))) {
    // Still inside the first polygon (nearly every step): the corridor stays.
    dtVcopy(result, target);
    foundInside(first);
  } else {
    const float from[3] = {s.pos.x, s.pos.y, s.pos.z};
    constexpr int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    dtPolyRef into = 0;
    // moveAlongSurface searches outward from the first polygon, taking in the
    // neighbours whose shared edge is within half the step of its middle (in
    // the order of the edges), and stops in the first polygon holding the
    // target; else it ends at the nearest point of the walls it met. When the
    // search ends in that first ring, its answer is found here: the target in
    // a neighbour holding it, or the nearest point of the first polygon's walls
    // when no neighbour is near.
    auto shortMove = [&]() {
      float mid[3];
      dtVlerp(mid, from, target, 0.5f);
      const float reach = dtSqr(dtVdist(from, target) / 2.0f + 0.001f);
      if (s.firstOuterLink) return false;
      dtPolyRef ring[DT_VERTS_PER_POLYGON];
      int nring = 0;
      float nearest = FLT_MAX, onWall[3] = {0, 0, 0};
      bool wall = false;
      const int nv = poly->vertCount;
      for (int i = 0, j = nv - 1; i < nv; j = i++) {
        const float* vj = &s.firstVerts[j * 3];
        const float* vi = &s.firstVerts[i * 3];
        float t;
        const dtPolyRef ref = s.firstNeis[j];
        if (!ref) {
          const float d = NavDistancePtSegSqr2D(target, vj, vi, t);
          if (d < nearest) {
            dtVlerp(onWall, vj, vi, t);
            nearest = d;
            wall = true;
          }
          continue;
        }
        if (ref == first || std::find(ring, ring + nring, ref) != ring + nring) continue;
        if (NavDistancePtSegSqr2D(mid, vj, vi, t) > reach) continue;
        ring[nring++] = ref;
      }
      for (int k = 0; k < nring; ++k) {
        const dtPoly& np = tile->polys[im.mesh->decodePolyIdPoly(ring[k])];
        float verts[DT_VERTS_PER_POLYGON * 3];
        for (int i = 0; i < np.vertCount; ++i) dtVcopy(&verts[i * 3], &tile->verts[np.verts[i] * 3]);
        if (NavPointInPolygon(target, verts, np.vertCount)) {
          into = ring[k];
          dtVcopy(result, target);
          visited[0] = first;
          visited[1] = into;
          nvisited = 2;
          return true;
        }
      }
      if (nring > 0) return false;  // the search goes on beyond the first ring
      dtVcopy(result, wall ? onWall : from);
      if (wall) visited[nvisited++] = first;
      return true;
    };
    if (shortMove()) {
      if (shortcutCheck.on) {
        float r[3];
        dtPolyRef v[kMaxVisited];
        int nv = 0;
        const dtStatus st = im.query->moveAlongSurface(first, from, target, &im.filter, r, v, &nv, kMaxVisited);
        ++shortcutCheck.steps;
        if (st != DT_SUCCESS || nv != nvisited || std::memcmp(v, visited, sizeof(dtPolyRef) * static_cast<size_t>(nv)) != 0 ||
            std::memcmp(r, result, sizeof r) != 0)
          ++shortcutCheck.differed;
      }
    } else if (dtStatusFailed(im.query->moveAlongSurface(first, from, target, &im.filter, result, visited, &nvisited,
                                                         kMaxVisited))) {
      return s.pos;
    }
    const int n = s.corridor.getPathCount();
    const dtPolyRef* corridor = s.corridor.getPath();
    // Stopped in the first polygon (against a wall), which the corridor does
    // not come back to: merging the walk would give the corridor it has.
    const bool stays = nvisited == 0 ||
                       (nvisited == 1 && visited[0] == first && std::find(corridor + 1, corridor + n, first) == corridor + n);
    if (!stays) {
      dtPolyRef path[kMaxPath];
      std::copy(corridor, corridor + n, path);
      const int merged = dtMergeCorridorStartMoved(path, n, kMaxPath, visited, nvisited);
      float end[3];
      dtVcopy(end, s.corridor.getTarget());
      s.corridor.setCorridor(end, path, merged);
      s.CorridorChanged();
      first = s.first;
      if (first != s.firstPoly || s.firstMesh != mesh) {
        if (!lookUp(first)) im.mesh->getTileAndPolyByRefUnsafe(first, &tile, &poly);
        else tile = s.firstTile, poly = s.firstData;
      }
      if (into && first == into) foundInside(into);
    }
  }
  // Stay on top of the surface.
  float h = s.pos.y;
  if (first == s.firstPoly && s.firstMesh == mesh && !std::isnan(s.firstLevel)) {
    h = s.firstLevel;
  } else {
    const size_t index = static_cast<size_t>(poly - tile->polys);
    if (tile == im.tile && index < im.levelHeight.size() && !std::isnan(im.levelHeight[index]))
      h = im.levelHeight[index];
    else
      im.query->getPolyHeight(first, result, &h);
  }
  return {result[0], h, result[2]};
}

inline __attribute__((always_inline)) void NavMeshAgent::WriteTransform(float dt, Vec3 heading) {
  State& s = *s_;
  if (!updatePosition) return;
  Transform* t = transform();
  Vec3 p = s.pos + Vec3{0, baseOffset, 0};
  // Unchanged since the last write and the same position: nothing to do.
  const bool same = std::memcmp(&p, &s.writtenAt, sizeof p) == 0;
  if (!same || !s.keptWrite || t->Version() != s.writtenVersion) t->SetPosition(p);
  s.written = s.pos;
  s.wrote = true;
  if (updateRotation && dt > 0) {
    Vec3 v{heading.x, 0, heading.z};
    float len2 = v.SqrMagnitude();
    // Already facing that way (the usual case on a straight leg): nothing to turn.
    if (len2 > 0.01f && Dot(t->Forward(), v) < std::sqrt(len2) * (1 - 1e-6f)) {
      Quat want = Quat::LookRotation(v);
      t->SetRotation(angularSpeed > 0 ? Quat::RotateTowards(t->Rotation(), want, angularSpeed * dt) : want);
    }
  }
  // Kept for an agent standing still (a moving one writes a new position anyway).
  s.keptWrite = same;
  if (same) s.writtenVersion = t->Version();
  s.writtenAt = p;
}

}  // namespace fh

namespace fh {

void NavSystem::SeparateAgents(float dt) {
  constexpr size_t kPrefetchedCrowd = 256;
  // Pushable agents: on the current mesh and moving their object.
  DiscSeparation& sep = separation_;
  sep.Reserve(agents_.size());
  separated_.resize(std::max(separated_.size(), agents_.size()));
  float *xs = sep.X(), *zs = sep.Z(), *rs = sep.R();
  size_t n = 0;
  auto gather = [&](NavMeshAgent* a) __attribute__((always_inline)) {
    const NavMeshAgent::State& s = *a->s_;
    if (!s.placed || s.meshVersion != version_ || !a->updatePosition || !(a->radius > 0)) return;
    separated_[n] = a;
    xs[n] = s.pos.x;
    zs[n] = s.pos.z;
    rs[n] = a->radius;
    sep.SetPush(n, s.push);
    ++n;
  };
  const size_t count = agents_.size();
  NavMeshAgent* const* agents = agents_.data();
  size_t k = 0;
  // A large crowd's agents and states lie all over the heap: asked for ahead
  // (the agent eight places on, the lines of its state read here four on).
  if (count >= kPrefetchedCrowd)
    for (; k + 8 < count; ++k) {
      __builtin_prefetch(agents[k + 8]);
      const NavMeshAgent::State* ahead = agents[k + 4]->s_.get();
      __builtin_prefetch(&ahead->pos);
      __builtin_prefetch(&ahead->push);
      gather(agents[k]);
    }
  for (; k < count; ++k) gather(agents[k]);
  if (n < 2) return;
  sep.Run(n, pairwiseSeparation);
  // No faster than the agent walks (a crowd spreads, it does not burst), and
  // never more than half a radius in one step.
  constexpr float kMinPushSpeed = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    if (n >= kPrefetchedCrowd && i + 8 < n) __builtin_prefetch(&separated_[i + 8]->s_->push, 1);
    NavMeshAgent* a = separated_[i];
    Vec3 p = sep.Push(i);
    float m = p.Magnitude(), cap = std::min(rs[i] * 0.5f, std::max(a->speed, kMinPushSpeed) * dt);
    if (m > cap) p = p * (cap / m);
    a->s_->push = p;
  }
}

}  // namespace fh
