#pragma once
// Clips made by code from recipes: layers of tones and noise with sweeps and
// envelopes. Recipes are data (a JSON object of clip name -> recipe).
#include <map>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace fh {

struct ToneLayer {
  enum class Wave { Sine, Square, Triangle, Saw, Noise } wave = Wave::Sine;
  float from = 440, to = 440;  // Hz, swept exponentially over the layer
  float start = 0, duration = 0.1f;
  float volume = 0.5f;
  float attack = 0.005f;   // seconds to full volume
  float decay = 0;         // exponential fall per second after the attack (0: hold)
  float release = 0.02f;   // linear fade at the end
  float vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the frequency
};

AudioClipPtr SynthesizeClip(const std::string& name, const std::vector<ToneLayer>& layers, int sampleRate = 44100);

// Recipe format, per clip: {"layers": [{"wave": "square", "from": 880, "to": 440,
// "start": 0, "duration": 0.1, "volume": 0.4, "attack": 0.005, "decay": 8}],
// "notes": {"wave": "triangle", "beat": 0.25, "volume": 0.3, "decay": 3,
// "sequence": [[72, 1], [0, 1], [76, 2]]}}  (midi note, beats; 0 is a rest).
// Returns false with an error naming the clip and key on bad input.
bool SynthesizeRecipes(const std::string& json, std::map<std::string, AudioClipPtr>& out, std::string* error);

}  // namespace fh
