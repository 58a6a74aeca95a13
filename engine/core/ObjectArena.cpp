#include "engine/core/ObjectArena.h"

#include <array>
#include <deque>
#include <mutex>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FH_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(FH_ARENA_ASAN)
#define FH_ARENA_ASAN 1
#endif
#ifdef FH_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define FH_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define FH_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define FH_POISON(p, n) ((void)(p), (void)(n))
#define FH_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace fh::arena {
namespace {

#ifdef FH_ARENA_ASAN
constexpr size_t kTail = kGrain;  // poisoned after every block
// Freed blocks wait this long (in frees) before they are handed out again, so
// that a use after free meets poison and not the next object.
constexpr size_t kQuarantine = size_t{1} << 14;
#else
constexpr size_t kTail = 0;
#endif
constexpr size_t kClasses = kMaxBlock / kGrain;

struct FreeBlock {
  FreeBlock* next;
};

struct State {
  std::mutex lock;
  std::vector<std::byte*> chunks;
  std::byte* cursor = nullptr;  // next free byte of the newest chunk
  std::byte* end = nullptr;
  std::array<FreeBlock*, kClasses> free{};
  size_t live = 0, freed = 0;
#ifdef FH_ARENA_ASAN
  std::deque<std::pair<FreeBlock*, size_t>> quarantine;  // block, class
#endif
};

// Never destroyed: objects of static scenes may go after every other static.
State& Arena() {
  static State* s = new State;
  return *s;
}

size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* Allocate(size_t size) {
  if (size == 0) size = 1;
  if (size > kMaxBlock) return ::operator new(size);
  State& s = Arena();
  const size_t c = ClassOf(size);
  const size_t bytes = (c + 1) * kGrain;
  std::lock_guard<std::mutex> hold(s.lock);
  ++s.live;
  if (FreeBlock* b = s.free[c]) {
    FH_UNPOISON(b, bytes);
    s.free[c] = b->next;
    --s.freed;
    return b;
  }
  if (static_cast<size_t>(s.end - s.cursor) < bytes + kTail) {
    // The old chunk's tail (under a largest block) is left unused.
    auto* chunk = static_cast<std::byte*>(::operator new(kChunkBytes, std::align_val_t{kChunkBytes}));
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(FH_ARENA_ASAN)
    madvise(chunk, kChunkBytes, MADV_HUGEPAGE);  // a hint: no huge pages, no harm
#endif
    s.chunks.push_back(chunk);
    s.cursor = chunk;
    s.end = chunk + kChunkBytes;
    FH_POISON(chunk, kChunkBytes);
  }
  std::byte* p = s.cursor;
  s.cursor += bytes + kTail;
  FH_UNPOISON(p, bytes);
  return p;
}

void Free(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kMaxBlock) {
    ::operator delete(p, size);
    return;
  }
  State& s = Arena();
  const size_t c = ClassOf(size);
  std::lock_guard<std::mutex> hold(s.lock);
  auto* b = static_cast<FreeBlock*>(p);
  --s.live;
  ++s.freed;
#ifdef FH_ARENA_ASAN
  FH_POISON(b, (c + 1) * kGrain);
  s.quarantine.emplace_back(b, c);
  if (s.quarantine.size() <= kQuarantine) return;
  auto [old, oldClass] = s.quarantine.front();
  s.quarantine.pop_front();
  FH_UNPOISON(old, sizeof(FreeBlock));
  old->next = s.free[oldClass];
  s.free[oldClass] = old;
  FH_POISON(old, (oldClass + 1) * kGrain);
#else
  b->next = s.free[c];
  s.free[c] = b;
#endif
}

size_t FreeOfSize(size_t size) {
  if (size == 0) size = 1;
  if (size > kMaxBlock) return 0;
  State& s = Arena();
  std::lock_guard<std::mutex> hold(s.lock);
  size_t n = 0;
  for (const FreeBlock* b = s.free[ClassOf(size)]; b; ++n) {
    FH_UNPOISON(b, sizeof(FreeBlock));
    const FreeBlock* next = b->next;
    FH_POISON(b, sizeof(FreeBlock));
    b = next;
  }
  return n;
}

Stats Counts() {
  State& s = Arena();
  std::lock_guard<std::mutex> hold(s.lock);
  return {s.live, s.freed, s.chunks.size()};
}

}  // namespace fh::arena
