#pragma once
// The physics world: every collider in the simulation, ray casts and overlap
// queries against them, and trigger contacts. Ticks before the components'
// Update (like a fixed physics step): a contact that begins calls
// OnTriggerEnter(other) once on every enabled component of both objects, and
// OnTriggerExit(other) when it ends - the shapes separate, or one collider is
// disabled, deactivated or destroyed (then at once, on the side still alive).
// A contact needs at least one trigger and two layers that collide.
//
// Queries (ray casts, overlaps) find still colliders through a grid on x/z:
// a collider a query looks at joins it once its shape has stayed the same
// for a few queries, and leaves it when its object (or a parent) moves,
// turns or scales, or it is removed; the others are tested one by one. The
// answers are the ones a test of every collider gives, nearest first and
// then in registration order. A change to a settled collider's own fields
// (centre, size, radius) is seen once it moves or is registered again, or
// after RefreshQueryGrid().
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

namespace fh {

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  static PhysicsWorld& Get() { return Engine::Current().System<PhysicsWorld>(); }

  int Order() const override { return -100; }
  void Tick(float dt) override;
  // Finds contacts from the current transforms and delivers enter/exit now.
  void UpdateContacts();

  // Nearest hit along the ray within maxDistance on the layers of `mask`.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& out,
               QueryTriggers triggers = QueryTriggers::Collide) const;
  bool Raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& out,
               QueryTriggers triggers = QueryTriggers::Collide) const {
    return Raycast(ray.origin, ray.direction, maxDistance, mask, out, triggers);
  }
  // Every hit, nearest first; returns the count (out is replaced).
  int RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, std::vector<RaycastHit>& out,
                 QueryTriggers triggers = QueryTriggers::Collide) const;
  // Colliders overlapping a sphere, in registration order; returns the count.
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& out,
                    QueryTriggers triggers = QueryTriggers::Collide) const;

  // Layer collision matrix for contacts (all pairs collide by default).
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool LayersCollide(int layerA, int layerB) const;

  // Queries through the grid of still colliders (on by default), or by
  // testing every collider (the reference the grid's answers equal).
  void SetQueryGrid(bool on) { queryGrid_ = on; }
  bool QueryGrid() const { return queryGrid_; }
  // Has the next query check every member's shape (after a settled
  // collider's own fields were changed).
  void RefreshQueryGrid() { gridCheck_ = true; }
  size_t QueryGridSize() const { return members_.size(); }

  // Contacts: triggers of layers that hold only triggers and touch neither
  // themselves nor each other (the units) walk the cells without being filed
  // in them (on by default), or every live collider is filed (the reference
  // whose events the other equals).
  void SetContactWalkers(bool on) { contactWalkers_ = on; }
  bool ContactWalkers() const { return contactWalkers_; }

  // Broad-phase cell edge on x/z (grown automatically for huge fields).
  void SetCellSize(float s) { cellSize_ = s > 0.01f ? s : 0.01f; }
  float CellSize() const { return cellSize_; }

  size_t ColliderCount() const { return colliders_.size(); }
  const std::vector<Collider*>& Colliders() const { return colliders_; }
  size_t ContactCount() const { return contacts_.size() - gone_; }
  bool InContact(const Collider& a, const Collider& b) const;
  // Every current contact as pairs (registration-stable order).
  std::vector<std::pair<Collider*, Collider*>> Contacts() const;

 private:
  friend class Collider;
  friend class TriggerFlag;
  struct Contact {
    uint64_t ka, kb;  // serials, ka < kb
    Collider* a;
    Collider* b;
    bool entered;
    bool gone = false;  // ended by a removal since the last pass: left out until then
  };
  struct Entry;
  void Add(Collider* c);
  void Remove(Collider* c, bool notify);
  void DeliverExit(Collider* a, Collider* b);
  static void Link(Collider* a, Collider* b);
  static void Unlink(Collider* a, Collider* b);
  int FindContact(uint64_t ka, uint64_t kb) const;
  // The query grid.
  void Unlist(Collider* c);
  void RefreshGrid() const;
  // The member at `slot` leaves for good; the last member takes its slot.
  // With the cells filled, they stay filled: its entries are blanked and the
  // moved member's renamed.
  void DropMember(size_t slot) const;
  void CellSpan(const Bounds& b, int& x0, int& x1, int& z0, int& z1) const;
  // Files a joining member in a blank entry of each of its cells, if each has one.
  bool FileInBlanks(size_t slot) const;
  static void TakeBox(Collider* c);
  uint32_t NextVisit() const;
  bool FirstVisit(Collider* c, uint32_t visit, LayerMask mask, QueryTriggers triggers) const;
  void CheckMember(const Collider* c) const;
  template <typename Visit>
  void VisitLoose(LayerMask mask, QueryTriggers triggers, uint32_t stamp, Visit&& fn) const;
  template <typename Cell>
  void WalkRay(Vec3 origin, Vec3 d, float maxDistance, Cell&& cell) const;
  void Candidates(Vec3 origin, Vec3 d, float maxDistance, const Bounds* area, LayerMask mask,
                  QueryTriggers triggers) const;

  std::vector<Collider*> colliders_;
  // Beside each of colliders_: its layer (clamped) and trigger flag, so that
  // the contact pass reads neither collider nor object of the ones it skips.
  // The flag is written through; the layers are read again after the layer
  // of an object with components was set.
  static constexpr uint8_t kTriggerKind = 0x80;
  static uint8_t KindOf(const Collider& c);
  // Whether the pass takes a collider of this kind (a trigger, or on a layer of `guess`).
  static uint32_t Taken(uint32_t kind, uint32_t guess);
  std::vector<uint8_t> kinds_;
  uint64_t layerWrites_ = 0;
  bool kindsRead_ = false;
  std::vector<int> taken_;  // the colliders a pass looks at, by index
  uint32_t takenGuess_ = 0;  // the layers taken_ holds the non-triggers of
  bool takenStale_ = true;   // a kind changed since (or the layers were read again)
  std::vector<Contact> contacts_;  // sorted by (ka, kb); gone_ of them gone
  size_t gone_ = 0;
  std::vector<std::pair<uint64_t, uint64_t>> pendingEnters_;
  std::vector<Contact> pendingExits_;
  uint32_t layerMatrix_[32];
  float cellSize_ = 2.0f;
  uint64_t nextSerial_ = 0;
  // Reused between ticks.
  std::vector<Entry> entries_;   // the live colliders, in registration order
  std::vector<int> probes_;       // the triggers among them
  // The contacts' grid, kept while its filed entries stay: cellItems_ and
  // oversize_ hold places in filed_ (entries by index).
  struct GridKey {
    float cell = 0, minx = 0, minz = 0;
    int nx = 0, nz = 0;
    size_t slots = 0;
    uint32_t layers = 0;
    float asked = 0;  // cellSize_ then
  };
  struct FiledBox {
    Bounds box;
    int layer;
    int x0, x1, z0, z1;  // its cells
    bool oversize;
  };
  std::vector<int> cellStart_, cellItems_, cursor_, oversize_, filed_;
  GridKey gridKey_;
  std::vector<FiledBox> filedBoxes_;
  std::vector<Contact> found_, next_;
  // Runs of consecutive cell slots a trigger of each layer walks, kept while
  // the filed layers, their split and the layer matrix stay.
  struct Runs {
    int count;
    int lo[16], hi[16];
  };
  Runs runs_[32];
  uint32_t runsFound_ = 0, runsLayers_ = 0;  // the layers whose runs are known; the filed ones
  size_t runsSlots_ = 0;
  uint64_t matrixWrites_ = 0, runsMatrix_ = 0;
  uint32_t lastReach_ = 0;  // layers live triggers could touch at the last pass
  bool updating_ = false;
  bool contactWalkers_ = true;
  // The query grid (kept up by the const queries).
  bool queryGrid_ = true;
  mutable bool gridDirty_ = true;  // the cells need filling again
  mutable bool gridCheck_ = false;  // the members' shapes need checking
  mutable uint64_t gridRound_ = 0, gridChanges_ = 0;  // the transforms' watch state it was built at
  mutable std::vector<Collider*> members_;        // in the grid
  mutable std::vector<Collider*> others_;         // every other registered collider
  // Beside each of others_: its layer's bit, read again after a layer of an
  // object with components was set, so that a query skips the ones of other
  // layers without reading them.
  mutable std::vector<uint32_t> othersBit_;
  mutable uint64_t othersLayerWrites_ = 0;
  void PushOther(Collider* c) const;
  void PopOther(size_t slot) const;
  mutable std::vector<Collider*> settled_;        // to join at the next query
  mutable std::vector<Collider*> joined_;         // joined, their transforms not yet watched
  mutable std::vector<Bounds> memberBox_;         // grown a little, by slot
  mutable std::vector<char> memberFiled_;         // by slot: in cells (else in gridOversize_)
  mutable size_t gridBlanks_ = 0;                 // blanked cell entries (-1) since the cells were filled
  mutable std::vector<int> gridStart_, gridItems_;  // cells' first items; member slots
  mutable std::vector<int> gridOversize_;           // members in no cell: huge, degenerate, or joined since
  mutable float gridMinX_ = 0, gridMinZ_ = 0, gridCell_ = 1, gridPerCell_ = 1;
  mutable int gridNx_ = 0, gridNz_ = 0;
  mutable int gridJoinedLoose_ = 0;  // joined since the cells were filled, tested by every query
  mutable Bounds gridBounds_{};
  mutable uint32_t visitStamp_ = 0;
  mutable std::vector<Collider*> candidates_;
};

// Shorthands on the current engine's world.
class Physics {
 public:
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& out,
                      QueryTriggers triggers = QueryTriggers::Collide) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, mask, out, triggers);
  }
  static bool Raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& out,
                      QueryTriggers triggers = QueryTriggers::Collide) {
    return PhysicsWorld::Get().Raycast(ray, maxDistance, mask, out, triggers);
  }
  static int RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                        std::vector<RaycastHit>& out, QueryTriggers triggers = QueryTriggers::Collide) {
    return PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, mask, out, triggers);
  }
  static int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& out,
                           QueryTriggers triggers = QueryTriggers::Collide) {
    return PhysicsWorld::Get().OverlapSphere(center, radius, mask, out, triggers);
  }
};

}  // namespace fh
