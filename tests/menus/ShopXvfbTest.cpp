// The skin shop drawn in a real window under a private X server: each tab,
// the highlight of a random unlock and the page after it. With
// FORTHOLD_SHOT_DIR set, each picture is written there (shop-*.png).
#include <gtest/gtest.h>

#include <set>

#include "tests/render/ShotWindow.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/ShopPage.h"

using namespace fh;

namespace {

class ShopXvfbTest : public test::ShellFixture {};

// Distinct colours of the frame's upper middle band (the item grid), 16 levels a channel.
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
  test::ShotWindow window;
  if (!window.Open()) GTEST_SKIP() << window.Why();
  auto has = test::ShotWindow::Has;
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
  auto weapons = window.Shot("shop-weapons");
  EXPECT_TRUE(has(weapons, "SHOP"));
  EXPECT_TRUE(has(weapons, "WEAPONS"));
  EXPECT_TRUE(has(weapons, "420"));
  // Seven item pictures and two padlocks: many colours, not a flat panel.
  EXPECT_GT(GridColours(window.renderer()), 40u);
  Tap("ShopPage/OutfitsTab");
  Run(0.2);
  window.Shot("shop-outfits");
  Tap("ShopPage/ShieldsTab");
  Run(0.2);
  window.Shot("shop-shields");

  Tap("ShopPage/WeaponsTab");
  Run(0.2);
  ShopPage* shop = engine.scene().FindObjectOfType<ShopPage>();
  ASSERT_NE(shop, nullptr);
  Tap("ShopPage/UnlockRandomButton");
  Run(0.3);
  ASSERT_TRUE(shop->IsRandomPickStarted());
  window.Shot("shop-highlight");
  Run(2.85);
  ASSERT_FALSE(shop->IsRandomPickStarted());
  Frame();  // the sparks on their way out
  EXPECT_TRUE(has(window.Shot("shop-unlocked"), "320"));
  engine.scene().Clear();
}

}  // namespace
