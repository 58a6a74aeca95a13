#pragma once
// Sound: clips, audio sources (channels) and the listener volume, over a
// device back-end. SDL_mixer plays them in a window; the headless device
// only records what would be heard, so tests can check it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace fh {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<int16_t> samples;  // mono
  double Length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// What a device does. Voices are sounds in flight; a voice plays at
// `volume` (its source's volume times its one-shot scale times the listener).
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual int Play(const AudioClipPtr& clip, float volume, bool loop) = 0;  // voice id, or -1
  virtual void SetVolume(int voice, float volume) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual bool Real() const = 0;
};

// Remembers every play request; voices end after their clip's length of game time.
class HeadlessAudioDevice : public AudioDevice {
 public:
  struct Played {
    std::string clip;
    float volume;
    bool loop;
  };
  int Play(const AudioClipPtr& clip, float volume, bool loop) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;
  bool Real() const override { return false; }
  std::vector<Played> log;
  float VoiceVolume(int voice) const;

 private:
  struct Voice {
    int id;
    double endsAt;  // game time; infinity for loops
    float volume;
  };
  std::vector<Voice> voices_;
  int next_ = 1;
};

class Audio {
 public:
  // The device in use; headless until a window opens a real one.
  static AudioDevice& Device();
  static void SetDevice(std::unique_ptr<AudioDevice> device);
  // Headless device, when it is the one in use (tests read its log).
  static HeadlessAudioDevice* Headless();
  // Opens SDL_mixer; false (and the headless device stays) when there is no sound card.
  static bool OpenSdlDevice(std::string* error = nullptr);
};

// The listener: master volume of everything.
class AudioListener {
 public:
  static float Volume() { return volume_; }
  static void SetVolume(float v);

 private:
  static inline float volume_ = 1.0f;
};

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  bool loop = false;

  float Volume() const { return volume_; }
  void SetVolume(float v);  // applies to the sounds already playing

  void Play();   // the clip from the start (stops the previous play of the clip)
  void Stop();   // the clip and every one-shot of this source
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
  bool IsPlaying() const;
  // Called by the listener when the master volume changes.
  void RefreshVolumes();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  struct Voice {
    int id;
    float scale;
  };
  float volume_ = 1.0f;
  int mainVoice_ = -1;
  std::vector<Voice> shots_;
};

}  // namespace fh
