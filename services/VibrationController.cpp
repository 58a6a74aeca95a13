#include "services/VibrationController.h"

#include <SDL.h>

#include "battle/BattleLog.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "players/SpawnRules.h"
#include "profile/SettingsController.h"
#include "services/ServiceSettings.h"

namespace fh {
namespace {

class SdlHaptic : public IHapticDevice {
 public:
  explicit SdlHaptic(SDL_Haptic* h) : h_(h) {}
  ~SdlHaptic() override {
    // The device is closed before its subsystem is released. This release pairs with the
    // SDL_InitSubSystem call in OpenSdlHaptics.
    SDL_HapticClose(h_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  std::string Name() const override { return std::string("haptic:") + SDL_HapticName(SDL_HapticIndex(h_)); }
  // SDL takes the strength as 0 to 1, so amplitude runs from 0 to 255; 120 becomes about 0.47.
  void Vibrate(int ms, int amplitude) override { SDL_HapticRumblePlay(h_, amplitude / 255.0f, ms); }

 private:
  SDL_Haptic* h_;
};

class SdlRumble : public IHapticDevice {
 public:
  explicit SdlRumble(SDL_GameController* c) : c_(c) {}
  ~SdlRumble() override {
    SDL_GameControllerClose(c_);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  std::string Name() const override { return std::string("controller:") + SDL_GameControllerName(c_); }
  void Vibrate(int ms, int amplitude) override {
    // Multiplying by 257 stretches 0..255 over the full 16 bits: 255 gives 65535 and 120 gives
    // 30840. An amplitude above 255 would wrap around.
    Uint16 v = static_cast<Uint16>(amplitude * 257);
    SDL_GameControllerRumble(c_, v, v, static_cast<Uint32>(ms));
  }

 private:
  SDL_GameController* c_;
};

}  // namespace

// Haptic devices are tried first, then controllers with rumble. On success the subsystem stays
// open and the returned object releases it; on failure it is released here. Returns null when
// nothing usable is found.
std::unique_ptr<IHapticDevice> OpenSdlHaptics() {
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
    for (int i = 0; i < SDL_NumHaptics(); ++i)
      if (SDL_Haptic* h = SDL_HapticOpen(i)) {
        if (SDL_HapticRumbleInit(h) == 0) return std::make_unique<SdlHaptic>(h);
        SDL_HapticClose(h);
      }
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_IsGameController(i))
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
          if (SDL_GameControllerHasRumble(c)) return std::make_unique<SdlRumble>(c);
          SDL_GameControllerClose(c);
        }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  return nullptr;
}

void VibrationController::Awake() {
  Instance = this;
  _lastHapticTime = -1;
  _hapticFrequency = 0.2f;
  _maxHapticCount = 3;
  _currentHapticCount = 0;
  // Starting from the current count keeps earlier spawns from causing a pulse in the first update.
  seenPulses_ = Haptics::Count;
  // A device that is already set is kept, and the setting is not read.
  if (device_) return;
  if (ServiceSettings::Get<std::string>("vibration", "device", "auto") == "auto") owned_ = OpenSdlHaptics();
  if (!owned_) owned_ = std::make_unique<CountingHaptics>();
  device_ = owned_.get();
  Log::Info("Vibration device: ", device_->Name());
}

void VibrationController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void VibrationController::Update() {
  // Spawns ask for a pulse through the battle's counter.
  if (Haptics::Count != seenPulses_) {
    // Several spawns between two updates give a single request, since only the change is seen and
    // not its size.
    seenPulses_ = Haptics::Count;
    TriggerHaptic();
  }
}

bool VibrationController::Muted() const {
  return SettingsController::Instance && SettingsController::Instance->IsVibrateMuted();
}

void VibrationController::Play(const char* kind, int ms, int amplitude) {
  if (Muted() || !device_) return;
  ++played_;
  device_->Vibrate(ms, amplitude);
  if (BattleLog::Enabled()) BattleLog::Emit("vibration", {{"kind", kind}, {"ms", ms}, {"amplitude", amplitude}});
}

void VibrationController::TriggerVibrate() { Play("vibrate", 400, 255); }

void VibrationController::TriggerHaptic() {
  // Checked before the time is stored, so a muted request does not hold back the next pulse.
  if (Muted()) return;
  double now = Time::GameTime();
  // -1 means no pulse yet. The small tolerance lets a pulse through exactly 0.2 s after the last
  // despite rounding; one after 0.1 s is dropped.
  if (_lastHapticTime != -1 && now - _lastHapticTime + 1e-6 < _hapticFrequency) return;
  _lastHapticTime = now;
  Play("haptic", 20, 120);
}

void VibrationController::TriggerLightImpact() { Play("light", 15, 80); }
void VibrationController::TriggerMediumImpact() { Play("medium", 25, 150); }
void VibrationController::TriggerHeavyImpact() { Play("heavy", 35, 255); }
void VibrationController::TriggerSuccess() { Play("success", 40, 160); }
void VibrationController::TriggerWarning() { Play("warning", 60, 180); }
void VibrationController::TriggerFailure() { Play("failure", 80, 220); }
void VibrationController::TriggerDefault() { Play("default", 400, 255); }

}  // namespace fh
