/*
 * Checks which clip each call of the audio controller plays, how loud, and how the music and
 * gameplay channels fade. The fixture puts the controller on a scene object, loads its clips and
 * runs one frame. Sounds are then read from the headless device's log, which tests clear before
 * the calls they check. Fades move only when a test advances the engine, so no real time passes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "services/AudioController.h"

using namespace fh;

namespace {

class AudioControllerTest : public ::testing::Test {
 protected:
  // The device is reset before the controller exists, and the headless one is fetched only after
  // the first frame, so dev is the device in use.
  AudioControllerTest() {
    Audio::SetDevice(nullptr);
    audio = engine.scene().CreateObject("audio")->AddComponent<AudioController>();
    EXPECT_TRUE(audio->LoadClips());
    engine.Step();
    dev = Audio::Headless();
  }
  // The listener's volume is global, so a test that stops while muted would silence the ones after
  // it.
  ~AudioControllerTest() override { AudioListener::SetVolume(1); }
  Engine engine;
  AudioController* audio = nullptr;
  HeadlessAudioDevice* dev = nullptr;
};

TEST_F(AudioControllerTest, EachSoundPlaysOnItsChannelAtItsVolume) {
  // The sounds have a method each, so a row holds the call itself beside the clip and volume it
  // must produce.
  struct Case {
    std::function<void(AudioController&)> play;
    const char* clip;
    float volume;
  };
  const Case cases[] = {
      {[](AudioController& a) { a.PlayAudioClick(); }, "AudioClick", 0.2f},
      {[](AudioController& a) { a.PlayBuildingGeneratedGold(); }, "AudioBuildingGeneratedGold", 0.2f},
      {[](AudioController& a) { a.PlayBuildingHit(); }, "AudioBuildingHit", 0.2f},
      {[](AudioController& a) { a.PlayBuildingUpgraded(); }, "AudioBuildingUpgraded", 0.5f},
      {[](AudioController& a) { a.PlayBuildingCaptured(); }, "AudioBuildingCaptured", 0.3f},
      {[](AudioController& a) { a.PlayBuildingLost(); }, "AudioBuildingLost", 1.0f},
      {[](AudioController& a) { a.PlayStickmanSpawn(); }, "AudioStickmanSpawn", 0.2f},
      {[](AudioController& a) { a.PlayStickmanDie(); }, "AudioStickmanDie", 0.1f},
      {[](AudioController& a) { a.PlayWin(); }, "AudioWin", 0.5f},
      {[](AudioController& a) { a.PlayFail(); }, "AudioFail", 0.5f},
      {[](AudioController& a) { a.PlayAudioSpin(); }, "AudioSpin", 0.5f},
      {[](AudioController& a) { a.PlayRandomItemSelect(); }, "AudioRandomItemSelect", 0.3f},
      {[](AudioController& a) { a.PlayItemUnlock(); }, "AudioItemUnlock", 0.4f},
      {[](AudioController& a) { a.PlayUpgradeCard(); }, "AudioUpgradeCard", 1.0f},
  };
  for (const Case& c : cases) {
    // Starting from an empty log, a size of one proves that the call played its sound exactly
    // once.
    dev->log.clear();
    c.play(*audio);
    ASSERT_EQ(dev->log.size(), 1u) << c.clip;
    EXPECT_EQ(dev->log[0].clip, c.clip);
    EXPECT_FLOAT_EQ(dev->log[0].volume, c.volume) << c.clip;
  }
  dev->log.clear();
  // The number selects the clip by name: 7 plays AudioPiggyHit7.
  audio->PlayPiggyHit(7);
  ASSERT_EQ(dev->log.size(), 1u);
  EXPECT_EQ(dev->log[0].clip, "AudioPiggyHit7");
}

TEST_F(AudioControllerTest, AMissingClipStaysSilent) {
  // Two ways to have no clip: a field set to null, and a piggy number, 9, that has none. Neither
  // may reach the device.
  audio->AudioBuildingHit = nullptr;
  dev->log.clear();
  audio->PlayBuildingHit();
  audio->PlayPiggyHit(9);
  EXPECT_TRUE(dev->log.empty());
}

TEST_F(AudioControllerTest, MusicAndGameplayFadeOverOneSecond) {
  audio->PlayMusic();
  EXPECT_FLOAT_EQ(audio->MusicAudioSource->Volume(), 0.2f);
  EXPECT_TRUE(audio->MusicAudioSource->IsPlaying());
  audio->StopMusic();
  audio->EnableGameplayAudio(false);
  // Halfway through the second the music must lie strictly between 0.2 and 0, which rules out an
  // instant cut.
  engine.Advance(0.5);
  EXPECT_GT(audio->MusicAudioSource->Volume(), 0.0f);
  EXPECT_LT(audio->MusicAudioSource->Volume(), 0.2f);
  // That makes 1.1 seconds in all, just past the end of both fades.
  engine.Advance(0.6);
  EXPECT_FLOAT_EQ(audio->MusicAudioSource->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(audio->GameplayAudioSource->Volume(), 0.0f);
  audio->EnableGameplayAudio(true);
  engine.Advance(1.1);
  EXPECT_FLOAT_EQ(audio->GameplayAudioSource->Volume(), 1.0f);
  // Unlike the fades this takes effect at once: the volume is zero without another frame.
  audio->StopGameplayAudio();
  EXPECT_FLOAT_EQ(audio->GameplayAudioSource->Volume(), 0.0f);
  // Muting acts on the listener, which is over all channels.
  audio->MuteAudio(true);
  EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.0f);
  audio->MuteAudio(false);
  EXPECT_FLOAT_EQ(AudioListener::Volume(), 1.0f);
}

}  // namespace
