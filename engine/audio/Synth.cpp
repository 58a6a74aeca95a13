/*
 * Turns JSON sound recipes into mono 16-bit clips. SynthesizeRecipes reads each recipe into a list
 * of tone layers, with notes becoming one layer each, and passes the list to SynthesizeClip. That
 * renders every layer sample by sample through Osc, shapes it with an envelope and adds it into a
 * shared float buffer, which is squashed to 16 bits only at the end. Layers may therefore overlap
 * freely in time.
 */
#include "engine/audio/Synth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fh {

namespace {

// Phase counts cycles, not radians, so only its fraction matters for the shape: a triangle runs
// from -1 at 0 to 1 at 0.5 and back. Noise ignores phase and advances rng instead.
float Osc(ToneLayer::Wave w, double phase, uint32_t& rng) {
  double f = phase - std::floor(phase);
  switch (w) {
    case ToneLayer::Wave::Sine: return static_cast<float>(std::sin(phase * 2 * 3.141592653589793));
    case ToneLayer::Wave::Square: return f < 0.5 ? 0.7f : -0.7f;
    case ToneLayer::Wave::Triangle: return static_cast<float>(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
    case ToneLayer::Wave::Saw: return static_cast<float>(2 * f - 1) * 0.8f;
    case ToneLayer::Wave::Noise:
      // This xorshift step would stay at zero forever from a zero state, so the seed must be
      // non-zero.
      rng ^= rng << 13;
      rng ^= rng >> 17;
      rng ^= rng << 5;
      return static_cast<float>(rng & 0xffff) / 32768.0f - 1.0f;
  }
  return 0;
}

}  // namespace

AudioClipPtr SynthesizeClip(const std::string& name, const std::vector<ToneLayer>& layers, int rate) {
  double total = 0;
  for (auto& l : layers) total = std::max(total, static_cast<double>(l.start + l.duration));
  // The extra sample keeps the buffer non-empty even when there are no layers.
  size_t n = static_cast<size_t>(total * rate) + 1;
  std::vector<float> mix(n, 0.0f);
  // A fixed seed makes the same layers give the same noise on every run.
  uint32_t rng = 0x12345678u;
  for (auto& l : layers) {
    size_t s0 = static_cast<size_t>(l.start * rate);
    size_t len = static_cast<size_t>(l.duration * rate);
    double phase = 0;
    // Noise is "pitched" by holding each random value for a period.
    float held = 0;
    // Starting at a full period makes the first sample draw a random value instead of playing the
    // initial 0.
    double holdPhase = 1;
    for (size_t i = 0; i < len && s0 + i < n; ++i) {
      double t = static_cast<double>(i) / rate;
      double k = l.duration > 0 ? t / l.duration : 0;
      // Equal times give equal frequency ratios: from 880 to 440, the halfway point is 880 *
      // 0.5^0.5, about 622 Hz, not 660. The floor of 1 avoids dividing by zero.
      double freq = l.from * std::pow(static_cast<double>(l.to) / std::max(1.0f, l.from), k);
      if (l.vibratoDepth > 0) freq *= 1 + l.vibratoDepth * std::sin(t * l.vibratoHz * 2 * 3.141592653589793);
      // Phase is accumulated rather than computed as freq * t, so the wave stays continuous while
      // the frequency changes.
      phase += freq / rate;
      float v;
      if (l.wave == ToneLayer::Wave::Noise) {
        holdPhase += freq / rate;
        if (holdPhase >= 1) {
          // Keeping the fraction preserves the average rate; at 440 Hz and 44100 samples per
          // second a value is held for about 100 samples.
          holdPhase -= std::floor(holdPhase);
          held = Osc(l.wave, 0, rng);
        }
        v = held;
      } else {
        v = Osc(l.wave, phase, rng);
      }
      double env = l.attack > 0 ? std::min(1.0, t / l.attack) : 1.0;
      // With a decay of 8, the level 0.1 s after the attack is e^-0.8, about 0.45 of full.
      if (l.decay > 0 && t > l.attack) env *= std::exp(-(t - l.attack) * l.decay);
      double left = l.duration - t;
      if (l.release > 0 && left < l.release) env *= std::max(0.0, left / l.release);
      mix[s0 + i] += static_cast<float>(v * env * l.volume);
    }
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = rate;
  clip->samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Overlapping layers can sum past 1; tanh bends them under it instead of wrapping in the
    // 16-bit cast. A sum of 1.0 becomes about 0.76, stored as roughly 24371.
    float v = std::tanh(mix[i]);  // soft clip
    clip->samples[i] = static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32000.0f);
  }
  return clip;
}

