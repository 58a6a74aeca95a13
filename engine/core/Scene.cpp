#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Log.h"

namespace fh {

// ---- Component ----

Scene& Component::scene() const { return owner_->scene(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before Awake only the flag is stored; Wake reads it later and decides whether OnEnable is due.
  if (!awoken_ || destroyed_) return;
  if (on && !live_ && owner_->ActiveInHierarchy()) {
    // live_ records that OnEnable was delivered, while enabled_ is only the wish. It is set before
    // the handler so that a SetEnabled(false) inside OnEnable is answered by OnDisable.
    live_ = true;
    owner_->scene_->Unpark(this);
    OnEnable();
  } else if (!on && live_) {
    live_ = false;
    OnDisable();
  }
}

void Component::WakeUpdate() {
  if (updateOff_ == kResting) updateOff_ = kRuns;
  if (!destroyed_ && parked_[0]) owner_->scene_->UnparkFrom(owner_->scene_->update_, this, 0);
}

RoutineScheduler::Id Component::StartRoutine(Routine r) {
  if (destroyed_ || !owner_->ActiveInHierarchy()) return 0;  // an inactive object runs none
  hasRoutines_ = true;
  return Routines().Start(this, std::move(r));
}

void Component::StopRoutine(RoutineScheduler::Id id) { Routines().Stop(id); }
void Component::StopAllRoutines() {
  // Most components never start one: no look-up for them.
  if (!hasRoutines_) return;
  hasRoutines_ = false;
  Routines().StopOwner(this);
}

namespace {
// Parameters are taken by value so they live in the coroutine frame; references could dangle once
// Delay has returned.
Routine DelayRoutine(double seconds, std::function<void()> action) {
  co_await WaitSeconds(seconds);
  action();
}
}  // namespace

RoutineScheduler::Id Component::Delay(double seconds, std::function<void()> action) {
  return StartRoutine(DelayRoutine(seconds, std::move(action)));
}

// ---- GameObject ----

static uint64_t g_nextObjectId = 0;

GameObject::GameObject(Scene* scene, std::string name)
    : scene_(scene), id_(++g_nextObjectId), transform_(this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SyncActive() {
  const Transform* up = transform_.parent_;
  const bool now = active_ && (!up || !up->owner_ || up->owner_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Those below follow it (the list's empty slots are skipped, not closed up).
  for (Transform* ch : transform_.children_)
    if (ch && ch->owner_) ch->owner_->SyncActive();
}

void GameObject::Reparented(bool wasActive) {
  SyncActive();
  // Active now through its new parent: what waited out of the frame passes may run.
  if (!wasActive && activeInHierarchy_) scene_->UnparkHierarchy(this);
}

// Lists parents before their children. Callers walk this copy, so handlers may reparent objects
// meanwhile.
void GameObject::CollectHierarchy(std::vector<GameObject*>& out) {
  out.push_back(this);
  for (Transform* ch : transform_.Children()) ch->gameObject()->CollectHierarchy(out);
}

void GameObject::SetActive(bool on) {
  if (active_ == on) return;
  bool was = activeInHierarchy_;
  active_ = on;
  SyncActive();
  RefreshActive(was);
}

void GameObject::RefreshActive(bool wasActive) {
  bool now = ActiveInHierarchy();
  if (now == wasActive) return;
  const Scene::HierarchyList all(*scene_, this);
  for (GameObject* go : all.objects()) {
    if (go->pendingDestroy_) continue;
    bool goActive = go->ActiveInHierarchy();
    // Index loop: a handler may add components.
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->destroyed_) continue;
      if (goActive) {
        if (!c->awoken_) {
          scene_->Wake(c);
        } else if (c->enabled_ && !c->live_) {
          c->live_ = true;
          scene_->Unpark(c);
          c->OnEnable();
        }
      } else {
        c->StopAllRoutines();
        if (c->live_) {
          c->live_ = false;
          c->OnDisable();
        }
      }
    }
  }
}

// The flag sits on the root, so the entire hierarchy persists, and an object moved under another
// root follows that root's flag.
void GameObject::MarkPersistent() {
  Transform* root = &transform_;
  while (root->Parent()) root = root->Parent();
  root->gameObject()->persistent_ = true;
}

bool GameObject::Persistent() const {
  const Transform* root = &transform_;
  while (root->Parent()) root = root->Parent();
  return root->gameObject()->persistent_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->transform_ = &transform_;
  raw->ownerActive_ = &activeInHierarchy_;
  components_.push_back(std::move(c));
  ++Scene::shapeChanges_;
  scene_->Register(raw);
}

// ---- Scene ----

Scene::Scene() {
  current_ = this;
  ++shapeChanges_;
}

// Clears first, so that OnDestroy handlers can still reach this scene through Current().
Scene::~Scene() {
  Clear();
  if (current_ == this) current_ = nullptr;
}

// Needs a living Scene; there is no null check.
Scene& Scene::Current() { return *current_; }

Scene::BuildScope::~BuildScope() {
  // Scopes nest, and only the outermost one wakes the components collected so far.
  if (--scene_.buildDepth_ > 0) return;
  // Index loop: an Awake may create further components.
  for (size_t i = 0; i < scene_.pendingAwake_.size(); ++i) {
    Component* c = scene_.pendingAwake_[i];
    // An earlier Awake may have woken, deactivated or destroyed this one. Components on inactive
    // objects stay asleep until activation.
    if (!c->destroyed_ && !c->awoken_ && c->owner_->ActiveInHierarchy()) scene_.Wake(c);
  }
  scene_.pendingAwake_.clear();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(this, std::move(name)));
  ++shapeChanges_;
  GameObject* go = objects_.back().get();
  if (parent) go->transform().SetParent(parent, false);
  return go;
}

void Scene::Register(Component* c) {
  c->order_ = ++nextOrder_;
  update_.items.push_back({c->order_, c, c->owner_});
  lateUpdate_.items.push_back({c->order_, c, c->owner_});
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(c);
  } else if (c->owner_->ActiveInHierarchy()) {
    Wake(c);
  }
}

void Scene::Wake(Component* c) {
  // Set before Awake so that an activation change inside the handler does not wake it a second
  // time.
  c->awoken_ = true;
  Unpark(c);
  c->Awake();
  // Awake may have disabled or destroyed the component, or already toggled it live, so everything
  // is checked again to avoid a wrong or double OnEnable.
  if (!c->destroyed_ && c->enabled_ && !c->live_ && c->owner_->ActiveInHierarchy()) {
    c->live_ = true;
    c->OnEnable();
  }
}

void Scene::Destroy(GameObject* go) {
  if (!go || go->pendingDestroy_) return;
  const HierarchyList all(*this, go);
  for (GameObject* g : all.objects()) g->pendingDestroy_ = true;
  ++shapeChanges_;
  hasDestroyed_ = true;
}

Scene::HierarchyList::HierarchyList(Scene& s, GameObject* root) : scene_(s) {
  if (s.spareLists_.empty()) {
    list_ = std::make_unique<std::vector<GameObject*>>();
  } else {
    list_ = std::move(s.spareLists_.back());
    s.spareLists_.pop_back();
  }
  root->CollectHierarchy(*list_);
}

Scene::HierarchyList::~HierarchyList() {
  list_->clear();
  scene_.spareLists_.push_back(std::move(list_));
}

void Scene::UnparkFrom(PassList& l, Component* c, int which) {
  c->parked_[which] = false;
  l.woken.push_back({c->order_, c, c->owner_});
}

void Scene::Unpark(Component* c) {
  if (c->parked_[0]) UnparkFrom(update_, c, 0);
  if (c->parked_[1]) UnparkFrom(lateUpdate_, c, 1);
}

void Scene::UnparkHierarchy(GameObject* root) {
  const HierarchyList all(*this, root);
  for (GameObject* go : all.objects())
    for (auto& c : go->components_) Unpark(c.get());
}

void Scene::Merge(PassList& l) {
  if (l.woken.empty()) return;
  auto byOrder = [](const PassSlot& a, const PassSlot& b) { return a.order < b.order; };
  std::sort(l.woken.begin(), l.woken.end(), byOrder);
  // In place from the back: each woken one finds its place by a binary search
  // and the run of entries after it moves up in one block.
  size_t src = l.items.size();
  l.items.resize(src + l.woken.size());
  size_t dst = l.items.size();
  for (size_t j = l.woken.size(); j-- > 0;) {
    const auto at = std::upper_bound(l.items.begin(), l.items.begin() + static_cast<std::ptrdiff_t>(src), l.woken[j], byOrder);
    const size_t from = static_cast<size_t>(at - l.items.begin());
    std::move_backward(at, l.items.begin() + static_cast<std::ptrdiff_t>(src), l.items.begin() + static_cast<std::ptrdiff_t>(dst));
    dst -= src - from;
    src = from;
    l.items[--dst] = l.woken[j];
  }
  l.woken.clear();
}

// Visits the list in creation order. A component that comes back while the
// pass runs is visited in its place if the pass has not gone by it yet, as
// it would have been had it stayed; components created during the pass wait
// for the next one.
template <typename F>
void Scene::RunPass(PassList& l, int which, F step) {
  Merge(l);
  const size_t n = l.items.size();
  uint64_t last = 0;
  bool holes = false;
  // Those woken while the pass runs (Unpark appends them) are kept as a heap,
  // earliest on top.
  auto later = [](const PassSlot& a, const PassSlot& b) { return a.order > b.order; };
  size_t heaped = 0;
  for (size_t i = 0;;) {
    Component* c = nullptr;
    bool fromItems = false;
    // Mostly none came back: then none is heaped either.
    if (!l.woken.empty()) {
      for (; heaped < l.woken.size(); ++heaped) std::push_heap(l.woken.begin(), l.woken.begin() + static_cast<std::ptrdiff_t>(heaped) + 1, later);
      const uint64_t limit = i < n ? l.items[i].order : UINT64_MAX;
      auto take = [&] {
        std::pop_heap(l.woken.begin(), l.woken.end(), later);
        const PassSlot top = l.woken.back();
        l.woken.pop_back();
        --heaped;
        l.taken.push_back(top);
        return top.c;
      };
      // Behind the pass: it waits for the next one.
      while (!l.woken.empty() && l.woken.front().order <= last) take();
      if (!l.woken.empty() && l.woken.front().order < limit) c = take();
    }
    if (!c) {
      if (i >= n) break;
      // Components and their objects lie all over the heap: ask for the
      // ones a few steps ahead now (both listed here, neither read for it).
      if (i + 8 < n) {
        __builtin_prefetch(l.items[i + 8].c);
        __builtin_prefetch(l.items[i + 8].owner);
      }
      c = l.items[i++].c;
      fromItems = true;
    }
    last = c->order_;
    const PassStep done = step(c);
    if (done != PassStep::Park && done != PassStep::Drop) continue;
    if (done == PassStep::Park) c->parked_[which] = true;
    if (fromItems) {
      l.items[i - 1].c = nullptr;
      holes = true;
    } else {
      l.taken.pop_back();
    }
  }
  if (holes) std::erase_if(l.items, [](const PassSlot& s) { return s.c == nullptr; });
  l.woken.insert(l.woken.end(), l.taken.begin(), l.taken.end());
  l.taken.clear();
  Merge(l);
}

void Scene::UpdateComponents() {
  RunPass(update_, 0, [&](Component* c) {
    GameObject* go = c->owner_;
    if (c->destroyed_ || go->pendingDestroy_) return PassStep::Skipped;
    // Only a state change that delivers OnEnable (or wakes it) lets it run again.
    if (!c->awoken_ || !c->enabled_ || !go->ActiveInHierarchy()) return c->live_ ? PassStep::Skipped : PassStep::Park;
    if (!c->started_) {
      c->started_ = true;
      c->Start();
      if (c->destroyed_ || !c->enabled_ || go->pendingDestroy_ || !go->ActiveInHierarchy()) return PassStep::Skipped;
    }
    c->Update();
    // A component whose Update is the base one leaves the list once started;
    // a resting one until it is woken.
    if (c->updateOff_ == Component::kRuns) return PassStep::Ran;
    return c->updateOff_ == Component::kNoUpdate ? PassStep::Drop : PassStep::Park;
  });
}

void Scene::LateUpdateComponents() {
  RunPass(lateUpdate_, 1, [&](Component* c) {
    GameObject* go = c->owner_;
    if (c->destroyed_ || go->pendingDestroy_) return PassStep::Skipped;
    if (!c->awoken_ || !c->enabled_ || !go->ActiveInHierarchy()) return c->live_ ? PassStep::Skipped : PassStep::Park;
    if (!c->started_) return PassStep::Skipped;
    c->LateUpdate();
    return c->noLateUpdate_ ? PassStep::Drop : PassStep::Ran;
  });
}

void Scene::ProcessDestroyed() {
  // OnDestroy handlers may destroy more objects: repeat until none are left.
  while (hasDestroyed_) {
    hasDestroyed_ = false;
    std::vector<GameObject*> doomed;
    for (auto& o : objects_)
      if (o->pendingDestroy_) doomed.push_back(o.get());
    for (GameObject* go : doomed) {
      for (auto& c : go->components_) {
        if (c->destroyed_) continue;
        c->StopAllRoutines();
        if (c->live_) {
          c->live_ = false;
          c->OnDisable();
        }
        c->destroyed_ = true;
        if (c->awoken_) c->OnDestroy();
      }
    }
    for (GameObject* go : doomed) {
      go->transform_.DetachFromParent();
      go->SyncActive();
      for (Transform* ch : go->transform_.Children()) {
        ch->parent_ = nullptr;
        ch->Changed();
        ch->owner_->SyncActive();
      }
      go->transform_.children_.clear();
      go->transform_.holes_ = 0;
    }
    // Only this pass's objects go: one destroyed by an OnDestroy above is still
    // attached to its parent and is handled by the next pass.
    std::unordered_set<GameObject*> gone(doomed.begin(), doomed.end());
    for (PassList* l : {&update_, &lateUpdate_}) {
      auto doomedComponent = [&](const PassSlot& s) { return s.c && gone.count(s.owner) != 0; };
      std::erase_if(l->items, doomedComponent);
      std::erase_if(l->woken, doomedComponent);
      std::erase_if(l->taken, doomedComponent);
    }
    std::erase_if(pendingAwake_, [&](Component* c) { return gone.count(c->owner_) != 0; });
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) { return gone.count(o.get()) != 0; });
    ++shapeChanges_;
  }
}

