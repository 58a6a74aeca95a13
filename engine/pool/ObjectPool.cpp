#include "engine/pool/ObjectPool.h"

#include <algorithm>
#include <deque>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

namespace fh {

// Marks an object as made by a pool; each side forgets the other when it goes.
class PoolMember final : public Component {
 public:
  ~PoolMember() override {
    if (pool) pool->Forget(this);
  }
  ObjectPool* pool = nullptr;
  bool spawned = false;

  // The object's IPoolable components, found again only when its hierarchy
  // changed: the objects (by id, in visiting order) and their component
  // counts are kept with them (components are never taken off an object).
  const std::vector<IPoolable*>& Poolables() {
    size_t at = 0;
    if (!Matches(gameObject(), at) || at != shape_.size()) {
      shape_.clear();
      Record(gameObject());
      poolables_.clear();
      gameObject()->GetComponentsInChildren<IPoolable>(poolables_, true);
    }
    return poolables_;
  }

 private:
  struct Seen {
    uint64_t id;
    size_t components;
  };
  // Whether the hierarchy, visited as GetComponentsInChildren does, matches
  // the kept one from `at` on.
  bool Matches(const GameObject* go, size_t& at) const {
    if (at >= shape_.size() || shape_[at].id != go->id() || shape_[at].components != go->Components().size())
      return false;
    ++at;
    for (const Transform* ch : go->transform().Children())
      if (!Matches(ch->gameObject(), at)) return false;
    return true;
  }
  void Record(const GameObject* go) {
    shape_.push_back({go->id(), go->Components().size()});
    for (const Transform* ch : go->transform().Children()) Record(ch->gameObject());
  }
  std::vector<Seen> shape_;
  std::vector<IPoolable*> poolables_;
};

namespace {
// GetComponent<PoolMember>: the class is final, so the first component of
// exactly its type is the one a cast would find, without a cast tried on
// every component before it (the member is added after the template's parts).
PoolMember* MemberOf(const GameObject* go) {
  for (const auto& c : go->Components())
    if (typeid(*c) == typeid(PoolMember)) return static_cast<PoolMember*>(c.get());
  return nullptr;
}

void Notify(PoolMember* m, bool spawned) {
  // A copy: a handler may change the hierarchy. The copies' buffers are
  // kept, one for each depth of handlers that spawn or despawn in turn.
  static std::deque<std::vector<IPoolable*>> copies;
  static size_t depth = 0;
  if (copies.size() == depth) copies.emplace_back();
  std::vector<IPoolable*>& targets = copies[depth];
  targets = m->Poolables();
  ++depth;
  for (IPoolable* p : targets) {
    if (spawned)
      p->OnSpawned();
    else
      p->OnDespawned();
  }
  --depth;
}

// A tween left running from an earlier life must not move the next one.
void KillTweens(GameObject* go) {
  if (!TweenSystem::Current()) return;
  Tween::Kill(go);
  for (Transform* ch : go->transform().Children()) KillTweens(ch->gameObject());
}
}  // namespace

ObjectPool::~ObjectPool() {
  // Objects may outlive the pool; with the link cut, their destructors do not call into a pool
  // that is gone.
  for (PoolMember* m : members_) m->pool = nullptr;
}

void ObjectPool::Forget(PoolMember* m) {
  // An object destroyed by other code leaves both lists, so Spawn cannot hand it out later.
  std::erase(members_, m);
  std::erase(available_, m);
}

PoolMember* ObjectPool::Make() {
  if (!factory_) {
    Log::Error("pool \"", gameObject()->name(), "\" has no template");
    return nullptr;
  }
  GameObject* go = factory_(scene(), transform());
  if (!go) {
    Log::Error("pool \"", gameObject()->name(), "\": the template made no object");
    return nullptr;
  }
  auto* m = go->AddComponent<PoolMember>();
  m->pool = this;
  members_.push_back(m);
  go->SetActive(false);
  if (go->transform().Parent() != transform()) go->transform().SetParent(transform(), false);
  return m;
}

void ObjectPool::Preload(int count) {
  // Counts those already waiting: with 10 in the pool, Preload(60) makes 50.
  while (static_cast<int>(available_.size()) < count) {
    PoolMember* m = Make();
    // Stops at the first failure, as the count would not grow and the loop would not end.
    if (!m) return;
    available_.push_back(m);
  }
}

GameObject* ObjectPool::Spawn(Vec3 position, Quat rotation, Transform* parent) {
  PoolMember* m;
  if (!available_.empty()) {
    m = available_.back();
    available_.pop_back();
  } else {
    m = Make();
    if (!m) return nullptr;
  }
  GameObject* go = m->gameObject();
  m->spawned = true;
  Transform& t = go->transform();
  t.SetParent(parent, false);
  t.SetPosition(position);
  t.SetRotation(rotation);
  go->SetActive(true);
  Notify(m, true);
  return go;
}

bool ObjectPool::Despawn(GameObject* go) {
  if (!go) return false;
  auto* m = MemberOf(go);
  if (!m || m->pool != this) {
    Log::Error("pool \"", gameObject()->name(), "\": \"", go->name(), "\" does not belong to it");
    return false;
  }
  if (!m->spawned) return false;
  m->spawned = false;
  Notify(m, false);
  KillTweens(go);
  go->SetActive(false);
  go->transform().SetParent(transform(), false);
  available_.push_back(m);
  return true;
}

void ObjectPool::DespawnAll() {
  // Despawning runs callbacks that may change members_, so the loop walks a copy.
  std::vector<PoolMember*> out;
  for (PoolMember* m : members_)
    if (m->spawned) out.push_back(m);
  for (PoolMember* m : out)
    if (m->pool == this) Despawn(m->gameObject());
}

bool ObjectPool::Owns(const GameObject* go) const { return go && PoolOf(go) == this; }

bool ObjectPool::IsSpawned(const GameObject* go) const {
  if (!go) return false;
  auto* m = MemberOf(go);
  return m && m->pool == this && m->spawned;
}

std::vector<GameObject*> ObjectPool::Objects() const {
  std::vector<GameObject*> out;
  out.reserve(members_.size());
  for (PoolMember* m : members_) out.push_back(m->gameObject());
  return out;
}

ObjectPool* ObjectPool::PoolOf(const GameObject* go) {
  if (!go) return nullptr;
  auto* m = MemberOf(go);
  return m ? m->pool : nullptr;
}

bool ObjectPool::DespawnObject(GameObject* go) {
  ObjectPool* p = PoolOf(go);
  return p && p->Despawn(go);
}

// Waiting objects are skipped here because they are children of the pool's own object.
void ObjectPool::OnDestroy() {
  // Objects out in the scene go with the pool that made them.
  for (PoolMember* m : members_)
    if (m->spawned) scene().Destroy(m->gameObject());
}

}  // namespace fh
