/*
 * Turns the player record into two store entries, JSON text and its digest, and back. Whether the
 * digest entry exists decides how Load reads the text. A record that fails its checks comes back
 * as defaults together with the raw text and a reason, which KeepAside can then write to a file.
 */
#include "profile/UserStorage.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "profile/EncryptionHelper.h"
#include "profile/HashStringHelper.h"
#include "profile/ProfileSettings.h"

namespace fh {

namespace fs = std::filesystem;

// Covers the exact text plus RecordSalt, so changing the salt makes records already stored fail
// the comparison in Load.
std::string UserStorage::Digest(const std::string& json) {
  return HashStringHelper::GetSha256Hash(json, ProfileSettings::Current().RecordSalt);
}

UserLoad UserStorage::Load(const PrefsStore& store) {
  UserLoad r;
  // No record is not a rejection: the caller gets defaults with nothing to keep aside.
  if (!store.HasKey(kUserKey)) return r;
  r.storedText = store.GetString(kUserKey);
  std::string err;
  if (store.HasKey(kHashKey)) {
    r.format = StoredFormat::Current;
    r.storedHash = store.GetString(kHashKey);
    // Compared before parsing and on the raw text, so even one added space rejects the record.
    if (r.storedHash != Digest(r.storedText)) {
      r.rejected = true;
      r.reason = "digest mismatch";
      return r;
    }
    if (auto u = ParseUser(r.storedText, &err)) {
      r.user = std::move(*u);
    } else {
      r.rejected = true;
      r.reason = err;
    }
    return r;
  }
  // Without a digest the text is taken as the older encrypted form. The next Write adds a digest,
  // and from then on the record loads as current.
  r.format = StoredFormat::Older;
  auto plain = EncryptionHelper::Decrypt(r.storedText, &err);
  std::optional<User> u;
  if (plain) u = ParseUser(*plain, &err);
  if (u) {
    r.user = std::move(*u);
  } else {
    r.rejected = true;
    r.reason = err;
  }
  return r;
}

std::string UserStorage::Write(PrefsStore& store, const User& user) {
  std::string json = SerializeUser(user);
  // The digest must come from the same string that is stored below, as Load hashes that text
  // again.
  store.SetString(kHashKey, Digest(json));
  store.SetString(kUserKey, json);
  return json;
}

std::optional<User> UserStorage::ReadRecordText(const std::string& text, std::string* error) {
  size_t start = text.find_first_not_of(" \t\r\n");
  // JSON is recognised by an opening brace after any white space; other text is tried as the older
  // format.
  if (start != std::string::npos && text[start] == '{') return ParseUser(text, error);
  std::string trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  std::string err;
  auto plain = EncryptionHelper::Decrypt(trimmed, &err);
  if (!plain) {
    if (error) *error = "neither a JSON record nor an older-format record (" + err + ")";
    return std::nullopt;
  }
  return ParseUser(*plain, error);
}

namespace {
std::optional<fs::path> WriteAside(const fs::path& dir, const std::string& reason, const std::string& text,
                                   const std::string* hash, const char* stem, std::string* error) {
  if (!Paths::Ensure(dir, error)) return std::nullopt;
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count();
  fs::path file;
  // A second file within the same second gets a suffix: stem-1700000000.json, then
  // stem-1700000000-1.json.
  for (int n = 0;; ++n) {
    file = dir / (std::string(stem) + "-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "") + ".json");
    std::error_code ec;
    if (!fs::exists(file, ec)) break;
  }
  nlohmann::ordered_json j;
  j["reason"] = reason;
  j[UserStorage::kUserKey] = text;
  // A null digest shows that the entry was absent, which differs from an empty one.
  if (hash) j[UserStorage::kHashKey] = *hash;
  else j[UserStorage::kHashKey] = nullptr;
  // With the replace handler, invalid UTF-8 in the stored text is substituted; the default handler
  // would throw.
  if (!WriteFileAtomic(file, j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", error))
    return std::nullopt;
  // Every import and reset leaves one: the newest few are kept.
  PruneFiles(dir, std::string(stem) + "-", UserStorage::kKeptBackups);
  return file;
}
}  // namespace

std::optional<fs::path> UserStorage::KeepAside(const UserLoad& load, const fs::path& dir, std::string* error) {
  return WriteAside(dir, load.reason, load.storedText, load.format == StoredFormat::Current ? &load.storedHash : nullptr,
                    "current_user.rejected", error);
}

// An empty path means there was nothing to back up, while nullopt means that writing failed.
std::optional<fs::path> UserStorage::Backup(const PrefsStore& store, const fs::path& dir, std::string* error) {
  if (!store.HasKey(kUserKey)) return fs::path();
  std::string hash = store.GetString(kHashKey);
  return WriteAside(dir, "backup", store.GetString(kUserKey), store.HasKey(kHashKey) ? &hash : nullptr,
                    "current_user.backup", error);
}

}  // namespace fh
