// The skin shop's 3D figure: it follows the flat figure's items and turn, and
// the flat stand-in goes only once the preview's texture has been drawn.
#include <gtest/gtest.h>

#include "engine/render/RenderTexture.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/ShopPage.h"
#include "ui/menus/ShopUnitPreview.h"
#include "ui/menus/UnitPreview.h"
#include "units/Companions.h"

using namespace fh;

namespace {

class ShopUnitPreviewTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
};

TEST_F(ShopUnitPreviewTest, FollowsTheStandInsItemsAndTurnAndReplacesItOnceDrawn) {
  Tap("MainMenuUI/ShopButton");
  Run(0.4);
  ShopPage* shop = engine.scene().FindObjectOfType<ShopPage>();
  ASSERT_NE(shop, nullptr);
  GameObject* node = FindPath("ShopPage/CharacterPreview");
  ASSERT_NE(node, nullptr);
  auto* follow = node->GetComponent<ShopUnitPreview>();
  ASSERT_NE(follow, nullptr);
  ASSERT_NE(follow->Preview, nullptr);
  UnitPreview* preview = follow->Preview;
  GameObject* standIn = shop->CharacterTransform->gameObject();
  // The picture takes no touches from the cells and tabs around it.
  EXPECT_FALSE(preview->GetImage()->raycastTarget);

  Run(0.5);
  CharacterInventory* inv = shop->CharacterInventory;
  EXPECT_EQ(preview->Skin(), (SkinChoice{inv->WeaponId(), inv->OutfitId(), inv->ShieldId()}));
  EXPECT_NEAR(preview->yaw, shop->CharacterTransform->LocalEulerAngles().y, 0.5f);
  inv->SetWeapon(2);
  inv->SetShield(1);
  Run(0.1);
  EXPECT_EQ(preview->Skin().weapon, 2);
  EXPECT_EQ(preview->Skin().shield, 1);

  // Headless nothing draws the texture: the stand-in stays.
  EXPECT_EQ(preview->Texture()->RenderCount(), 0);
  EXPECT_TRUE(standIn->activeSelf());
  preview->Texture()->MarkRendered();  // as the window's frame does
  Run(0.1);
  EXPECT_FALSE(standIn->activeSelf());
  EXPECT_TRUE(follow->StandInHidden());
  // The turntable still turns the preview.
  float yaw = preview->yaw;
  Run(1.0);
  EXPECT_GT(std::fabs(preview->yaw - yaw), 5.0f);
}

}  // namespace
