#pragma once
// Writes saved files off the frame. While started, Write() queues the content
// and returns at once; a thread writes each file atomically (WriteFileAtomic),
// in the order the saves were made. A save queued for a file that still waits
// replaces the waiting content, so the file always ends with the newest save.
// Wait() blocks until everything queued is on disk: scene changes and the
// exit call it. While stopped (the default: tools and tests), Write() writes
// at once on the caller's thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace fh {

class SaveWriter {
 public:
  static SaveWriter& Instance();

  SaveWriter() = default;
  ~SaveWriter() { Stop(); }
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  void Start();
  // Writes what is queued, then ends the thread.
  void Stop();
  bool Running() const { return running_; }

  // Queued (true) or written at once (its result).
  bool Write(const std::filesystem::path& path, std::string content, std::string* error = nullptr);
  // Until every queued save is written; false with the first failure since
  // the last Wait (a failed save is also logged when it happens).
  bool Wait(std::string* error = nullptr);

  // Files written by the thread (for tests and benchmarks).
  uint64_t Written() const;

 private:
  struct Job {
    std::filesystem::path path;
    std::string content;
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  bool busy_ = false;  // the thread is writing a job it took
  bool stopping_ = false;
  bool running_ = false;
  std::string firstError_;
  uint64_t written_ = 0;
  std::thread thread_;
};

}  // namespace fh
