/*
 * Routes sounds from AudioSource components to one global AudioDevice, which is a headless one
 * until SetDevice replaces it. A source holds one main voice and a list of one-shots as device
 * voice ids, with a negative id meaning no voice. Sources register in Awake and leave in
 * OnDestroy, so that a change of the listener's volume can reach voices already playing.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <limits>

#include "engine/core/Time.h"

namespace fh {

namespace {
// Built on first use and never left null: SetDevice puts a headless device in place of a null one.
std::unique_ptr<AudioDevice>& DevicePtr() {
  static std::unique_ptr<AudioDevice> d = std::make_unique<HeadlessAudioDevice>();
  return d;
}
std::vector<AudioSource*>& Sources() {
  static std::vector<AudioSource*> s;
  return s;
}
}  // namespace

AudioDevice& Audio::Device() { return *DevicePtr(); }
void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
  DevicePtr() = device ? std::move(device) : std::make_unique<HeadlessAudioDevice>();
}
HeadlessAudioDevice* Audio::Headless() { return dynamic_cast<HeadlessAudioDevice*>(DevicePtr().get()); }

// ---- headless device

int HeadlessAudioDevice::Play(const AudioClipPtr& clip, float volume, bool loop) {
  if (!clip) return -1;
  log.push_back({clip->name, volume, loop});
  // Voices end by game time, and a looping one lasts until Stop.
  double ends = loop ? std::numeric_limits<double>::infinity() : Time::GameTime() + clip->Length();
  voices_.push_back({next_, ends, volume});
  // Finished voices are dropped here, on the next Play, so the queries can still meet expired
  // ones.
  std::erase_if(voices_, [](const Voice& v) { return v.endsAt < Time::GameTime(); });
  return next_++;
}

void HeadlessAudioDevice::SetVolume(int voice, float volume) {
  for (auto& v : voices_)
    if (v.id == voice) v.volume = volume;
}

void HeadlessAudioDevice::Stop(int voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

bool HeadlessAudioDevice::IsPlaying(int voice) const {
  for (auto& v : voices_)
    if (v.id == voice) return v.endsAt >= Time::GameTime();
  return false;
}

float HeadlessAudioDevice::VoiceVolume(int voice) const {
  for (auto& v : voices_)
    if (v.id == voice) return v.volume;
  return 0;
}

// ---- listener and sources

void AudioListener::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  for (AudioSource* s : Sources()) s->RefreshVolumes();
}

void AudioSource::Awake() { Sources().push_back(this); }
void AudioSource::OnDestroy() {
  // Silences the voices first; the source must then leave the list, or AudioListener::SetVolume
  // would call a destroyed object.
  Stop();
  std::erase(Sources(), this);
}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  RefreshVolumes();
}

void AudioSource::RefreshVolumes() {
  AudioDevice& d = Audio::Device();
  float master = AudioListener::Volume();
  if (mainVoice_ >= 0) d.SetVolume(mainVoice_, volume_ * master);
  std::erase_if(shots_, [&d](const Voice& v) { return !d.IsPlaying(v.id); });
  // Volumes multiply: source 0.5, shot scale 0.8 and listener 0.5 give 0.2.
  for (auto& v : shots_) d.SetVolume(v.id, volume_ * v.scale * master);
}

// Restarts the main voice and leaves one-shots playing. With no clip the old voice still stops.
void AudioSource::Play() {
  AudioDevice& d = Audio::Device();
  if (mainVoice_ >= 0) d.Stop(mainVoice_);
  mainVoice_ = clip ? d.Play(clip, volume_ * AudioListener::Volume(), loop) : -1;
}

// Ends the one-shots as well as the main voice.
void AudioSource::Stop() {
  AudioDevice& d = Audio::Device();
  if (mainVoice_ >= 0) d.Stop(mainVoice_);
  mainVoice_ = -1;
  for (auto& v : shots_) d.Stop(v.id);
  shots_.clear();
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float scale) {
  if (!c) return;
  AudioDevice& d = Audio::Device();
  std::erase_if(shots_, [&d](const Voice& v) { return !d.IsPlaying(v.id); });
  int id = d.Play(c, volume_ * scale * AudioListener::Volume(), false);
  // The scale is kept so that RefreshVolumes can recompute this shot's volume later.
  if (id >= 0) shots_.push_back({id, scale});
}

bool AudioSource::IsPlaying() const {
  AudioDevice& d = Audio::Device();
  if (mainVoice_ >= 0 && d.IsPlaying(mainVoice_)) return true;
  for (auto& v : shots_)
    if (d.IsPlaying(v.id)) return true;
  return false;
}

}  // namespace fh
