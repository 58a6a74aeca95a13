#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Routine.h"

namespace fh {

class GameObject;
class Transform;
class Scene;
class Collider;

// Base of every behaviour attached to a GameObject. The scene calls Awake
// when it is created (or first activated), Start before its first Update,
// Update every frame in creation order, and OnDestroy at the end of the frame
// in which its object was destroyed.
class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return owner_; }
  Transform* transform() const { return transform_; }
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool IsActiveAndEnabled() const { return enabled_ && !destroyed_ && ownerActive_ && *ownerActive_; }

  // Routines run while the object is active, whether or not the component is
  // enabled; deactivating or destroying the object stops them.
  RoutineScheduler::Id StartRoutine(Routine r);
  void StopRoutine(RoutineScheduler::Id id);
  void StopAllRoutines();
  // Calls `action` after `seconds` of game time.
  RoutineScheduler::Id Delay(double seconds, std::function<void()> action);

  template <typename T>
  T* GetComponent() const;

  // Trigger contacts (physics): once when a contact begins and when it ends.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

 protected:
  Component() = default;
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions mark themselves as not overridden, so that the scene
  // stops calling them on this component.
  virtual void Update() { updateOff_ = kNoUpdate; }
  virtual void LateUpdate() { noLateUpdate_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Called from Update when it has nothing to do until something wakes it:
  // the scene stops calling it after this call. WakeUpdate has it called
  // again from its own place in the order (this frame's pass too, if the pass
  // has not gone by it yet), as though it had never been left out.
  void RestUpdate() {
    if (updateOff_ == kRuns) updateOff_ = kResting;
  }
  void WakeUpdate();

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  // The owner's transform and its kept active-in-hierarchy flag, read here
  // without the owner's definition.
  Transform* transform_ = nullptr;
  const bool* ownerActive_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable delivered without a matching OnDisable
  bool destroyed_ = false;
  // Whether the scene calls Update: one byte, so that the pass tests it once.
  enum : uint8_t { kRuns, kResting, kNoUpdate };  // kNoUpdate: the base Update
  uint8_t updateOff_ = kRuns;
  bool noLateUpdate_ = false;
  bool hasRoutines_ = false;  // started one since its routines were last stopped
  // Out of the scene's Update (0) / LateUpdate (1) list while it cannot run.
  bool parked_[2] = {false, false};
  uint64_t order_ = 0;  // creation order in the scene
};

}  // namespace fh
