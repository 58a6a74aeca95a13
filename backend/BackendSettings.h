#pragma once
// Where the game's HTTP requests go and how much of an answer it reads.
// Compiled-in defaults (a local forthold-server), overridden key by key by
// "backend.json" in the config directory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace fh {

struct BackendSettings {
  std::string ServerUrl;   // back-end base, ends in "/quillanalytics/"
  std::string GeoUrl;      // country of the caller's address
  std::string ConvertUrl;  // currency conversion
  size_t MaxBodyBytes = 0; // longer answers are treated as failures
  int MaxDepth = 0;        // deeper JSON answers are treated as failures
  std::string FlagDir;     // PNG flag pictures named by lower-case country code
  bool Register = true;    // register a player without a back-end identity
  double TimeEventPeriod = 30;  // seconds of the play-time routine; 0 turns it off

  static BackendSettings Defaults();
  static std::optional<BackendSettings> Parse(const std::string& text, std::string* error = nullptr);
  // Defaults when the file does not exist.
  static std::optional<BackendSettings> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
  static std::filesystem::path DefaultFile();

  static const BackendSettings& Current();
  static void Set(BackendSettings settings);
  static bool LoadCurrent(std::string* error = nullptr);
};

}  // namespace fh
