// Pointer events are queued between frames and delivered in order, one press
// or release a frame, so none is lost to the once-a-frame reading.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "tests/render/XDisplay.h"

using namespace fh;

namespace {

struct Frame {
  bool down, held, up;
  Vec2 pos;
};

// What game code reads on each frame, with Input::EndFrame between frames.
std::vector<Frame> Frames(int n) {
  std::vector<Frame> out;
  for (int i = 0; i < n; ++i) {
    out.push_back({Input::GetPointerDown(), Input::GetPointer(), Input::GetPointerUp(), Input::PointerPosition()});
    Input::EndFrame();
  }
  return out;
}

class InputQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputQueueTest, APressAndReleaseBetweenTwoFramesGiveOneDownThenOneUp) {
  Input::PointerPress({10, 20});
  Input::PointerRelease({12, 22});
  auto f = Frames(3);
  EXPECT_TRUE(f[0].down && f[0].held && !f[0].up);
  EXPECT_EQ(f[0].pos, (Vec2{10, 20}));
  EXPECT_TRUE(!f[1].down && !f[1].held && f[1].up);
  EXPECT_EQ(f[1].pos, (Vec2{12, 22}));
  EXPECT_TRUE(!f[2].down && !f[2].held && !f[2].up);
  EXPECT_EQ(Input::PendingPointerEvents(), 0u);
}

TEST_F(InputQueueTest, EventsKeepTheirOrderAndMovesRideWithTheirPress) {
  struct Case {
    const char* what;
    std::vector<std::pair<char, Vec2>> fed;  // 'p'ress, 'm'ove, 'r'elease
    std::string frames;                      // per frame: D down, U up, H held only, - nothing
    Vec2 lastPos;
  } cases[] = {
      {"press, move, release", {{'p', {1, 1}}, {'m', {2, 2}}, {'r', {3, 3}}}, "DU-", {3, 3}},
      {"two taps", {{'p', {1, 1}}, {'r', {1, 1}}, {'p', {5, 5}}, {'r', {5, 5}}}, "DUDU-", {5, 5}},
      {"a release with nothing held only moves", {{'r', {4, 4}}, {'p', {6, 6}}}, "DH", {6, 6}},
      {"a second press while held only moves", {{'p', {1, 1}}, {'p', {7, 7}}, {'r', {8, 8}}}, "DU", {8, 8}},
      {"moves alone never wait", {{'m', {1, 1}}, {'m', {9, 9}}}, "-", {9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input::Reset();
    for (auto [kind, pos] : c.fed) {
      if (kind == 'p') Input::PointerPress(pos);
      if (kind == 'm') Input::PointerMove(pos);
      if (kind == 'r') Input::PointerRelease(pos);
    }
    std::string got;
    Vec2 last{};
    for (const Frame& f : Frames(static_cast<int>(c.frames.size()))) {
      got += f.down ? 'D' : f.up ? 'U' : f.held ? 'H' : '-';
      last = f.pos;
    }
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(last, c.lastPos);
  }
}

TEST_F(InputQueueTest, FedDuringAFrameBeforeAnyChangeCountsForThatFrame) {
  // An input script feeds at the start of a frame: the press is seen at once.
  Input::EndFrame();
  Input::PointerPress({3, 3});
  EXPECT_TRUE(Input::GetPointerDown());
  EXPECT_EQ(Input::PendingPointerEvents(), 0u);
  Input::PointerRelease({3, 3});
  EXPECT_FALSE(Input::GetPointerUp()) << "one change a frame";
  EXPECT_EQ(Input::PendingPointerEvents(), 1u);
  Input::Reset();
  EXPECT_EQ(Input::PendingPointerEvents(), 0u);
  EXPECT_FALSE(Input::GetPointer());
}

// A real window: a click whose press and release the event pump finds together.
TEST_F(InputQueueTest, AQuickClickThroughTheWindowsEventPumpIsNotLost) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  if (!test::OpenTestWindow(window, 200, 300, &err)) GTEST_SKIP() << err;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  Input::Reset();
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 50;
    e.button.y = 100;  // window coordinates: from the top
    SDL_PushEvent(&e);
  }
  window.PumpEvents();
  auto f = Frames(2);
  EXPECT_TRUE(f[0].down && f[0].held);
  EXPECT_TRUE(f[1].up && !f[1].held);
  float sx = static_cast<float>(window.Width()) / 200, sy = static_cast<float>(window.Height()) / 300;
  EXPECT_NEAR(f[0].pos.x, 50 * sx, 1);
  EXPECT_NEAR(f[0].pos.y, window.Height() - 100 * sy, 1) << "screen points count from the bottom";
  window.Close();
}

}  // namespace
