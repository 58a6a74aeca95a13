// The editor in a window under X: a building dragged with the mouse and saved
// with Ctrl+S lands in the file; play mode starts a battle.
#include <gtest/gtest.h>

#include <SDL.h>

#include "battle/GameController.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "leveldata/LevelDTO.h"
#include "tests/TestUtil.h"
#include "tests/render/XDisplay.h"
#include "ui/editor/LevelEditor.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

// The X pointer really moves (the panels read its position), and so does the game's.
void Push(Uint32 type, int x, int y) {
  // Motion goes through a warp because the real pointer has to move, and SDL itself then generates
  // the motion event, so nothing is queued here by hand. The coordinates are relative to the
  // window of the current GL context, so the editor's window must already exist when this is
  // called.
  if (type == SDL_MOUSEMOTION) {
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), x, y);
    return;
  }
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
  }
  SDL_PushEvent(&e);
}

// The modifier state set here is global to SDL and stays until the next call, so a chord has to
// end with a release that passes KMOD_NONE. The key symbol is looked up from the scancode through
// the current keyboard layout.
void PushKey(SDL_Scancode code, bool down, Uint16 mod) {
  SDL_SetModState(static_cast<SDL_Keymod>(mod));  // the panels read the modifiers from SDL's state
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(LevelEditorWindowTest, DragABuildingAndSaveIt) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  TempDir dir;
  fs::path file = dir.path() / "Level3.json";
  fs::copy_file(Resources::Root() / "LevelsJSON" / "Level3.json", file);
  std::string before = ReadText(file);
  auto original = ParseLevelDTO(before, "Level3", nullptr);
  ASSERT_TRUE(original);
  // One past the last index stands for no building found; the loop below stops as soon as pick
  // holds a real index, and an assertion after the run rejects the sentinel.
  size_t pick = original->Buildings.size();

  LevelEditorOptions o;
  o.file = file;
  o.width = 1400;
  o.height = 900;
  int x = 0, y = 0;
  o.beforeFrame = [&](int frame) {
    if (frame == 5) {
      // A building on screen clear of the panels (window coordinates: top-left origin).
      auto* cam = GameController::Instance->GetCameraController()->gameObject()->GetComponent<Camera>();
      for (size_t i = 0; i < original->Buildings.size() && pick == original->Buildings.size(); ++i) {
        const BuildingDTO& b = original->Buildings[i];
        Vec3 p = cam->WorldToScreenPoint({b.PX, 0, b.PZ});
        x = static_cast<int>(p.x);
        // Screen points have their origin at the bottom, so y is flipped with the window height
        // set above: a point at 600 becomes window row 300.
        y = 900 - static_cast<int>(p.y);
        if (x > 450 && x < 900 && y > 200 && y < 850) pick = i;
      }
      Push(SDL_MOUSEMOTION, x, y);
      Push(SDL_MOUSEBUTTONDOWN, x, y);
    }
    // Ten moves of 4 pixels, from x + 4 on frame 6 to x + 40 on frame 15, so the release on frame
    // 16 comes where the pointer already is.
    if (frame > 5 && frame <= 15) Push(SDL_MOUSEMOTION, x + (frame - 5) * 4, y);
    if (frame == 16) Push(SDL_MOUSEBUTTONUP, x + 40, y);
    if (frame == 20) {
      PushKey(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
      PushKey(SDL_SCANCODE_S, true, KMOD_LCTRL);
    }
    // S is let go first, while Ctrl still counts as held; the Ctrl release then clears the
    // modifier state.
    if (frame == 21) {
      PushKey(SDL_SCANCODE_S, false, KMOD_LCTRL);
      PushKey(SDL_SCANCODE_LCTRL, false, KMOD_NONE);
    }
    return frame < 25;
  };
  std::string err;
  int rc = RunLevelEditor(o, &err);
  if (rc != 0 && err.find("no display") != std::string::npos) GTEST_SKIP() << err;  // the X server went away
  ASSERT_EQ(rc, 0) << err;
  auto after = ParseLevelDTO(ReadText(file), "saved", &err);
  ASSERT_TRUE(after) << err;
  ASSERT_EQ(after->Buildings.size(), original->Buildings.size());
  ASSERT_LT(pick, original->Buildings.size()) << "no building clear of the panels";
  EXPECT_GT(after->Buildings[pick].PX, original->Buildings[pick].PX + 0.3f) << "dragged to the right";
  EXPECT_NEAR(after->Buildings[pick].PZ, original->Buildings[pick].PZ, 0.3f);
  // Everything else is as it was.
  LevelDTO expect = *original;
  expect.Buildings[pick].PX = after->Buildings[pick].PX;
  expect.Buildings[pick].PZ = after->Buildings[pick].PZ;
  EXPECT_EQ(*after, expect);
}

TEST(LevelEditorWindowTest, PlaysTheLevelAndComesBack) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  TempDir dir;
  fs::path file = dir.path() / "Level2.json";
  fs::copy_file(Resources::Root() / "LevelsJSON" / "Level2.json", file);
  LevelEditorOptions o;
  o.file = file;
  o.width = 600;
  o.height = 800;
  o.play = true;
  bool battled = false;
  o.beforeFrame = [&](int frame) {
    // Sampled once, before F5 is sent; Instance is tested first because it may be null.
    if (frame == 30) battled = GameController::Instance && GameController::Instance->CurrentState() == GameState::Playing;
    if (frame == 31) {
      PushKey(SDL_SCANCODE_F5, true, KMOD_NONE);
    }
    if (frame == 32) PushKey(SDL_SCANCODE_F5, false, KMOD_NONE);
    return frame < 36;
  };
  o.screenshot = dir.path() / "back.png";
  o.afterFrames = 35;
  std::string err;
  int rc = RunLevelEditor(o, &err);
  if (rc != 0 && err.find("no display") != std::string::npos) GTEST_SKIP() << err;
  ASSERT_EQ(rc, 0) << err;
  EXPECT_TRUE(battled);
  EXPECT_TRUE(fs::exists(o.screenshot));
  // The text is compared with the resource file the working copy was made from, so even a re-save
  // with other formatting would fail.
  EXPECT_EQ(ReadText(file), ReadText(Resources::Root() / "LevelsJSON" / "Level2.json")) << "playing saves nothing";
}

}  // namespace