// Also finishes objects marked earlier, not just this root.
void Scene::DestroyNow(GameObject* root) {
  Destroy(root);
  ProcessDestroyed();
}

void Scene::Clear() {
  for (auto& o : objects_) o->pendingDestroy_ = true;
  ++shapeChanges_;
  hasDestroyed_ = !objects_.empty();
  ProcessDestroyed();
}

// Returns the earliest created match; inactive objects are not found.
GameObject* Scene::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (!o->pendingDestroy_ && o->name_ == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (!o->pendingDestroy_ && o->tag_ == tag && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

void Scene::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool Scene::LoadScene(const std::string& name) {
  if (!builders_.count(name)) {
    Log::Error("unknown scene \"", name, "\"");
    return false;
  }
  // Only notes the name, so the caller's objects live on until ProcessPendingLoad. A second
  // request before then replaces the first.
  pendingLoad_ = name;
  return true;
}

void Scene::UnloadNonPersistent() {
  for (auto& o : objects_)
    if (!o->Persistent()) o->pendingDestroy_ = true;
  ++shapeChanges_;
  hasDestroyed_ = true;
  ProcessDestroyed();
}

bool Scene::LoadSceneNow(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    Log::Error("unknown scene \"", name, "\"");
    return false;
  }
  // Cleared before unloading, so a load requested by an OnDestroy handler is kept for later.
  pendingLoad_.clear();
  UnloadNonPersistent();
  name_ = name;
  {
    // Holds back each Awake until the builder has finished, so handlers see the complete scene;
    // the scope closes before SceneLoaded is raised.
    BuildScope scope(*this);
    it->second(*this);
  }
  SceneLoaded.Raise(name_);
  return true;
}

void Scene::ProcessPendingLoad() {
  if (pendingLoad_.empty()) return;
  // Moved to a local because LoadSceneNow takes a reference and clears pendingLoad_, which would
  // empty its own argument.
  std::string name = std::move(pendingLoad_);
  pendingLoad_.clear();
  LoadSceneNow(name);
}

}  // namespace fh
