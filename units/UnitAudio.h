#pragma once
// The two unit sounds. The audio service installs its own; the default only
// counts the calls (headless runs and tests).
namespace fh {

class IUnitAudio {
 public:
  virtual ~IUnitAudio() = default;
  virtual void PlayStickmanSpawn() = 0;
  virtual void PlayStickmanDie() = 0;
};

class CountingUnitAudio : public IUnitAudio {
 public:
  int Spawns = 0;
  int Deaths = 0;
  void PlayStickmanSpawn() override { ++Spawns; }
  void PlayStickmanDie() override { ++Deaths; }
};

// The sounds units play; never null.
IUnitAudio& UnitAudio();
// Replaces them (null restores the counting default).
void SetUnitAudio(IUnitAudio* audio);
CountingUnitAudio& DefaultUnitAudio();

}  // namespace fh
