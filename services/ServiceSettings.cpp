/*
 * Keeps one process-wide JSON object of settings and hands out its sections. Load builds the new
 * object aside, shipped resource first and user's file second, and puts it in place at the end.
 * Section and MergeSection load on first use; Set counts as a load, so a later first use does not
 * overwrite it.
 */
#include "services/ServiceSettings.h"
#include "engine/resources/JsonText.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/resources/Resources.h"

namespace fh {

nlohmann::json& ServiceSettings::All() {
  static nlohmann::json all = nlohmann::json::object();
  return all;
}

bool ServiceSettings::Load(std::string* error) {
  // Set before reading, so a failed load is not repeated at every Section call.
  loaded_ = true;
  nlohmann::json all = nlohmann::json::object();
  std::string err;
  if (auto text = Resources::LoadText("services/settings", &err)) {
    std::string why;
    nlohmann::json j = ParseJsonOrDiscarded(*text, &why);
    if (j.is_object()) all = std::move(j);
    else err = "services/settings: " + NotAnObject(why);
  }
  bool ok = err.empty();
  std::filesystem::path user = Paths::ConfigDir() / "services.json";
  std::error_code ec;
  if (std::filesystem::exists(user, ec)) {
    std::string text;
    if (!ReadFile(user, text, &err)) {
      ok = false;
    } else {
      std::string why;
      nlohmann::json j = ParseJsonOrDiscarded(text, &why);
      if (j.is_object()) {
        // Keys absent from the user's file keep their shipped value, while a key set to null there
        // is removed.
        all.merge_patch(j);
      } else {
        err = user.string() + ": " + NotAnObject(why) + "; using the shipped service settings";
        ok = false;
      }
    }
  }
  if (!ok) Log::Warning(err);
  if (error) *error = ok ? "" : err;
  All() = std::move(all);
  return ok;
}

const nlohmann::json& ServiceSettings::Section(const std::string& name) {
  if (!loaded_) Load();
  static const nlohmann::json empty = nlohmann::json::object();
  auto it = All().find(name);
  return it != All().end() && it->is_object() ? *it : empty;
}

void ServiceSettings::Set(nlohmann::json all) {
  loaded_ = true;
  All() = all.is_object() ? std::move(all) : nlohmann::json::object();
}

void ServiceSettings::MergeSection(const std::string& name, const nlohmann::json& patch) {
  if (!loaded_) Load();
  // A section that does not exist yet starts as null here, and an object patch turns it into an
  // object.
  All()[name].merge_patch(patch);
}

}  // namespace fh
