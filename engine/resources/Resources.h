#pragma once
// Text resources addressed by path without extension under the asset root:
// "LevelsJSON/Level12" -> <assets>/LevelsJSON/Level12.json (or .txt).
#include <filesystem>
#include <optional>
#include <string>

namespace fh {

class Resources {
 public:
  // FORTHOLD_ASSETS in the environment when set; else an installed game's
  // folder (bin/assets or share/forthold/assets beside the executable's
  // folder); else the source tree's.
  static std::filesystem::path Root();
  static void SetRoot(const std::filesystem::path& root) { root_ = root; }

  // The text, or nothing with `error` naming the resource. Paths that are
  // absolute or climb out of the root ("..") are refused.
  static std::optional<std::string> LoadText(const std::string& path, std::string* error = nullptr);
  static bool Exists(const std::string& path);

 private:
  static std::optional<std::filesystem::path> Resolve(const std::string& path, std::string* error);
  static inline std::filesystem::path root_;
};

}  // namespace fh
