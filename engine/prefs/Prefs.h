#pragma once
// Key-value preference store. Changes live in memory until Flush() writes the
// whole store atomically to its file.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace fh {

class PrefsStore {
 public:
  // ReadOnly leaves a file that does not parse where it is (for tools that
  // only look).
  enum class Mode { ReadWrite, ReadOnly };
  // The newest files moved aside that are kept; older ones are removed.
  static constexpr size_t kKeptCorruptFiles = 5;

  PrefsStore() = default;  // in memory only; Flush() fails
  // Opens `file`. A missing file is an empty store. A file that does not
  // parse is moved aside (name + ".corrupt-<time>", the newest five kept)
  // and the store starts empty; a directory, FIFO or device there is left
  // alone. LoadError() tells what happened.
  explicit PrefsStore(std::filesystem::path file, Mode mode = Mode::ReadWrite);

  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key) { values_.erase(key); }
  void DeleteAll() { values_.clear(); }

  std::string GetString(const std::string& key, const std::string& def = "") const;
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0.0f) const;
  void SetString(const std::string& key, std::string value) { values_[key] = std::move(value); }
  void SetInt(const std::string& key, int value) { values_[key] = value; }
  void SetFloat(const std::string& key, float value) { values_[key] = value; }

  // Writes the whole store atomically; while the SaveWriter runs, the write
  // is queued and done off the calling thread.
  bool Flush(std::string* error = nullptr) const;
  // Flush, then wait until every queued save is on disk (scene changes, exit).
  bool FlushAndWait(std::string* error = nullptr) const;
  int FlushCount() const { return flushes_; }
  const std::filesystem::path& File() const { return file_; }
  const std::string& LoadError() const { return loadError_; }

  std::string Serialize() const;
  // Replaces the content from serialized text; false (store unchanged) if it does not parse.
  bool Deserialize(const std::string& text, std::string* error = nullptr);

 private:
  using Value = std::variant<std::string, int, float>;
  std::map<std::string, Value> values_;
  std::filesystem::path file_;
  std::string loadError_;
  mutable int flushes_ = 0;
};

// The process-wide store the game uses.
class Prefs {
 public:
  static PrefsStore& Store();
  static void Open(const std::filesystem::path& file) { Store() = PrefsStore(file); }
  static void UseMemory() { Store() = PrefsStore(); }
  // The game's store file: Paths::DataDir() / "prefs.json".
  static std::filesystem::path DefaultFile();
};

}  // namespace fh
