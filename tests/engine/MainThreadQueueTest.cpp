/*
 * Runs callbacks that were posted to a queue and checks which thread they run on, in what order,
 * and on which frame. Worker threads post through an engine whose Step drains the queue on the
 * test's own thread, so the plain counters the callbacks touch need no lock. The last case drains
 * a bare queue by hand to see what a throw leaves behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

using namespace fh;

namespace {

TEST(MainThreadQueueTest, PostsFromManyThreadsRunOnTheMainThreadInOrder) {
  Engine engine;
  constexpr int kThreads = 4, kPosts = 500;
  const std::thread::id mainId = std::this_thread::get_id();
  // Touched only by the callbacks, so only on the main thread.
  std::vector<std::vector<int>> seen(kThreads);
  int offThread = 0;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      // Each worker reports in and then spins on go, so all four start posting together and their
      // posts interleave.
      ++ready;
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPosts; ++i)
        engine.mainThread().Post([&, t, i] {
          if (std::this_thread::get_id() != mainId) ++offThread;
          seen[static_cast<size_t>(t)].push_back(i);
        });
    });
  while (ready < kThreads) std::this_thread::yield();
  go = true;
  // The main thread keeps running frames (and so draining) while the workers post.
  int frames = 0;
  auto total = [&] {
    size_t n = 0;
    for (auto& s : seen) n += s.size();
    return n;
  };
  // The loop waits for 4 * 500 = 2000 callbacks; the frame limit turns a lost post into a failed
  // check, not a hang.
  while (total() < static_cast<size_t>(kThreads * kPosts) && frames < 100000) {
    engine.Step();
    ++frames;
  }
  for (auto& w : workers) w.join();
  engine.Step();
  EXPECT_EQ(offThread, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(kPosts)) << "thread " << t;
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
  }
  EXPECT_EQ(engine.mainThread().Pending(), 0u);
}

TEST(MainThreadQueueTest, WhatACompletionPostsRunsOnTheNextFrame) {
  Engine engine;
  std::vector<int> order;
  engine.mainThread().Post([&] {
    order.push_back(1);
    engine.mainThread().Post([&] { order.push_back(3); });
  });
  engine.mainThread().Post([&] { order.push_back(2); });
  EXPECT_EQ(engine.mainThread().Pending(), 2u);
  engine.Step();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(engine.mainThread().Pending(), 1u);
  engine.Step();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadQueueTest, AThrowingCompletionLosesNoneOfTheOthers) {
  MainThreadQueue queue;
  std::vector<int> order;
  queue.Post([&] { order.push_back(1); });
  queue.Post([] { throw std::runtime_error("bad completion"); });
  queue.Post([&] { order.push_back(2); });
  queue.Post([&] { order.push_back(3); });
  EXPECT_THROW(queue.Drain(), std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1}));
  queue.Post([&] { order.push_back(4); });
  // The throwing callback is used up, so 2 and 3, which were still waiting, and the new 4 make
  // three.
  EXPECT_EQ(queue.Drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
