#pragma once
#include <filesystem>
#include <string>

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
bool ReadFile(const std::filesystem::path& path, std::string& out, std::string* error = nullptr);

}  // namespace fh
