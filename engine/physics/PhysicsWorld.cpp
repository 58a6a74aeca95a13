#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/core/GameObject.h"
#include "engine/physics/ShapeMath.h"

namespace fh {

using phys::WorldShape;

// ---- Collider ----

Collider::~Collider() {
  // No exits are delivered from a destructor: the derived collider is already gone, so handlers
  // would be given a half-destroyed object.
  if (world_) world_->Remove(this, false);
  // The cache is created on first use by CachedShape and may still be null here, which delete
  // accepts.
  delete shapeCache_;
}

void Collider::OnEnable() {
  // A collider that already has a world is not added twice, and one enabled without an engine
  // stays unregistered.
  if (world_ || !Engine::Exists()) return;
  Engine::Current().System<PhysicsWorld>().Add(this);
}

void Collider::OnDisable() {
  if (world_) world_->Remove(this, true);
}

int Collider::layer() const { return gameObject()->layer(); }
const std::string& Collider::tag() const { return gameObject()->tag(); }
bool Collider::CompareTag(const std::string& t) const { return gameObject()->CompareTag(t); }

// Computed afresh with corners, since the box of a box or hex prism is derived from them.
Bounds Collider::bounds() const { return phys::ComputeShape(*this).box; }

// Tests this collider alone, with no regard to layer, trigger flag or enabled state. On a miss
// `out` is left untouched.
bool Collider::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out) const {
  Vec3 d = direction.Normalized();
  // Written as a negation so that a NaN distance is refused along with negative ones.
  if (d.SqrMagnitude() == 0 || !(maxDistance >= 0)) return false;
  float t;
  Vec3 n;
  if (!phys::RaycastShape(phys::ComputeShape(*this, false), origin, d, maxDistance, t, n)) return false;
  out.collider = const_cast<Collider*>(this);
  out.distance = t;
  out.point = origin + d * t;
  out.normal = n;
  return true;
}

// Both shapes need their corners and bounds, because OverlapShapes compares the boxes before
// anything else.
bool Collider::Overlaps(const Collider& other) const {
  return phys::OverlapShapes(phys::ComputeShape(*this), phys::ComputeShape(other));
}

bool Collider::ContainsPoint(Vec3 world) const {
  return phys::ContainsPoint(phys::ComputeShape(*this, false), world);
}

TriggerFlag& TriggerFlag::operator=(bool on) {
  on_ = on;
  if (PhysicsWorld* w = owner_->world_) {
    w->kinds_[owner_->index_] = PhysicsWorld::KindOf(*owner_);
    w->takenStale_ = true;
  }
  return *this;
}

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

// ---- PhysicsWorld ----

// A live collider as the contact pass sees it, kept compact: what the broad
// phase reads sits here rather than behind the shape pointer.
struct PhysicsWorld::Entry {
  Bounds box;
  int x0, x1, z0, z1;  // grid cells covered
  uint32_t mask;       // layers it collides with
  int layer;
  bool trigger;
  bool oversize;
  // Compared between entries so that two colliders on one object don't form a contact.
  GameObject* go;
  Collider* c;
  const WorldShape* shape;  // kept by the collider
};

namespace {

// Keeps matrix indexes and shift counts within 0 to 31: layer -3 becomes 0 and 40 becomes 31.
int ClampLayer(int l) { return l < 0 ? 0 : (l > 31 ? 31 : l); }

// The contact grid spans the filed entries' box edges up to this far from the
// origin (so that its width stays finite).
constexpr float kFarEdge = 1e30f;

// Orders pairs by first key, then second: (1, 9) comes before (2, 3). Sorting, merging and binary
// search all have to use this same order.
bool KeyLess(uint64_t a1, uint64_t b1, uint64_t a2, uint64_t b2) { return a1 < a2 || (a1 == a2 && b1 < b2); }

// Calls the handler on every enabled component of `self`'s object.
void NotifySide(Collider* self, Collider* other, bool enter) {
  GameObject* go = self->gameObject();
  if (!go || go->Destroyed() || !go->ActiveInHierarchy()) return;
  const auto& comps = go->Components();
  for (size_t i = 0; i < comps.size(); ++i) {  // index loop: a handler may add components
    Component* c = comps[i].get();
    // Asked again for each component, so one that an earlier handler disabled is passed over.
    if (!c->IsActiveAndEnabled()) continue;
    if (enter)
      c->OnTriggerEnter(*other);
    else
      c->OnTriggerExit(*other);
  }
}

// IsActiveAndEnabled() of a registered collider, inlined: such a collider is
// enabled and not destroyed (it leaves when it is disabled, before it is
// destroyed), so what is left to read is its object's kept activity.
[[gnu::always_inline]] inline bool Live(const Collider& c) {
  return c.enabled() && c.gameObject()->ActiveInHierarchy();
}

// Whether a query with this mask and trigger rule looks at `c`.
bool Queried(const Collider& c, LayerMask mask, QueryTriggers triggers) {
  // The cheap layer and trigger tests come first, ahead of the enabled check.
  if (!(mask & LayerBit(ClampLayer(c.gameObject()->layer())))) return false;
  if (triggers == QueryTriggers::Ignore && c.isTrigger) return false;
  return c.IsActiveAndEnabled();
}

}  // namespace

uint32_t PhysicsWorld::Taken(uint32_t kind, uint32_t guess) { return ((kind >> 7) | (guess >> (kind & 31u))) & 1u; }

uint8_t PhysicsWorld::KindOf(const Collider& c) {
  return static_cast<uint8_t>(ClampLayer(c.gameObject()->layer())) | (c.isTrigger ? kTriggerKind : 0);
}

PhysicsWorld::PhysicsWorld() { std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), 0xFFFFFFFFu); }

PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : colliders_) {
    c->world_ = nullptr;
    c->partners_.clear();
  }
}

void PhysicsWorld::Add(Collider* c) {
  c->world_ = this;
  c->serial_ = ++nextSerial_;
  c->index_ = colliders_.size();
  c->partners_.clear();
  colliders_.push_back(c);
  kinds_.push_back(KindOf(*c));
  // The pass's list takes it, last, if its kind is one the list holds.
  if (!takenStale_ && Taken(kinds_.back(), takenGuess_)) taken_.push_back(static_cast<int>(colliders_.size() - 1));
  c->grid_ = false;
  c->still_ = 0;
  c->seen_ = {};
  PushOther(c);
}

