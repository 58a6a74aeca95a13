/*
 * Finds text files under one asset root and reads them. LoadText and Exists both go through
 * Resolve, which checks the path, then tries file names under Root. The root is worked out on
 * every call, so a later SetRoot or environment change takes effect at once.
 */
#include "engine/resources/Resources.h"

#include <cstdlib>

#include "engine/core/Paths.h"

namespace fh {

namespace fs = std::filesystem;

namespace {

// The assets of an installed game: next to the executable, or in the
// prefix's share/forthold; the source tree's folder for a build.
fs::path FindInstalledAssets() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path bin = exe.parent_path();
    for (const fs::path& candidate : {bin / "assets", bin.parent_path() / "share" / "forthold" / "assets"})
      if (fs::is_directory(candidate / "LevelsJSON", ec)) return candidate;
  }
  return FORTHOLD_ASSET_DIR;
}

}  // namespace

fs::path Resources::Root() {
  if (!root_.empty()) return root_;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("FORTHOLD_ASSETS"); env && *env) return env;
  // The search on disk runs once per process.
  static const fs::path found = FindInstalledAssets();
  return found;
}

std::optional<fs::path> Resources::Resolve(const std::string& path, std::string* error) {
  fs::path rel(path);
  bool bad = path.empty() || rel.is_absolute();
  for (auto& part : rel)
    if (part == "..") bad = true;
  if (bad) {
    if (error) *error = "invalid resource path \"" + path + "\"";
    return std::nullopt;
  }
  // The order decides: .json wins over .txt, and the empty suffix lets a caller give the full file
  // name.
  for (const char* ext : {".json", ".txt", ""}) {
    fs::path p = Root() / rel;
    // This appends text to the last name, so "Level1.2" becomes "Level1.2.json" and keeps its own
    // dot.
    p += ext;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  if (error) *error = "resource \"" + path + "\" not found under " + Root().string();
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path, std::string* error) {
  auto file = Resolve(path, error);
  if (!file) return std::nullopt;
  std::string text;
  if (!ReadFile(*file, text, error)) return std::nullopt;
  return text;
}

bool Resources::Exists(const std::string& path) { return Resolve(path, nullptr).has_value(); }

}  // namespace fh
