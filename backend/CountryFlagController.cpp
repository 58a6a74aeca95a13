/*
 * Loads a folder of PNG flags into a map keyed by country code and answers lookups from it, with a
 * drawn grey picture for codes it lacks. Awake publishes the controller through the static
 * Instance and loads the configured folder unless Load has already run.
 */
#include "backend/CountryFlagController.h"

#include "backend/BackendSettings.h"
#include "engine/core/Log.h"
#include "engine/render/Png.h"

namespace fh {

namespace {
// Accepts "de" but not "DE" or "gb-eng", so such files are passed over without a warning.
bool IsCode(const std::string& s) {
  return s.size() == 2 && s[0] >= 'a' && s[0] <= 'z' && s[1] >= 'a' && s[1] <= 'z';
}
}  // namespace

CountryFlagController::CountryFlagController() {
  // A grey 16x11 field with a darker frame.
  unknown_.name = "unknown";
  unknown_.width = 16;
  unknown_.height = 11;
  unknown_.rgba.resize(16 * 11 * 4);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 16; ++x) {
      bool edge = x == 0 || y == 0 || x == 15 || y == 10;
      unsigned char v = edge ? 110 : 190;
      // Rows are stored top to bottom with four bytes a pixel: x = 3, y = 2 starts at (2 * 16 + 3)
      // * 4 = 140 of 704 bytes.
      unsigned char* p = &unknown_.rgba[(y * 16 + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
}

CountryFlagController::~CountryFlagController() {
  // Another controller may have taken over Instance, and its pointer must not be cleared.
  if (Instance == this) Instance = nullptr;
}

void CountryFlagController::Awake() {
  Instance = this;
  if (!loaded_) Load(BackendSettings::Current().FlagDir);
}

void CountryFlagController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

size_t CountryFlagController::Load(const std::filesystem::path& dir) {
  // Set before reading, so a missing or empty folder also counts as loaded and Awake does not try
  // again.
  loaded_ = true;
  flags_.clear();
  std::error_code ec;
  // The error_code forms report failure without throwing. An error midway ends the loop but keeps
  // the flags read so far.
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const auto& path = it->path();
    std::string code = path.stem().string();
    if (path.extension() != ".png" || !IsCode(code)) continue;
    FlagPicture flag;
    flag.name = code;
    std::string error;
    if (!ReadPng(path, flag.width, flag.height, flag.rgba, &error)) {
      Log::Warning("flag ", path.string(), " unreadable: ", error);
      continue;
    }
    flags_.emplace(code, std::move(flag));
  }
  if (ec) Log::Warning("flag folder ", dir.string(), " unreadable: ", ec.message());
  return flags_.size();
}

bool CountryFlagController::HasCountry(const std::string& countryCode) const { return flags_.count(countryCode) != 0; }

// The reference points into this controller and, for a known flag, lasts only until the next Load
// clears the map.
const FlagPicture& CountryFlagController::GetCountryFlag(const std::string& countryCode) const {
  auto it = flags_.find(countryCode);
  return it == flags_.end() ? unknown_ : it->second;
}

}  // namespace fh