void PhysicsWorld::PushOther(Collider* c) const {
  c->slot_ = others_.size();
  others_.push_back(c);
  othersBit_.push_back(LayerBit(ClampLayer(c->gameObject()->layer())));
}

void PhysicsWorld::PopOther(size_t i) const {
  others_[i] = others_.back();
  others_[i]->slot_ = i;
  others_.pop_back();
  othersBit_[i] = othersBit_.back();
  othersBit_.pop_back();
}

void PhysicsWorld::Unlist(Collider* c) {
  std::vector<Collider*>& list = c->grid_ ? members_ : others_;
  const size_t i = c->slot_;
  if (i < list.size() && list[i] == c) {
    if (c->grid_)
      DropMember(i);
    else
      PopOther(i);
  } else if (c->grid_) {
    gridDirty_ = true;
  }
  c->grid_ = false;
  if (!settled_.empty()) std::erase(settled_, c);
}

void PhysicsWorld::Link(Collider* a, Collider* b) {
  a->partners_.push_back(b->serial_);
  b->partners_.push_back(a->serial_);
}

void PhysicsWorld::Unlink(Collider* a, Collider* b) {
  auto drop = [](std::vector<uint64_t>& list, uint64_t k) {
    auto it = std::find(list.begin(), list.end(), k);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  };
  drop(a->partners_, b->serial_);
  drop(b->partners_, a->serial_);
}

void PhysicsWorld::Remove(Collider* c, bool notify) {
  if (c->world_ != this) return;
  Unlist(c);
  size_t i = c->index_;
  if (i < colliders_.size() && colliders_[i] == c) {
    const int last = static_cast<int>(colliders_.size() - 1), at = static_cast<int>(i);
    colliders_[i] = colliders_.back();
    colliders_[i]->index_ = i;
    colliders_.pop_back();
    kinds_[i] = kinds_.back();
    kinds_.pop_back();
    if (!takenStale_) {
      // The pass's list (in slot order) loses slot i; the last collider, now
      // in slot i, goes where i was.
      const bool tookLast = !taken_.empty() && taken_.back() == last;
      if (tookLast) taken_.pop_back();
      auto it = std::lower_bound(taken_.begin(), taken_.end(), at);
      const bool tookAt = it != taken_.end() && *it == at;
      if (at != last && tookLast) {
        if (!tookAt) taken_.insert(it, at);
      } else if (tookAt) {
        taken_.erase(it);
      }
    }
  }
  c->world_ = nullptr;
  if (c->partners_.empty()) return;
  // Its current contacts, found through its partners, end in pair order (the
  // list keeps them, marked gone, until the next pass); then those awaiting
  // their exit, in their order.
  const uint64_t k = c->serial_;
  std::vector<size_t> current;
  for (uint64_t other : c->partners_) {
    const int at = FindContact(std::min(k, other), std::max(k, other));
    if (at >= 0) current.push_back(static_cast<size_t>(at));
  }
  std::sort(current.begin(), current.end());
  std::vector<Contact> ended;
  for (size_t at : current) {
    Contact& ct = contacts_[at];
    ct.gone = true;
    ++gone_;
    Unlink(ct.a, ct.b);
    if (ct.entered) ended.push_back(ct);
  }
  if (!c->partners_.empty())
    std::erase_if(pendingExits_, [&](const Contact& ct) {
      if (ct.ka != k && ct.kb != k) return false;
      Unlink(ct.a, ct.b);
      if (ct.entered) ended.push_back(ct);
      return true;
    });
  c->partners_.clear();
  if (notify)
    for (const Contact& ct : ended) DeliverExit(ct.a, ct.b);
}

void PhysicsWorld::DeliverExit(Collider* a, Collider* b) {
  NotifySide(a, b, false);
  NotifySide(b, a, false);
}

int PhysicsWorld::FindContact(uint64_t ka, uint64_t kb) const {
  auto it = std::lower_bound(contacts_.begin(), contacts_.end(), std::make_pair(ka, kb),
                             [](const Contact& c, const std::pair<uint64_t, uint64_t>& k) {
                               return KeyLess(c.ka, c.kb, k.first, k.second);
                             });
  if (it == contacts_.end() || it->ka != ka || it->kb != kb || it->gone) return -1;
  return static_cast<int>(it - contacts_.begin());
}

bool PhysicsWorld::InContact(const Collider& a, const Collider& b) const {
  if (a.world_ != this || b.world_ != this) return false;
  // Ordering the serials makes the answer independent of argument order. A pair counts as soon as
  // it is listed, even if its enter is still to be delivered.
  uint64_t ka = std::min(a.serial_, b.serial_), kb = std::max(a.serial_, b.serial_);
  return FindContact(ka, kb) >= 0;
}

