/*
 * Turns JSON into an immutable, shared controller, or into one error message that names the
 * offending field. Load tries a process-wide cache, then goes through ParseText to Parse. Parse
 * reads each object through Fields, whose Fail throws; the catch at the end of Parse turns that
 * into a null result. Parameters and states are read before the default state and the transitions,
 * because those refer to them by name and are stored as indices.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"

namespace fh {

using json = nlohmann::json;

namespace {

// Thrown by Fields::Fail and caught in Parse, so Fields must be used inside Parse's try block.
struct ControllerError {
  std::string message;
};

// Reads one JSON object, naming its path in every complaint and refusing keys
// it does not know (a misspelt key is an error, not a silent default).
class Fields {
 public:
  // Keeps a reference to `obj`, so the document must outlive this reader. The key "comment" is
  // accepted in every object, since JSON has no comment syntax.
  Fields(const json& obj, std::string path, std::initializer_list<const char*> known) : obj_(obj), path_(std::move(path)) {
    if (!obj.is_object()) Fail("expected an object, got " + obj.dump());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = it.key() == "comment";
      for (const char* k : known) ok |= it.key() == k;
      if (!ok) Fail("unknown key \"" + it.key() + "\"");
    }
  }
  bool Has(const char* key) const { return obj_.contains(key); }
  const json& Need(const char* key) const {
    if (!obj_.contains(key)) Fail("missing \"" + std::string(key) + "\"");
    return obj_.at(key);
  }
  // An empty string is refused too, which lets OptString's empty result mean that the key is
  // absent.
  std::string String(const char* key) const {
    const json& v = Need(key);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(Field(key) + " must be a non-empty string, got " + v.dump());
    return v.get<std::string>();
  }
  std::string OptString(const char* key) const { return Has(key) ? String(key) : std::string(); }
  // The range includes both ends and is checked on the double, before narrowing to float.
  float Number(const char* key, double lo, double hi) const {
    const json& v = Need(key);
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi)
      Fail(Field(key) + " must be a number from " + Num(lo) + " to " + Num(hi) + ", got " + v.dump());
    return v.get<float>();
  }
  // The fallback is returned as it is, without a range check.
  float OptNumber(const char* key, double lo, double hi, float fallback) const {
    return Has(key) ? Number(key, lo, hi) : fallback;
  }
  bool Bool(const char* key, bool fallback) const {
    if (!Has(key)) return fallback;
    const json& v = obj_.at(key);
    if (!v.is_boolean()) Fail(Field(key) + " must be true or false, got " + v.dump());
    return v.get<bool>();
  }
  const json& Array(const char* key, bool required) const {
    // Static, so that the reference returned for an absent list stays valid after the call.
    static const json empty = json::array();
    if (!required && !Has(key)) return empty;
    const json& v = Need(key);
    if (!v.is_array()) Fail(Field(key) + " must be a list, got " + v.dump());
    return v;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw ControllerError{(path_.empty() ? std::string() : path_ + ": ") + what};
  }
  // Extends the path for a nested reader: "states" and 2 give "states[2]", and "events" and 0
  // below that give "states[2].events[0]".
  std::string Child(const char* key, size_t i) const {
    return (path_.empty() ? std::string() : path_ + ".") + key + "[" + std::to_string(i) + "]";
  }

 private:
  static std::string Field(const char* key) { return "\"" + std::string(key) + "\""; }
  // std::to_string writes six decimals; trailing zeros go first, then a bare point. 0.01 becomes
  // "0.010000" and then "0.01"; 3600 becomes "3600." and then "3600", its own zeros protected by
  // the point.
  static std::string Num(double d) {
    std::string s = std::to_string(d);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  const json& obj_;
  std::string path_;
};

// Guards `cache`, which maps a resource name to its parsed controller and shares ownership with
// the animators using it.
std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<const AnimatorController>> cache;

}  // namespace

// Stops at the first error and drops the half-built controller. `error` may be null and is written
// on failure only.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(const json& doc, const std::string& source,
                                                                   std::string* error) {
  auto c = std::make_shared<AnimatorController>();
  c->source_ = source;
  try {
    Fields root(doc, "", {"defaultState", "parameters", "states", "transitions"});

    const json& params = root.Array("parameters", false);
    for (size_t i = 0; i < params.size(); ++i) {
      Fields f(params[i], root.Child("parameters", i), {"name", "type", "default"});
      AnimatorParam p;
      p.name = f.String("name");
      std::string type = f.String("type");
      if (type == "trigger") {
        p.type = AnimatorParamType::Trigger;
        // A trigger starts unset on every rebind, so a default would have no effect.
        if (f.Has("default")) f.Fail("a trigger has no \"default\"");
      } else if (type == "bool") {
        p.type = AnimatorParamType::Bool;
        p.defaultValue = f.Bool("default", false);
      } else {
        f.Fail("\"type\" must be \"trigger\" or \"bool\", got \"" + type + "\"");
      }
      // An entry is either appended or ends the parse, so `i` is also its position in params_.
      if (!c->paramIndex_.emplace(p.name, static_cast<int>(i)).second) f.Fail("parameter \"" + p.name + "\" defined twice");
      c->params_.push_back(std::move(p));
    }

    const json& states = root.Array("states", true);
    // At least one state makes the initial defaultState_ of 0 a valid index, which the animator
    // uses unchecked.
    if (states.empty()) root.Fail("\"states\" must hold at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
      Fields f(states[i], root.Child("states", i), {"name", "length", "speed", "loop", "events"});
      AnimatorState s;
      s.name = f.String("name");
      if (s.name == "*") f.Fail("\"*\" is reserved for any state");
      // Below a hundredth of a second a looping clip would fire its events
      // hundreds of times a frame.
      s.length = f.Number("length", 0.01, 3600);
      // A speed of 0 is allowed: the clip then stands still and its events do not fire.
      s.speed = f.OptNumber("speed", 0, 100, 1);
      s.loop = f.Bool("loop", false);
      const json& events = f.Array("events", false);
      for (size_t j = 0; j < events.size(); ++j) {
        Fields e(events[j], f.Child("events", j), {"time", "function", "param"});
        AnimationEvent ev;
        ev.time = e.Number("time", 0, 1);
        ev.function = e.String("function");
        ev.param = e.OptString("param");
        s.events.push_back(std::move(ev));
      }
      // The animator stops scanning at the first event beyond its time, so the order matters.
      // Being stable, the sort keeps events at equal times in the order of the data.
      std::stable_sort(s.events.begin(), s.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
      if (!c->stateIndex_.emplace(s.name, static_cast<int>(i)).second) f.Fail("state \"" + s.name + "\" defined twice");
      c->states_.push_back(std::move(s));
    }

    // Left out, the first state in the list is the default.
    if (root.Has("defaultState")) {
      std::string name = root.String("defaultState");
      c->defaultState_ = c->FindState(name);
      if (c->defaultState_ < 0) root.Fail("\"defaultState\" names no state: \"" + name + "\"");
    }

    const json& transitions = root.Array("transitions", false);
    for (size_t i = 0; i < transitions.size(); ++i) {
      Fields f(transitions[i], root.Child("transitions", i), {"from", "to", "when", "exitTime", "canTransitionToSelf"});
      AnimatorTransition t;
      std::string from = f.String("from");
      // For "*" `from` keeps kAnyState. That is -1, the same value FindState gives for an unknown
      // name, so the check below keeps a misspelt state from becoming an any-state transition.
      if (from != "*") {
        t.from = c->FindState(from);
        if (t.from < 0) f.Fail("\"from\" names no state: \"" + from + "\"");
      }
      std::string to = f.String("to");
      t.to = c->FindState(to);
      if (t.to < 0) f.Fail("\"to\" names no state: \"" + to + "\"");
      // Counted in runs of the clip, so values above 1 suit looping states; -1 means no exit time.
      t.exitTime = f.Has("exitTime") ? f.Number("exitTime", 0, 1e6) : -1.0f;
      t.canTransitionToSelf = f.Bool("canTransitionToSelf", false);
      if (t.canTransitionToSelf && t.from != AnimatorTransition::kAnyState)
        f.Fail("\"canTransitionToSelf\" applies to transitions from \"*\" only");
      const json& when = f.Array("when", false);
      for (size_t j = 0; j < when.size(); ++j) {
        Fields w(when[j], f.Child("when", j), {"trigger", "bool", "is"});
        AnimatorCondition cond;
        bool isTrigger = w.Has("trigger");
        // Equal when both keys are present or neither is, and both cases are refused.
        if (isTrigger == w.Has("bool")) w.Fail("a condition names either a \"trigger\" or a \"bool\"");
        std::string name = w.String(isTrigger ? "trigger" : "bool");
        cond.param = c->FindParam(name);
        if (cond.param < 0) w.Fail("no parameter \"" + name + "\"");
        AnimatorParamType want = isTrigger ? AnimatorParamType::Trigger : AnimatorParamType::Bool;
        // The animator clears parameters of type Trigger once a transition has tested them, so the
        // kind named in the condition must match the declared one.
        if (c->params_[static_cast<size_t>(cond.param)].type != want)
          w.Fail("parameter \"" + name + "\" is not a " + (isTrigger ? "trigger" : "bool"));
        if (isTrigger && w.Has("is")) w.Fail("a trigger condition has no \"is\"");
        // "is" defaults to true, so a bool condition needs it only to ask for false.
        cond.value = isTrigger ? true : w.Bool("is", true);
        t.conditions.push_back(cond);
      }
      // Without either it would fire on every update.
      if (t.conditions.empty() && t.exitTime < 0) f.Fail("a transition needs \"when\" conditions or an \"exitTime\"");
      c->transitions_.push_back(std::move(t));
    }
  } catch (const ControllerError& e) {
    if (error) *error = source + ": " + e.message;
    return nullptr;
  }
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::ParseText(const std::string& text,
                                                                       const std::string& source, std::string* error) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    if (error) *error = source + ": not valid JSON (" + e.what() + ")";
    return nullptr;
  }
  return Parse(doc, source, error);
}

// The lock is held through reading and parsing, so threads asking for the same resource at once
// parse it once. A failure is not cached and the next call tries again. The mutex is not
// recursive: nothing called from here may enter Load or ClearCache.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& resource, std::string* error) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  if (auto it = cache.find(resource); it != cache.end()) return it->second;
  auto text = Resources::LoadText(resource, error);
  if (!text) return nullptr;
  auto c = ParseText(*text, resource, error);
  if (c) cache.emplace(resource, c);
  return c;
}

// Animators keep their controllers alive through their own shared pointers; a later Load parses
// afresh and returns a different object.
void AnimatorController::ClearCache() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  cache.clear();
}

int AnimatorController::FindState(std::string_view name) const {
  // The map's default hash takes no string_view, hence the temporary string.
  auto it = stateIndex_.find(std::string(name));
  return it == stateIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindParam(std::string_view name) const {
  auto it = paramIndex_.find(std::string(name));
  return it == paramIndex_.end() ? -1 : it->second;
}

}  // namespace fh
