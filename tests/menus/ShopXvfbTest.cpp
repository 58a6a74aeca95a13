// The skin shop drawn in a real window under a private X server: each tab,
// the highlight of a random unlock and the page after it. With
// FORTHOLD_SHOT_DIR set, each picture is written there (shop-*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "tests/render/XDisplay.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/ShopPage.h"

using namespace fh;

namespace {

class ShopXvfbTest : public test::ShellFixture {};

// Distinct colours of the frame's middle band (the item grid), 16 levels a channel.
size_t GridColours(Renderer& renderer) {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  if (!renderer.Backend().ReadPixels(w, h, px)) return 0;
  std::set<int> colours;
  for (int y = h / 5; y < h / 2; y += 2)
    for (int x = 0; x < w; x += 2) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      colours.insert((p[0] / 16) << 8 | (p[1] / 16) << 4 | (p[2] / 16));
    }
  return colours.size();
}

TEST_F(ShopXvfbTest, DrawsEachTabTheHighlightAndTheUnlock) {
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  const char* shots = std::getenv("FORTHOLD_SHOT_DIR");
  int w = shots ? 1080 : 270, h = shots ? 1920 : 480;
  if (!test::OpenTestWindow(window, w, h, &err)) GTEST_SKIP() << err;
  {
    auto backend = MakeGlBackend(&err);
    ASSERT_TRUE(backend) << err;
    Renderer renderer(std::move(backend));
    auto shot = [&](const char* name) {
      renderer.Render();
      if (shots) {
        std::string e;
        EXPECT_TRUE(renderer.SaveScreenshot(std::filesystem::path(shots) / (std::string(name) + ".png"), &e)) << e;
      }
      return renderer.LastFrame().overlay.Texts();
    };
    auto has = [](const std::vector<std::string>& texts, const std::string& t) {
      return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    Launched();
    User().SetGold(420);
    User().SetWeaponInventory({0, 1, 2, 3, 5, 6, 8});
    User().SetSelectedWeapon(5);
    User().SetOutfitInventory({0, 1, 2, 3, 4, 5, 6, 7, 8});
    User().SetSelectedOutfit(2);
    User().SetShieldInventory({0, 1, 2, 3, 4, 5, 6, 7});
    User().SetSelectedShield(6);
    Tap("MainMenuUI/ShopButton");
    Run(0.5);
    auto weapons = shot("shop-weapons");
    EXPECT_TRUE(has(weapons, "SHOP"));
    EXPECT_TRUE(has(weapons, "WEAPONS"));
    EXPECT_TRUE(has(weapons, "420"));
    // Seven item pictures and two padlocks: many colours, not a flat panel.
    EXPECT_GT(GridColours(renderer), 40u);
    Tap("ShopPage/OutfitsTab");
    Run(0.2);
    shot("shop-outfits");
    Tap("ShopPage/ShieldsTab");
    Run(0.2);
    shot("shop-shields");

    Tap("ShopPage/WeaponsTab");
    Run(0.2);
    ShopPage* shop = engine.scene().FindObjectOfType<ShopPage>();
    ASSERT_NE(shop, nullptr);
    Tap("ShopPage/UnlockRandomButton");
    Run(0.3);
    ASSERT_TRUE(shop->IsRandomPickStarted());
    shot("shop-highlight");
    Run(2.85);
    ASSERT_FALSE(shop->IsRandomPickStarted());
    Frame();  // the sparks on their way out
    EXPECT_TRUE(has(shot("shop-unlocked"), "320"));
    engine.scene().Clear();
  }
  window.Close();
}

}  // namespace
