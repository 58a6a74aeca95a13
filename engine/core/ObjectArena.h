#pragma once
#include <cstddef>
#include <new>

namespace fh {

// Where GameObjects and components live. Blocks are cut in order from large
// chunks, so the pieces of one object (its GameObject, then its components,
// then its children's) lie side by side in the order they were made, which is
// the order the scene's passes walk them. A freed block goes on a list of its
// size and is handed out again for the next object of that size; chunks are
// kept for the life of the program and asked to be backed by huge pages.
// Blocks above kMaxBlock come from the global heap. Thread-safe; one lock
// per allocation.
//
// Under AddressSanitizer a freed block and the unused rest of a chunk are
// poisoned and every block has a poisoned tail, so overruns and uses after
// free are still caught.
namespace arena {

inline constexpr size_t kGrain = 16;
inline constexpr size_t kMaxBlock = 2048;
// One huge page: a crowd's objects are then reached through a few TLB entries.
inline constexpr size_t kChunkBytes = size_t{2} << 20;

void* Allocate(size_t size);
void Free(void* p, size_t size) noexcept;

struct Stats {
  size_t liveBlocks = 0;  // allocated and not freed (arena blocks only)
  size_t freeBlocks = 0;  // on the free lists
  size_t chunks = 0;
};
Stats Counts();
// Blocks waiting on the free list of `size`'s class.
size_t FreeOfSize(size_t size);

}  // namespace arena

// Class-level allocation through the arena; over-aligned types go to the
// global heap.
#define FH_ARENA_ALLOCATED                                                                              \
  static void* operator new(size_t size) { return ::fh::arena::Allocate(size); }                        \
  static void operator delete(void* p, size_t size) noexcept { ::fh::arena::Free(p, size); }            \
  static void* operator new(size_t size, std::align_val_t a) { return ::operator new(size, a); }        \
  static void operator delete(void* p, size_t size, std::align_val_t a) noexcept {                      \
    ::operator delete(p, size, a);                                                                      \
  }

}  // namespace fh
