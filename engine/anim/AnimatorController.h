#pragma once
// The state machine a template's animator runs: named states, each playing a
// clip of a given length with events at normalised times, trigger and bool
// parameters, and instant transitions between states. Written as data (JSON,
// format in docs/animator.md) and shared by every animator of a template.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace fh {

// A call the clip makes when its playback passes `time` (0 = start, 1 = end).
struct AnimationEvent {
  float time = 0;
  std::string function;
  std::string param;  // optional argument, empty when not given
};

struct AnimatorState {
  std::string name;
  float length = 1;  // seconds of the clip at speed 1
  float speed = 1;   // the state's own playback multiplier
  bool loop = false;
  std::vector<AnimationEvent> events;  // sorted by time
};

enum class AnimatorParamType { Trigger, Bool };

struct AnimatorParam {
  std::string name;
  AnimatorParamType type = AnimatorParamType::Trigger;
  bool defaultValue = false;  // bools only
};

struct AnimatorCondition {
  int param = -1;     // index into params
  bool value = true;  // bools: the value required; triggers: always true
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  // state index, or any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;  // all must hold
  float exitTime = -1;  // >= 0: only once the state's normalised time reached it
  bool canTransitionToSelf = false;  // any-state transitions only
};

class AnimatorController {
 public:
  // Parses a controller; on failure returns null and `error` names the
  // source and the field ("states[2].events[0].time: ...").
  static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& doc, const std::string& source,
                                                          std::string* error);
  static std::shared_ptr<const AnimatorController> ParseText(const std::string& text, const std::string& source,
                                                              std::string* error);
  // A controller resource ("Animators/Stickman" -> assets/Animators/Stickman.json),
  // parsed once and shared afterwards.
  static std::shared_ptr<const AnimatorController> Load(const std::string& resource, std::string* error);
  static void ClearCache();

  const std::string& source() const { return source_; }
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorParam>& params() const { return params_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }

  int FindState(std::string_view name) const;  // -1 when absent
  int FindParam(std::string_view name) const;  // -1 when absent

 private:
  std::string source_;
  std::vector<AnimatorState> states_;
  std::vector<AnimatorParam> params_;
  std::vector<AnimatorTransition> transitions_;
  int defaultState_ = 0;
  std::unordered_map<std::string, int> stateIndex_, paramIndex_;
};

}  // namespace fh
