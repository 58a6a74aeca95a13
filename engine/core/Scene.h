#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace fh {

// The loaded scene: owns every GameObject in creation order. There is one
// scene at a time; loading another destroys all objects not marked persistent.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }

  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Deferred to the end of the frame; takes the children along.
  void Destroy(GameObject* go);
  // Immediate destruction of everything (OnDestroy included), persistent or not.
  void Clear();

  GameObject* Find(const std::string& name) const;
  GameObject* FindWithTag(const std::string& tag) const;
  // The first object's in creation order. The answer is kept until an object
  // or a component is made or an object destroyed (nothing else changes it).
  template <typename T>
  T* FindObjectOfType() const {
    struct Kept {
      const Scene* scene = nullptr;
      uint64_t shape = 0;
      T* found = nullptr;
    };
    static Kept kept;
    if (kept.scene == this && kept.shape == shapeChanges_) return kept.found;
    T* found = nullptr;
    for (auto& o : objects_)
      if (!o->pendingDestroy_)
        if ((found = o->GetComponent<T>())) break;
    kept = {this, shapeChanges_, found};
    return found;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (!o->pendingDestroy_)
        for (auto& c : o->components_)
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  size_t ObjectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }

  // While a BuildScope lives, Awake of new components waits until the scope
  // ends, so a template can set fields on its components first.
  class BuildScope {
   public:
    explicit BuildScope(Scene& s) : scene_(s) { ++scene_.buildDepth_; }
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Scene& scene_;
  };

  // Frame-loop stages (called by Engine).
  void UpdateComponents();
  void LateUpdateComponents();
  void ProcessDestroyed();

  // Registered scenes: a builder creates a scene's objects.
  using Builder = std::function<void(Scene&)>;
  void Register(const std::string& name, Builder builder);
  bool IsRegistered(const std::string& name) const { return builders_.count(name) != 0; }
  // Deferred to the end of the frame; false for an unknown name.
  bool LoadScene(const std::string& name);
  // Loads at once (start-up, tests).
  bool LoadSceneNow(const std::string& name);
  bool HasPendingLoad() const { return !pendingLoad_.empty(); }
  void ProcessPendingLoad();

  Event<const std::string&> SceneLoaded;

  static Scene& Current();

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  void Register(Component* c);
  void Wake(Component* c);
  void DestroyNow(GameObject* root);
  void UnloadNonPersistent();

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  // A per-frame pass over components in creation order. A component that
  // cannot run (disabled, inactive or not awake) leaves the list when a pass
  // meets it and comes back, in its place, once it may run again.
  // Each entry keeps its component's creation order, so that merging and
  // ordering read these arrays and not the components.
  struct PassSlot {
    uint64_t order;
    Component* c;
    GameObject* owner;  // c's, for asking for it ahead
  };
  struct PassList {
    std::vector<PassSlot> items;  // by creation order
    std::vector<PassSlot> woken;  // back since the last merge
    std::vector<PassSlot> taken;  // woken ones a running pass has reached or passed
  };
  // Park: out until it may run again; Drop: out for good (its pass function
  // is the base one).
  enum class PassStep { Ran, Skipped, Park, Drop };
  template <typename F>
  void RunPass(PassList& list, int which, F step);
  static void Merge(PassList& list);
  // Called wherever a component may have become able to run.
  void Unpark(Component* c);
  void UnparkFrom(PassList& l, Component* c, int which);
  void UnparkHierarchy(GameObject* root);

  // A hierarchy's objects listed for a walk that runs handlers, from buffers
  // kept for reuse (a handler may list another hierarchy meanwhile).
  class HierarchyList {
   public:
    HierarchyList(Scene& s, GameObject* root);
    ~HierarchyList();
    HierarchyList(const HierarchyList&) = delete;
    HierarchyList& operator=(const HierarchyList&) = delete;
    const std::vector<GameObject*>& objects() const { return *list_; }

   private:
    Scene& scene_;
    std::unique_ptr<std::vector<GameObject*>> list_;
  };
  std::vector<std::unique_ptr<std::vector<GameObject*>>> spareLists_;

  PassList update_, lateUpdate_;
  uint64_t nextOrder_ = 0;
  std::vector<Component*> pendingAwake_;
  std::map<std::string, Builder> builders_;
  std::string pendingLoad_;
  int buildDepth_ = 0;
  bool hasDestroyed_ = false;
  static inline Scene* current_ = nullptr;
  // Counts the changes of any scene's objects and components (made, marked
  // destroyed, removed), for the kept answers of FindObjectOfType.
  static inline uint64_t shapeChanges_ = 0;
};

}  // namespace fh
