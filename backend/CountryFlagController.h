#pragma once
// Flag pictures by lower-case two-letter country code, read from a folder of
// PNG files named by code (the Debian flag set by default). Defines which
// countries the game accepts.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "profile/ProfileNetwork.h"

namespace fh {

struct FlagPicture {
  std::string name;  // the code, or "unknown"
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

class CountryFlagController : public Component, public CountryFlags {
 public:
  static inline CountryFlagController* Instance = nullptr;

  CountryFlagController();
  ~CountryFlagController() override;

  // Reads every <code>.png of `dir`; an unreadable picture is skipped with a
  // warning. Returns how many were read. Called on the first frame with the
  // backend settings' folder unless called before.
  size_t Load(const std::filesystem::path& dir);
  bool Loaded() const { return loaded_; }

  bool HasCountry(const std::string& countryCode) const;
  // The flag, or the unknown flag for an empty or unknown code.
  const FlagPicture& GetCountryFlag(const std::string& countryCode) const;
  bool HasFlag(const std::string& lowerCaseCode) const override { return HasCountry(lowerCaseCode); }
  size_t Count() const { return flags_.size(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::map<std::string, FlagPicture> flags_;
  FlagPicture unknown_;
  bool loaded_ = false;
};

}  // namespace fh
