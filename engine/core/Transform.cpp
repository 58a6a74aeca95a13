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
  const Vec3 local = parent_ ? parent_->InverseTransformPoint(world) : world;
  if (Same(localPosition_, local)) return;
  localPosition_ = local;
  Changed();
}

Quat Transform::KeepRotation(uint64_t v) const {
  const Quat parent = parent_->Rotation();
  const Quat world = parent * localRotation_;
  // Turned by the identity, a finite quaternion keeps each component's size
  // (a zero may change its sign), and so its length: one of length 1 needs
  // no normalizing.
  worldRotation_ = unitRotation_ && Same(parent, Quat::Identity()) ? world : world.Normalized();
  rotationKeptAt_ = v;
  return worldRotation_;
}

bool Transform::SetRotation(Quat world) {
  bool unit;
  const Quat local = parent_ ? (parent_->Rotation().Inverse() * world).Normalized(unit) : world.Normalized(unit);
  if (Same(localRotation_, local)) return false;
  localRotation_ = local;
  unitRotation_ = unit;
  Reshaped();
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
