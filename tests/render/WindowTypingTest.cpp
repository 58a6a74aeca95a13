// Keys typed at a real window reach Input's typing stream: text, backspace
// and return, and only while a text field asks for text input.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "tests/app/RunProcess.h"
#include "tests/render/XDisplay.h"

using namespace fh;

namespace {

TEST(WindowTypingTest, TypedKeysBecomeTextBackspaceAndReturn) {
  if (test::RunProcess({"sh", "-c", "command -v xdotool"}, {}, 10).exitCode != 0)
    GTEST_SKIP() << "xdotool is not installed";
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  WindowOptions o;
  o.width = 270;
  o.height = 480;
  o.vsync = false;
  o.title = "FortholdTyping";
  if (!window.Open(o, &err)) GTEST_SKIP() << err;
  Input::Reset();
  auto pump = [&](double seconds, const std::string& until) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && Input::TypedText() != until) {
      window.PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  pump(0.3, "");
  test::ProcessResult found = test::RunProcess({"xdotool", "search", "--name", "^FortholdTyping$"}, {}, 10);
  std::string id;
  std::istringstream(found.out) >> id;
  ASSERT_FALSE(id.empty()) << found.err;
  // The window takes the keyboard once it is mapped and focused (slow on a busy machine): a probe first.
  Input::SetTextInputWanted(true);
  auto start = std::chrono::steady_clock::now();
  while (Input::TypedText().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    test::RunProcess({"xdotool", "windowfocus", "--sync", id}, {}, 10);
    test::RunProcess({"xdotool", "type", "p"}, {}, 10);
    pump(1.0, "p");
  }
  ASSERT_FALSE(Input::TypedText().empty()) << "no key reached the focused window";
  EXPECT_EQ(Input::TypedText().find_first_not_of('p'), std::string::npos) << Input::TypedText();
  pump(0.3, "never");  // a late probe of an earlier try
  Input::EndFrame();

  // No field wants text: typing gives nothing.
  Input::SetTextInputWanted(false);
  pump(0.2, "");
  test::RunProcess({"xdotool", "type", "--delay", "20", "zz"}, {}, 10);
  test::RunProcess({"xdotool", "key", "--delay", "20", "BackSpace", "Return"}, {}, 10);
  pump(0.5, "never");
  EXPECT_EQ(Input::TypedText(), "");

  Input::SetTextInputWanted(true);
  pump(0.2, "");
  test::RunProcess({"xdotool", "type", "--delay", "20", "Ab1"}, {}, 10);
  test::RunProcess({"xdotool", "key", "--delay", "20", "BackSpace", "Return"}, {}, 10);
  pump(5, "Ab1\b\n");
  EXPECT_EQ(Input::TypedText(), "Ab1\b\n");
  Input::Reset();
  window.Close();
}

}  // namespace
