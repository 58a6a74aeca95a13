#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace fh {

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  if (childIndex_ + 1 == sib.size()) {
    sib.pop_back();
  } else {
    sib[childIndex_] = nullptr;
    if (++parent_->holes_ * 2 > sib.size()) parent_->CloseHoles();
  }
  parent_ = nullptr;
  Changed();
}

void Transform::CloseHoles() const {
  size_t n = 0;
  for (Transform* ch : children_)
    if (ch) {
      ch->childIndex_ = n;
      children_[n++] = ch;
    }
  children_.resize(n);
  holes_ = 0;
}


void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  const bool wasActive = owner_ && owner_->ActiveInHierarchy();
  Vec3 wp = Position();
  Quat wr = Rotation();
  Vec3 ws = LossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) {
    childIndex_ = parent_->children_.size();
    parent_->children_.push_back(this);
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->LossyScale() : Vec3::One();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  Reshaped();
  if (owner_) owner_->Reparented(wasActive);
}

Vec3 Transform::KeepPosition(uint64_t v) const {
  worldPosition_ = parent_->TransformPoint(localPosition_);
  positionKeptAt_ = v;
  return worldPosition_;
}

void Transform::SetPosition(Vec3 world) {
  if (!parent_) {
    if (Same(localPosition_, world)) return;
    localPosition_ = world;
    Changed();
    return;
  }
  uint64_t parents;  // the parent's Version(): ParentVersion()
  const Vec3 local = parent_->InverseTransformPoint(world, parents);
  if (Same(localPosition_, local)) return;
  // A move leaves the world rotation as it was: one kept before stays kept.
  const bool rotationKept = rotationKeptAt_ == VersionOver(parents);
  localPosition_ = local;
  Changed();
  if (rotationKept) rotationKeptAt_ = stamp_;
  // Read next (the contact pass reads every moved collider): kept now, as a read would.
  worldPosition_ = parent_->TransformPoint(local);
  positionKeptAt_ = stamp_;
}

Quat Transform::WorldRotation(Quat parent) const {
  const Quat world = parent * localRotation_;
  // Turned by the identity, a finite quaternion keeps each component's size
  // (a zero may change its sign), and so its length: one of length 1 needs
  // no normalizing.
  return unitRotation_ && Same(parent, Quat::Identity()) ? world : world.Normalized();
}

Quat Transform::KeepRotation(uint64_t v) const {
  worldRotation_ = WorldRotation(parent_->Rotation());
  rotationKeptAt_ = v;
  return worldRotation_;
}

bool Transform::SetRotationAt(Quat world, uint64_t parentVersion) {
  bool unit;
  if (!parent_) {
    const Quat local = world.Normalized(unit);
    if (Same(localRotation_, local)) return false;
    localRotation_ = local;
    unitRotation_ = unit;
    Reshaped();
    return true;
  }
  // The parent's Version() is the newest stamp along its chain: ours without our own.
  const Quat parent = parent_->RotationAt(parentVersion);
  const Quat local = (parent.Inverse() * world).Normalized(unit);
  if (Same(localRotation_, local)) return false;
  const bool positionKept = positionKeptAt_ == VersionOver(parentVersion);
  localRotation_ = local;
  unitRotation_ = unit;
  Reshaped();
  // A turn leaves the world position as it was; the world rotation is read
  // next (by the contact pass, the next turn): kept now, under the same parent.
  if (positionKept) positionKeptAt_ = stamp_;
  worldRotation_ = WorldRotation(parent);
  rotationKeptAt_ = stamp_;
  return true;
}

Vec3 Transform::ToParent(Vec3 local) const {
  return localPosition_ + localRotation_ * Scale(localScale_, local);
}

Vec3 Transform::FromParent(Vec3 p) const {
  Vec3 r = localRotation_.Inverse() * (p - localPosition_);
  auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : 0.0f; };
  return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
  Vec3 d = worldTarget - Position();
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

}  // namespace fh