std::vector<std::pair<Collider*, Collider*>> PhysicsWorld::Contacts() const {
  std::vector<std::pair<Collider*, Collider*>> out;
  out.reserve(contacts_.size());
  for (const Contact& c : contacts_)
    if (!c.gone) out.emplace_back(c.a, c.b);
  return out;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  ++matrixWrites_;
  a = ClampLayer(a);
  b = ClampLayer(b);
  if (collide) {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  return (layerMatrix_[ClampLayer(a)] >> ClampLayer(b)) & 1u;
}

void PhysicsWorld::Tick(float) { UpdateContacts(); }

void PhysicsWorld::UpdateContacts() {
  if (updating_) return;  // a trigger handler asked again
  updating_ = true;
  const size_t n = colliders_.size();
  // Only layers some live trigger can touch need non-triggers, with their
  // state and shape: one pass takes those on the layers reached last time,
  // and is made again if this time's triggers reach further.
  if (!kindsRead_ || layerWrites_ != GameObject::PhysicsLayerWrites()) {
    for (size_t i = 0; i < n; ++i) kinds_[i] = KindOf(*colliders_[i]);
    layerWrites_ = GameObject::PhysicsLayerWrites();
    takenStale_ = true;
    kindsRead_ = true;
  }
  uint32_t reach = 0, guess = lastReach_, present = 0, solid = 0;
  int perLayer[32];
  // entries_ keeps its length from pass to pass; the first m are this pass's.
  size_t m = 0;
  for (;;) {
    m = 0;
    probes_.clear();
    present = solid = 0;
    std::fill(std::begin(perLayer), std::end(perLayer), 0);
    // The triggers, and the others on layers they may reach: the last
    // pass's list (kept up as colliders come and go) while their kinds and
    // the layers stay.
    if (takenStale_ || takenGuess_ != guess || taken_.size() > n) {
      taken_.resize(n);
      size_t t = 0;
      for (size_t i = 0; i < n; ++i) {
        taken_[t] = static_cast<int>(i);
        t += Taken(kinds_[i], guess);
      }
      taken_.resize(t);
      takenGuess_ = guess;
      takenStale_ = false;
    }
    const size_t t = taken_.size();
    if (entries_.size() < t) entries_.resize(t);
    for (size_t q = 0; q < t; ++q) {
      // Colliders and their objects lie all over the heap: ask for the ones
      // a few steps ahead now: the collider's first line and the one of its
      // shape's settings; then its object, transform and kept shape.
      if (q + 8 < t) {
        const Collider* ahead = colliders_[static_cast<size_t>(taken_[q + 8])];
        __builtin_prefetch(ahead);
        __builtin_prefetch(&ahead->shapeCache_);
      }
      if (q + 4 < t) {
        const Collider* ahead = colliders_[static_cast<size_t>(taken_[q + 4])];
        __builtin_prefetch(ahead->gameObject());
        __builtin_prefetch(ahead->transform());
        __builtin_prefetch(ahead->shapeCache_ ? &ahead->shapeCache_->slots[1] : nullptr);
      }
      const size_t i = static_cast<size_t>(taken_[q]);
      Collider* c = colliders_[i];
      const int layer = kinds_[i] & 31;
      const bool trigger = (kinds_[i] & kTriggerKind) != 0;
      if (!Live(*c)) continue;
      if (trigger) reach |= layerMatrix_[layer];
      const WorldShape& shape = phys::CachedShape(*c);
      if (!shape.valid) continue;
      Entry& e = entries_[m++];
      e.box = shape.box;
      e.mask = layerMatrix_[layer];
      e.layer = layer;
      e.trigger = trigger;
      e.go = c->gameObject();
      e.c = c;
      e.shape = &shape;
      if (trigger) probes_.push_back(static_cast<int>(m - 1));
      present |= 1u << layer;
      if (!trigger) solid |= 1u << layer;
      ++perLayer[layer];
    }
    if (!(reach & ~guess)) break;
    guess = reach;
    reach = 0;
  }
  lastReach_ = reach;

  // found_ keeps its length from pass to pass; the first `found` are this pass's.
  size_t found = 0;
  if (!probes_.empty()) {
    // Layers whose entries are all triggers and which collide neither with
    // themselves nor with each other stay out of the cells: their entries
    // find every pair they make by walking the cells (the units, which
    // touch buildings and walls but not each other). The most crowded go first.
    uint32_t walkers = 0;
    {
      uint32_t candidates = contactWalkers_ ? present & reach & ~solid : 0;
      while (candidates) {
        int best = -1;
        for (uint32_t rest = candidates; rest; rest &= rest - 1) {
          const int l = std::countr_zero(rest);
          if (best < 0 || perLayer[l] > perLayer[best]) best = l;
        }
        candidates &= ~(1u << best);
        if (!(layerMatrix_[best] & (walkers | (1u << best)))) walkers |= 1u << best;
      }
    }
    // Uniform grid on x/z over the filed entries, filled by a counting sort,
    // each cell split by layer so that a trigger walks only the layers it
    // collides with. Shapes spanning many cells go to a short list tested
    // against every trigger. Entries on layers no trigger collides with are
    // probes only; a probe beyond the grid walks its border cells.
    const uint32_t gridLayers = present & reach & ~walkers;
    filed_.resize(m);
    size_t filedCount = 0;
    for (size_t k = 0; k < m; ++k) {
      filed_[filedCount] = static_cast<int>(k);
      filedCount += (gridLayers >> entries_[k].layer) & 1u;
    }
    filed_.resize(filedCount);
    // Split cells by layer, unless there are too many cells: one bucket for all.
    const size_t layerCount = static_cast<size_t>(std::popcount(gridLayers));
    auto slotsFor = [&](size_t cells) {
      return layerCount > 1 && (layerCount - 1) * cells <= 4 * m + 4096 ? layerCount : size_t{1};
    };
    // The cells hold places in the filed list: while the filed boxes and
    // layers are those the grid was made for, in the same order, it stands,
    // and so do its extent and the filed entries' cells.
    bool same = !cellStart_.empty() && gridKey_.layers == gridLayers && gridKey_.asked == cellSize_ &&
                filed_.size() == filedBoxes_.size() &&
                gridKey_.slots == slotsFor(static_cast<size_t>(gridKey_.nx) * static_cast<size_t>(gridKey_.nz));
    for (size_t f = 0; same && f < filed_.size(); ++f) {
      const Entry& e = entries_[static_cast<size_t>(filed_[f])];
      same = e.layer == filedBoxes_[f].layer && std::memcmp(&e.box, &filedBoxes_[f].box, sizeof(Bounds)) == 0;
    }
    if (!same) {
      // Edges beyond kFarEdge, infinite or NaN leave the grid's extent alone
      // (an infinite one made the cell count NaN): their entries are filed in
      // the border cells, as probes beyond the grid walk them.
      float minx = INFINITY, minz = INFINITY, maxx = -INFINITY, maxz = -INFINITY;
      auto near = [](float v) { return std::fabs(v) <= kFarEdge; };
      for (int k : filed_) {
        const Entry& e = entries_[static_cast<size_t>(k)];
        if (near(e.box.min.x)) minx = std::min(minx, e.box.min.x);
        if (near(e.box.min.z)) minz = std::min(minz, e.box.min.z);
        if (near(e.box.max.x)) maxx = std::max(maxx, e.box.max.x);
        if (near(e.box.max.z)) maxz = std::max(maxz, e.box.max.z);
      }
      if (!(minx <= maxx && minz <= maxz)) minx = minz = maxx = maxz = 0;  // nothing filed: one empty cell
      const float cs = std::max(cellSize_, std::max(maxx - minx, maxz - minz) / 256.0f);
      const int cx = static_cast<int>((maxx - minx) / cs) + 1;
      const int cz = static_cast<int>((maxz - minz) / cs) + 1;
      gridKey_ = {cs, minx, minz, cx, cz, slotsFor(static_cast<size_t>(cx) * cz), gridLayers, cellSize_};
    }
    const float minx = gridKey_.minx, minz = gridKey_.minz;
    const int nx = gridKey_.nx, nz = gridKey_.nz;
    const size_t cells = static_cast<size_t>(nx) * nz, slots = gridKey_.slots;
    const float perCell = 1.0f / gridKey_.cell;
    int slotOf[32] = {};
    if (slots > 1) {
      int k = 0;
      for (int l = 0; l < 32; ++l)
        if ((gridLayers >> l) & 1u) slotOf[l] = k++;
    }
    // Each entry's cells: (edge - grid edge) * perCell truncated, clamped to
    // the grid; the four edges at once (a lane's sums are the scalar ones; out
    // of range or NaN truncates to INT_MIN, which the clamp takes to 0). The
    // filed ones of a grid that stands keep theirs.
    const __m128 lo4 = _mm_setr_ps(minx, minx, minz, minz), per4 = _mm_set1_ps(perCell);
    const __m128i last4 = _mm_setr_epi32(nx - 1, nx - 1, nz - 1, nz - 1);
    const uint32_t computed = same ? ~gridLayers : ~0u;
    for (size_t k = 0; k < m; ++k) {
      Entry& e = entries_[k];
      if (!((computed >> e.layer) & 1u)) continue;
      const __m128 v = _mm_setr_ps(e.box.min.x, e.box.max.x, e.box.min.z, e.box.max.z);
      __m128i c = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(v, lo4), per4));
      c = _mm_andnot_si128(_mm_srai_epi32(c, 31), c);  // below 0: 0
      const __m128i over = _mm_cmpgt_epi32(c, last4);
      c = _mm_or_si128(_mm_and_si128(over, last4), _mm_andnot_si128(over, c));
      alignas(16) int span[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(span), c);
      e.x0 = span[0];
      e.x1 = span[1];
      e.z0 = span[2];
      e.z1 = span[3];
      e.oversize = (e.x1 - e.x0 + 1) * (e.z1 - e.z0 + 1) > 64;
    }
    if (same) {
      for (size_t f = 0; f < filed_.size(); ++f) {
        Entry& e = entries_[static_cast<size_t>(filed_[f])];
        const FiledBox& b = filedBoxes_[f];
        e.x0 = b.x0;
        e.x1 = b.x1;
        e.z0 = b.z0;
        e.z1 = b.z1;
        e.oversize = b.oversize;
      }
    } else {
      filedBoxes_.resize(filed_.size());
      cellStart_.assign(cells * slots + 1, 0);
      oversize_.clear();
      for (size_t f = 0; f < filed_.size(); ++f) {
        const Entry& e = entries_[static_cast<size_t>(filed_[f])];
        filedBoxes_[f] = {e.box, e.layer, e.x0, e.x1, e.z0, e.z1, e.oversize};
        if (e.oversize) {
          oversize_.push_back(static_cast<int>(f));
          continue;
        }
        const size_t slot = static_cast<size_t>(slotOf[e.layer]);
        for (int z = e.z0; z <= e.z1; ++z)
          for (int x = e.x0; x <= e.x1; ++x) ++cellStart_[(static_cast<size_t>(z) * nx + x) * slots + slot + 1];
      }
      for (size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
      cellItems_.resize(static_cast<size_t>(cellStart_.back()));
      cursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
      for (size_t f = 0; f < filed_.size(); ++f) {
        const Entry& e = entries_[static_cast<size_t>(filed_[f])];
        if (e.oversize) continue;
        const size_t slot = static_cast<size_t>(slotOf[e.layer]);
        for (int z = e.z0; z <= e.z1; ++z)
          for (int x = e.x0; x <= e.x1; ++x)
            cellItems_[static_cast<size_t>(cursor_[(static_cast<size_t>(z) * nx + x) * slots + slot]++)] =
                static_cast<int>(f);
      }
    }

    // Runs of consecutive slots a trigger of each layer walks, found once per
    // layer while the filed layers, the split and the layer matrix stay.
    if (runsLayers_ != gridLayers || runsSlots_ != slots || runsMatrix_ != matrixWrites_) {
      runsLayers_ = gridLayers;
      runsSlots_ = slots;
      runsMatrix_ = matrixWrites_;
      runsFound_ = 0;
    }
    auto runsOf = [&](int layer) -> const Runs& {
      Runs& r = runs_[layer];
      if ((runsFound_ >> layer) & 1u) return r;
      runsFound_ |= 1u << layer;
      r.count = 0;
      const uint32_t want = layerMatrix_[layer] & gridLayers;
      if (slots == 1) {
        if (want) {
          r.lo[0] = 0;
          r.hi[0] = 1;
          r.count = 1;
        }
        return r;
      }
      for (int l = 0; l < 32; ++l) {
        if (!((want >> l) & 1u)) continue;
        const int s = slotOf[l];
        if (r.count > 0 && r.hi[r.count - 1] == s)
          r.hi[r.count - 1] = s + 1;
        else {
          r.lo[r.count] = s;
          r.hi[r.count] = s + 1;
          ++r.count;
        }
      }
      return r;
    };
    // Of two triggers in the cells the earlier reports the pair; a walker
    // reports all of its own, testing an earlier trigger first all the same.
    auto test = [&](const Entry& probe, size_t i, size_t j) {
      const Entry& other = entries_[j];
      const bool walker = (walkers >> probe.layer) & 1u;
      if ((other.trigger && j <= i && !walker) || probe.go == other.go || !((probe.mask >> other.layer) & 1u)) return;
      const bool swap = other.trigger && j < i;
      const Entry& a = swap ? other : probe;
      const Entry& b = swap ? probe : other;
      if (!a.box.Overlaps(b.box) || !phys::OverlapShapes(*a.shape, *b.shape)) return;
      Contact ct;
      if (a.c->serial_ < b.c->serial_)
        ct = {a.c->serial_, b.c->serial_, a.c, b.c, false};
      else
        ct = {b.c->serial_, a.c->serial_, b.c, a.c, false};
      found_[found++] = ct;
    };
    size_t room = found_.size();
    for (int p : probes_) {
      // A probe meets each entry at most once.
      if (room < found + m) {
        found_.resize(std::max(found + m, 2 * room));
        room = found_.size();
      }
      const size_t i = static_cast<size_t>(p);
      const Entry& a = entries_[i];
      if (a.oversize) {
        for (size_t j = 0; j < m; ++j) test(a, i, j);
        continue;
      }
      const Runs& r = runsOf(a.layer);
      const int runCount = r.count;
      for (int q = 0; q < runCount; ++q) {
        const size_t lo = static_cast<size_t>(r.lo[q]), hi = static_cast<size_t>(r.hi[q]);
        for (int z = a.z0; z <= a.z1; ++z)
          for (int x = a.x0; x <= a.x1; ++x) {
            const size_t base = (static_cast<size_t>(z) * nx + x) * slots;
            for (int k = cellStart_[base + lo], end = cellStart_[base + hi]; k < end; ++k) {
              const size_t j = static_cast<size_t>(filed_[static_cast<size_t>(cellItems_[static_cast<size_t>(k)])]);
              const Entry& b = entries_[j];
              // Each pair once: in the first cell both cover.
              if (x != std::max(a.x0, b.x0) || z != std::max(a.z0, b.z0)) continue;
              test(a, i, j);
            }
          }
      }
      for (int f : oversize_) test(a, i, static_cast<size_t>(filed_[static_cast<size_t>(f)]));
    }
    // Pairs of one key are alike in every field: the order among them does not show.
    const auto first = found_.begin(), last = first + static_cast<std::ptrdiff_t>(found);
    auto less = [](const Contact& x, const Contact& y) { return KeyLess(x.ka, x.kb, y.ka, y.kb); };
    if (!std::is_sorted(first, last, less)) std::sort(first, last, less);
    found = static_cast<size_t>(
        std::unique(first, last, [](const Contact& x, const Contact& y) { return x.ka == y.ka && x.kb == y.kb; }) -
        first);
  }

  // Nothing new and nothing ended: the contacts stand as they are.
  if (gone_ == 0 && found == contacts_.size()) {
    size_t k = 0;
    while (k < found && found_[k].ka == contacts_[k].ka && found_[k].kb == contacts_[k].kb) ++k;
    if (k == found) {
      updating_ = false;
      return;
    }
  }
  // Compare with the previous contacts.
  next_.clear();
  pendingEnters_.clear();
  size_t i = 0, j = 0;
  while (i < contacts_.size() || j < found) {
    if (i < contacts_.size() && contacts_[i].gone) {
      ++i;
      continue;
    }
    if (j >= found ||
        (i < contacts_.size() && KeyLess(contacts_[i].ka, contacts_[i].kb, found_[j].ka, found_[j].kb))) {
      Contact& old = contacts_[i++];
      if (old.entered)
        pendingExits_.push_back(old);
      else
        Unlink(old.a, old.b);
    } else if (i >= contacts_.size() ||
               KeyLess(found_[j].ka, found_[j].kb, contacts_[i].ka, contacts_[i].kb)) {
      Contact& ct = found_[j++];
      Link(ct.a, ct.b);
      next_.push_back(ct);
      pendingEnters_.emplace_back(ct.ka, ct.kb);
    } else {
      next_.push_back(contacts_[i++]);
      ++j;
    }
  }
  contacts_.swap(next_);
  gone_ = 0;

  // Exits, then enters, in pair order. Handlers may disable or destroy
  // colliders; every step re-reads the lists.
  std::reverse(pendingExits_.begin(), pendingExits_.end());
  while (!pendingExits_.empty()) {
    Contact ct = pendingExits_.back();
    pendingExits_.pop_back();
    Unlink(ct.a, ct.b);
    DeliverExit(ct.a, ct.b);
  }
  std::reverse(pendingEnters_.begin(), pendingEnters_.end());
  while (!pendingEnters_.empty()) {
    auto key = pendingEnters_.back();
    pendingEnters_.pop_back();
    int idx = FindContact(key.first, key.second);
    if (idx < 0 || contacts_[static_cast<size_t>(idx)].entered) continue;
    contacts_[static_cast<size_t>(idx)].entered = true;
    Collider* a = contacts_[static_cast<size_t>(idx)].a;
    Collider* b = contacts_[static_cast<size_t>(idx)].b;
    NotifySide(a, b, true);
    if (FindContact(key.first, key.second) < 0) continue;  // ended inside the first handler
    NotifySide(b, a, true);
  }
  updating_ = false;
}

