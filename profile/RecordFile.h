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

class Scene;
class UserController;

class RecordFile {
 public:
  // The record's controller is a component of a new object in `scene` and
  // lives as long as that object. Nothing (with `error` naming the file and
  // the fault) when the file cannot be read or is not a valid record.
  static std::unique_ptr<RecordFile> Open(Scene& scene, const std::filesystem::path& file, std::string* error);

  UserController& User() { return *user_; }
  IPlayerProgress& Progress() { return *progress_; }

 private:
  RecordFile() = default;
  PrefsStore store_;
  UserController* user_ = nullptr;
  std::optional<UserProgress> progress_;
};

}  // namespace fh
