#pragma once
// Haptic feedback, honouring the player's vibration switch. Short haptics
// (one per spawned unit) are at least 0.2 s apart. The device is SDL's
// haptic or a game controller's rumble where one is connected, otherwise a
// counter (setting vibration.device: "auto", "none").
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace fh {

class IHapticDevice {
 public:
  virtual ~IHapticDevice() = default;
  virtual std::string Name() const = 0;
  // amplitude 0..255
  virtual void Vibrate(int milliseconds, int amplitude) = 0;
};

// Counts what it was asked to play (no device, and the tests' double).
class CountingHaptics : public IHapticDevice {
 public:
  int Count = 0;
  int LastMilliseconds = 0, LastAmplitude = 0;
  std::string Name() const override { return "counter"; }
  void Vibrate(int ms, int amplitude) override {
    ++Count;
    LastMilliseconds = ms;
    LastAmplitude = amplitude;
  }
};

// The first SDL haptic device or rumbling game controller; nullptr when none.
std::unique_ptr<IHapticDevice> OpenSdlHaptics();

class VibrationController : public Component {
 public:
  static inline VibrationController* Instance = nullptr;

  // Before the first frame; not owned.
  void UseDevice(IHapticDevice* device) { device_ = device; }
  IHapticDevice* Device() const { return device_; }
  int Played() const { return played_; }

  void TriggerVibrate();
  void TriggerHaptic();
  void TriggerMediumImpact();
  void TriggerHeavyImpact();
  void TriggerLightImpact();
  void TriggerSuccess();
  void TriggerWarning();
  void TriggerFailure();
  void TriggerDefault();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool Muted() const;
  void Play(const char* kind, int ms, int amplitude);

  std::unique_ptr<IHapticDevice> owned_;
  IHapticDevice* device_ = nullptr;
  double _lastHapticTime = -1;
  float _hapticFrequency = 0.2f;
  int _maxHapticCount = 3;
  int _currentHapticCount = 0;
  int played_ = 0;
  int seenPulses_ = 0;
};

}  // namespace fh
