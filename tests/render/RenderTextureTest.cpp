#include <gtest/gtest.h>

#include <array>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlBackend.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "tests/render/XDisplay.h"

using namespace fh;

namespace {

struct Rig {
  Camera* camera;
  MeshRenderer* model;
  std::shared_ptr<RenderTexture> texture;
};

// A camera at `at` looking along +z (or turned by `yaw`) into a texture, and
// an unlit model in front of it on the offscreen layer.
Rig MakeRig(Scene& scene, Vec3 at, MeshPtr mesh, Color background, int w = 64, int h = 64) {
  Rig r;
  r.texture = std::make_shared<RenderTexture>(w, h, "target");
  GameObject* cam = scene.CreateObject("PreviewCamera");
  cam->transform().SetPosition(at + Vec3{0, 0, -5});
  r.camera = cam->AddComponent<Camera>();
  r.camera->targetTexture = r.texture;
  r.camera->cullingMask = 1u << kOffscreenLayer;
  r.camera->backgroundColor = background;
  r.camera->farClip = 20;
  r.camera->depth = -10;  // lower than the main camera's: still never Main()
  GameObject* model = scene.CreateObject("PreviewModel");
  model->transform().SetPosition(at);
  model->SetLayer(kOffscreenLayer);
  r.model = model->AddComponent<MeshRenderer>(std::move(mesh), Material{"unlit", Color::White(), true});
  return r;
}

MeshPtr RedBox(float size) {
  return MeshBuilder().SetColor(Color(1, 0, 0)).Box({}, {size, size, size}).Build("red box");
}

TEST(RenderTextureTest, AnOffscreenCameraDrawsItsLayerIntoItsTextureAndIsNeverMain) {
  Engine engine;
  GameObject* mainGo = engine.scene().CreateObject("MainCamera");
  auto* main = mainGo->AddComponent<Camera>();
  MeshPtr ground = MeshBuilder().Box({}, {4, 0.2f, 4}).Build("ground");
  engine.scene().CreateObject("Ground")->AddComponent<MeshRenderer>(ground, Material{});
  Rig rig = MakeRig(engine.scene(), {100, 0, 0}, RedBox(2), Color(0, 1, 0), 64, 32);
  EXPECT_EQ(Camera::Main(), main);
  EXPECT_FLOAT_EQ(rig.camera->Aspect(), 2.0f) << "the texture's shape, not the screen's";

  Renderer renderer;
  engine.Step();
  renderer.Render();
  const RenderFrame& f = renderer.LastFrame();
  ASSERT_EQ(f.batches.size(), 1u);
  EXPECT_EQ(f.batches[0].mesh, ground.get()) << "the preview's model stays out of the main view";
  ASSERT_EQ(f.offscreen.size(), 1u);
  ASSERT_EQ(f.offscreen[0].batches.size(), 1u);
  EXPECT_EQ(f.offscreen[0].batches[0].mesh, rig.model->mesh.get());
  EXPECT_EQ(f.offscreen[0].target, rig.texture);
  EXPECT_EQ(rig.texture->RenderCount(), 1);
  EXPECT_EQ(renderer.Stats().offscreenPasses, 1);
  EXPECT_EQ(renderer.Stats().instances, 2);
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  EXPECT_FALSE(renderer.Backend().ReadTexturePixels(*rig.texture, w, h, px)) << "headless keeps no pixels";

  // Continuous by default; a camera that draws on request draws only then.
  renderer.Render();
  EXPECT_EQ(rig.texture->RenderCount(), 2);
  rig.camera->renderContinuously = false;
  rig.camera->CancelRenderRequest();
  renderer.Render();
  renderer.Render();
  EXPECT_EQ(rig.texture->RenderCount(), 2);
  EXPECT_TRUE(renderer.LastFrame().offscreen.empty());
  rig.camera->RequestRender();
  renderer.Render();
  renderer.Render();
  EXPECT_EQ(rig.texture->RenderCount(), 3);
  // A back-end that lost the pixels gets them drawn again.
  rig.texture->MarkContentLost();
  renderer.Render();
  EXPECT_EQ(rig.texture->RenderCount(), 4);
}

TEST(RenderTextureTest, AnImageCarriesItsTextureIntoTheDrawListAndHingesIntoTheInstances) {
  Engine engine;
  auto tex = std::make_shared<RenderTexture>(32, 32, "picture");
  GameObject* canvas = UiFactory::CanvasRoot("UI", 0);
  GameObject* node = UiFactory::Panel("Avatar", canvas, {0.5f, 0.5f}, {0, 0}, {200, 200}, Color::White(), 100);
  node->GetComponent<Image>()->texture = tex;
  auto* limb = engine.scene().CreateObject("Limb")->AddComponent<MeshRenderer>(RedBox(1), Material{});
  limb->jointAngles = {90, 0, -45, 0};
  engine.Step();
  RenderFrame f;
  Renderer::BuildFrame(f, 1080, 1920);
  ASSERT_FALSE(f.overlay.commands.empty());
  EXPECT_EQ(f.overlay.commands.back().texture, tex.get());
  ASSERT_EQ(f.batches.size(), 1u);
  EXPECT_NEAR(f.batches[0].instances[0].joints[0], kPi / 2, 1e-5f);
  EXPECT_NEAR(f.batches[0].instances[0].joints[2], -kPi / 4, 1e-5f);
  // A bad size cannot ask for a huge or empty target.
  EXPECT_EQ(RenderTexture(0, 100000).Width(), 1);
  EXPECT_EQ(RenderTexture(0, 100000).Height(), 4096);
}

// Under a private X server: a known colour drawn into a target is read back,
// and an Image shows it on the screen.
TEST(RenderTextureTest, GlDrawsIntoTheTargetAndTheImageShowsIt) {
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
    Rig rig = MakeRig(engine.scene(), {0, 0, 0}, RedBox(2), Color(0, 1, 0));
    // A bar hanging from hinge 1, seen from the side.
    MeshPtr bar = MeshBuilder().SetColor(Color(1, 0, 0)).SetJoint(1, {0, 0, 0}).Box({0, -0.75f, 0}, {0.2f, 1.5f, 0.2f}).Build("bar");
    Rig side = MakeRig(engine.scene(), {100, 0, 0}, bar, Color(0, 0, 1));
    side.camera->transform()->SetPosition({105, 0, 0});
    side.camera->transform()->SetEulerAngles({0, -90, 0});
    GameObject* canvas = UiFactory::CanvasRoot("UI", 0);
    GameObject* shown = UiFactory::Panel("Shown", canvas, {0.5f, 0.5f}, {0, 0}, {540, 960}, Color::White());
    shown->GetComponent<Image>()->texture = rig.texture;
    engine.Step();
    renderer.Render();

    auto pixel = [](const std::vector<unsigned char>& px, int w, int x, int y) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto red = [](std::array<int, 3> c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(renderer.Backend().ReadTexturePixels(*rig.texture, w, h, px));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_TRUE(red(pixel(px, w, 32, 32))) << "the box in the middle of the target";
    auto corner = pixel(px, w, 2, 2);
    EXPECT_TRUE(corner[1] > 200 && corner[0] < 60) << "the camera's background around it";

    ASSERT_TRUE(renderer.Backend().ReadPixels(w, h, px));
    EXPECT_TRUE(red(pixel(px, w, w / 2, h / 2))) << "the Image shows the texture";
    auto edge = pixel(px, w, 3, 3);
    EXPECT_LT(edge[0] + edge[1] + edge[2], 60) << "outside the Image: the empty screen";

    // The hinge turns the bar from hanging down to lying sideways.
    ASSERT_TRUE(renderer.Backend().ReadTexturePixels(*side.texture, w, h, px));
    EXPECT_TRUE(red(pixel(px, w, 32, 44)));
    side.model->jointAngles[0] = 90;
    renderer.Render();
    ASSERT_TRUE(renderer.Backend().ReadTexturePixels(*side.texture, w, h, px));
    EXPECT_FALSE(red(pixel(px, w, 32, 44)));
    EXPECT_TRUE(red(pixel(px, w, 20, 32)) || red(pixel(px, w, 44, 32)));
    EXPECT_GE(renderer.Stats().offscreenPasses, 2);
    engine.scene().Clear();
  }
  window.Close();
}

}  // namespace
