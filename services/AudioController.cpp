/*
 * Plays sounds on three audio sources: UI, gameplay and looping music. LoadClips synthesizes the
 * clips from a text recipe, the effect methods go through Shot with their channel and volume, and
 * gradual volume changes go through FadeTo with one tween handle per channel. Awake makes the
 * channels, so the music and fade methods need it to have run, while Shot tolerates a missing
 * channel.
 */
#include "services/AudioController.h"

#include <map>

#include "engine/audio/Synth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace fh {

void AudioController::Awake() {
  Instance = this;
  auto channel = [this](const char* name) {
    GameObject* go = scene().CreateObject(name, transform());
    return go->AddComponent<AudioSource>();
  };
  // A channel assigned beforehand is kept; an empty one gets a new child object.
  if (!UIAudioSource) UIAudioSource = channel("UIAudioSource");
  if (!GameplayAudioSource) GameplayAudioSource = channel("GameplayAudioSource");
  if (!MusicAudioSource) MusicAudioSource = channel("MusicAudioSource");
  MusicAudioSource->loop = true;
}

// Covers clips loaded before Awake made the music channel; LoadClips sets the clip itself once the
// channel exists.
void AudioController::Start() { MusicAudioSource->clip = AudioMusic; }

// Unregisters this controller only where it is still the current one, so a replacement that has
// already registered keeps its place.
void AudioController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  if (&UnitAudio() == this) SetUnitAudio(nullptr);
}

bool AudioController::LoadClips(std::string* error) {
  std::string err;
  auto text = Resources::LoadText("audio/clips", &err);
  // Recipes go into a local map first, so a failure leaves the current clips as they were.
  std::map<std::string, AudioClipPtr> clips;
  if (!text || !SynthesizeRecipes(*text, clips, &err)) {
    if (error) *error = err;
    Log::Error("AudioController: ", err, "; those sounds stay silent");
    return false;
  }
  // A name absent from the recipes keeps the slot's previous clip.
  auto take = [&](const char* name, AudioClipPtr& slot) {
    auto it = clips.find(name);
    if (it != clips.end()) slot = it->second;
  };
  take("AudioUpgradeCard", AudioUpgradeCard);
  take("AudioUpgradeCard2", AudioUpgradeCard2);
  take("AudioBuildingUpgraded", AudioBuildingUpgraded);
  take("AudioBuildingCaptured", AudioBuildingCaptured);
  take("AudioBuildingLost", AudioBuildingLost);
  take("AudioBuildingGeneratedGold", AudioBuildingGeneratedGold);
  take("AudioBuildingHit", AudioBuildingHit);
  take("AudioStickmanDie", AudioStickmanDie);
  take("AudioWin", AudioWin);
  take("AudioFail", AudioFail);
  take("AudioClick", AudioClick);
  take("AudioMusic", AudioMusic);
  take("AudioSpin", AudioSpin);
  take("AudioStickmanSpawn", AudioStickmanSpawn);
  take("AudioItemUnlock", AudioItemUnlock);
  take("AudioRandomItemSelect", AudioRandomItemSelect);
  // Names count from 1 and the array from 0: AudioPiggyHit1 fills slot 0, AudioPiggyHit7 slot 6.
  for (size_t i = 0; i < AudioPiggyHit.size(); ++i)
    take(("AudioPiggyHit" + std::to_string(i + 1)).c_str(), AudioPiggyHit[i]);
  if (MusicAudioSource) MusicAudioSource->clip = AudioMusic;
  return true;
}

void AudioController::Shot(AudioSource* channel, const AudioClipPtr& clip, float volume) {
  // A missing clip makes no sound, whatever the operation.
  if (!clip || !channel) return;
  channel->PlayOneShot(clip, volume);
}

void AudioController::PlayAudioClick() { Shot(UIAudioSource, AudioClick, 0.2f); }
void AudioController::PlayBuildingGeneratedGold() { Shot(GameplayAudioSource, AudioBuildingGeneratedGold, 0.2f); }
void AudioController::PlayBuildingHit() { Shot(GameplayAudioSource, AudioBuildingHit, 0.2f); }
void AudioController::PlayBuildingUpgraded() { Shot(GameplayAudioSource, AudioBuildingUpgraded, 0.5f); }
void AudioController::PlayBuildingCaptured() { Shot(GameplayAudioSource, AudioBuildingCaptured, 0.3f); }
void AudioController::PlayBuildingLost() { Shot(GameplayAudioSource, AudioBuildingLost, 1.0f); }
void AudioController::PlayStickmanSpawn() { Shot(GameplayAudioSource, AudioStickmanSpawn, 0.2f); }
void AudioController::PlayStickmanDie() { Shot(GameplayAudioSource, AudioStickmanDie, 0.1f); }
void AudioController::PlayWin() { Shot(UIAudioSource, AudioWin, 0.5f); }
void AudioController::PlayFail() { Shot(UIAudioSource, AudioFail, 0.5f); }
void AudioController::PlayAudioSpin() { Shot(UIAudioSource, AudioSpin, 0.5f); }
void AudioController::PlayRandomItemSelect() { Shot(UIAudioSource, AudioRandomItemSelect, 0.3f); }
void AudioController::PlayItemUnlock() { Shot(UIAudioSource, AudioItemUnlock, 0.4f); }
void AudioController::PlayUpgradeCard() { Shot(UIAudioSource, AudioUpgradeCard, 1.0f); }
// Numbers outside 1 to 7, such as 0 or 8, play nothing.
void AudioController::PlayPiggyHit(int n) {
  if (n >= 1 && n <= 7) Shot(UIAudioSource, AudioPiggyHit[static_cast<size_t>(n - 1)], 0.5f);
}
void AudioController::PlayOneShot(const AudioClipPtr& clip) { Shot(UIAudioSource, clip, 1.0f); }
void AudioController::PlayOneShot(const AudioClipPtr& clip, float volume) { Shot(UIAudioSource, clip, volume); }

// Without a clip the channel is left alone. A fade-out still running from StopMusic has to be
// killed first, or it would pull the new volume back down to 0.
void AudioController::PlayMusic() {
  if (!AudioMusic) return;
  _musicFade.Kill();
  MusicAudioSource->Stop();
  MusicAudioSource->clip = AudioMusic;
  MusicAudioSource->SetVolume(0.2f);
  MusicAudioSource->Play();
}

// Ends the channel's previous fade first, so two tweens do not write the same volume in turn.
void AudioController::FadeTo(AudioSource* channel, TweenHandle& fade, float volume) {
  fade.Kill();
  fade = Tween::To<float>(
             channel->gameObject(), [channel] { return channel->Volume(); },
             [channel](float v) { channel->SetVolume(v); }, volume, kFadeSeconds)
             .SetEase(Ease::OutQuad);
}

// Lowers the volume to 0 over kFadeSeconds without stopping the source.
void AudioController::StopMusic() { FadeTo(MusicAudioSource, _musicFade, 0.0f); }
void AudioController::EnableGameplayAudio(bool on) { FadeTo(GameplayAudioSource, _gameplayFade, on ? 1.0f : 0.0f); }

// Silences at once. Without the Kill, a fade-in under way would raise the volume again.
void AudioController::StopGameplayAudio() {
  _gameplayFade.Kill();
  GameplayAudioSource->SetVolume(0);
}

// Acts on the listener, so the channels keep their own volumes and fades for when the sound
// returns.
void AudioController::MuteAudio(bool muted) { AudioListener::SetVolume(muted ? 0.0f : 1.0f); }

}  // namespace fh
