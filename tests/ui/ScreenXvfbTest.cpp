#include <gtest/gtest.h>

#include <array>
#include <set>

#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "tests/render/XDisplay.h"
#include "tests/ui/ScreenFixture.h"

using namespace fh;

namespace {

class ScreenXvfbTest : public test::ScreenFixture {};

// A level drawn in a real window: the picture has the battlefield's colours and the HUD's texts.
TEST_F(ScreenXvfbTest, RendersALevelWithItsHud) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  if (!test::OpenTestWindow(window, 270, 480, &err)) GTEST_SKIP() << err;
  {
    OpenLevel("screen/three_buildings.json", 5);
    auto backend = MakeGlBackend(&err);
    ASSERT_TRUE(backend) << err;
    Renderer renderer(std::move(backend));
    engine.Advance(2.6);  // past the first income tick
    renderer.Render();
    auto texts = renderer.LastFrame().overlay.Texts();
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("LEVEL 5"));
    EXPECT_TRUE(has("10")) << "tower health";
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(renderer.Backend().ReadPixels(w, h, px));
    ASSERT_EQ(w, window.Width());
    auto at = [&](int x, int y) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Not blank: many colours, and the side colours of the tiles among them.
    std::set<int> colours;
    int blueish = 0, reddish = 0;
    for (int y = 0; y < h; y += 2)
      for (int x = 0; x < w; x += 2) {
        auto c = at(x, y);
        colours.insert((c[0] / 16) << 8 | (c[1] / 16) << 4 | (c[2] / 16));
        blueish += c[2] > 180 && c[0] < 140;
        reddish += c[0] > 180 && c[1] < 140 && c[2] < 140;
      }
    EXPECT_GT(colours.size(), 40u);
    EXPECT_GT(blueish, 50);
    EXPECT_GT(reddish, 50);
    // The top bar's white text ("LEVEL 5") is drawn over its dark pill.
    int white = 0;
    for (int y = 0; y < h / 10; ++y)
      for (int x = w / 3; x < w * 2 / 3; ++x) {
        auto c = at(x, y);
        white += c[0] > 220 && c[1] > 220 && c[2] > 220;
      }
    EXPECT_GT(white, 20);
    engine.scene().Clear();
  }
  window.Close();
}

}  // namespace
