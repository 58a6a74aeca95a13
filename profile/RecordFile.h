#pragma once
// A player record read from a file (a record's JSON or the older encrypted
// format) for a headless battle. It lives in memory: what the battle changes
// is not written back to the file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/prefs/Prefs.h"
#include "profile/UserProgress.h"

namespace fh {

class UserController;

class RecordFile {
 public:
  // Nothing (with `error` naming the file and the fault) when the file
  // cannot be read or is not a valid record. The controller belongs to no
  // scene: its network retries are not run.
  static std::unique_ptr<RecordFile> Open(const std::filesystem::path& file, std::string* error);
  ~RecordFile();

  UserController& User() { return *user_; }
  IPlayerProgress& Progress() { return *progress_; }

 private:
  RecordFile() = default;
  PrefsStore store_;
  std::unique_ptr<UserController> user_;
  std::optional<UserProgress> progress_;
};

}  // namespace fh
