#pragma once
// Sound effects and music on three channels: menus and results (UI), battle
// effects (gameplay) and looping music. Clips are made from the recipes in
// the resource "audio/clips"; a clip that is missing stays silent.
#include <array>
#include <string>

#include "battle/Services.h"
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "units/UnitAudio.h"

namespace fh {

class AudioController : public Component, public IAudioService, public IUnitAudio {
 public:
  static inline AudioController* Instance = nullptr;
  static constexpr float kFadeSeconds = 1.0f;

  AudioSource* UIAudioSource = nullptr;
  AudioSource* GameplayAudioSource = nullptr;
  AudioSource* MusicAudioSource = nullptr;

  AudioClipPtr AudioUpgradeCard, AudioUpgradeCard2, AudioBuildingUpgraded, AudioBuildingCaptured,
      AudioBuildingLost, AudioBuildingGeneratedGold, AudioBuildingHit, AudioStickmanDie, AudioWin, AudioFail,
      AudioClick, AudioMusic, AudioSpin, AudioStickmanSpawn, AudioItemUnlock, AudioRandomItemSelect;
  std::array<AudioClipPtr, 7> AudioPiggyHit;

  // Fills the clips from the recipe resource; false (clips left as they are) with a message.
  bool LoadClips(std::string* error = nullptr);

  void PlayAudioClick();
  // The button click, when there is a sound service.
  static void Click() {
    if (Instance) Instance->PlayAudioClick();
  }
  void PlayBuildingGeneratedGold();
  void PlayBuildingHit();
  void PlayBuildingUpgraded();
  void PlayBuildingCaptured();
  void PlayBuildingLost();
  void PlayStickmanSpawn() override;
  void PlayStickmanDie() override;
  void PlayWin() override;
  void PlayFail() override;
  void PlayAudioSpin();
  void PlayRandomItemSelect();
  void PlayItemUnlock();
  void PlayUpgradeCard();
  void PlayPiggyHit(int n);  // 1..7

  void PlayMusic() override;
  void StopMusic() override;
  void EnableGameplayAudio(bool on) override;
  void StopGameplayAudio();
  void MuteAudio(bool muted);
  void PlayOneShot(const AudioClipPtr& clip);
  void PlayOneShot(const AudioClipPtr& clip, float volume);

  // The battle's names for its sounds.
  void PlayGold() override { PlayBuildingGeneratedGold(); }
  void PlayUpgrade() override { PlayBuildingUpgraded(); }
  void PlayCapture() override { PlayBuildingCaptured(); }
  void PlayHit() override { PlayBuildingHit(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Shot(AudioSource* channel, const AudioClipPtr& clip, float volume);
  void FadeTo(AudioSource* channel, TweenHandle& fade, float volume);
  TweenHandle _musicFade, _gameplayFade;
};

}  // namespace fh
