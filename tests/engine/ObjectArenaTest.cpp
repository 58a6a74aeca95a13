#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ObjectArena.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ARENA_TEST_ASAN)
#define ARENA_TEST_ASAN 1
#endif
#ifdef ARENA_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace fh;

namespace {

class Small : public Component {
 public:
  int value = 0;
};
class Wide : public Component {
 public:
  char bytes[400] = {};
};
class Huge : public Component {
 public:
  char bytes[arena::kMaxBlock + 64] = {};
};

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// An object's GameObject and components lie in the order they were made, one
// after the other, and the next object follows them.
TEST(ObjectArenaTest, AnObjectAndItsComponentsLieTogetherInOrder) {
  Engine engine;
  Scene& scene = engine.scene();
  // Blocks freed earlier would be handed out first: take them out of the way.
  std::vector<std::unique_ptr<Small>> smalls;
  std::vector<std::unique_ptr<Wide>> wides;
  std::vector<GameObject*> spare;
  while (arena::FreeOfSize(sizeof(Small)) > 0) smalls.push_back(std::make_unique<Small>());
  while (arena::FreeOfSize(sizeof(Wide)) > 0) wides.push_back(std::make_unique<Wide>());
  while (arena::FreeOfSize(sizeof(GameObject)) > 0) spare.push_back(scene.CreateObject("spare"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const size_t chunks = arena::Counts().chunks;
    std::vector<GameObject*> made;
    for (int i = 0; i < 4; ++i) {
      GameObject* go = scene.CreateObject("u" + std::to_string(i));
      go->AddComponent<Small>();
      go->AddComponent<Wide>();
      go->AddComponent<Small>();
      made.push_back(go);
    }
    if (arena::Counts().chunks != chunks) continue;  // ran into a new chunk: once more
    std::vector<uintptr_t> at;
    for (GameObject* go : made) {
      at.push_back(Addr(go));
      for (auto& c : go->Components()) at.push_back(Addr(c.get()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    // Nothing else in between: the span is the blocks' sizes (and, under the
    // address checker, their guards).
    const size_t perObject = sizeof(GameObject) + 2 * sizeof(Small) + sizeof(Wide);
    EXPECT_LE(at.back() - at.front(), 4 * (perObject + 4 * 2 * arena::kGrain));
    return;
  }
  ADD_FAILURE() << "two chunks started while making four objects";
}

// A freed block is the next one handed out for its size, and only for it
// (under the address checker, only after many more frees); blocks over the
// largest size come from the global heap.
TEST(ObjectArenaTest, FreedBlocksAreReusedBySizeAndBigOnesBypass) {
  const arena::Stats start = arena::Counts();
  auto a = std::make_unique<Small>();
  auto w = std::make_unique<Wide>();
  const void* small = a.get();
  const void* wide = w.get();
  EXPECT_EQ(arena::Counts().liveBlocks, start.liveBlocks + 2);
  a.reset();
  w.reset();
  EXPECT_EQ(arena::Counts().liveBlocks, start.liveBlocks);
  auto w2 = std::make_unique<Wide>();
  auto a2 = std::make_unique<Small>();
#ifdef ARENA_TEST_ASAN
  // Under the address checker a freed block waits a while first.
  EXPECT_NE(w2.get(), wide);
  EXPECT_NE(a2.get(), small);
#else
  EXPECT_EQ(w2.get(), wide);
  EXPECT_EQ(a2.get(), small);
#endif

  auto h = std::make_unique<Huge>();
  EXPECT_EQ(arena::Counts().liveBlocks, start.liveBlocks + 2);  // not an arena block
  h->bytes[sizeof(h->bytes) - 1] = 1;
  h.reset();
  a2.reset();
  w2.reset();
  EXPECT_EQ(arena::Counts().liveBlocks, start.liveBlocks);
}

// A scene's objects give every block back when they go, however they were
// made (children, components added later, objects made during a frame).
TEST(ObjectArenaTest, DestroyedObjectsGiveTheirBlocksBack) {
  const size_t live = arena::Counts().liveBlocks;
  {
    Engine engine;
    Scene& scene = engine.scene();
    GameObject* root = scene.CreateObject("root");
    for (int i = 0; i < 50; ++i) {
      GameObject* child = scene.CreateObject("c", &root->transform());
      child->AddComponent<Small>();
      if (i % 3 == 0) child->AddComponent<Wide>();
    }
    engine.Step();
    EXPECT_GT(arena::Counts().liveBlocks, live + 100);
    scene.Destroy(root);
    engine.Step();
    EXPECT_EQ(scene.ObjectCount(), 0u);
  }
  EXPECT_EQ(arena::Counts().liveBlocks, live);
}

// Objects made and freed on several threads at once: every live block is
// distinct and intact, and the counts add up afterwards.
TEST(ObjectArenaTest, ThreadsAllocateAndFreeAtOnce) {
  const size_t live = arena::Counts().liveBlocks;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::unique_ptr<Small>>> kept(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &kept] {
      std::vector<std::unique_ptr<Small>> mine;
      for (int i = 0; i < 5000; ++i) {
        mine.push_back(std::make_unique<Small>());
        mine.back()->value = t * 100000 + i;
        if (i % 3 == 0) mine.erase(mine.begin() + (i * 7) % static_cast<int>(mine.size()));
      }
      kept[static_cast<size_t>(t)] = std::move(mine);
    });
  for (auto& th : threads) th.join();
  std::set<const void*> seen;
  size_t count = 0;
  for (int t = 0; t < 4; ++t)
    for (auto& s : kept[static_cast<size_t>(t)]) {
      EXPECT_EQ(s->value / 100000, t);
      seen.insert(s.get());
      ++count;
    }
  EXPECT_EQ(seen.size(), count);
  EXPECT_EQ(arena::Counts().liveBlocks, live + count);
  kept.clear();
  EXPECT_EQ(arena::Counts().liveBlocks, live);
}

#ifdef ARENA_TEST_ASAN
// The address checker still sees uses after free and overruns of a block.
TEST(ObjectArenaTest, FreedBlocksAndGuardsArePoisoned) {
  auto a = std::make_unique<Small>();
  const char* p = reinterpret_cast<const char*>(a.get());
  EXPECT_FALSE(__asan_address_is_poisoned(p));
  EXPECT_TRUE(__asan_address_is_poisoned(p + ((sizeof(Small) + arena::kGrain - 1) / arena::kGrain) * arena::kGrain));
  a.reset();
  EXPECT_TRUE(__asan_address_is_poisoned(p));
  EXPECT_TRUE(__asan_address_is_poisoned(p + sizeof(Small) - 1));
}
#endif

}  // namespace
