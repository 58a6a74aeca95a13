// The store page and popup drawn in a real window: the top of the list, the
// list scrolled, a purchase with the purchase sheet over it, and the store
// popup over a purchase popup. With FORTHOLD_SHOT_DIR set, each picture is
// written there (store-*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "engine/ui/ScrollRect.h"
#include "services/PurchaseController.h"
#include "tests/render/ShotWindow.h"
#include "tests/render/XDisplay.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/StorePage.h"

using namespace fh;

namespace {

class StoreXvfbTest : public test::ShellFixture {};

TEST_F(StoreXvfbTest, DrawsTheStorePageScrolledDuringAPurchaseAndThePopup) {
  test::ShotWindow window;
  if (!window.Open()) GTEST_SKIP() << window.Why();
  auto shot = [&](const std::string& name) { return window.Shot(name); };
  auto has = test::ShotWindow::Has;
  Launched();
  for (int i = 0; i < 120 && !(PurchaseController::Instance && PurchaseController::Instance->IsInitialized); ++i)
    Frame();
  User().SetGold(240);
  Tap("MainMenuUI/StoreTabButton");
  Run(0.7);
  auto top = shot("store-top");
  EXPECT_TRUE(has(top, "STORE"));
  EXPECT_TRUE(has(top, "GET"));
  EXPECT_TRUE(has(top, "SPECIAL OFFER"));
  EXPECT_FALSE(has(top, "REMOVE ADS")) << "below the list's end: clipped away";

  StorePageUI* page = engine.scene().FindObjectsOfType<StorePageUI>().at(0);
  page->ScrollRect->SetVerticalNormalizedPosition(0);
  Run(0.2);
  auto bottom = shot("store-scrolled");
  EXPECT_TRUE(has(bottom, "REMOVE ADS"));
  EXPECT_FALSE(has(bottom, "SPECIAL OFFER"));

  page->ScrollRect->SetVerticalNormalizedPosition(0.55f);
  Run(0.2);
  Tap("StorePage/Product_forthold.gold3");
  Run(0.3);
  auto sheet = shot("store-purchase");
  EXPECT_TRUE(has(sheet, "BUY"));
  Tap("PurchaseSheetUI/CancelButton");
  Run(0.3);

  User().SetGold(40);
  Tap("MainMenuUI/MainTabButton");
  Run(0.6);
  Popups().ShowBuyGoldFreezePopup(nullptr);
  Run(0.4);
  Tap("BuyGoldFreezePopup/BuyButton");
  Run(0.4);
  auto popup = shot("store-popup");
  EXPECT_TRUE(has(popup, "STORE"));
  EXPECT_TRUE(has(popup, "8000"));
  engine.scene().Clear();
}

}  // namespace
