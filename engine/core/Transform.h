#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"

namespace fh {

class GameObject;

// Position, rotation and scale relative to a parent. World values are
// computed on demand from the parent chain; the world position and rotation
// are kept until this transform or one of its parents changes. A write that
// leaves the local value as it was (bit for bit) changes nothing. A change
// stamps only the transform itself: what lies below sees it through its
// parent chain when it is next read, so moving a figure of many parts costs
// the same as moving one.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }
  Transform* Parent() const { return parent_; }
  const std::vector<Transform*>& Children() const {
    if (holes_) CloseHoles();
    return children_;
  }
  int ChildCount() const { return static_cast<int>(Children().size()); }
  Transform* GetChild(int i) const { return Children().at(static_cast<size_t>(i)); }

  // With worldPositionStays the world pose is kept; otherwise the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) {
    if (Same(localPosition_, p)) return;
    localPosition_ = p;
    Changed();
  }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) {
    bool unit;
    q = q.Normalized(unit);
    if (Same(localRotation_, q)) return;
    localRotation_ = q;
    unitRotation_ = unit;
    Reshaped();
  }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    if (Same(localScale_, s)) return;
    localScale_ = s;
    Reshaped();
  }
  Vec3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vec3 deg) {
    localRotation_ = Quat::Euler(deg);
    unitRotation_ = false;
    Reshaped();
  }

  Vec3 Position() const { return parent_ ? PositionAt(Version()) : localPosition_; }
  void SetPosition(Vec3 world);
  Quat Rotation() const { return parent_ ? RotationAt(Version()) : localRotation_; }
  // Position() and Rotation() for the Version() v just read (nothing written since).
  Vec3 PositionAt(uint64_t v) const {
    if (!parent_) return localPosition_;
    return positionKeptAt_ == v ? worldPosition_ : KeepPosition(v);
  }
  Quat RotationAt(uint64_t v) const {
    if (!parent_) return localRotation_;
    return rotationKeptAt_ == v ? worldRotation_ : KeepRotation(v);
  }
  // False when the local rotation came out as it was (nothing changed).
  bool SetRotation(Quat world) { return SetRotationAt(world, ParentVersion()); }
  // SetRotation for the ParentVersion() p just read (nothing written since).
  bool SetRotationAt(Quat world, uint64_t p);
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
  Vec3 LossyScale() const {
    if (!parent_) return localScale_;
    // x * 1 is x: a link of unit scale passes its parent's scale on as it is.
    return unitScale_ ? parent_->LossyScale() : Scale(parent_->LossyScale(), localScale_);
  }

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Left() const { return -Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  Vec3 TransformPoint(Vec3 local) const {
    const Vec3 p = plain_ && Ordinary(local) ? localPosition_ + local : ToParent(local);
    return parent_ ? parent_->TransformPoint(p) : p;
  }
  Vec3 InverseTransformPoint(Vec3 world) const {
    uint64_t version;
    return InverseTransformPoint(world, version);
  }
  // The same, and this transform's Version() read on the way up.
  Vec3 InverseTransformPoint(Vec3 world, uint64_t& version) const {
    Vec3 p = world;
    version = stamp_;
    if (parent_) {
      uint64_t above;
      p = parent_->InverseTransformPoint(world, above);
      version = VersionOver(above);
    }
    if (plain_) {
      const Vec3 d = p - localPosition_;
      if (Ordinary(d)) return d;
    }
    return FromParent(p);
  }
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }

  void LookAt(Vec3 worldTarget, Vec3 up = Vec3::Up());
  void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
  void Rotate(Vec3 eulerDegrees) {
    localRotation_ = (localRotation_ * Quat::Euler(eulerDegrees)).Normalized(unitRotation_);
    Reshaped();
  }

  bool IsChildOf(const Transform* other) const;

  // A stamp that changes whenever this transform's world pose may have
  // changed (its own local values, its parent link, or any parent's): the
  // newest change along the chain (stamps only grow).
  uint64_t Version() const { return VersionOver(ParentVersion()); }
  // The newest change along the parents alone (0 without a parent), and
  // Version() from it: one walk up the chain for both.
  uint64_t ParentVersion() const {
    uint64_t v = 0;
    for (const Transform* t = parent_; t; t = t->parent_) v = t->stamp_ > v ? t->stamp_ : v;
    return v;
  }
  uint64_t VersionOver(uint64_t parentVersion) const { return stamp_ > parentVersion ? stamp_ : parentVersion; }

  // For caches of world poses (the physics grid of still colliders): a
  // transform marked in the current watch round counts every change of its
  // own (local values, parent link) in WatchedChanges(). A new round drops
  // every mark at once.
  void Watch() const { watchedIn_ = watchRound_; }
  static void NewWatchRound() { ++watchRound_; }
  static uint64_t WatchRound() { return watchRound_; }
  static uint64_t WatchedChanges() { return watchedChanges_; }

 private:
  friend class GameObject;
  friend class Scene;
  void DetachFromParent();
  // A child that leaves empties its slot; the list is closed up, in order,
  // when it is next read or when half of it is empty, so that a parent of
  // thousands (the units of a level) loses one in constant time.
  void CloseHoles() const;
  // A local rotation or scale written: the plain-link flags follow it.
  void Reshaped() {
    unitScale_ = Same(localScale_, Vec3::One());
    plain_ = unitScale_ && Same(localRotation_, Quat::Identity());
    Changed();
  }
  // Marks this transform changed (and with it everything below it).
  void Changed() {
    stamp_ = NextVersion();
    if (watchedIn_ == watchRound_) ++watchedChanges_;
  }
  template <typename T>
  static bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
  // The world value computed and kept, for the Version() v read just before.
  Vec3 KeepPosition(uint64_t v) const;
  Quat KeepRotation(uint64_t v) const;
  // The world rotation under a parent turned by `parent`.
  Quat WorldRotation(Quat parent) const;
  // One link of the chain, the full formula.
  Vec3 ToParent(Vec3 local) const;
  Vec3 FromParent(Vec3 p) const;
  // Finite and not zero, each component. Turned by the identity and scaled
  // by one, such a vector comes out bit for bit as it went in; a zero can
  // change its sign on the way and so takes the full formula.
  static bool Ordinary(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return (b & 0x7fffffffu) - 1u < 0x7f7fffffu;
  }
  static bool Ordinary(Vec3 v) { return Ordinary(v.x) && Ordinary(v.y) && Ordinary(v.z); }

  GameObject* owner_;
  Transform* parent_ = nullptr;
  mutable std::vector<Transform*> children_;  // with holes_ empty slots (null)
  mutable size_t holes_ = 0;
  mutable size_t childIndex_ = 0;  // slot in the parent's list
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  bool unitScale_ = true;  // localScale_ is (1, 1, 1)
  bool plain_ = true;      // and localRotation_ the identity, bit for bit
  bool unitRotation_ = true;  // localRotation_'s length, as Quat::Normalized computes it, is 1
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable uint64_t positionKeptAt_ = 0;  // Version() when kept (0: never)
  mutable uint64_t rotationKeptAt_ = 0;
  uint64_t stamp_ = NextVersion();
  mutable uint64_t watchedIn_ = 0;  // the watch round it was marked in
  static uint64_t NextVersion() { return ++lastStamp_; }
  static inline uint64_t lastStamp_ = 0;
  static inline uint64_t watchRound_ = 1, watchedChanges_ = 0;
};

}  // namespace fh
