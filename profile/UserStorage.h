#pragma once
// Where the player record lives in the preference store, and how it is
// checked on the way in and out.
#include <filesystem>
#include <optional>
#include <string>

#include "profile/User.h"

namespace fh {

class PrefsStore;

enum class StoredFormat { None, Current, Older };

struct UserLoad {
  User user;                                  // the record to use (defaults when rejected)
  StoredFormat format = StoredFormat::None;  // what was found in the store
  bool rejected = false;                      // a stored record was thrown away
  std::string reason;                         // why, when rejected
  std::string storedText, storedHash;         // what the store held
};

class UserStorage {
 public:
  static constexpr const char* kUserKey = "current_user";
  static constexpr const char* kHashKey = "current_user_hash";
  static constexpr const char* kSettingsKey = "settings";
  static constexpr const char* kSettingsHashKey = "settings_hash";
  // Backups and rejected records kept in the data directory, each kind; the
  // oldest beyond are removed.
  static constexpr size_t kKeptBackups = 10;

  static UserLoad Load(const PrefsStore& store);
  // Writes the JSON and its digest (no flush); returns the JSON.
  static std::string Write(PrefsStore& store, const User& user);
  // Digest of a stored record text, with the record salt.
  static std::string Digest(const std::string& json);

  // Reads a record file as written by export: the record's JSON, or a text
  // of the older encrypted format.
  static std::optional<User> ReadRecordText(const std::string& text, std::string* error = nullptr);

  // Keeps a rejected record's stored texts in `dir` (a JSON object with
  // "reason", "current_user" and "current_user_hash"); the file's path. The
  // newest kKeptBackups of them are kept.
  static std::optional<std::filesystem::path> KeepAside(const UserLoad& load, const std::filesystem::path& dir,
                                                        std::string* error = nullptr);
  // Copies the stored texts of the record into `dir` before it is replaced
  // (same form as KeepAside, reason "backup"); nothing to copy gives an empty path.
  static std::optional<std::filesystem::path> Backup(const PrefsStore& store, const std::filesystem::path& dir,
                                                     std::string* error = nullptr);
};

}  // namespace fh
