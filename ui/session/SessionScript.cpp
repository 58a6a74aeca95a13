/*
 * Turns the JSON text of a session script into a list of typed steps, or into one message that
 * names the source and the step at fault. Parse checks the root object and hands each entry of
 * "steps" to ReadStep, which throws a StepError on the first problem; Parse catches it and puts
 * the place in front. LoadFile reads a file and passes its text to Parse. The kActions table gives
 * both the JSON keys that ReadStep accepts and the names that ToString returns.
 */
#include "ui/session/SessionScript.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"

namespace fh {

using json = nlohmann::json;

namespace {

struct StepError {
  std::string message;
};

// A new kind needs a row here, a case in ReadStep's switch and a mention in its two messages that
// list the actions.
const std::pair<const char*, SessionStep::Kind> kActions[] = {
    {"tap", SessionStep::Kind::Tap},     {"wait", SessionStep::Kind::Wait},   {"absent", SessionStep::Kind::Absent},
    {"scene", SessionStep::Kind::Scene}, {"clock", SessionStep::Kind::Clock}, {"input", SessionStep::Kind::Input},
    {"text", SessionStep::Kind::Text},   {"play", SessionStep::Kind::Play},
};

// Compared with the string's size in bytes, so 5000 two-byte UTF-8 characters just fit.
constexpr size_t kMaxTypedBytes = 10000;

// The field must be present, because operator[] on a const json has no defined result for a
// missing key; callers test contains() first or pass the action's own key. Both bounds are
// accepted.
double Seconds(const json& step, const char* field, double min, double max) {
  const json& v = step[field];
  // is_number() has to come first: get<double>() on a string throws a json exception, which
  // Parse's catch for StepError would not stop.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < min || v.get<double>() > max)
    throw StepError{"\"" + std::string(field) + "\" must be a number of seconds from " + std::to_string(int(min)) +
                    " to " + std::to_string(int(max)) + ", got " + v.dump()};
  return v.get<double>();
}

std::string Path(const json& step, const char* field) {
  const json& v = step[field];
  if (!v.is_string() || v.get<std::string>().empty())
    throw StepError{"\"" + std::string(field) + "\" must name a UI object (\"Root/Leaf\"), got " + v.dump()};
  const std::string s = v.get<std::string>();
  // Rejects "/Root", "Root/" and "Root//Leaf". front() and back() need a non-empty string, which
  // the check above ensures.
  if (s.front() == '/' || s.back() == '/' || s.find("//") != std::string::npos)
    throw StepError{"\"" + std::string(field) + "\" has an empty part: \"" + s + "\""};
  return s;
}

SessionStep ReadStep(const json& j, const std::string& source, const std::string& label) {
  if (!j.is_object()) throw StepError{"a step must be an object, got " + j.dump()};
  SessionStep s;
  s.label = label;
  const char* action = nullptr;
  for (auto& [key, value] : j.items()) {
    bool isAction = false;
    for (auto& [name, kind] : kActions)
      if (key == name) {
        // items() runs in sorted key order, not file order, so {"wait": "A", "tap": "B"} is
        // reported as "tap" and "wait".
        if (action) throw StepError{"has two actions, \"" + std::string(action) + "\" and \"" + key + "\""};
        action = name;
        s.kind = kind;
        isAction = true;
      }
    if (!isAction && key != "after" && key != "timeout" && key != "comment" && key != "into")
      throw StepError{"unknown field \"" + key + "\" (tap, wait, absent, scene, clock, input, text, play, into, after, timeout)"};
  }
  if (!action) throw StepError{"needs one action: tap, wait, absent, scene, clock, input, text or play"};
  if (j.contains("into") && s.kind != SessionStep::Kind::Text) throw StepError{"\"into\" belongs to text steps"};
  if (j.contains("after")) s.after = Seconds(j, "after", 0, 36000);
  bool tapped = s.kind == SessionStep::Kind::Tap || s.kind == SessionStep::Kind::Text;
  bool play = s.kind == SessionStep::Kind::Play;
  bool timed = tapped || play || s.kind == SessionStep::Kind::Wait || s.kind == SessionStep::Kind::Scene;
  if (j.contains("timeout")) {
    if (!timed) throw StepError{"\"timeout\" belongs to tap, text, wait, scene and play steps"};
    s.timeout = Seconds(j, "timeout", 0, 36000);
  } else {
    // Text shares the tap's 30 seconds and play gets 3600. Absent, clock and input steps receive
    // the 600 too, though an explicit "timeout" on them is refused above.
    s.timeout = tapped ? SessionScript::kTapTimeout : play ? SessionScript::kPlayTimeout : SessionScript::kWaitTimeout;
  }
  switch (s.kind) {
    case SessionStep::Kind::Tap:
      if (j["tap"].is_object()) {
        const json& p = j["tap"];
        for (auto& [key, value] : p.items())
          if (key != "x" && key != "y") throw StepError{"\"tap\" point has an unknown field \"" + key + "\""};
        if (!p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number())
          throw StepError{"\"tap\" point needs numbers \"x\" and \"y\" (screen pixels, origin bottom-left)"};
        s.point = Vec2{p["x"].get<float>(), p["y"].get<float>()};
      } else {
        s.target = Path(j, "tap");
      }
      break;
    case SessionStep::Kind::Wait:
    case SessionStep::Kind::Absent:
      // action still points to the key that was found, "wait" or "absent", so one case reads both.
      s.target = Path(j, action);
      break;
    case SessionStep::Kind::Scene:
      if (!j["scene"].is_string() || j["scene"].get<std::string>().empty())
        throw StepError{"\"scene\" must be a scene's name, got " + j["scene"].dump()};
      s.target = j["scene"].get<std::string>();
      break;
    case SessionStep::Kind::Clock:
      s.clockSeconds = Seconds(j, "clock", 0, 10.0 * 365 * 24 * 3600);
      break;
    case SessionStep::Kind::Input: {
      if (!j["input"].is_array()) throw StepError{"\"input\" must be a list of input-script events"};
      std::string err;
      // InputScript::Parse takes text, so the list is wrapped as {"events": [...]} and written out
      // again, with a source such as "s.json: steps[2].input" for its messages.
      auto input = InputScript::Parse(json{{"events", j["input"]}}.dump(), source + ": " + label + ".input", &err);
      if (!input) throw StepError{err};
      s.input = std::move(*input);
      break;
    }
    case SessionStep::Kind::Text:
      if (!j["text"].is_string()) throw StepError{"\"text\" must be the text to type, got " + j["text"].dump()};
      if (j["text"].get_ref<const std::string&>().size() > kMaxTypedBytes)
        throw StepError{"\"text\" is longer than " + std::to_string(kMaxTypedBytes) + " bytes"};
      if (!j.contains("into")) throw StepError{"a text step needs \"into\": the text field to type into"};
      s.target = Path(j, "into");
      s.text = j["text"].get<std::string>();
      break;
    case SessionStep::Kind::Play:
      // Read as int64_t before the range test, so that 4294967297 is refused instead of wrapping
      // to 1 as an int. 2.0 is refused too, since it is not stored as an integer.
      if (!j["play"].is_number_integer() || j["play"].get<int64_t>() < 1 || j["play"].get<int64_t>() > 100)
        throw StepError{"\"play\" must be a number of battles from 1 to 100, got " + j["play"].dump()};
      s.battles = j["play"].get<int>();
      break;
  }
  return s;
}

}  // namespace

const char* ToString(SessionStep::Kind kind) {
  for (auto& [name, k] : kActions)
    if (k == kind) return name;
  return "?";
}

// All or nothing: the first bad step ends the parse and no partial script is returned. An empty
// "steps" list is accepted, and error may be null.
std::optional<SessionScript> SessionScript::Parse(const std::string& text, const std::string& source,
                                                  std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = source + ": " + m;
    return std::nullopt;
  };
  // With exceptions turned off, bad JSON comes back as a discarded value.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return fail("not valid JSON");
  if (!root.is_object()) return fail("must be a JSON object with a \"steps\" list");
  for (auto& [key, value] : root.items())
    if (key != "steps" && key != "comment") return fail("unknown field \"" + key + "\" (steps, comment)");
  if (!root.contains("steps") || !root["steps"].is_array()) return fail("needs a \"steps\" list");
  SessionScript script;
  const json& steps = root["steps"];
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string label = "steps[" + std::to_string(i) + "]";
    try {
      script.steps_.push_back(ReadStep(steps[i], source, label));
    } catch (const StepError& e) {
      // Input errors already carry their place.
      if (e.message.rfind(source + ": ", 0) == 0) {
        if (error) *error = e.message;
        return std::nullopt;
      }
      return fail(label + ": " + e.message);
    }
  }
  return script;
}

std::optional<SessionScript> SessionScript::LoadFile(const std::filesystem::path& path, std::string* error) {
  std::string text, err;
  if (!ReadFile(path, text, &err)) {
    if (error) *error = path.string() + ": " + err;
    return std::nullopt;
  }
  return Parse(text, path.string(), error);
}

}  // namespace fh
