#pragma once
// Completions from other threads are posted here and run on the main thread
// at the start of the next frame.
#include <functional>
#include <mutex>
#include <vector>

namespace fh {

class MainThreadQueue {
 public:
  void Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  // Runs what was posted before the call; what those post runs next time.
  // If a callback throws, the ones after it go back to the front of the
  // queue before the exception leaves, so none is lost.
  size_t Drain() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(queue_);
    }
    size_t i = 0;
    try {
      for (; i < batch.size(); ++i) batch[i]();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin() + i + 1),
                    std::make_move_iterator(batch.end()));
      throw;
    }
    return batch.size();
  }
  size_t Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace fh
