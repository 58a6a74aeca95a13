#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "tests/shell/ShellFixture.h"
#include "ui/battle/UnitFigure.h"
#include "ui/menus/ProfilePictureUI.h"
#include "ui/menus/UnitPreview.h"

using namespace fh;

namespace {

class ProfilePictureTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
  // Frames with a headless renderer drawing each, as a window would.
  void Draw(int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      renderer.Render();
    }
  }
  UnitPreview* Preview() {
    GameObject* node = engine.scene().Find("ProfilePicture");
    return node ? node->GetComponent<UnitPreview>() : nullptr;
  }
  Renderer renderer;
};

TEST_F(ProfilePictureTest, DrawnOncePerLaunchAndAgainWhenTheSkinChanges) {
  Draw(3);
  UserController& user = *cm->UserController;
  ASSERT_TRUE(user.ProfilePicture);
  std::shared_ptr<RenderTexture> picture = user.ProfilePicture;
  EXPECT_EQ(picture->RenderCount(), 1);
  // The round avatar on the menu shows it.
  ASSERT_NE(Preview(), nullptr);
  Image* image = Preview()->GetImage();
  EXPECT_EQ(image->texture, picture);
  EXPECT_GT(image->cornerRadius, 0);
  Draw(30);
  EXPECT_EQ(picture->RenderCount(), 1) << "a still picture is not drawn every frame";

  user.SetSelectedWeapon(4);
  user.SetSelectedShield(7);
  Draw(2);
  EXPECT_EQ(picture->RenderCount(), 2) << "two changes in one frame: one drawing";
  EXPECT_EQ(Preview()->Model()->mesh, UnitFigure::Mesh(CharacterType::Swordman, TeamColor::Blue, {4, 0, 7}));

  // Back on the menu later in the same launch: the same picture, not drawn again.
  cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
  Frame();
  for (int i = 0; i < 300 && (engine.scene().Name() != "MenuScene" || cm->SceneLoadingController->IsChangingScene()); ++i) {
    Frame();
    renderer.Render();
  }
  Draw(5);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(user.ProfilePicture, picture);
  EXPECT_EQ(Preview()->GetImage()->texture, picture);
  EXPECT_EQ(picture->RenderCount(), 2);
  EXPECT_EQ(Preview()->Model()->mesh, UnitFigure::Mesh(CharacterType::Swordman, TeamColor::Blue, {4, 0, 7}));
}

// The first menu left before any frame was drawn: the next menu draws the picture.
TEST_F(ProfilePictureTest, AMenuLeftUndrawnLeavesThePictureToTheNextOne) {
  ASSERT_TRUE(cm->UserController->ProfilePicture);
  std::shared_ptr<RenderTexture> picture = cm->UserController->ProfilePicture;
  EXPECT_EQ(picture->RenderCount(), 0);
  cm->SceneLoadingController->OpenScene("MenuScene", SceneTransition::Black);
  Frame();
  ASSERT_TRUE(RunToScene("MenuScene"));
  Draw(3);
  EXPECT_EQ(cm->UserController->ProfilePicture, picture);
  EXPECT_EQ(picture->RenderCount(), 1);
}

TEST_F(ProfilePictureTest, ThePreviewFollowsItsSettersAndTurnsOnlyWhenAsked) {
  Draw(2);
  GameObject* node = UiFactory::Node("CharacterPreview", engine.scene().Find("MainPage"), {0.5f, 0.5f}, {0, 0}, {400, 600});
  auto* preview = node->AddComponent<UnitPreview>();
  preview->SetWeapon(2);
  preview->SetOutfit(5);
  preview->SetShield(3);
  Draw(2);
  int drawn = preview->Texture()->RenderCount();
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(preview->Model()->mesh, UnitFigure::Mesh(CharacterType::Swordman, TeamColor::Blue, {2, 5, 3}));
  EXPECT_EQ(preview->Model()->gameObject()->layer(), kOffscreenLayer);
  // As the shop's model: an outfit of -1 keeps the shown one, a shield of -1 takes it off.
  preview->SetOutfit(-1);
  preview->SetShield(-1);
  preview->SetColor(TeamColor::Red);
  Draw(1);
  EXPECT_EQ(preview->Model()->mesh, UnitFigure::Mesh(CharacterType::Swordman, TeamColor::Red, {2, 5, -1}));
  preview->turnSpeed = 20;
  Draw(60);
  EXPECT_NEAR(preview->yaw, 20 + 20, 0.5f);
  EXPECT_EQ(preview->Texture()->RenderCount(), drawn + 1 + 60);
  // Gone with its node: camera and model too.
  Camera* cam = preview->PreviewCamera();
  ASSERT_NE(cam, nullptr);
  engine.scene().Destroy(node);
  Draw(1);
  EXPECT_EQ(engine.scene().Find("CharacterPreviewRig"), nullptr);
}

}  // namespace
