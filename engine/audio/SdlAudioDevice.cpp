// SDL_mixer device: each voice is a mixer channel; chunks are made once per clip.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

namespace fh {

namespace {

constexpr int kChannels = 32;

// A voice id packs a channel with the number of times that channel has been started, so an id kept
// after its channel was reused no longer matches and is ignored.
class SdlAudioDevice : public AudioDevice {
 public:
  // Channels are halted first because a playing channel still reads its chunk; chunks are freed
  // while the mixer is still open.
  ~SdlAudioDevice() override {
    Mix_HaltChannel(-1);
    for (auto& [clip, entry] : chunks_) Mix_FreeChunk(entry.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int Play(const AudioClipPtr& clip, float volume, bool loop) override {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return -1;
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // With every channel busy the mixer returns -1, and the sound is dropped rather than cutting
    // off another.
    if (ch < 0 || ch >= kChannels) return -1;
    ++generation_[ch];
    Mix_Volume(ch, ToMix(volume));
    // The third play on channel 5 gives 3 * 32 + 5 = 101; 101 % 32 gets back channel 5 and 101 /
    // 32 play 3.
    return generation_[ch] * kChannels + ch;
  }
  void SetVolume(int voice, float volume) override {
    if (Live(voice)) Mix_Volume(voice % kChannels, ToMix(volume));
  }
  void Stop(int voice) override {
    if (Live(voice)) Mix_HaltChannel(voice % kChannels);
  }
  // A voice that ended by itself stays live until its channel is reused, so the mixer must be
  // asked too.
  bool IsPlaying(int voice) const override { return Live(voice) && Mix_Playing(voice % kChannels); }
  bool Real() const override { return true; }

 private:
  static int ToMix(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
  bool Live(int voice) const {
    if (voice < 0) return false;
    int ch = voice % kChannels;
    return generation_[ch] == voice / kChannels;
  }
  Mix_Chunk* ChunkFor(const AudioClipPtr& clip) {
    if (!clip || clip->samples.empty()) return nullptr;
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) return it->second.chunk;
    // A WAV image in memory lets SDL_mixer convert to the device's format.
    uint32_t dataBytes = static_cast<uint32_t>(clip->samples.size() * 2);
    std::vector<uint8_t> wav(44 + dataBytes);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
    std::memcpy(&wav[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + dataBytes - 8.
    put32(4, 36 + dataBytes);
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, static_cast<uint32_t>(clip->sampleRate));
    put32(28, static_cast<uint32_t>(clip->sampleRate * 2));
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, dataBytes);
    std::memcpy(&wav[44], clip->samples.data(), dataBytes);
    // The final 1 makes the mixer close the stream; the chunk holds its own converted audio, so
    // wav may go out of scope.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk) {
      Log::Warning("audio: cannot load clip ", clip->name, ": ", Mix_GetError());
      return nullptr;
    }
    // Holding the clip keeps its address from being reused by another clip, which would then find
    // the wrong chunk.
    chunks_[clip.get()] = {clip, chunk};
    return chunk;
  }
  struct Entry {
    AudioClipPtr keep;
    Mix_Chunk* chunk;
  };
  std::map<const AudioClip*, Entry> chunks_;
  int generation_[kChannels] = {};
};

}  // namespace

bool Audio::OpenSdlDevice(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    if (error) *error = Mix_GetError();
    // Undoes the successful init above, so a failed open leaves no audio subsystem running.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(kChannels);
  SetDevice(std::make_unique<SdlAudioDevice>());
  return true;
}

}  // namespace fh
