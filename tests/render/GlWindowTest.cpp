#include <gtest/gtest.h>

#include <array>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlBackend.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "tests/render/XDisplay.h"

using namespace fh;

namespace {

// Draws a small scene through OpenGL and reads the pixels back.
TEST(GlWindowTest, DrawsMeshesAndUiIntoTheWindow) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  if (!test::OpenTestWindow(window, 270, 480, &err)) GTEST_SKIP() << err;
  {
    Engine engine;
    auto backend = MakeGlBackend(&err);
    ASSERT_TRUE(backend) << err;
    Renderer renderer(std::move(backend));
    auto* camGo = engine.scene().CreateObject("Camera");
    camGo->transform().SetPosition({0, 10, -6});
    camGo->transform().SetEulerAngles({60, 0, 0});
    auto* cam = camGo->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 1);
    auto* box = engine.scene().CreateObject("box");
    box->AddComponent<MeshRenderer>(MeshBuilder().Box({0, 0.5f, 0}, {3, 1, 3}).Build("box"), Material{"red", Color(1, 0, 0)});
    GameObject* canvas = UiFactory::CanvasRoot("HUD", 0);
    UiFactory::Panel("bar", canvas, {0.5f, 1}, {0, -100}, {1080, 200}, Color(0, 1, 0));
    UiFactory::Label("t", canvas, {0.5f, 0}, {0, 200}, {800, 200}, "1234", 150, Color::White());
    engine.Step();
    renderer.Render();
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(renderer.Backend().ReadPixels(w, h, px));
    ASSERT_EQ(w, window.Width());
    auto at = [&](int x, int y) {  // y from the top
      const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto centre = at(w / 2, h / 2);
    EXPECT_GT(centre[0], 100) << "the red box is in the middle";
    EXPECT_LT(centre[2], 80);
    auto top = at(w / 2, 5);
    EXPECT_GT(top[1], 200) << "the green bar covers the top";
    EXPECT_LT(top[0], 50);
    // Somewhere in the label's band there are white text pixels.
    int white = 0;
    for (int y = h - h * 200 / 1920 - 20; y < h - h * 200 / 1920 + 20; ++y)
      for (int x = 0; x < w; ++x) {
        auto c = at(x, y);
        white += c[0] > 200 && c[1] > 200 && c[2] > 200;
      }
    EXPECT_GT(white, 30);
    EXPECT_GE(renderer.Stats().drawCalls, 2);
  }
  window.Close();
}

// A mesh shared between windows (as the unit and building meshes are) is
// uploaded again for each new context instead of drawing with the handles of
// a context that is gone. The windows live in a child process that ends with
// _exit: two GL contexts leave driver threads behind that the leak check at
// exit does not always survive on a loaded machine.
TEST(GlWindowTest, SharedMeshDrawsInEveryNewContext) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static const std::shared_ptr<Mesh> shared = MeshBuilder().Box({0, 0.5f, 0}, {3, 1, 3}).Build("shared box");
    for (int round = 0; round < 2; ++round) {
      Window window;
      std::string err;
      if (!test::OpenTestWindow(window, 270, 480, &err)) _exit(2);
      {
        Engine engine;
        auto backend = MakeGlBackend(&err);
        if (!backend) _exit(2);
        Renderer renderer(std::move(backend));
        auto* camGo = engine.scene().CreateObject("Camera");
        camGo->transform().SetPosition({0, 10, -6});
        camGo->transform().SetEulerAngles({60, 0, 0});
        camGo->AddComponent<Camera>()->backgroundColor = Color(0, 0, 1);
        engine.scene().CreateObject("box")->AddComponent<MeshRenderer>(shared, Material{"red", Color(1, 0, 0)});
        engine.Step();
        renderer.Render();
        int w = 0, h = 0;
        std::vector<unsigned char> px;
        if (!renderer.Backend().ReadPixels(w, h, px)) _exit(2);
        const unsigned char* c = &px[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4];
        if (c[0] <= 100 || c[2] >= 80) _exit(10 + round);  // no red box in the middle
        engine.scene().Clear();
      }
      window.Close();
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the drawing process died";
  int code = WEXITSTATUS(status);
  if (code == 2) GTEST_SKIP() << "no GL window in the child process";
  EXPECT_EQ(code, 0) << "window " << (code - 10 + 1) << " drew no red box in the middle";
}

}  // namespace
