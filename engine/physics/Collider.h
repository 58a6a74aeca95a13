#pragma once
// Colliders: shapes attached to a GameObject, placed by its Transform.
// Centre and sizes are in the object's local space (scaled and rotated with
// it). The layer and tag are the object's. A collider takes part in ray casts
// and contacts while it is enabled and its object is active.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace fh {

class PhysicsWorld;
class Collider;
namespace phys {
// What a collider's world shape is computed from: its transform with that
// transform's version, and its settings as bits (the kind never changes).
struct ShapeKey {
  const Transform* transform = nullptr;
  uint64_t version = 0;
  uint32_t settings[6] = {};  // centre, then the shape's own sizes
  bool operator==(const ShapeKey& o) const {
    if (version != o.version || transform != o.transform) return false;
    for (int i = 0; i < 6; ++i)
      if (settings[i] != o.settings[i]) return false;
    return true;
  }
};
struct ShapeCache;
struct WorldShape;
const WorldShape& CachedShape(const Collider& c, bool corners);
}  // namespace phys

// One bit per layer (0-31).
using LayerMask = uint32_t;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

struct Ray {
  Vec3 origin;
  Vec3 direction;  // need not be normalised
  Vec3 GetPoint(float distance) const { return origin + direction.Normalized() * distance; }
};

struct Bounds {
  Vec3 min, max;
  bool Overlaps(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  bool Contains(Vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  GameObject* gameObject() const;
  Transform* transform() const;
};

// Whether queries report trigger colliders.
enum class QueryTriggers { Collide, Ignore };

enum class ColliderShape { Box, Sphere, Capsule, HexPrism };

// A collider's trigger flag: reads and writes as a bool; a write reaches the
// physics world's copy (the contact pass reads that one).
class TriggerFlag {
 public:
  explicit TriggerFlag(Collider* owner) : owner_(owner) {}
  TriggerFlag(const TriggerFlag&) = delete;
  TriggerFlag& operator=(bool on);
  TriggerFlag& operator=(const TriggerFlag& o) { return *this = static_cast<bool>(o); }
  operator bool() const { return on_; }

 private:
  Collider* owner_;
  bool on_ = false;
};

class Collider : public Component {
 public:
  ~Collider() override;

  Vec3 center{};  // local space
  TriggerFlag isTrigger{this};

  ColliderShape shape() const { return shape_; }
  int layer() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  // World-space bounding box from the current transform.
  Bounds bounds() const;
  // Ray against this collider alone; `direction` need not be normalised. A
  // ray that starts inside the collider does not hit it.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out) const;
  // Whether the two colliders' volumes overlap now (touching counts as not).
  bool Overlaps(const Collider& other) const;
  // Whether a world point lies inside.
  bool ContainsPoint(Vec3 world) const;
  // Registered with the physics world (enabled on an active object).
  bool InSimulation() const { return world_ != nullptr; }

 protected:
  explicit Collider(ColliderShape s) : shape_(s) {}
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class TriggerFlag;
  ColliderShape shape_;
  PhysicsWorld* world_ = nullptr;
  uint64_t serial_ = 0;  // changes at every registration
  size_t index_ = 0;     // slot in the world's list
  // The other side's serial of every contact (current or awaiting exit) involving this collider.
  std::vector<uint64_t> partners_;
  // The queries' grid of still colliders: in it (grid_) or in the world's
  // list of the others, at slot_; the shape key last seen, and for how many
  // queries in a row it stayed; the last query that looked at it.
  bool grid_ = false;
  bool boxed_ = false, boxValid_ = false;  // gridBox_ (grown a little) taken since it joined
  Bounds gridBox_{};
  size_t slot_ = 0;
  uint32_t still_ = 0;
  mutable uint32_t visit_ = 0;
  phys::ShapeKey seen_;
  friend const phys::WorldShape& phys::CachedShape(const Collider& c, bool corners);
  mutable phys::ShapeCache* shapeCache_ = nullptr;  // the last world shapes, with what they came from; owned
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  explicit BoxCollider(Vec3 s, Vec3 c = {}) : Collider(ColliderShape::Box) { size = s; center = c; }
  Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  explicit SphereCollider(float r, Vec3 c = {}) : Collider(ColliderShape::Sphere) { radius = r; center = c; }
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
};

// Cylinder with hemispherical ends; `height` is end to end, along `direction`.
class CapsuleCollider : public Collider {
 public:
  enum Axis { X = 0, Y = 1, Z = 2 };
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  CapsuleCollider(float r, float h, Vec3 c = {}) : Collider(ColliderShape::Capsule) {
    radius = r;
    height = h;
    center = c;
  }
  float radius = 0.5f;
  float height = 2.0f;
  int direction = Y;
};

// Vertical hexagonal prism (a ground tile): `radius` from the centre to a
// corner, `height` along local y, centred on `center`. Pointy-top puts corners
// on the local z axis (rows offset along x); otherwise corners lie on x.
class HexPrismCollider : public Collider {
 public:
  HexPrismCollider() : Collider(ColliderShape::HexPrism) {}
  HexPrismCollider(float r, float h, Vec3 c = {}) : Collider(ColliderShape::HexPrism) {
    radius = r;
    height = h;
    center = c;
  }
  float radius = 0.5f;
  float height = 0.2f;
  bool pointyTop = true;
};

}  // namespace fh
