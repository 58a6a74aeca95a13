#include "engine/core/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fh {

namespace fs = std::filesystem;

static fs::path XdgDir(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v) return fs::path(v) / "forthold";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / fallback / "forthold";
}

fs::path Paths::DataDir() { return dataDir_.empty() ? XdgDir("XDG_DATA_HOME", ".local/share") : dataDir_; }
fs::path Paths::ConfigDir() { return configDir_.empty() ? XdgDir("XDG_CONFIG_HOME", ".config") : configDir_; }

bool Paths::Ensure(const fs::path& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    if (error) *error = "cannot create directory " + dir.string() + ": " + (ec ? ec.message() : "not a directory");
    return false;
  }
  return true;
}

static bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

bool WriteFileAtomic(const fs::path& path, const std::string& content, std::string* error) {
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail(error, "cannot create a temporary file in " + dir.string());
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmpl.c_str());
      return Fail(error, "cannot write " + tmpl);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return Fail(error, "cannot sync " + tmpl);
  }
  ::fchmod(fd, 0644);
  ::close(fd);
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    ::unlink(tmpl.c_str());
    return Fail(error, "cannot replace " + path.string());
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool ReadFile(const fs::path& path, std::string& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path.string();
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "cannot read " + path.string();
    return false;
  }
  out = ss.str();
  return true;
}

}  // namespace fh
