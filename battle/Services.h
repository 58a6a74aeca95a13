#pragma once
// The outside services a battle calls, as small interfaces. The shell fills
// BattleServices with the real ones; until then (and headless) the local
// implementations below log each call and remember it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace fh {

class IPlayerProgress;
class GameConfig;
class CreativeController;
class RemoteConfigHolder;

class IAdvertisingService {
 public:
  virtual ~IAdvertisingService() = default;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  Event<> OnBannerAdLoaded;
  int AdFrequency = 30;  // minimum seconds between interstitials
};

class IAudioService {
 public:
  virtual ~IAudioService() = default;
  virtual void EnableGameplayAudio(bool on) = 0;
  virtual void PlayMusic() = 0;
  virtual void StopMusic() = 0;
  virtual void PlayWin() = 0;
  virtual void PlayFail() = 0;
  virtual void PlayGold() = 0;
  virtual void PlayUpgrade() = 0;
  virtual void PlayCapture() = 0;
  virtual void PlayHit() = 0;
};

class INotificationService {
 public:
  virtual ~INotificationService() = default;
  virtual void RegisterNotification() = 0;
};

class IPopupService {
 public:
  virtual ~IPopupService() = default;
  virtual void ShowSettingsPopup(std::function<void()> onClose) = 0;
};

// Level results for the back-end.
class ILevelEventReporter {
 public:
  virtual ~ILevelEventReporter() = default;
  virtual void SendLevelEvent(int level, bool success) = 0;
};

// Local stand-in for all of them: logs "service: Call(args)" and keeps the lines.
class LocalServices : public IAdvertisingService,
                      public IAudioService,
                      public INotificationService,
                      public IPopupService,
                      public ILevelEventReporter {
 public:
  std::vector<std::string> Calls;
  bool GameplayAudioEnabled = false;
  bool BannerShown = false;

  void ShowBanner() override { BannerShown = true; Note("ads: ShowBanner"); }
  void HideBanner() override { BannerShown = false; Note("ads: HideBanner"); }
  void EnableGameplayAudio(bool on) override {
    GameplayAudioEnabled = on;
    Note(on ? "audio: EnableGameplayAudio(true)" : "audio: EnableGameplayAudio(false)");
  }
  void PlayMusic() override { Note("audio: PlayMusic"); }
  void StopMusic() override { Note("audio: StopMusic"); }
  void PlayWin() override { Note("audio: PlayWin"); }
  void PlayFail() override { Note("audio: PlayFail"); }
  void PlayGold() override { Note("audio: PlayGold"); }
  void PlayUpgrade() override { Note("audio: PlayUpgrade"); }
  void PlayCapture() override { Note("audio: PlayCapture"); }
  void PlayHit() override { Note("audio: PlayHit"); }
  void RegisterNotification() override { Note("notifications: RegisterNotification"); }
  void ShowSettingsPopup(std::function<void()>) override { Note("popups: ShowSettingsPopup"); }
  void SendLevelEvent(int level, bool success) override {
    Note("reporting: SendLevelEvent(" + std::to_string(level) + (success ? ", true)" : ", false)"));
  }

  size_t Count(const std::string& call) const;

 private:
  void Note(std::string line);
};

// Where battle objects find the services when they are created. Every
// pointer is set: Install() fills the ones left empty with process-wide
// local defaults.
struct BattleServices {
  IPlayerProgress* Progress = nullptr;
  GameConfig* Config = nullptr;
  CreativeController* Creative = nullptr;
  RemoteConfigHolder* Remote = nullptr;
  IAdvertisingService* Ads = nullptr;
  IAudioService* Audio = nullptr;
  INotificationService* Notifications = nullptr;
  IPopupService* Popups = nullptr;
  ILevelEventReporter* Reporter = nullptr;

  static BattleServices& Current();
  // Replaces the current set; empty pointers get the local defaults.
  static void Install(BattleServices services);
};

}  // namespace fh
