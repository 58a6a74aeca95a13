/*
 * Keeps string, int and float preferences in memory and stores them as one JSON object in a file.
 * The constructor loads the file if there is one, and the getters then answer from values_ alone.
 * Flush serializes the whole store and passes the text to SaveWriter; FlushAndWait also waits for
 * the writer. A load either replaces values_ completely or leaves it as it was.
 */
#include "engine/prefs/Prefs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/SaveWriter.h"
#include "engine/resources/JsonText.h"

namespace fh {

namespace fs = std::filesystem;
using nlohmann::json;

PrefsStore::PrefsStore(fs::path file, Mode mode) : file_(std::move(file)) {
  std::error_code ec;
  // A missing file is no error: the store starts empty and loadError_ stays unset.
  if (!fs::exists(file_, ec)) return;
  if (auto why = NotAFile(file_)) {
    // Nothing to move aside: whatever sits there is not ours. Flush fails.
    loadError_ = "preference file " + *why;
    Log::Error(loadError_);
    return;
  }
  std::string text, err;
  // Reading and parsing share err, so the message below tells which of the two failed.
  if (!ReadFile(file_, text, &err) || !Deserialize(text, &err)) {
    if (mode == Mode::ReadOnly) {
      loadError_ = "preference file " + file_.string() + " is unreadable (" + err + "); left as it is";
      Log::Error(loadError_);
      return;
    }
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    fs::path aside = file_;
    aside += ".corrupt-" + std::to_string(stamp);
    // A second bad file within the same second gets "-1", the next "-2", so the rename does not
    // replace a copy kept earlier.
    for (int n = 1; fs::exists(aside, ec); ++n) {
      aside = file_;
      aside += ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    }
    // Moved away so that a later Flush to file_ does not overwrite what the user had.
    fs::rename(file_, aside, ec);
    loadError_ = "preference file " + file_.string() + " is unreadable (" + err + "); kept as " + aside.string();
    Log::Error(loadError_);
    // A bare file name has an empty parent path, so the current directory stands in.
    PruneFiles(file_.parent_path().empty() ? fs::path(".") : file_.parent_path(),
               file_.filename().string() + ".corrupt-", kKeptCorruptFiles);
  }
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}

int PrefsStore::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return def;
}

// Types are not converted: a key stored as int 3 gives def here, not 3.0.
float PrefsStore::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return def;
}

namespace {
// JSON has no infinity or NaN (they would be written as null); a float in
// the store is always one the reader takes back.
double StoredFloat(float f) {
  // Tested first because NaN compares false with both limits, so clamp would hand it back
  // unchanged.
  if (std::isnan(f)) return 0;
  return std::clamp(f, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}
}  // namespace

std::string PrefsStore::Serialize() const {
  // {"key":{"s":"text"}}, {"key":{"i":3}}, {"key":{"f":0.5}}
  json j = json::object();
  for (auto& [k, v] : values_) {
    if (auto* s = std::get_if<std::string>(&v)) j[k] = {{"s", *s}};
    else if (auto* i = std::get_if<int>(&v)) j[k] = {{"i", *i}};
    else j[k] = {{"f", StoredFloat(std::get<float>(v))}};
  }
  // Invalid UTF-8 in a string is written as the replacement character; the library's default
  // handler would throw instead.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool PrefsStore::Deserialize(const std::string& text, std::string* error) {
  std::string why;
  auto parsed_doc = ParseJsonSafe(text, &why);
  if (!parsed_doc || !parsed_doc->is_object()) {
    if (error) *error = parsed_doc ? "not a JSON object" : "not a JSON object: " + why;
    return false;
  }
  const json& j = *parsed_doc;
  // Entries collect here and reach values_ only after the last one passes, so an error halfway
  // loses nothing already in the store.
  std::map<std::string, Value> parsed;
  for (auto& [k, v] : j.items()) {
    std::string key = JsonShown(json(k), 60);
    // An entry carries exactly one type tag, so {"i":3,"f":3} is refused along with the whole
    // text.
    if (!v.is_object() || v.size() != 1) {
      if (error) *error = "entry " + key + " is malformed";
      return false;
    }
    if (v.contains("s") && v["s"].is_string()) {
      parsed[k] = v["s"].get<std::string>();
    } else if (v.contains("i") && v["i"].is_number_integer()) {
      // Beyond 32 bits reads as the nearest 32-bit value: one entry never
      // costs the whole store.
      const json& i = v["i"];
      // Capped while still unsigned: 18446744073709551615 cast directly would become -1, but this
      // way it ends as 2147483647. A negative such as -5000000000 ends as -2147483648.
      int64_t x = i.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(i.get<uint64_t>(), INT64_MAX))
                                         : i.get<int64_t>();
      parsed[k] = static_cast<int>(std::clamp<int64_t>(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    } else if (v.contains("f") && v["f"].is_number()) {
      // Beyond float range reads as the largest float, never as infinity.
      double d = v["f"].get<double>();
      // The clamp is done in double, before the cast, because converting a double beyond float
      // range is undefined. 1e300 becomes about 3.4e38.
      double big = std::numeric_limits<float>::max();
      parsed[k] = static_cast<float>(std::clamp(d, -big, big));
    } else {
      if (error) *error = "entry " + key + " has no valid value";
      return false;
    }
  }
  values_ = std::move(parsed);
  return true;
}

bool PrefsStore::Flush(std::string* error) const {
  if (file_.empty()) {
    if (error) *error = "preference store has no file";
    return false;
  }
  // A bare file name has no directory to create, so this step is skipped for it.
  if (!file_.parent_path().empty() && !Paths::Ensure(file_.parent_path(), error)) return false;
  if (!SaveWriter::Instance().Write(file_, Serialize(), error)) return false;
  // Counts only the writes that SaveWriter accepted.
  ++flushes_;
  return true;
}

bool PrefsStore::FlushAndWait(std::string* error) const {
  // A failed Flush skips the wait, so error keeps the message from Flush.
  return Flush(error) && SaveWriter::Instance().Wait(error);
}

fs::path Prefs::DefaultFile() { return Paths::DataDir() / "prefs.json"; }

PrefsStore& Prefs::Store() {
  // Built at the first call and shared by all callers, so it does not depend on the order in which
  // other statics are set up.
  static PrefsStore store;
  return store;
}

}  // namespace fh
