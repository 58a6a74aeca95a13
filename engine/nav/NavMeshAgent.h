#pragma once
// Moves its object over the navigation mesh toward a destination, around
// walls, with a top speed, an acceleration and a turn rate. The NavSystem
// steps every enabled agent once a frame and writes the position (and, with
// updateRotation, the facing along the velocity) into the Transform. Moving
// the Transform by hand re-places the agent there on the next step.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavMesh.h"

namespace fh {

class NavMeshAgent : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed = 3.5f;          // units per second
  float acceleration = 8.0f;   // units per second squared (0: instant)
  float angularSpeed = 360.0f; // degrees per second
  // Two agents are pushed apart while their centres are closer than the sum
  // of their radii (see NavSystem); walls keep the mesh's own agentRadius.
  float radius = 0.3f;
  float stoppingDistance = 0.0f;
  float baseOffset = 0.0f;     // the object's origin above the surface
  bool autoBraking = true;     // slow down so as to stop at the destination
  // Off: nextPosition moves on but the Transform is left alone, and the agent
  // takes no part in keeping agents apart.
  bool updatePosition = true;
  bool updateRotation = true;
  bool isStopped = false;      // keeps the path but brakes to a halt

  // Plans a path now. False when there is no mesh, the agent is not on it or
  // the destination is off the mesh; the agent then keeps still (a request
  // made before the mesh exists is retried once it does).
  bool SetDestination(Vec3 target);
  Vec3 destination() const;
  void ResetPath();
  // Moves the agent to the mesh point nearest `position` at once.
  bool Warp(Vec3 position);

  bool hasPath() const;
  NavPathStatus pathStatus() const;
  bool isOnNavMesh() const;
  float remainingDistance() const;  // along the path; 0 without one
  Vec3 velocity() const;
  Vec3 nextPosition() const;        // the simulated position on the surface
  Vec3 steeringTarget() const;      // the next corner of the path

  // For tests: with `on`, every shortcut taken in place of a Detour query
  // also asks Detour, counting the answers compared and those that differed.
  struct ShortcutCheck {
    bool on = false;
    long differed = 0;
    long corners = 0, steps = 0, nearest = 0;  // answers compared, by kind
    long inside = 0;  // steps answered as staying in the first polygon
    long nearestAgain = 0;  // nearest-polygon searches done again without their guess
  };
  static ShortcutCheck shortcutCheck;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavSystem;
  struct State;
  void Step(float dt);
  bool Place(Vec3 p);
  bool Plan(Vec3 target, bool force);
  void WriteTransform(float dt, Vec3 heading);
  // Where a step toward `to` ends on the surface; moves the corridor's start.
  // `side`: `to` against the first polygon as looked up (see MovesInside).
  static constexpr int kSideUnknown = 2;
  Vec3 MoveOnSurface(Vec3 to, int side = kSideUnknown);
  // Its answer in `now` when the step surely stays in the first polygon; else
  // in `side` the step's end inside (1), outside (-1) or near an edge (0) of
  // that polygon's edge lines, kSideUnknown when not tested.
  bool MovesInside(Vec3 to, Vec3& now, int& side);
  void CheckMove(bool inside);
  void UpdateCorners();
  // findStraightPath's first corners from `pos` along the corridor, to the
  // bit; false where it leaves the case to Detour.
  bool StraightCorners(const float* pos, float* cv, unsigned char* cf, int& nc);
  // Keeps the corners while they still serve (see kCornerSteps).
  void FollowCorners(float pushed);

  NavSystem* system_ = nullptr;
  size_t index_ = 0;
  std::unique_ptr<State> s_;
};

}  // namespace fh
