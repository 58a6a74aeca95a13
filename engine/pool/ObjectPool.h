#pragma once
// Object pools: objects made once from a template and handed out again and
// again. A pool is a component; the objects it keeps are inactive children of
// its object. Spawning takes one (making a new one only when none is left),
// places it under the given parent at a world position and rotation and
// activates it; despawning deactivates it and takes it back. Nothing is
// destroyed while the pool lives; destroying the pool destroys every object it
// made, out or in.
//
//   auto* pool = scene.CreateObject("UnitPool", parent)->AddComponent<ObjectPool>(BuildStickman);
//   pool->Preload(60);
//   GameObject* unit = pool->Spawn(position, rotation, levelTransform);
//   ...
//   ObjectPool::DespawnObject(unit);  // or pool->Despawn(unit)
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace fh {

class GameObject;
class Scene;
class Transform;
class PoolMember;

// Builds one object of a template, as a child of `parent`.
using ObjectFactory = std::function<GameObject*(Scene& scene, Transform* parent)>;

// Components that want to hear about their object's pooled life implement this.
// OnSpawned runs after the object is placed and activated; OnDespawned before
// it is deactivated. Every component of the object and its children is told.
class IPoolable {
 public:
  virtual ~IPoolable() = default;
  virtual void OnSpawned() {}
  virtual void OnDespawned() {}
};

class ObjectPool : public Component {
 public:
  ObjectPool() = default;
  explicit ObjectPool(ObjectFactory factory) : factory_(std::move(factory)) {}
  ~ObjectPool() override;

  void SetFactory(ObjectFactory factory) { factory_ = std::move(factory); }
  bool HasFactory() const { return static_cast<bool>(factory_); }

  // Makes objects until `count` are waiting in the pool.
  void Preload(int count);
  // Null when the pool has no factory or the factory made nothing.
  GameObject* Spawn(Vec3 position, Quat rotation, Transform* parent = nullptr);
  template <typename T>
  T* Spawn(Vec3 position, Quat rotation, Transform* parent = nullptr) {
    GameObject* go = Spawn(position, rotation, parent);
    return go ? go->template GetComponent<T>() : nullptr;
  }
  // False (and an error in the log) for an object this pool did not make; false
  // for one already back in the pool.
  bool Despawn(GameObject* go);
  void DespawnAll();

  bool Owns(const GameObject* go) const;
  bool IsSpawned(const GameObject* go) const;
  int SpawnedCount() const { return static_cast<int>(members_.size() - available_.size()); }
  int AvailableCount() const { return static_cast<int>(available_.size()); }
  int TotalCount() const { return static_cast<int>(members_.size()); }
  // Every object made, in the order they were made.
  std::vector<GameObject*> Objects() const;

  // The pool that made `go` (null for one made otherwise or whose pool is gone).
  static ObjectPool* PoolOf(const GameObject* go);
  // Despawns `go` into the pool that made it; false when there is none.
  static bool DespawnObject(GameObject* go);

 protected:
  void OnDestroy() override;

 private:
  friend class PoolMember;
  PoolMember* Make();
  void Forget(PoolMember* m);

  ObjectFactory factory_;
  std::vector<PoolMember*> members_;    // creation order
  std::vector<PoolMember*> available_;  // inactive, waiting
};

}  // namespace fh
