/*
 * Plays a synthesized clip through an AudioSource and reads the resulting volumes back from the
 * headless audio device, then feeds JSON recipes to the synthesizer and checks the clips or the
 * error text. Sound time moves with Engine::Advance, so a clip runs out without a real wait.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"

using namespace fh;

namespace {

TEST(AudioTest, SourcesScaleByTheirVolumeAndTheListener) {
  // The device is global, so it is reset first; the log size of 1 checked below depends on
  // starting from an empty log.
  Audio::SetDevice(nullptr);
  Engine engine;
  auto* src = engine.scene().CreateObject("ui")->AddComponent<AudioSource>();
  auto clip = SynthesizeClip("blip", {ToneLayer{.from = 880, .to = 440, .duration = 0.5f}});
  src->SetVolume(0.5f);
  src->PlayOneShot(clip, 0.4f);
  HeadlessAudioDevice* dev = Audio::Headless();
  ASSERT_NE(dev, nullptr);
  ASSERT_EQ(dev->log.size(), 1u);
  EXPECT_EQ(dev->log[0].clip, "blip");
  // Source volume 0.5 times shot scale 0.4 gives 0.2, with the listener at 1.
  EXPECT_FLOAT_EQ(dev->log[0].volume, 0.2f);
  EXPECT_TRUE(src->IsPlaying());
  // Changing the source or the master volume reaches the sound in flight.
  src->SetVolume(1.0f);
  // The shot keeps its own scale of 0.4 and only the source factor changes: 1.0 * 0.4.
  EXPECT_FLOAT_EQ(dev->VoiceVolume(1), 0.4f);
  AudioListener::SetVolume(0);
  EXPECT_FLOAT_EQ(dev->VoiceVolume(1), 0.0f);
  // The listener volume is static, so leaving it at 0 would mute later tests too.
  AudioListener::SetVolume(1);
  engine.Advance(0.6);
  EXPECT_FALSE(src->IsPlaying());
  // No clip: nothing is played.
  src->PlayOneShot(nullptr);
  EXPECT_EQ(dev->log.size(), 1u);
  // Looping main clip plays until stopped.
  src->clip = clip;
  src->loop = true;
  src->Play();
  // Ten lengths of the 0.5 s clip, so without the loop it would have ended.
  engine.Advance(5);
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
}

TEST(SynthTest, RecipesMakeClipsOrNameTheFault) {
  std::map<std::string, AudioClipPtr> clips;
  std::string err;
  ASSERT_TRUE(SynthesizeRecipes(R"({"Click": {"layers": [{"wave": "square", "from": 900, "to": 600, "duration": 0.05}]},
    "Tune": {"notes": {"wave": "triangle", "beat": 0.1, "sequence": [[60, 1], [0, 1], [67, 2]]}}})",
                                clips, &err))
      << err;
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_NEAR(clips["Click"]->Length(), 0.05, 0.001);
  // The beats add up to 1 + 1 + 2 = 4, and 4 * 0.1 s is 0.4 s: the entry with note 0 takes up its
  // beat as well.
  EXPECT_NEAR(clips["Tune"]->Length(), 0.4, 0.001);
  int16_t peak = 0;
  for (int16_t s : clips["Click"]->samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
  EXPECT_GT(peak, 5000);
  EXPECT_FALSE(SynthesizeRecipes("[1]", clips, &err));
  EXPECT_FALSE(SynthesizeRecipes(R"({"X": {"layers": [{"wave": "organ"}]}})", clips, &err));
  EXPECT_NE(err.find("\"X\""), std::string::npos);
  EXPECT_NE(err.find("organ"), std::string::npos);
  EXPECT_FALSE(SynthesizeRecipes(R"({"Y": {}})", clips, &err));
  EXPECT_FALSE(SynthesizeRecipes(R"({"Z": {"layers": [{"duration": -1}]}})", clips, &err));
}

}  // namespace
