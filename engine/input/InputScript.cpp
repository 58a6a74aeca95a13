/*
 * Reads a JSON list of timed pointer and key events and plays it into Input as game time passes.
 * Parse turns each event into one or two steps, sorts them by time and replays them against a
 * model of what is held down, so a contradictory script is refused before it runs. Errors inside
 * Parse travel as a ScriptError and come out as a text that names the source and, for a bad event,
 * its index and line. The player then walks the sorted steps with a single index, which depends on
 * that order.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/resources/JsonText.h"

namespace fh {

using json = nlohmann::json;

namespace {

// Thrown at any depth of the reading code and caught at the end of Parse, so the helpers need no
// error results.
struct ScriptError {
  std::string message;
};

// The line on which each element of the root object's "events" list starts.
// Runs on text the JSON parser has already accepted.
std::vector<int> EventLines(const std::string& text) {
  std::vector<int> lines;
  int line = 1, depth = 0;
  bool inString = false, escaped = false, inEvents = false, expectElement = false;
  std::string str, lastKey;  // lastKey: last string read directly inside the root object
  for (char ch : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (ch == '\\') {
        escaped = true;
      } else if (ch == '"') {
        inString = false;
        // String values land here too, but a key stands directly before its value, so at an
        // opening bracket this holds the key of that list.
        if (depth == 1) lastKey = str;
      } else {
        str += ch;
      }
      if (ch == '\n') ++line;
      continue;
    }
    if (ch == '\n') {
      ++line;
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r') continue;
    // Commas inside an element are at depth 3 or more and are not mistaken for separators. The
    // check comes before the bracket handling below, while an element's opening brace is still
    // seen at depth 2.
    if (inEvents && depth == 2) {
      if (ch == ',') {
        expectElement = true;
        continue;
      }
      // The closing bracket of an empty list starts no element.
      if (ch != ']' && expectElement) {
        lines.push_back(line);
        expectElement = false;
      }
    }
    if (ch == '"') {
      inString = true;
      str.clear();
    } else if (ch == '{' || ch == '[') {
      ++depth;
      if (depth == 2 && ch == '[' && lastKey == "events") inEvents = expectElement = true;
    } else if (ch == '}' || ch == ']') {
      if (depth == 2) inEvents = false;
      --depth;
    }
  }
  return lines;
}

const std::pair<const char*, Key> kKeyNames[] = {
    {"Escape", Key::Escape}, {"Space", Key::Space}, {"Return", Key::Return}, {"F1", Key::F1},
    {"F2", Key::F2},         {"F3", Key::F3},       {"F4", Key::F4},         {"F5", Key::F5},
    {"F6", Key::F6},         {"F7", Key::F7},       {"F8", Key::F8},         {"F9", Key::F9},
    {"F10", Key::F10},       {"F11", Key::F11},     {"F12", Key::F12},       {"Left", Key::Left},
    {"Right", Key::Right},   {"Up", Key::Up},       {"Down", Key::Down},
};

const char* KeyName(Key k) {
  for (const auto& [name, key] : kKeyNames)
    if (key == k) return name;
  return "?";
}

// One event object of the script, read with its place named in every complaint.
class EventReader {
 public:
  // Keeps a reference to the event, so the JSON document must outlive the reader.
  EventReader(const json& ev, std::string where) : ev_(ev), where_(std::move(where)) {}

  [[noreturn]] void Fail(const std::string& what) const { throw ScriptError{where_ + ": " + what}; }
  const std::string& where() const { return where_; }

  // Refuses misspelt or misplaced keys instead of ignoring them. "comment" is accepted in every
  // event.
  void OnlyKeys(std::initializer_list<const char*> allowed) const {
    for (auto it = ev_.begin(); it != ev_.end(); ++it) {
      bool ok = it.key() == "comment";
      for (const char* k : allowed) ok |= it.key() == k;
      if (!ok) Fail(JsonShown(json(it.key())) + " does not belong in this event");
    }
  }
  bool Has(const char* key) const { return ev_.contains(key); }
  // The type is tested before the value is read, because a JSON type exception would not be caught
  // by Parse's ScriptError handler. Both bounds are inclusive unless minExclusive is set: with min
  // 0, a "hold" of 0 is refused while an "at" of 0 passes.
  double Number(const char* key, double min, bool minExclusive = false, double max = kMaxScriptSeconds) const {
    if (!Has(key)) Fail("missing \"" + std::string(key) + "\"");
    const json& v = ev_.at(key);
    if (!v.is_number() || !std::isfinite(v.get<double>()))
      Fail("\"" + std::string(key) + "\" must be a number, got " + JsonShown(v));
    double d = v.get<double>();
    if (d < min || (minExclusive && d == min))
      Fail("\"" + std::string(key) + "\" must be " + (minExclusive ? "above " : "at least ") + Text(min) + ", got " +
           JsonShown(v));
    if (d > max) Fail("\"" + std::string(key) + "\" must be at most " + Text(max) + ", got " + JsonShown(v));
    return d;
  }
  std::string String(const char* key) const {
    if (!Has(key)) Fail("missing \"" + std::string(key) + "\"");
    const json& v = ev_.at(key);
    if (!v.is_string()) Fail("\"" + std::string(key) + "\" must be a string, got " + JsonShown(v));
    return v.get<std::string>();
  }
  // One coordinate without the other is an error. With neither present, Number complains about a
  // missing "x", so callers for which a position is optional must test for it first.
  Vec2 Point() const {
    if (Has("x") != Has("y")) Fail(std::string("\"") + (Has("x") ? "y" : "x") + "\" is missing (give both x and y)");
    return {static_cast<float>(Number("x", -1e9, false, 1e9)), static_cast<float>(Number("y", -1e9, false, 1e9))};
  }

 private:
  static std::string Text(double d) {
    std::ostringstream os;
    os << d;
    return os.str();
  }
  const json& ev_;
  std::string where_;
};

// The source index survives the sort, so a clash found during the replay can still name the event
// that caused it.
struct Parsed {
  InputStep step;
  size_t source;  // index of the event it came from
};

// Reads one event into its steps (a tap or a held key becomes a down and an up).
void ReadEvent(const EventReader& r, double at, int line, size_t index, std::vector<Parsed>& out) {
  // The returned pointer goes into the vector and may dangle after the next add, so a step must be
  // filled in before another one is added.
  auto add = [&](InputStep::Kind kind, double when) {
    InputStep s;
    s.at = when;
    s.kind = kind;
    s.line = line;
    out.push_back({s, index});
    return &out.back().step;
  };
  // Equal answers mean that both keys are present or neither is, and both cases are errors.
  if (r.Has("pointer") == r.Has("key")) r.Fail("an event is either a \"pointer\" or a \"key\" event");
  if (r.Has("pointer")) {
    std::string action = r.String("pointer");
    if (action == "down" || action == "tap") {
      r.OnlyKeys(action == "tap" ? std::initializer_list<const char*>{"at", "pointer", "x", "y", "touch", "hold"}
                                 : std::initializer_list<const char*>{"at", "pointer", "x", "y", "touch"});
      if (!r.Has("x") && !r.Has("y")) r.Fail("a pointer " + action + " needs \"x\" and \"y\"");
      Vec2 p = r.Point();
      int touch = 0;
      if (r.Has("touch")) {
        double t = r.Number("touch", 0);
        // JSON numbers arrive as doubles, so 1.5 has to be refused here before the cast would cut
        // it to 1.
        if (t != std::floor(t) || t > 1e6) r.Fail("\"touch\" must be a whole number from 0, got " + std::to_string(t));
        touch = static_cast<int>(t);
      }
      InputStep* down = add(InputStep::Kind::PointerDown, at);
      down->pos = p;
      down->hasPos = true;
      down->touchId = touch;
      if (action == "tap") {
        // Released one frame later unless held for longer.
        double hold = r.Has("hold") ? r.Number("hold", 0, true) : Engine::kFixedStep;
        // A tap at 2 with a hold of 0.5 is released at 2.5. This time may lie beyond later events,
        // which is why Parse sorts the steps.
        InputStep* up = add(InputStep::Kind::PointerUp, at + hold);
        up->pos = p;
        up->hasPos = true;
      }
    } else if (action == "move" || action == "up") {
      r.OnlyKeys({"at", "pointer", "x", "y"});
      InputStep* s = add(action == "move" ? InputStep::Kind::PointerMove : InputStep::Kind::PointerUp, at);
      if (action == "move" && !r.Has("x") && !r.Has("y")) r.Fail("a pointer move needs \"x\" and \"y\"");
      // An "up" may leave out its position; hasPos then stays false and the player releases at the
      // pointer's position at that moment.
      if (r.Has("x") || r.Has("y")) {
        s->pos = r.Point();
        s->hasPos = true;
      }
    } else {
      r.Fail("\"pointer\" must be \"down\", \"move\", \"up\" or \"tap\", got " + JsonShown(json(action)));
    }
    return;
  }
  std::string name = r.String("key");
  std::optional<Key> key = KeyFromName(name);
  if (!key) {
    std::string known;
    for (const auto& kn : kKeyNames) known += std::string(known.empty() ? "" : ", ") + kn.first;
    r.Fail("unknown key " + JsonShown(json(name)) + " (known: " + known + ")");
  }
  // A key event without an action is a tap, so it yields both a down and an up step.
  std::string action = r.Has("action") ? r.String("action") : "tap";
  r.OnlyKeys(action == "tap" ? std::initializer_list<const char*>{"at", "key", "action", "hold"}
                             : std::initializer_list<const char*>{"at", "key", "action"});
  if (action == "down" || action == "tap") add(InputStep::Kind::KeyDown, at)->key = *key;
  if (action == "tap") {
    double hold = r.Has("hold") ? r.Number("hold", 0, true) : Engine::kFixedStep;
    add(InputStep::Kind::KeyUp, at + hold)->key = *key;
  } else if (action == "up") {
    add(InputStep::Kind::KeyUp, at)->key = *key;
  } else if (action != "down") {
    r.Fail("\"action\" must be \"down\", \"up\" or \"tap\", got " + JsonShown(json(action)));
  }
}

}  // namespace

// Names must match exactly, case included.
std::optional<Key> KeyFromName(std::string_view name) {
  for (const auto& [n, key] : kKeyNames)
    if (name == n) return key;
  return std::nullopt;
}

// Gives a script only if the whole text is valid; the first problem found ends the reading. A null
// error is allowed.
std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& source,
                                             std::string* error) {
  std::string why, detail;
  auto parsed_doc = ParseJsonSafe(text, &why, &detail);
  if (!parsed_doc) {
    if (error) *error = source + ": not valid JSON (" + (detail.empty() ? why : detail) + ")";
    return std::nullopt;
  }
  json& doc = *parsed_doc;
  try {
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array())
      throw ScriptError{"expected an object with an \"events\" list"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "events" && it.key() != "comment") throw ScriptError{"unknown key " + JsonShown(json(it.key()))};
    const json& events = doc["events"];
    std::vector<int> lines = EventLines(text);
    std::vector<std::string> where;
    std::vector<Parsed> parsed;
    // Starts at 0, the lowest time an event may have. Equal times are accepted.
    double previous = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      int line = i < lines.size() ? lines[i] : 0;
      where.push_back("events[" + std::to_string(i) + "] (line " + std::to_string(line) + ")");
      if (!events[i].is_object()) throw ScriptError{where.back() + ": expected an object, got " + JsonShown(events[i])};
      EventReader r(events[i], where.back());
      double at = r.Number("at", 0);
      if (at < previous)
        r.Fail("\"at\" " + JsonShown(events[i]["at"]) + " is earlier than the event before it (events are in time order)");
      previous = at;
      ReadEvent(r, at, line, i, parsed);
    }
    // A tap at 1 held for 2 ends at 3, after an event at 2 that follows it in the list. The sort
    // must be stable so that steps at the same time keep file order: a tap ending at 2 releases
    // before another press at 2, and the replay below accepts that.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Parsed& a, const Parsed& b) { return a.step.at < b.step.at; });

    // Replay the presses so a script that presses twice or lets go of
    // nothing is caught here rather than silently doing something else.
    bool pointerHeld = false;
    std::set<Key> keysHeld;
    InputScript script;
    for (const Parsed& p : parsed) {
      const InputStep& s = p.step;
      // Names the original event, since the position in the sorted list would mean nothing to the
      // script's writer.
      auto fail = [&](const std::string& what) { throw ScriptError{where[p.source] + ": " + what}; };
      switch (s.kind) {
        case InputStep::Kind::PointerDown:
          if (pointerHeld) fail("the pointer is already down (an earlier down or tap has not been released)");
          pointerHeld = true;
          break;
        case InputStep::Kind::PointerUp:
          if (!pointerHeld) fail("the pointer is not down");
          pointerHeld = false;
          break;
        // Moves are allowed whether or not the pointer is down.
        case InputStep::Kind::PointerMove:
          break;
        case InputStep::Kind::KeyDown:
          // The insert fails if the key is already in the set, so test and update are one step;
          // the erase below works the same way.
          if (!keysHeld.insert(s.key).second) fail(std::string("key ") + KeyName(s.key) + " is already down");
          break;
        case InputStep::Kind::KeyUp:
          if (!keysHeld.erase(s.key)) fail(std::string("key ") + KeyName(s.key) + " is not down");
          break;
      }
      script.steps_.push_back(s);
    }
    return script;
  } catch (const ScriptError& e) {
    if (error) *error = source + ": " + e.message;
  }
  return std::nullopt;
}

std::optional<InputScript> InputScript::LoadFile(const std::filesystem::path& path, std::string* error) {
  std::string text, why;
  if (!ReadFile(path, text, &why)) {
    std::error_code ec;
    // The reason is added only if the file exists; for a missing one the path and the short
    // message are enough.
    if (error)
      *error = path.string() + ": cannot read the input script" +
               (std::filesystem::exists(path, ec) ? " (" + why + ")" : std::string());
    return std::nullopt;
  }
  return Parse(text, path.string(), error);
}

// Step times count from this call, not from start-up. Calling it during playback drops the rest of
// the old script and begins the new one at its first step.
void InputScriptPlayer::Play(InputScript script) {
  script_ = std::move(script);
  start_ = Time::GameTime();
  next_ = 0;
  playing_ = started_ = true;
}

// Feeds no releases: what the script has pressed so far stays held in Input.
void InputScriptPlayer::Stop() { playing_ = false; }

// Elapsed time comes from the game clock, not from the argument, so rounding errors don't add up
// in a second counter here.
void InputScriptPlayer::Tick(float) {
  if (!playing_) return;
  double elapsed = Time::GameTime() - start_;
  const auto& steps = script_.steps();
  // A long frame feeds all steps that have come due, in order. Input queues the pointer events and
  // spreads presses and releases over frames, while key changes take effect at once. The small
  // tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1, and a step at 1
  // should still run in that frame.
  while (next_ < steps.size() && steps[next_].at <= elapsed + 1e-9) {
    const InputStep& s = steps[next_++];
    switch (s.kind) {
      case InputStep::Kind::PointerDown: Input::PointerPress(s.pos, s.touchId); break;
      case InputStep::Kind::PointerMove: Input::PointerMove(s.pos); break;
      // Without a position of its own, the release uses the one Input delivered last, so the
      // pointer doesn't jump.
      case InputStep::Kind::PointerUp: Input::PointerRelease(s.hasPos ? s.pos : Input::PointerPosition()); break;
      case InputStep::Kind::KeyDown: Input::KeyPress(s.key); break;
      case InputStep::Kind::KeyUp: Input::KeyRelease(s.key); break;
    }
  }
  // Playback ends in the same tick as the last step; an empty script ends on its first tick.
  if (next_ == steps.size()) playing_ = false;
}

}  // namespace fh
