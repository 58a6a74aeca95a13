/*
 * Keeps the two mute switches in memory and mirrors them to a preferences store. Start loads the
 * stored record and then passes the audio state to the callback, so a custom store and the
 * callback have to be set before it runs. Each toggle flips its switch and rewrites the whole
 * record without forcing a flush.
 */
#include "profile/SettingsController.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/EncryptionHelper.h"
#include "profile/UserStorage.h"

namespace fh {

SettingsController::SettingsController() : store_(&Prefs::Store()) {}
SettingsController::~SettingsController() {
  // The test matters when another controller has since taken Instance in Awake: that one stays
  // registered.
  if (Instance == this) Instance = nullptr;
}
void SettingsController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void SettingsController::UseStore(PrefsStore* store) { store_ = store ? store : &Prefs::Store(); }

void SettingsController::Start() {
  GetSettingsFromLocalData();
  InitSettings();
}

void SettingsController::GetSettingsFromLocalData() {
  // Resetting first means a missing or unreadable record gives the defaults, not the values held
  // before the call.
  settings_ = ViveSettings();
  if (!store_->HasKey(UserStorage::kSettingsKey)) return;
  std::string text = store_->GetString(UserStorage::kSettingsKey);
  std::string err;
  std::optional<std::string> plain = text;
  // The presence of the hash key marks the text as plain JSON; without it the text is taken as
  // encrypted.
  if (!store_->HasKey(UserStorage::kSettingsHashKey)) plain = EncryptionHelper::Decrypt(text, &err);
  std::optional<ViveSettings> parsed;
  if (plain) parsed = ParseViveSettings(*plain, &err);
  if (parsed) settings_ = *parsed;
  else Log::Warning("Stored settings unreadable (", err, "); using defaults");
}

void SettingsController::InitSettings() {
  if (audioMute_) audioMute_(settings_.IsAudioMuted);
}

void SettingsController::MuteAudio() {
  Log::Info("Mute Audio");
  settings_.IsAudioMuted = !settings_.IsAudioMuted;
  if (audioMute_) audioMute_(settings_.IsAudioMuted);
  SaveSettings(false);
}

void SettingsController::MuteVibrate() {
  Log::Info("Mute Vibrate");
  settings_.IsVibrateMuted = !settings_.IsVibrateMuted;
  SaveSettings(false);
}

bool SettingsController::SaveSettings(bool forceSave) {
  store_->SetString(UserStorage::kSettingsKey, SerializeViveSettings(settings_));
  // Only the key's presence is tested on load. Without it the next load would try to decrypt plain
  // JSON.
  store_->SetString(UserStorage::kSettingsHashKey, "null");
  // Without forceSave the result is true although no flush was tried.
  if (!forceSave) return true;
  std::string err;
  bool ok = store_->Flush(&err);
  if (!ok) Log::Error("Settings could not be written: ", err);
  return ok;
}

}  // namespace fh
