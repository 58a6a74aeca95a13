#pragma once
// Settings of the player record, the device and the capture mode. Compiled-in
// defaults, overridden key by key by "profile.json" in the config directory.
// The record secrets are never logged or printed.
#include <filesystem>
#include <optional>
#include <string>

namespace fh {

class CreativeController;
class UserController;

struct ProfileSettings {
  // Stored records depend on these four: changing one makes every stored
  // record fail its digest check (or the older format fail to decrypt).
  std::string DigestPrefix;    // 7 characters
  std::string RecordSalt;      // 9 characters
  std::string LegacyPassword;  // 10 characters
  std::string LegacySalt;      // 13 bytes (hexadecimal in the file)
  bool IsAndroid = false;
  // The "creative" section (capture-mode switches) as JSON text; empty when
  // absent, which leaves the switches of a normal game.
  std::string Creative;

  static ProfileSettings Defaults();
  // Defaults overridden by the keys present in `text`; nothing (with `error`
  // naming the key) when the text is not an object or a value is wrong.
  static std::optional<ProfileSettings> Parse(const std::string& text, std::string* error = nullptr);
  // ConfigDir()/profile.json; defaults when the file does not exist.
  static std::optional<ProfileSettings> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
  static std::filesystem::path DefaultFile();

  // The settings in force for this process (defaults until Set).
  static const ProfileSettings& Current();
  static void Set(ProfileSettings settings);
  // Loads DefaultFile() into Current(); false (Current unchanged) with `error`.
  static bool LoadCurrent(std::string* error = nullptr);

  bool operator==(const ProfileSettings&) const = default;
};

// Sets the capture-mode switches from the "creative" section in force;
// false (switches unchanged) with `error` when they do not apply.
bool ApplyCreativeSettings(CreativeController& creative, std::string* error = nullptr);
// The capture mode's first frame: the record's gold becomes MenuGold.
void ApplyCreativeMenuGold(const CreativeController& creative, UserController& user);

}  // namespace fh