// ---- The query grid ----

namespace {

// Queries in a row a collider's shape must stay the same to join the grid.
constexpr uint32_t kSettleQueries = 2;
// Grid boxes are grown by this much, so that rounding in a shape test never
// puts a hit outside the cells its collider is filed in.
constexpr float kGridPad = 0.01f;
// A collider covering more cells than this is tested by every query instead.
constexpr int kGridMaxCells = 64;
constexpr float kGridMinCell = 0.25f;
// Joins between two fillings of the cells.
constexpr int kGridLooseJoins = 16;

float Axis(Vec3 v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

bool Finite(const Bounds& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
         std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

// Whether the ray's stretch [0, maxDistance] meets the box (`inv`: one over
// each part of the direction; a zero part gives an infinite slab).
bool RayMeetsBox(const Bounds& b, Vec3 o, Vec3 inv, float maxDistance) {
  float t0 = 0, t1 = maxDistance;
  for (int a = 0; a < 3; ++a) {
    const float oa = Axis(o, a), ia = Axis(inv, a);
    float ta = (Axis(b.min, a) - oa) * ia, tb = (Axis(b.max, a) - oa) * ia;
    if (std::isnan(ta) || std::isnan(tb)) {  // parallel, on a face of the slab
      if (oa < Axis(b.min, a) || oa > Axis(b.max, a)) return false;
      continue;
    }
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

uint32_t PhysicsWorld::NextVisit() const {
  if (++visitStamp_ == 0) {
    for (Collider* c : colliders_) c->visit_ = 0;
    visitStamp_ = 1;
  }
  return visitStamp_;
}

void PhysicsWorld::TakeBox(Collider* c) {
  const WorldShape& shape = phys::CachedShape(*c, true);
  c->boxed_ = true;
  c->boxValid_ = shape.valid;
  c->gridBox_ = shape.box;
  c->gridBox_.min = c->gridBox_.min - Vec3{kGridPad, kGridPad, kGridPad};
  c->gridBox_.max = c->gridBox_.max + Vec3{kGridPad, kGridPad, kGridPad};
}

void PhysicsWorld::RefreshGrid() const {
  if (!settled_.empty()) {
    for (Collider* c : settled_) {
      if (c->grid_ || c->world_ != this) continue;
      PopOther(c->slot_);
      c->grid_ = true;
      c->boxed_ = false;
      c->slot_ = members_.size();
      members_.push_back(c);
      joined_.push_back(c);
      TakeBox(c);
      if (!gridDirty_) {
        memberBox_.resize(members_.size());
        memberFiled_.resize(members_.size(), 0);
      }
      // Into the blanks of its cells (one that left comes back to its own),
      // else a few join the members tested by every query until the cells
      // are next filled.
      if (gridDirty_ || !FileInBlanks(c->slot_)) {
        if (!gridDirty_ && gridJoinedLoose_ < kGridLooseJoins) {
          ++gridJoinedLoose_;
          gridOversize_.push_back(static_cast<int>(c->slot_));
        } else {
          gridDirty_ = true;
        }
      }
    }
    settled_.clear();
  }
  const bool check = gridCheck_ || gridRound_ != Transform::WatchRound() || gridChanges_ != Transform::WatchedChanges();
  // Blanks slow the walks: past a quarter of the entries the cells are filled again.
  if (gridBlanks_ * 4 > gridItems_.size()) gridDirty_ = true;
  if (!gridDirty_ && !check && joined_.empty()) return;
  if (check) {
    // Members whose shape changed go back to the others.
    phys::ShapeKey key;
    for (size_t i = 0; i < members_.size();) {
      Collider* c = members_[i];
      phys::ReadShapeKey(key, *c);
      if (key == c->seen_) {
        ++i;
        continue;
      }
      c->seen_ = key;
      c->still_ = 0;
      DropMember(i);
      c->grid_ = false;
      PushOther(c);
    }
  }
  // Any move of a member, or of one of its parents, checks them all again.
  if (check) {
    Transform::NewWatchRound();
    joined_.assign(members_.begin(), members_.end());
  }
  for (const Collider* c : joined_)
    if (c->grid_)
      for (const Transform* t = c->transform(); t; t = t->Parent()) t->Watch();
  joined_.clear();
  gridRound_ = Transform::WatchRound();
  gridChanges_ = Transform::WatchedChanges();
  gridCheck_ = false;
  if (!gridDirty_) return;
  gridDirty_ = false;
  gridJoinedLoose_ = 0;
  gridBlanks_ = 0;

  // Cells on x/z over the members' grown boxes, filled by a counting sort.
  const size_t m = members_.size();
  memberBox_.resize(m);
  gridOversize_.clear();
  Bounds all{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  std::vector<char> filed(m, 0);
  for (size_t i = 0; i < m; ++i) {
    Collider* c = members_[i];
    if (!c->boxed_) TakeBox(c);  // a member's shape stays as it joined
    if (!c->boxValid_ || !Finite(c->gridBox_)) continue;  // tested by every query
    const Bounds& b = c->gridBox_;
    memberBox_[i] = b;
    filed[i] = 1;
    all.min = {std::min(all.min.x, b.min.x), std::min(all.min.y, b.min.y), std::min(all.min.z, b.min.z)};
    all.max = {std::max(all.max.x, b.max.x), std::max(all.max.y, b.max.y), std::max(all.max.z, b.max.z)};
  }
  gridNx_ = gridNz_ = 0;
  gridStart_.assign(1, 0);
  gridItems_.clear();
  if (all.min.x <= all.max.x) {
    gridMinX_ = all.min.x;
    gridMinZ_ = all.min.z;
    // Cells about the size of a typical member.
    std::vector<float> sizes;
    sizes.reserve(m);
    for (size_t i = 0; i < m; ++i)
      if (filed[i])
        sizes.push_back(std::max(memberBox_[i].max.x - memberBox_[i].min.x, memberBox_[i].max.z - memberBox_[i].min.z));
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    gridCell_ = std::max({sizes[sizes.size() / 2], kGridMinCell,
                          std::max(all.max.x - all.min.x, all.max.z - all.min.z) / 256.0f});
    gridPerCell_ = 1.0f / gridCell_;
    gridNx_ = static_cast<int>((all.max.x - all.min.x) * gridPerCell_) + 1;
    gridNz_ = static_cast<int>((all.max.z - all.min.z) * gridPerCell_) + 1;
    gridBounds_ = all;
    const size_t cells = static_cast<size_t>(gridNx_) * static_cast<size_t>(gridNz_);
    gridStart_.assign(cells + 1, 0);
    int x0, x1, z0, z1;
    auto span = [&](const Bounds& b) { CellSpan(b, x0, x1, z0, z1); };
    for (size_t i = 0; i < m; ++i) {
      if (!filed[i]) continue;
      span(memberBox_[i]);
      if ((x1 - x0 + 1) * (z1 - z0 + 1) > kGridMaxCells) {
        filed[i] = 0;
        continue;
      }
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) ++gridStart_[static_cast<size_t>(z) * gridNx_ + x + 1];
    }
    for (size_t i = 1; i < gridStart_.size(); ++i) gridStart_[i] += gridStart_[i - 1];
    gridItems_.resize(static_cast<size_t>(gridStart_.back()));
    std::vector<int> cursor(gridStart_.begin(), gridStart_.end() - 1);
    for (size_t i = 0; i < m; ++i) {
      if (!filed[i]) continue;
      span(memberBox_[i]);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
          gridItems_[static_cast<size_t>(cursor[static_cast<size_t>(z) * gridNx_ + x]++)] = static_cast<int>(i);
    }
  }
  // Degenerate and huge shapes: tested by every query.
  for (size_t i = 0; i < m; ++i)
    if (!filed[i]) gridOversize_.push_back(static_cast<int>(i));
  memberFiled_.assign(filed.begin(), filed.end());
}

void PhysicsWorld::CellSpan(const Bounds& b, int& x0, int& x1, int& z0, int& z1) const {
  x0 = std::clamp(static_cast<int>((b.min.x - gridMinX_) * gridPerCell_), 0, gridNx_ - 1);
  x1 = std::clamp(static_cast<int>((b.max.x - gridMinX_) * gridPerCell_), 0, gridNx_ - 1);
  z0 = std::clamp(static_cast<int>((b.min.z - gridMinZ_) * gridPerCell_), 0, gridNz_ - 1);
  z1 = std::clamp(static_cast<int>((b.max.z - gridMinZ_) * gridPerCell_), 0, gridNz_ - 1);
}

bool PhysicsWorld::FileInBlanks(size_t slot) const {
  const Collider* c = members_[slot];
  const Bounds& b = c->gridBox_;
  // Only inside the grid's box: the rays walk the cells there.
  if (gridNx_ == 0 || gridBlanks_ == 0 || !c->boxValid_ || !Finite(b) || !(b.min.x >= gridBounds_.min.x) ||
      !(b.min.y >= gridBounds_.min.y) || !(b.min.z >= gridBounds_.min.z) || !(b.max.x <= gridBounds_.max.x) ||
      !(b.max.y <= gridBounds_.max.y) || !(b.max.z <= gridBounds_.max.z))
    return false;
  int x0, x1, z0, z1;
  CellSpan(b, x0, x1, z0, z1);
  if ((x1 - x0 + 1) * (z1 - z0 + 1) > kGridMaxCells) return false;
  auto blankIn = [&](int x, int z) {
    const size_t cell = static_cast<size_t>(z) * static_cast<size_t>(gridNx_) + static_cast<size_t>(x);
    for (int k = gridStart_[cell], end = gridStart_[cell + 1]; k < end; ++k)
      if (gridItems_[static_cast<size_t>(k)] < 0) return k;
    return -1;
  };
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      if (blankIn(x, z) < 0) return false;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      gridItems_[static_cast<size_t>(blankIn(x, z))] = static_cast<int>(slot);
      --gridBlanks_;
    }
  memberBox_[slot] = b;
  memberFiled_[slot] = 1;
  return true;
}

void PhysicsWorld::DropMember(size_t slot) const {
  const size_t last = members_.size() - 1;
  if (!gridDirty_) {
    // Every entry of `from` in the cells (or the loose list) becomes `to`.
    auto rename = [&](size_t from, int to) {
      if (!memberFiled_[from]) {
        for (int& o : gridOversize_)
          if (o == static_cast<int>(from)) o = to;
        return;
      }
      int x0, x1, z0, z1;
      CellSpan(memberBox_[from], x0, x1, z0, z1);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          const size_t cell = static_cast<size_t>(z) * static_cast<size_t>(gridNx_) + static_cast<size_t>(x);
          for (int k = gridStart_[cell], end = gridStart_[cell + 1]; k < end; ++k)
            if (gridItems_[static_cast<size_t>(k)] == static_cast<int>(from)) {
              gridItems_[static_cast<size_t>(k)] = to;
              gridBlanks_ += to < 0;
            }
        }
    };
    rename(slot, -1);
    std::erase(gridOversize_, -1);
    if (slot != last) {
      rename(last, static_cast<int>(slot));
      memberBox_[slot] = memberBox_[last];
      memberFiled_[slot] = memberFiled_[last];
    }
    memberBox_.pop_back();
    memberFiled_.pop_back();
  }
  members_[slot] = members_[last];
  members_[slot]->slot_ = slot;
  members_.pop_back();
}

bool PhysicsWorld::FirstVisit(Collider* c, uint32_t stamp, LayerMask mask, QueryTriggers triggers) const {
  if (c->visit_ == stamp) return false;
  c->visit_ = stamp;
  return Queried(*c, mask, triggers);
}

void PhysicsWorld::CheckMember(const Collider* c) const {
  // Its own fields changed since it settled: its shape is read fresh by the
  // query, and the grid is built again for the next one.
  if (!phys::SameSettings(c->seen_, *c)) gridCheck_ = true;
}

// The colliders outside the cells: the others, which settle here, and the
// members no cell holds.
template <typename Visit>
void PhysicsWorld::VisitLoose(LayerMask mask, QueryTriggers triggers, uint32_t stamp, Visit&& fn) const {
  phys::ShapeKey key;
  if (othersLayerWrites_ != GameObject::PhysicsLayerWrites()) {
    for (size_t i = 0; i < others_.size(); ++i) othersBit_[i] = LayerBit(ClampLayer(others_[i]->gameObject()->layer()));
    othersLayerWrites_ = GameObject::PhysicsLayerWrites();
  }
  for (size_t i = 0; i < others_.size(); ++i) {
    if (!(mask & othersBit_[i])) continue;
    Collider* c = others_[i];
    if (!Queried(*c, mask, triggers)) continue;
    phys::ReadShapeKey(key, *c);
    if (key == c->seen_) {
      if (++c->still_ == kSettleQueries) settled_.push_back(c);
    } else {
      c->seen_ = key;
      c->still_ = 0;
    }
    fn(c, false);
  }
  for (int i : gridOversize_) {
    Collider* c = members_[static_cast<size_t>(i)];
    if (!FirstVisit(c, stamp, mask, triggers)) continue;
    CheckMember(c);
    fn(c, true);
  }
}

// The cells the ray's stretch inside the grid's box crosses, in order; `cell`
// gets a cell and the distance where the ray leaves it, and returns false to
// stop.
template <typename Cell>
void PhysicsWorld::WalkRay(Vec3 o, Vec3 d, float maxDistance, Cell&& cell) const {
  if (gridNx_ == 0) return;
  float t0 = 0, t1 = maxDistance;
  for (int a = 0; a < 3; ++a) {
    const float oa = Axis(o, a), da = Axis(d, a), lo = Axis(gridBounds_.min, a), hi = Axis(gridBounds_.max, a);
    if (da == 0) {
      if (oa < lo || oa > hi) return;
      continue;
    }
    float ta = (lo - oa) / da, tb = (hi - oa) / da;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (!(t0 <= t1)) return;
  }
  const Vec3 p = o + d * t0;
  if (!std::isfinite(p.x) || !std::isfinite(p.z)) return;  // such a ray hits nothing
  int cx = std::clamp(static_cast<int>(std::floor((p.x - gridMinX_) * gridPerCell_)), 0, gridNx_ - 1);
  int cz = std::clamp(static_cast<int>(std::floor((p.z - gridMinZ_) * gridPerCell_)), 0, gridNz_ - 1);
  const int sx = d.x > 0 ? 1 : (d.x < 0 ? -1 : 0);
  const int sz = d.z > 0 ? 1 : (d.z < 0 ? -1 : 0);
  auto leave = [&](int c, int s, float lo, float oa, float da) {
    if (s == 0) return INFINITY;
    return (lo + static_cast<float>(c + (s > 0 ? 1 : 0)) * gridCell_ - oa) / da;
  };
  for (;;) {
    const float tx = leave(cx, sx, gridMinX_, o.x, d.x), tz = leave(cz, sz, gridMinZ_, o.z, d.z);
    const float tExit = std::min(tx, tz);
    if (!cell(static_cast<size_t>(cz) * static_cast<size_t>(gridNx_) + static_cast<size_t>(cx), tExit)) return;
    if (!(tExit <= t1)) return;
    if (tx < tz) {
      cx += sx;
      if (cx < 0 || cx >= gridNx_) return;
    } else {
      cz += sz;
      if (cz < 0 || cz >= gridNz_) return;
    }
  }
}

// Every collider that may answer a ray (area null) or touch `area`, in
// registration order, into candidates_.
void PhysicsWorld::Candidates(Vec3 o, Vec3 d, float maxDistance, const Bounds* area, LayerMask mask,
                              QueryTriggers triggers) const {
  RefreshGrid();
  candidates_.clear();
  const uint32_t stamp = NextVisit();
  VisitLoose(mask, triggers, stamp, [&](Collider* c, bool) { candidates_.push_back(c); });
  auto take = [&](size_t cell) {
    for (int k = gridStart_[cell], end = gridStart_[cell + 1]; k < end; ++k) {
      const int slot = gridItems_[static_cast<size_t>(k)];
      if (slot < 0) continue;  // blanked: left since the cells were filled
      Collider* c = members_[static_cast<size_t>(slot)];
      if (!FirstVisit(c, stamp, mask, triggers)) continue;
      CheckMember(c);
      candidates_.push_back(c);
    }
  };
  if (!area) {
    WalkRay(o, d, maxDistance, [&](size_t cell, float) {
      take(cell);
      return true;
    });
  } else if (gridNx_ > 0 && Finite(*area) && area->Overlaps(gridBounds_)) {
    auto at = [&](float v, float lo, int count) {
      return std::clamp(static_cast<int>(std::floor((v - lo) * gridPerCell_)), 0, count - 1);
    };
    const int x0 = at(area->min.x, gridMinX_, gridNx_), x1 = at(area->max.x, gridMinX_, gridNx_);
    const int z0 = at(area->min.z, gridMinZ_, gridNz_), z1 = at(area->max.z, gridMinZ_, gridNz_);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) take(static_cast<size_t>(z) * static_cast<size_t>(gridNx_) + static_cast<size_t>(x));
  }
  std::sort(candidates_.begin(), candidates_.end(),
            [](const Collider* a, const Collider* b) { return a->index_ < b->index_; });
}

// ---- Queries ----

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& out,
                           QueryTriggers triggers) const {
  Vec3 d = direction.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDistance >= 0)) return false;
  float best = maxDistance;
  bool hit = false;
  if (!queryGrid_) {
    for (Collider* c : colliders_) {
      if (!Queried(*c, mask, triggers)) continue;
      float t;
      Vec3 nrm;
      const WorldShape& shape = phys::CachedShape(*c, false);
      if (!phys::RayMayHit(shape, origin, d, best)) continue;
      if (phys::RaycastShape(shape, origin, d, best, t, nrm)) {
        // Equal distances keep the earlier collider.
        if (hit && t >= best) continue;
        best = t;
        hit = true;
        out.collider = c;
        out.distance = t;
        out.normal = nrm;
      }
    }
    if (hit) out.point = origin + d * out.distance;
    return hit;
  }
  // The same answer from the colliders near the ray: the nearest hit, and of
  // equal ones the earliest registered. Cells are walked in order until the
  // next one starts beyond the nearest hit.
  RefreshGrid();
  const uint32_t stamp = NextVisit();
  auto consider = [&](Collider* c) {
    float t;
    Vec3 nrm;
    const WorldShape& shape = phys::CachedShape(*c, false);
    if (!phys::RayMayHit(shape, origin, d, maxDistance) || !phys::RaycastShape(shape, origin, d, maxDistance, t, nrm))
      return;
    if (hit && (t > best || (t == best && c->index_ > out.collider->index_))) return;
    best = t;
    hit = true;
    out.collider = c;
    out.distance = t;
    out.normal = nrm;
  };
  const Vec3 inv{1.0f / d.x, 1.0f / d.y, 1.0f / d.z};
  VisitLoose(mask, triggers, stamp, [&](Collider* c, bool member) {
    if (!member || (c->boxValid_ && RayMeetsBox(c->gridBox_, origin, inv, maxDistance))) consider(c);
  });
  WalkRay(origin, d, maxDistance, [&](size_t cell, float tExit) {
    for (int k = gridStart_[cell], end = gridStart_[cell + 1]; k < end; ++k) {
      if (gridItems_[static_cast<size_t>(k)] < 0) continue;  // blanked
      const size_t slot = static_cast<size_t>(gridItems_[static_cast<size_t>(k)]);
      Collider* c = members_[slot];
      if (!FirstVisit(c, stamp, mask, triggers) || !RayMeetsBox(memberBox_[slot], origin, inv, maxDistance)) continue;
      CheckMember(c);
      consider(c);
    }
    return !(hit && tExit > best);
  });
  if (hit) out.point = origin + d * out.distance;
  return hit;
}

int PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                             std::vector<RaycastHit>& out, QueryTriggers triggers) const {
  out.clear();
  Vec3 d = direction.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDistance >= 0)) return 0;
  if (queryGrid_) Candidates(origin, d, maxDistance, nullptr, mask, triggers);
  const std::vector<Collider*>& from = queryGrid_ ? candidates_ : colliders_;
  for (Collider* c : from) {
    if (!queryGrid_ && !Queried(*c, mask, triggers)) continue;
    float t;
    Vec3 nrm;
    const WorldShape& shape = phys::CachedShape(*c, false);
    if (phys::RayMayHit(shape, origin, d, maxDistance) && phys::RaycastShape(shape, origin, d, maxDistance, t, nrm))
      out.push_back({c, origin + d * t, nrm, t});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(out.size());
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& out,
                                QueryTriggers triggers) const {
  out.clear();
  WorldShape probe = phys::MakeSphere(center, radius);
  if (!probe.valid) return 0;
  if (queryGrid_) Candidates(center, Vec3{}, 0, &probe.box, mask, triggers);
  const std::vector<Collider*>& from = queryGrid_ ? candidates_ : colliders_;
  for (Collider* c : from) {
    if (!queryGrid_ && !Queried(*c, mask, triggers)) continue;
    if (phys::OverlapShapes(probe, phys::CachedShape(*c))) out.push_back(c);
  }
  return static_cast<int>(out.size());
}

}  // namespace fh
