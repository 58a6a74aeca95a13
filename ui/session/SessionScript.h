#pragma once
// The script of a headless session: screen taps on named buttons or points,
// waits for screens and scenes, battle input in the input-script format,
// and jumps of the record's wall clock (format in docs/session.md).
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputScript.h"

namespace fh {

struct SessionStep {
  enum class Kind { Tap, Wait, Absent, Scene, Clock, Input, Text, Play };
  Kind kind = Kind::Tap;
  double after = 0;    // game seconds after the previous step finished
  double timeout = 0;  // tap, wait, scene: game seconds before the step fails
  std::string target;  // tap (when not a point), wait, absent, text: a UI path; scene: its name
  std::optional<Vec2> point;  // tap at a screen point
  double clockSeconds = 0;    // clock
  InputScript input;          // input
  std::string text;           // text: typed into the field (UTF-8; "\b" backspace, "\n" return)
  int battles = 0;            // play: battles the screen pilot plays before the script goes on
  std::string label;          // "steps[3]" for messages
};

class SessionScript {
 public:
  static constexpr double kTapTimeout = 30;
  static constexpr double kWaitTimeout = 600;
  static constexpr double kPlayTimeout = 3600;  // a play step's default, for all its battles

  // On failure returns nothing and `error` names the source and the step:
  // `s.json: steps[2]: "clock" must be a number of seconds, got "soon"`.
  static std::optional<SessionScript> Parse(const std::string& text, const std::string& source, std::string* error);
  static std::optional<SessionScript> LoadFile(const std::filesystem::path& path, std::string* error);

  const std::vector<SessionStep>& steps() const { return steps_; }

 private:
  std::vector<SessionStep> steps_;
};

const char* ToString(SessionStep::Kind kind);

}  // namespace fh
