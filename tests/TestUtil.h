/*
 * Gives tests a scratch directory that lives as long as its TempDir object, whole-file reads and
 * writes, and paths below the fixture directory.
 */
#pragma once
// Small helpers shared by the tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fh {

// A fresh directory removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the template must be a named, writable
    // string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "forthold-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error_code a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the directory under the other object.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::filesystem::path FixturePath(const std::string& rel) {
  return std::filesystem::path(FORTHOLD_FIXTURE_DIR) / rel;
}

}  // namespace fh
