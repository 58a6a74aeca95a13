#pragma once
// The audio and vibration switches, stored under "settings".
#include <functional>

#include "engine/core/Component.h"
#include "profile/User.h"

namespace fh {

class PrefsStore;

class SettingsController : public Component {
 public:
  static inline SettingsController* Instance = nullptr;
  SettingsController();
  ~SettingsController() override;

  void UseStore(PrefsStore* store);
  // The audio service's mute switch (applied at start and on every toggle).
  void SetAudioMute(std::function<void(bool muted)> mute) { audioMute_ = std::move(mute); }

  void GetSettingsFromLocalData();
  void InitSettings();
  bool IsAudioMuted() const { return settings_.IsAudioMuted; }
  bool IsVibrateMuted() const { return settings_.IsVibrateMuted; }
  void MuteAudio();
  void MuteVibrate();
  bool SaveSettings(bool forceSave);
  const ViveSettings& Settings() const { return settings_; }

 protected:
  void Awake() override { Instance = this; }
  void Start() override;
  void OnDestroy() override;

 private:
  ViveSettings settings_;
  PrefsStore* store_;
  std::function<void(bool)> audioMute_;
};

}  // namespace fh