bool SynthesizeRecipes(const std::string& text, std::map<std::string, AudioClipPtr>& out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  // Exceptions are off for this parse, so bad syntax comes back as a discarded value; wrong types
  // inside a recipe do throw and are caught below.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("sound recipes are not a JSON object");
  for (auto& [name, recipe] : doc.items()) {
    if (!recipe.is_object()) return fail("sound recipe \"" + name + "\" is not an object");
    std::vector<ToneLayer> layers;
    auto waveOf = [&](const nlohmann::json& j, ToneLayer& l) {
      std::string w = j.value("wave", "sine");
      if (w == "sine") l.wave = ToneLayer::Wave::Sine;
      else if (w == "square") l.wave = ToneLayer::Wave::Square;
      else if (w == "triangle") l.wave = ToneLayer::Wave::Triangle;
      else if (w == "saw") l.wave = ToneLayer::Wave::Saw;
      else if (w == "noise") l.wave = ToneLayer::Wave::Noise;
      else return false;
      return true;
    };
    try {
      if (recipe.contains("layers")) {
        for (auto& j : recipe.at("layers")) {
          ToneLayer l;
          if (!waveOf(j, l)) return fail("sound recipe \"" + name + "\": unknown wave \"" + j.value("wave", "") + "\"");
          l.from = j.value("from", 440.0f);
          // Without "to" the pitch stays at "from", so there is no sweep.
          l.to = j.value("to", l.from);
          l.start = j.value("start", 0.0f);
          l.duration = j.value("duration", 0.1f);
          l.volume = j.value("volume", 0.5f);
          l.attack = j.value("attack", 0.005f);
          l.decay = j.value("decay", 0.0f);
          l.release = j.value("release", 0.02f);
          l.vibratoHz = j.value("vibratoHz", 0.0f);
          l.vibratoDepth = j.value("vibratoDepth", 0.0f);
          if (l.duration <= 0 || l.duration > 60 || l.start < 0)
            return fail("sound recipe \"" + name + "\": layer duration or start out of range");
          layers.push_back(l);
        }
      }
      if (recipe.contains("notes")) {
        auto& nj = recipe.at("notes");
        ToneLayer base;
        if (!waveOf(nj, base)) return fail("sound recipe \"" + name + "\": unknown notes wave");
        float beat = nj.value("beat", 0.25f);
        base.volume = nj.value("volume", 0.3f);
        base.attack = nj.value("attack", 0.01f);
        base.decay = nj.value("decay", 3.0f);
        base.release = nj.value("release", 0.03f);
        float t = 0;
        for (auto& step : nj.at("sequence")) {
          int midi = step.at(0).get<int>();
          float beats = step.at(1).get<float>();
          if (midi > 0) {
            ToneLayer l = base;
            // Each 12 notes double the frequency: 69 gives 440 Hz and 81 gives 880 Hz.
            l.from = l.to = 440.0f * std::pow(2.0f, (static_cast<float>(midi) - 69.0f) / 12.0f);
            l.start = t;
            l.duration = beats * beat;
            layers.push_back(l);
          }
          // Rests advance the time too. With a beat of 0.25, the steps [72, 1], [0, 1], [76, 2]
          // start notes at 0 and 0.5 s.
          t += beats * beat;
        }
      }
    } catch (const nlohmann::json::exception& e) {
      return fail("sound recipe \"" + name + "\": " + e.what());
    }
    if (layers.empty()) return fail("sound recipe \"" + name + "\" has no layers or notes");
    // Clips are stored as they are made, so a later bad recipe returns false with the earlier ones
    // already in out.
    out[name] = SynthesizeClip(name, layers);
  }
  return true;
}

}  // namespace fh
