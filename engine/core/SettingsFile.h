#pragma once
// Loading a settings type from its JSON file: S::Defaults() when the file does
// not exist, S::Parse(text, &error) otherwise, with the file named in the
// error.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Paths.h"

namespace fh {

template <typename S>
std::optional<S> LoadSettingsFile(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return S::Defaults();
  std::string text, err;
  if (!ReadFile(file, text, &err)) {
    if (error) *error = err;
    return std::nullopt;
  }
  auto s = S::Parse(text, &err);
  if (!s && error) *error = "settings file " + file.string() + ": " + err;
  return s;
}

// Replaces `current` with the file's settings; false (unchanged) with `error`.
template <typename S>
bool LoadSettingsInto(const std::filesystem::path& file, S& current, std::string* error) {
  auto s = LoadSettingsFile<S>(file, error);
  if (!s) return false;
  current = std::move(*s);
  return true;
}

}  // namespace fh
