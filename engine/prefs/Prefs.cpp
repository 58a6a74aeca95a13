#include "engine/prefs/Prefs.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/SaveWriter.h"

namespace fh {

namespace fs = std::filesystem;
using nlohmann::json;

PrefsStore::PrefsStore(fs::path file) : file_(std::move(file)) {
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  std::string text, err;
  if (!ReadFile(file_, text, &err) || !Deserialize(text, &err)) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    fs::path aside = file_;
    aside += ".corrupt-" + std::to_string(stamp);
    fs::rename(file_, aside, ec);
    loadError_ = "preference file " + file_.string() + " is unreadable (" + err + "); kept as " + aside.string();
    Log::Error(loadError_);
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

float PrefsStore::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return def;
}

std::string PrefsStore::Serialize() const {
  // {"key":{"s":"text"}}, {"key":{"i":3}}, {"key":{"f":0.5}}
  json j = json::object();
  for (auto& [k, v] : values_) {
    if (auto* s = std::get_if<std::string>(&v)) j[k] = {{"s", *s}};
    else if (auto* i = std::get_if<int>(&v)) j[k] = {{"i", *i}};
    else j[k] = {{"f", std::get<float>(v)}};
  }
  return j.dump();
}

bool PrefsStore::Deserialize(const std::string& text, std::string* error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  std::map<std::string, Value> parsed;
  for (auto& [k, v] : j.items()) {
    if (!v.is_object() || v.size() != 1) {
      if (error) *error = "entry \"" + k + "\" is malformed";
      return false;
    }
    if (v.contains("s") && v["s"].is_string()) parsed[k] = v["s"].get<std::string>();
    else if (v.contains("i") && v["i"].is_number_integer()) parsed[k] = v["i"].get<int>();
    else if (v.contains("f") && v["f"].is_number()) parsed[k] = v["f"].get<float>();
    else {
      if (error) *error = "entry \"" + k + "\" has no valid value";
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
  if (!file_.parent_path().empty() && !Paths::Ensure(file_.parent_path(), error)) return false;
  if (!SaveWriter::Instance().Write(file_, Serialize(), error)) return false;
  ++flushes_;
  return true;
}

bool PrefsStore::FlushAndWait(std::string* error) const {
  return Flush(error) && SaveWriter::Instance().Wait(error);
}

fs::path Prefs::DefaultFile() { return Paths::DataDir() / "prefs.json"; }

PrefsStore& Prefs::Store() {
  static PrefsStore store;
  return store;
}

}  // namespace fh
