#pragma once
// Plays the Blue side through the pointer only, as a finger would: it looks
// at the battle, picks a gesture (AutoplayStrategy) and presses, holds and
// releases at screen points through fh::Input. It never calls a spawn or
// upgrade function; InputController turns its touches into actions.
//
// It runs as an engine system before the components' Update, so a press fed
// in a frame is seen by the input in that same frame.
#include <functional>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "players/AutoplayStrategy.h"

namespace fh {

class Level;
class InputController;

class Autoplayer : public EngineSystem {
 public:
  Autoplayer();
  ~Autoplayer() override;

  int Order() const override { return -50; }
  void Tick(float dt) override;

  AutoplayParams Params;
  // Where the battle is; looked up every frame (null: nothing to play).
  // Unset: the battle scene's level and input.
  std::function<Level*()> FindLevel;
  std::function<InputController*()> FindInput;
  static Level* BattleLevel();
  static InputController* BattleInput();

  // A gesture was started (the sim logs these).
  static inline Event<const AutoplayGesture&> GestureStarted;

  // What the autoplayer sees now (also used by tests).
  AutoplayView Look(const Level& level, const InputController& input) const;
  // A screen point whose ray from the camera lands on the tile at `world` (own
  // ground, clear of obstacles), or on building `index` of the level.
  std::optional<Vec2> ScreenPointForGround(Vec3 world) const;
  std::optional<Vec2> ScreenPointForBuilding(const Level& level, int index) const;

  int PressesMade() const { return presses_; }
  bool Busy() const { return phase_ != Phase::Idle; }

 private:
  enum class Phase { Idle, Pressed, Releasing };
  void Start(const AutoplayGesture& g, Vec2 screen);
  void Press(Vec2 screen);
  void Release();

  Phase phase_ = Phase::Idle;
  AutoplayGesture gesture_;
  Vec2 screen_;
  double nextThink_ = 0;
  double pressedAt_ = 0;
  int bought_ = 0;      // units bought by the current gesture
  int tapsLeft_ = 0;    // taps still to make (tapping mode)
  bool holding_ = false;
  int presses_ = 0;
  Subscription boughtSub_;
};

}  // namespace fh
