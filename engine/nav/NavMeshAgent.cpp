#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <bit>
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

Vec3 V(const float* p) { return {p[0], p[1], p[2]}; }
float Dist2D(Vec3 a, Vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

struct NavMeshAgent::State {
  dtPathCorridor corridor;
  bool placed = false;
  uint64_t meshVersion = 0;
  Vec3 pos;          // on the surface
  Vec3 vel;
  Vec3 written;      // what the last step wrote into the Transform
  bool wrote = false;
  bool hasPath = false;
  bool pending = false;  // a destination waits for a mesh / placement
  Vec3 dest;             // as requested
  Vec3 target;           // projected onto the mesh (end of the corridor)
  NavPathStatus status = NavPathStatus::Invalid;
  float remaining = 0;
  Vec3 steer;
  float beyondSteer = 0;      // path length from the steering corner on
  dtPolyRef cornerPoly = 0;   // first polygon when the corners were found
  int cornerAge = 0;          // steps since
  float pushedSince = 0;      // how far neighbours pushed it since
  Vec3 push;  // from SeparateAgents, applied by the next step
  // The corridor's first polygon as last looked up (of the mesh of that version).
  dtPolyRef firstPoly = 0;
  uint64_t firstMesh = 0;
  const dtMeshTile* firstTile = nullptr;
  const dtPoly* firstData = nullptr;
  float firstVerts[DT_VERTS_PER_POLYGON * 3];
  State() { corridor.init(kMaxPath); }
};

NavMeshAgent::NavMeshAgent() : s_(std::make_unique<State>()) {}

NavMeshAgent::~NavMeshAgent() {
  if (system_) system_->Remove(this);
}

void NavMeshAgent::OnEnable() {
  if (system_ || !Engine::Exists()) return;
  Engine::Current().System<NavSystem>().Add(this);
  s_->placed = false;
  s_->wrote = false;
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
  if (dtStatusFailed(im.query->findNearestPoly(pos, ext, &im.filter, &ref, nearest)) || !ref) return false;
  s_->corridor.reset(ref, nearest);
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
  im.query->findNearestPoly(tp, ext, &im.filter, &endRef, end);
  if (!endRef) {
    ResetPath();
    return false;
  }
  if (!force && s.hasPath && s.status == NavPathStatus::Complete && Dist2D(V(end), s.target) < kRetargetDistance) {
    if (s.corridor.moveTargetPosition(end, im.query, &im.filter) && dtVdist2DSqr(s.corridor.getTarget(), end) < 1e-4f) {
      s.target = V(s.corridor.getTarget());
      UpdateCorners();
      return true;
    }
  }
  dtPolyRef path[kMaxPath];
  int n = 0;
  float start[3] = {s.pos.x, s.pos.y, s.pos.z};
  im.query->findPath(s.corridor.getFirstPoly(), endRef, start, end, &im.filter, path, &n, kMaxPath);
  if (n == 0) {
    ResetPath();
    return false;
  }
  s.status = path[n - 1] == endRef ? NavPathStatus::Complete : NavPathStatus::Partial;
  if (s.status == NavPathStatus::Partial) im.query->closestPointOnPoly(path[n - 1], end, end, nullptr);
  s.corridor.setCorridor(end, path, n);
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
  dtPolyRef cp[kMaxCorners];
  int nc = 0;
  // The corridor's own position is not kept (see MoveOnSurface): corners are
  // found from the agent's.
  const float pos[3] = {s.pos.x, s.pos.y, s.pos.z};
  im.query->findStraightPath(pos, s.corridor.getTarget(), s.corridor.getPath(), s.corridor.getPathCount(), cv, cf,
                             cp, &nc, kMaxCorners);
  // Corners the agent already stands on are passed.
  constexpr float kPassed = 0.01f;
  int skip = 0;
  while (skip < nc && !(cf[skip] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
         dtVdist2DSqr(&cv[skip * 3], pos) <= kPassed * kPassed)
    ++skip;
  if (skip > 0) {
    nc -= skip;
    std::memmove(cv, cv + skip * 3, sizeof(float) * 3 * static_cast<size_t>(nc));
    std::memmove(cf, cf + skip, static_cast<size_t>(nc));
    std::memmove(cp, cp + skip, sizeof(dtPolyRef) * static_cast<size_t>(nc));
  }
  float rem = 0;
  Vec3 prev = s.pos;
  for (int i = 0; i < nc; ++i) {
    rem += Dist2D(prev, V(&cv[i * 3]));
    prev = V(&cv[i * 3]);
  }
  // Past the corners found, count the rest as a straight line.
  if (nc == 0 || !(cf[nc - 1] & DT_STRAIGHTPATH_END)) rem += Dist2D(prev, s.target);
  s.remaining = rem;
  s.steer = nc > 0 ? V(cv) : s.target;
  s.beyondSteer = rem - Dist2D(s.pos, s.steer);
  s.cornerPoly = s.corridor.getFirstPoly();
  s.cornerAge = 0;
  s.pushedSince = 0;
}

void NavMeshAgent::FollowCorners(float pushed) {
  State& s = *s_;
  const float toSteer = Dist2D(s.pos, s.steer);
  s.pushedSince += pushed;
  if (++s.cornerAge >= kCornerSteps || s.corridor.getFirstPoly() != s.cornerPoly || s.pushedSince > radius ||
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
  float stepLen = s.vel.Magnitude() * dt;
  if (s.hasPath && autoBraking && !isStopped) {
    float left = std::max(0.0f, s.remaining - stoppingDistance);
    if (stepLen > left && stepLen > 0) {
      // Do not overshoot the end.
      s.vel = s.vel * (left / stepLen);
      stepLen = left;
    }
  }
  const Vec3 heading = s.vel;
  const Vec3 push = s.push;
  const Vec3 move = s.vel * dt + push;
  s.push = {};
  if (stepLen > 1e-6f || move.SqrMagnitude() > 1e-12f) {
    const Vec3 now = MoveOnSurface({s.pos.x + move.x, s.pos.y, s.pos.z + move.z});
    // Velocity follows what the surface allowed (sliding along walls). The
    // neighbours' push moves the agent but gives it no speed of its own, and
    // the walk is never faster than it was before the step.
    Vec3 walked{(now.x - s.pos.x - push.x) / dt, 0, (now.z - s.pos.z - push.z) / dt};
    float cap = heading.Magnitude(), m = walked.Magnitude();
    s.vel = m > cap ? (m > 1e-9f ? walked * (cap / m) : Vec3{}) : walked;
    s.pos = now;
    // Remaining distance and the next corner as seen from where the agent now is.
    if (s.hasPath) FollowCorners(push.Magnitude());
  } else {
    s.vel = {};
  }
  WriteTransform(dt, heading);
}

Vec3 NavMeshAgent::MoveOnSurface(Vec3 to) {
  State& s = *s_;
  NavSystem::Impl& im = *system_->impl_;
  dtPolyRef first = s.corridor.getFirstPoly();
  // An agent stays in one polygon for many steps: its corners are read once.
  auto lookUp = [&](dtPolyRef ref) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    s.firstPoly = 0;
    if (!ref || dtStatusFailed(im.mesh->getTileAndPolyByRef(ref, &tile, &poly))) return false;
    for (int i = 0; i < poly->vertCount; ++i) dtVcopy(&s.firstVerts[i * 3], &tile->verts[poly->verts[i] * 3]);
    s.firstPoly = ref;
    s.firstMesh = system_->Version();
    s.firstTile = tile;
    s.firstData = poly;
    return true;
  };
  if ((first != s.firstPoly || s.firstMesh != system_->Version()) && !lookUp(first)) return s.pos;
  const dtMeshTile* tile = s.firstTile;
  const dtPoly* poly = s.firstData;
  float target[3] = {to.x, to.y, to.z}, result[3];
  if (dtPointInPolygon(target, s.firstVerts, poly->vertCount)) {
    // Still inside the first polygon (nearly every step): the corridor stays.
    dtVcopy(result, target);
  } else {
    const float from[3] = {s.pos.x, s.pos.y, s.pos.z};
    constexpr int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    if (dtStatusFailed(im.query->moveAlongSurface(first, from, target, &im.filter, result, visited, &nvisited,
                                                  kMaxVisited)))
      return s.pos;
    dtPolyRef path[kMaxPath];
    int n = s.corridor.getPathCount();
    std::copy(s.corridor.getPath(), s.corridor.getPath() + n, path);
    n = dtMergeCorridorStartMoved(path, n, kMaxPath, visited, nvisited);
    float end[3];
    dtVcopy(end, s.corridor.getTarget());
    s.corridor.setCorridor(end, path, n);
    first = s.corridor.getFirstPoly();
    if (!lookUp(first)) im.mesh->getTileAndPolyByRefUnsafe(first, &tile, &poly);
    else tile = s.firstTile, poly = s.firstData;
  }
  // Stay on top of the surface.
  float h = s.pos.y;
  const size_t index = static_cast<size_t>(poly - tile->polys);
  if (tile == im.tile && index < im.levelHeight.size() && !std::isnan(im.levelHeight[index]))
    h = im.levelHeight[index];
  else
    im.query->getPolyHeight(first, result, &h);
  return {result[0], h, result[2]};
}

void NavMeshAgent::WriteTransform(float dt, Vec3 heading) {
  State& s = *s_;
  if (!updatePosition) return;
  Transform* t = transform();
  Vec3 p = s.pos + Vec3{0, baseOffset, 0};
  t->SetPosition(p);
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
}

}  // namespace fh

namespace fh {

void NavSystem::SeparateAgents(float dt) {
  // Pushable agents: on the current mesh and moving their object.
  DiscSeparation& sep = separation_;
  sep.Reserve(agents_.size());
  separated_.resize(std::max(separated_.size(), agents_.size()));
  float *xs = sep.X(), *zs = sep.Z(), *rs = sep.R();
  Vec3* pushes = sep.Pushes();
  size_t n = 0;
  for (NavMeshAgent* a : agents_) {
    const NavMeshAgent::State& s = *a->s_;
    if (!s.placed || s.meshVersion != version_ || !a->updatePosition || !(a->radius > 0)) continue;
    separated_[n] = a;
    xs[n] = s.pos.x;
    zs[n] = s.pos.z;
    rs[n] = a->radius;
    pushes[n] = s.push;
    ++n;
  }
  if (n < 2) return;
  sep.Run(n, pairwiseSeparation);
  // No faster than the agent walks (a crowd spreads, it does not burst), and
  // never more than half a radius in one step.
  constexpr float kMinPushSpeed = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    NavMeshAgent* a = separated_[i];
    Vec3 p = pushes[i];
    float m = p.Magnitude(), cap = std::min(rs[i] * 0.5f, std::max(a->speed, kMinPushSpeed) * dt);
    if (m > cap) p = p * (cap / m);
    a->s_->push = p;
  }
}

}  // namespace fh
