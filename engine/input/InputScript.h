#pragma once
// Timed pointer and key input for headless runs, read from JSON (format in
// docs/input-script.md) and fed into Input by an engine system:
//
//   std::string error;
//   auto script = InputScript::LoadFile("taps.json", &error);
//   if (!script) { report error; }
//   engine.System<InputScriptPlayer>().Play(*script);
//   engine.Advance(script->Duration() + 1);
//
// A step "at" t seconds is applied at the start of the first frame whose game
// time, counted from Play(), has reached t, before any component updates.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace fh {

// The latest "at" and the longest "hold" a script may give, in seconds, so
// a press always ends.
inline constexpr double kMaxScriptSeconds = 1e6;

struct InputStep {
  enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
  double at = 0;  // seconds from the start of the script
  Kind kind = Kind::PointerDown;
  Vec2 pos{};           // screen pixels, origin bottom-left (pointer steps)
  bool hasPos = false;  // a pointer up may leave the pointer where it is
  int touchId = 0;      // pointer down
  Key key = Key::Unknown;
  int line = 0;  // where the step was written
};

class InputScript {
 public:
  // On failure returns nothing and `error` names the source, the event, its
  // line and the field: `taps.json: events[3] (line 9): "x" must be a number, got "left"`.
  static std::optional<InputScript> Parse(const std::string& text, const std::string& source, std::string* error);
  static std::optional<InputScript> LoadFile(const std::filesystem::path& path, std::string* error);

  // Taps and holds already split into their down and up steps, in time order.
  const std::vector<InputStep>& steps() const { return steps_; }
  // Time of the last step.
  double Duration() const { return steps_.empty() ? 0 : steps_.back().at; }

 private:
  std::vector<InputStep> steps_;
};

// The key a script (or a tool) names: "Escape", "Space", "Return", "F1" ... "F12",
// "Left", "Right", "Up", "Down".
std::optional<Key> KeyFromName(std::string_view name);

// Plays one script at a time into Input, ahead of the UI event system.
class InputScriptPlayer : public EngineSystem {
 public:
  int Order() const override { return -1000; }
  void Tick(float dt) override;

  // Starts `script` now (its time 0 is the current game time); replaces one playing.
  void Play(InputScript script);
  void Stop();
  bool Playing() const { return playing_; }
  // Every step of the last script has been applied.
  bool Finished() const { return started_ && next_ == script_.steps().size(); }
  size_t StepsApplied() const { return next_; }

 private:
  InputScript script_;
  double start_ = 0;
  size_t next_ = 0;
  bool playing_ = false, started_ = false;
};

}  // namespace fh
