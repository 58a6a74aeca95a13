#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fh {

// Where user data and settings live. The data directory defaults to
// $XDG_DATA_HOME/forthold (~/.local/share/forthold) and is overridden by
// --data-dir; settings live in $XDG_CONFIG_HOME/forthold (~/.config/forthold).
class Paths {
 public:
  static std::filesystem::path DataDir();
  static void SetDataDir(const std::filesystem::path& dir) { dataDir_ = dir; }
  static std::filesystem::path ConfigDir();
  static void SetConfigDir(const std::filesystem::path& dir) { configDir_ = dir; }
  // Creates the directory (and parents); false with a message on failure.
  static bool Ensure(const std::filesystem::path& dir, std::string* error = nullptr);

 private:
  static inline std::filesystem::path dataDir_;
  static inline std::filesystem::path configDir_;
};

// Writes `content` to `path` atomically: a temporary file in the same
// directory, fsync, rename over the target, fsync of the directory. A reader
// sees the old content or the new one, never a mix.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content, std::string* error = nullptr);
// Temporaries of interrupted saves kept per target file (the oldest beyond go).
inline constexpr size_t kKeptTemporaries = 2;
// The most ReadFile reads unless told otherwise.
inline constexpr size_t kMaxReadBytes = 16u << 20;

// Reads a whole regular file. A directory, FIFO, device or socket is refused
// with a message saying what it is (a FIFO never blocks), and so is a file
// larger than `maxBytes`.
bool ReadFile(const std::filesystem::path& path, std::string& out, std::string* error = nullptr,
              size_t maxBytes = kMaxReadBytes);
// "PATH: is a directory, not a file" and the like when `path` exists and is
// not a regular file; nothing for a regular or missing file.
std::optional<std::string> NotAFile(const std::filesystem::path& path);
// Removes the oldest regular files in `dir` whose names start with `prefix`
// until `keep` remain, sparing files younger than `minAge`; what was removed.
std::vector<std::filesystem::path> PruneFiles(const std::filesystem::path& dir, const std::string& prefix, size_t keep,
                                              std::chrono::seconds minAge = std::chrono::seconds(0));

}  // namespace fh
