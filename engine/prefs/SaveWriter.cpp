/*
 * Saves files from a background thread so that callers need not wait for the disk. Write queues a
 * job, Run takes it and writes it with the mutex released, and Wait sleeps until the queue is
 * empty and no job is in progress. The first failure is kept for the next Wait to report. Without
 * a running thread, Write does the work itself.
 */
#include "engine/prefs/SaveWriter.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fh {

SaveWriter& SaveWriter::Instance() {
  static SaveWriter writer;
  return writer;
}

void SaveWriter::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void SaveWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the mutex, which Run needs to finish the queue.
  thread_.join();
  std::lock_guard lock(mutex_);
  running_ = false;
}

bool SaveWriter::Write(const std::filesystem::path& path, std::string content, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (running_ && !stopping_) {
      // A job already taken by Run is no longer here, so a later save of its path becomes a new
      // job.
      for (Job& j : queue_)
        if (j.path == path) {
          j.content = std::move(content);
          return true;
        }
      queue_.push_back({path, std::move(content)});
      wake_.notify_one();
      return true;
    }
  }
  return WriteFileAtomic(path, content, error);
}

bool SaveWriter::Wait(std::string* error) {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: Run removes a job before writing it, and busy_ covers that gap.
  idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
  if (firstError_.empty()) return true;
  if (error) *error = firstError_;
  firstError_.clear();
  return false;
}

uint64_t SaveWriter::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

void SaveWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) break;  // stopping, and nothing left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string err;
    bool ok = WriteFileAtomic(job.path, job.content, &err);
    if (!ok) Log::Error("save of ", job.path.string(), " failed: ", err);
    lock.lock();
    busy_ = false;
    if (ok) ++written_;
    else if (firstError_.empty()) firstError_ = err;
    if (queue_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace fh
