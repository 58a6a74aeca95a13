#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace fh {

class Scene;

class GameObject {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l) {
    layer_ = l;
    // The physics world reads its colliders' layers again (an object without
    // components has none yet: a collider reads the layer as it joins).
    if (!components_.empty()) ++layerWrites_;
  }
  static uint64_t PhysicsLayerWrites() { return layerWrites_; }
  uint64_t id() const { return id_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }

  bool activeSelf() const { return active_; }
  // Kept by every change of activity (SetActive, a new parent, a parent
  // destroyed): equal at all times to the walk up the parents.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  // Survives scene loads; applies to the object's root.
  void MarkPersistent();
  bool Persistent() const;
  bool Destroyed() const { return pendingDestroy_; }

  // The component's constructor runs before Attach, so gameObject() is still null inside it;
  // set-up that needs the object belongs in Awake. The returned pointer is not owning: the
  // component lives in components_.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Returns the first match in components_, or null when there is none.
  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Looks at this object first, then depth-first through the children. Unless includeInactive is
  // set, an inactive object ends the search of its whole branch.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_.Children())
      if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  // Appends to out without clearing it, parents before their children. Inactive objects are
  // included by default here, unlike in GetComponentInChildren.
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* ch : transform_.Children())
      ch->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;
  void Attach(std::unique_ptr<Component> c);
  void RefreshActive(bool wasActive);  // deliver enable/disable after a change
  // After a new parent: the kept flags, and what may run again.
  void Reparented(bool wasActive);
  // The kept flag from active_ and the parent's, carried down to the objects below.
  void SyncActive();
  void CollectHierarchy(std::vector<GameObject*>& out);

  // What every frame reads (flags, transform, components) first; the names last.
  Scene* scene_;
  uint64_t id_;
  int layer_ = 0;
  bool active_ = true;
  bool activeInHierarchy_ = true;  // active_ and every parent's
  bool persistent_ = false;
  bool pendingDestroy_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
  static inline uint64_t layerWrites_ = 0;
};

// Defined here rather than in Component.h because it needs the full GameObject type, which is only
// declared there.
template <typename T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

}  // namespace fh
