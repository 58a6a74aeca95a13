/*
 * Checks JSON input scripts from parsing to their effect on a running engine. InputScript turns
 * the event list into single steps, or fails with a message that says where the mistake is;
 * InputScriptPlayer, a system of the engine, then feeds those steps into Input on the frames they
 * fall due, counted from the moment Play is called. Two small components look at the result as
 * game code would: one logs the input it sees in a frame, the other turns it into moving markers,
 * so that whole runs can be compared for determinism.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/InputScript.h"
#include "tests/TestUtil.h"

using namespace fh;

namespace {

// Writes down what game code sees of the input, frame by frame.
class InputRecorder : public Component {
 public:
  std::vector<std::string>* log = nullptr;

 protected:
  void Update() override {
    std::ostringstream os;
    Vec2 p = Input::PointerPosition();
    if (Input::GetPointerDown()) os << " down";
    if (Input::GetPointer()) os << " held";
    if (Input::GetPointerUp()) os << " up";
    // Position and touch id are added while the pointer is down or just released, so the release
    // frame shows where it ended. Escape is looked at before Space, which fixes the order in the
    // string.
    if (Input::GetPointerDown() || Input::GetPointerUp() || Input::GetPointer())
      os << "@" << p.x << "," << p.y << "#" << Input::FirstTouchId();
    for (Key k : {Key::Escape, Key::Space}) {
      const char* n = k == Key::Escape ? "Esc" : "Space";
      if (Input::GetKeyDown(k)) os << " " << n << "-down";
      if (Input::GetKey(k)) os << " " << n;
      if (Input::GetKeyUp(k)) os << " " << n << "-up";
    }
    if (!os.str().empty()) log->push_back(std::to_string(Time::FrameCount()) + ":" + os.str());
  }
};

// On failure the test is marked failed and an empty script comes back, so the caller can go on
// without an empty optional being read.
InputScript MustParse(const std::string& text) {
  std::string error;
  auto s = InputScript::Parse(text, "script", &error);
  EXPECT_TRUE(s) << error;
  return s ? *s : InputScript{};
}

TEST(InputScriptTest, StepsReachInputOnTheirFrames) {
  Engine engine;
  std::vector<std::string> log;
  engine.scene().CreateObject("rec")->AddComponent<InputRecorder>()->log = &log;
  engine.Advance(1.0);  // the script starts later than the engine
  InputScriptPlayer& player = engine.System<InputScriptPlayer>();
  player.Play(MustParse(R"({"comment": "a drag, a tap, keys", "events": [
    {"at": 0.05, "pointer": "down", "x": 100, "y": 200, "touch": 3},
    {"at": 0.07, "pointer": "move", "x": 110, "y": 220},
    {"at": 0.1, "pointer": "up"},
    {"at": 0.2, "pointer": "tap", "x": 5, "y": 6},
    {"at": 0.3, "key": "Escape"},
    {"at": 0.3, "key": "Space", "action": "down"},
    {"at": 0.35, "key": "Space", "action": "up"},
    {"at": 0.4, "pointer": "tap", "x": 1, "y": 2, "hold": 0.05, "comment": "a short hold"}
  ]})"));
  EXPECT_TRUE(player.Playing());
  engine.Advance(1.0);
  // Script time 0 is frame 60, and a step is applied on the first frame at or after its time: 0.05
  // s gives 63, while 0.07 s is 4.2 frames and waits for 65. A tap without hold is released one
  // frame later, 72 to 73; a hold of 0.05 s lasts three frames, 84 to 87.
  const std::vector<std::string> want = {
      "63: down held@100,200#3", "64: held@100,200#3", "65: held@110,220#3", "66: up@110,220#3",
      "72: down held@5,6#0",     "73: up@5,6#0",       "78: Esc-down Esc Space-down Space",
      "79: Esc-up Space",        "80: Space",          "81: Space-up",
      "84: down held@1,2#0",     "85: held@1,2#0",     "86: held@1,2#0",
      "87: up@1,2#0",
  };
  EXPECT_EQ(log, want);
  EXPECT_TRUE(player.Finished());
  EXPECT_FALSE(player.Playing());
  // A tap counts as two steps, press and release: 3 for the drag, 2 for the first tap, 2 for
  // Escape, 2 for Space and 2 for the held tap.
  EXPECT_EQ(player.StepsApplied(), 11u);
}

TEST(InputScriptTest, BadScriptsNameTheEventLineAndField) {
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {R"([])", "script: expected an object with an \"events\" list"},
      {R"({"events": [], "speed": 2})", "script: unknown key \"speed\""},
      {"{\"events\": [\n  {\"at\": 0, \"pointer\": \"down\", \"x\": 1, \"y\": 2},\n  {\"pointer\": \"up\"}\n]}",
       "script: events[1] (line 3): missing \"at\""},
      {"{\"events\": [\n  {\"at\": -1, \"pointer\": \"up\"}]}",
       "script: events[0] (line 2): \"at\" must be at least 0, got -1"},
      {"{\"events\": [{\"at\": 2, \"key\": \"Space\"},\n\n  {\"at\": 1, \"key\": \"Space\"}]}",
       "script: events[1] (line 3): \"at\" 1 is earlier than the event before it (events are in time order)"},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"press\", \"x\": 1, \"y\": 1}]}",
       "script: events[0] (line 2): \"pointer\" must be \"down\", \"move\", \"up\" or \"tap\", got \"press\""},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"down\", \"x\": \"left\", \"y\": 1}]}",
       "script: events[0] (line 2): \"x\" must be a number, got \"left\""},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"tap\", \"x\": 1}]}",
       "script: events[0] (line 2): \"y\" is missing (give both x and y)"},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"down\"}]}",
       "script: events[0] (line 2): a pointer down needs \"x\" and \"y\""},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"up\", \"key\": \"Space\"}]}",
       "script: events[0] (line 2): an event is either a \"pointer\" or a \"key\" event"},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"move\", \"x\": 1, \"y\": 1, \"touch\": 2}]}",
       "script: events[0] (line 2): \"touch\" does not belong in this event"},
      {"{\"events\": [\n{\"at\": 0, \"key\": \"Enter\"}]}",
       "script: events[0] (line 2): unknown key \"Enter\" (known: Escape, Space, Return, F1, F2, F3, F4, F5, F6, "
       "F7, F8, F9, F10, F11, F12, Left, Right, Up, Down)"},
      {"{\"events\": [\n{\"at\": 0, \"key\": \"Space\", \"action\": \"hold\"}]}",
       "script: events[0] (line 2): \"action\" must be \"down\", \"up\" or \"tap\", got \"hold\""},
      {"{\"events\": [\n{\"at\": 0, \"key\": \"Space\", \"hold\": 0}]}",
       "script: events[0] (line 2): \"hold\" must be above 0, got 0"},
      {"{\"events\": [7]}", "script: events[0] (line 1): expected an object, got 7"},
      // Presses that do not pair up.
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"down\", \"x\": 1, \"y\": 1},\n"
       "{\"at\": 1, \"pointer\": \"down\", \"x\": 1, \"y\": 1}]}",
       "script: events[1] (line 3): the pointer is already down (an earlier down or tap has not been released)"},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"tap\", \"x\": 1, \"y\": 1, \"hold\": 2},\n"
       "{\"at\": 1, \"pointer\": \"tap\", \"x\": 1, \"y\": 1}]}",
       "script: events[1] (line 3): the pointer is already down (an earlier down or tap has not been released)"},
      {"{\"events\": [\n{\"at\": 0, \"pointer\": \"up\"}]}", "script: events[0] (line 2): the pointer is not down"},
      {"{\"events\": [\n{\"at\": 0, \"key\": \"F3\", \"action\": \"up\"}]}",
       "script: events[0] (line 2): key F3 is not down"},
      {"{\"events\": [\n{\"at\": 0, \"key\": \"F3\", \"action\": \"down\"}, {\"at\": 0, \"key\": \"F3\"}]}",
       "script: events[1] (line 2): key F3 is already down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, "script", &error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(InputScript::Parse("{\"events\": [\n  {\"at\": 0,}\n]}", "script", &error));
  EXPECT_EQ(error.rfind("script: not valid JSON (", 0), 0u) << error;
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(InputScriptTest, LoadsFromAFile) {
  TempDir dir;
  WriteText(dir.path() / "taps.json", R"({"events": [{"at": 0.5, "pointer": "tap", "x": 1, "y": 2}]})");
  std::string error;
  auto s = InputScript::LoadFile(dir.path() / "taps.json", &error);
  ASSERT_TRUE(s) << error;
  // One tap becomes a press and a release, and Duration is the time of the last step, here one
  // fixed step after 0.5.
  ASSERT_EQ(s->steps().size(), 2u);
  EXPECT_EQ(s->steps()[1].kind, InputStep::Kind::PointerUp);
  EXPECT_DOUBLE_EQ(s->Duration(), 0.5 + Engine::kFixedStep);
  EXPECT_FALSE(InputScript::LoadFile(dir.path() / "none.json", &error));
  EXPECT_EQ(error, (dir.path() / "none.json").string() + ": cannot read the input script");
}

// Every press drops a marker where the pointer is, nudged at random; markers
// drift at random every frame. The digest is everything the run produced.
class Spawner : public Component {
 protected:
  // The number of random draws in a frame depends on how many markers exist, so an input that
  // arrives a frame early or late shifts the random sequence for what follows. Braced lists are
  // evaluated left to right, which fixes x being drawn before z.
  void Update() override {
    if (Input::GetPointerDown()) {
      Vec2 p = Input::PointerPosition();
      GameObject* m = scene().CreateObject("marker", transform());
      m->transform().SetPosition({p.x + Random::Range(-1.0f, 1.0f), 0, p.y + Random::Range(-1.0f, 1.0f)});
    }
    // front needs a non-empty list, so Space does nothing while there are no markers.
    if (Input::GetKeyDown(Key::Space) && !transform()->Children().empty())
      scene().Destroy(transform()->Children().front()->gameObject());
    for (Transform* c : transform()->Children())
      c->SetPosition(c->Position() + Vec3{Random::Range(-0.1f, 0.1f), 0, static_cast<float>(Random::Range(0, 3))});
  }
};

// Plays the script in a fresh engine with the given seed and returns a digest: the frame count,
// then the x and z of the markers. The half second after the last step lets more drift add up.
std::string RunOnce(int seed, const InputScript& script) {
  Engine engine;
  Random::Seed(seed);
  GameObject* root = engine.scene().CreateObject("spawner");
  root->AddComponent<Spawner>();
  engine.System<InputScriptPlayer>().Play(script);
  engine.Advance(script.Duration() + 0.5);
  std::ostringstream os;
  // Nine significant digits tell any two different floats apart, so a tiny difference in position
  // still shows in the string.
  os.precision(9);
  os << Time::FrameCount();
  // One comma is written per marker; the count in the test below relies on it.
  for (Transform* c : root->transform().Children()) os << " " << c->Position().x << "," << c->Position().z;
  return os.str();
}

TEST(InputScriptTest, SameSeedAndScriptGiveTheSameRun) {
  InputScript script = MustParse(R"({"events": [
    {"at": 0.1, "pointer": "tap", "x": 10, "y": 20},
    {"at": 0.3, "pointer": "down", "x": 300, "y": 400},
    {"at": 0.4, "pointer": "move", "x": 310, "y": 420},
    {"at": 0.55, "pointer": "up", "x": 320, "y": 430},
    {"at": 0.6, "key": "Space"},
    {"at": 0.7, "pointer": "tap", "x": 500, "y": 600, "hold": 0.2},
    {"at": 1.0, "pointer": "tap", "x": 700, "y": 800}
  ]})");
  std::string first = RunOnce(42, script);
  EXPECT_EQ(first, RunOnce(42, script));
  EXPECT_NE(first, RunOnce(43, script));
  // Four presses, one marker removed by the key.
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 3) << first;
}

}  // namespace
