/*
 * Finds the per-user directories and reads, replaces and prunes files, mostly through POSIX calls.
 * Failures come back as a false result with an optional message. A save goes into a temporary file
 * that is synced and renamed over the target, after which PruneFiles clears leftovers of earlier
 * saves. ReadFile checks type and size on the open descriptor and uses NotAFile only to word its
 * refusal.
 */
#include "engine/core/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fh {

namespace fs = std::filesystem;

// An empty variable counts as unset. Without HOME the path becomes relative to the working
// directory, such as ./.config/forthold. The environment is read again on each call.
static fs::path XdgDir(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v) return fs::path(v) / "forthold";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / fallback / "forthold";
}

// An override is used exactly as given, with no "forthold" appended.
fs::path Paths::DataDir() { return dataDir_.empty() ? XdgDir("XDG_DATA_HOME", ".local/share") : dataDir_; }
fs::path Paths::ConfigDir() { return configDir_.empty() ? XdgDir("XDG_CONFIG_HOME", ".config") : configDir_; }

bool Paths::Ensure(const fs::path& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A directory that already exists is no error here; the second test confirms that the path
  // really ends at a directory.
  if (ec || !fs::is_directory(dir)) {
    if (error) *error = "cannot create directory " + dir.string() + ": " + (ec ? ec.message() : "not a directory");
    return false;
  }
  return true;
}

// Returns false in every case so that callers can report and leave in one statement.
static bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

bool WriteFileAtomic(const fs::path& path, const std::string& content, std::string* error) {
  // A bare file name has no parent, so the working directory is used. The temporary must share the
  // target's directory because rename cannot cross file systems.
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // For save.json this gives .save.json.XXXXXX, and mkstemp overwrites the X's in place, so tmpl
  // then names the real file. The pruning call below relies on the same prefix.
  std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail(error, "cannot create a temporary file in " + dir.string());
  const char* p = content.data();
  size_t left = content.size();
  // write may take fewer bytes than asked, so the loop advances by what was accepted and retries
  // after a signal.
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
  // The data must reach the disk before the rename; otherwise a power loss could leave the target
  // name on incomplete content.
  if (::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return Fail(error, "cannot sync " + tmpl);
  }
  ::fchmod(fd, 0644);
  ::close(fd);
  // Until this succeeds the old target is untouched, so a failure loses only the temporary.
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    ::unlink(tmpl.c_str());
    return Fail(error, "cannot replace " + path.string());
  }
  // Syncing the directory makes the rename itself durable. A failure here is not reported, since
  // the new content is already in place.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // Temporaries of saves that were interrupted (the process killed between
  // creating and renaming) would pile up: keep the newest few, and none that
  // another save may still be writing.
  PruneFiles(dir, "." + path.filename().string() + ".", kKeptTemporaries, std::chrono::seconds(5));
  return true;
}

std::optional<std::string> NotAFile(const fs::path& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes. A failed stat gives nothing
  // as well, so an empty result does not prove the file can be read.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return path.string() + ": is a directory, not a file";
  if (S_ISFIFO(st.st_mode)) return path.string() + ": is a pipe (FIFO), not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return path.string() + ": is a device, not a file";
  if (S_ISSOCK(st.st_mode)) return path.string() + ": is a socket, not a file";
  return path.string() + ": is not a regular file";
}

bool ReadFile(const fs::path& path, std::string& out, std::string* error, size_t maxBytes) {
  // Opened without blocking so a FIFO cannot hang us; the type is checked on
  // what was opened, then the size is capped before anything is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) {
      // This looks the path up again, and it may have changed since the open, hence the fallback
      // wording.
      auto why = NotAFile(path);
      *error = why ? *why : path.string() + ": is not a regular file";
    }
    return false;
  }
  // The limit is inclusive: a file of exactly maxBytes is accepted.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    if (error)
      *error = path.string() + ": is " + std::to_string(st.st_size) + " bytes, more than the " +
               std::to_string(maxBytes) + " allowed";
    return false;
  }
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      int e = errno;
      ::close(fd);
      if (error) *error = path.string() + ": cannot be read (" + std::strerror(e) + ")";
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > maxBytes) {  // the file grew while being read
      ::close(fd);
      if (error) *error = path.string() + ": more than the " + std::to_string(maxBytes) + " bytes allowed";
      return false;
    }
  }
  ::close(fd);
  // Assigned only after a complete read, so on failure the caller's string keeps its old value.
  out = std::move(text);
  return true;
}

std::vector<fs::path> PruneFiles(const fs::path& dir, const std::string& prefix, size_t keep,
                                 std::chrono::seconds minAge) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  // The error-code overloads do not throw on file system errors: a missing directory yields an
  // empty scan, and an entry that vanishes midway is skipped.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code tec;
    if (!it->is_regular_file(tec)) continue;
    auto t = it->last_write_time(tec);
    if (tec) continue;
    found.emplace_back(t, it->path());
  }
  std::vector<fs::path> removed;
  if (found.size() <= keep) return removed;
  std::sort(found.begin(), found.end());  // oldest first
  auto now = fs::file_time_type::clock::now();
  // With five files and keep = 2, indexes 0 to 2 are candidates and the newest two are never
  // touched.
  for (size_t i = 0; i + keep < found.size(); ++i) {
    // A young file is spared without a newer one going in its place, so more than `keep` files may
    // remain.
    if (now - found[i].first < minAge) continue;
    std::error_code rec;
    if (fs::remove(found[i].second, rec)) removed.push_back(found[i].second);
  }
  return removed;
}

}  // namespace fh
