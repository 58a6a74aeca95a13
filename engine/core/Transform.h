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
    q = q.Normalized();
    if (Same(localRotation_, q)) return;
    localRotation_ = q;
    Changed();
  }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    if (Same(localScale_, s)) return;
    localScale_ = s;
    Changed();
  }
  Vec3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vec3 deg) {
    localRotation_ = Quat::Euler(deg);
    Changed();
  }

  Vec3 Position() const {
    if (!parent_) return localPosition_;
    return positionKeptAt_ == Version() ? worldPosition_ : KeepPosition();
  }
  void SetPosition(Vec3 world);
  Quat Rotation() const {
    if (!parent_) return localRotation_;
    return rotationKeptAt_ == Version() ? worldRotation_ : KeepRotation();
  }
  void SetRotation(Quat world);
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
  Vec3 LossyScale() const;

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Left() const { return -Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }

  void LookAt(Vec3 worldTarget, Vec3 up = Vec3::Up());
  void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
  void Rotate(Vec3 eulerDegrees) {
    localRotation_ = (localRotation_ * Quat::Euler(eulerDegrees)).Normalized();
    Changed();
  }

  bool IsChildOf(const Transform* other) const;

  // A stamp that changes whenever this transform's world pose may have
  // changed (its own local values, its parent link, or any parent's): the
  // newest change along the chain (stamps only grow).
  uint64_t Version() const {
    uint64_t v = stamp_;
    for (const Transform* t = parent_; t; t = t->parent_) v = t->stamp_ > v ? t->stamp_ : v;
    return v;
  }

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
  // Marks this transform changed (and with it everything below it).
  void Changed() {
    stamp_ = NextVersion();
    if (watchedIn_ == watchRound_) ++watchedChanges_;
  }
  template <typename T>
  static bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
  Vec3 KeepPosition() const;
  Quat KeepRotation() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  mutable std::vector<Transform*> children_;  // with holes_ empty slots (null)
  mutable size_t holes_ = 0;
  mutable size_t childIndex_ = 0;  // slot in the parent's list
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable uint64_t positionKeptAt_ = 0;  // Version() when kept (0: never)
  mutable uint64_t rotationKeptAt_ = 0;
  uint64_t stamp_ = NextVersion();
  mutable uint64_t watchedIn_ = 0;  // the watch round it was marked in
  static uint64_t NextVersion();
  static inline uint64_t watchRound_ = 1, watchedChanges_ = 0;
};

}  // namespace fh
