/*
 * Checks the camera, the renderer's frame data, particles, world text, PNG files and window size
 * parsing without opening a window. Tests fill a scene, call Render and read the statistics and
 * the last frame instead of pixels. Camera results depend on the process-wide screen size, which
 * the fixture sets and puts back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/platform/Window.h"
#include "tests/TestUtil.h"

using namespace fh;

namespace {

class RenderTest : public ::testing::Test {
 protected:
  // Half the usual 1080x1920 in each direction, so the aspect ratio stays 9:16. The destructor
  // restores the size for tests that run later.
  RenderTest() { Screen::SetSize(540, 960); }
  ~RenderTest() override { Screen::SetSize(1080, 1920); }
  Camera* MakeCamera(Vec3 pos, Vec3 euler) {
    auto* go = engine.scene().CreateObject("Camera");
    go->transform().SetPosition(pos);
    go->transform().SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  Engine engine;
};

TEST_F(RenderTest, WorldToViewportAndRaysAgree) {
  Camera* cam = MakeCamera({0, 20, -12}, {60, 0, 0});
  ASSERT_EQ(Camera::Main(), cam);
  // The point straight ahead is the centre of the view.
  Vec3 ahead = cam->transform()->Position() + cam->transform()->Forward() * 10;
  Vec3 c = cam->WorldToViewportPoint(ahead);
  EXPECT_NEAR(c.x, 0.5f, 1e-4);
  EXPECT_NEAR(c.y, 0.5f, 1e-4);
  EXPECT_NEAR(c.z, 10, 1e-3);
  // Screen right is world +x, screen up is further along +z for a camera tilted down.
  EXPECT_GT(cam->WorldToViewportPoint({3, 0, 0}).x, cam->WorldToViewportPoint({0, 0, 0}).x);
  // Together with the line above, this fixes the directions, which a mirrored or flipped
  // projection would get wrong even though its round trips agree.
  EXPECT_GT(cam->WorldToViewportPoint({0, 0, 3}).y, cam->WorldToViewportPoint({0, 0, 0}).y);
  // A ray through the screen point of a ground point goes back to it.
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{4, 0, 3}, Vec3{-5, 0, 6}, Vec3{2, 1.5f, -1}}) {
    Vec3 s = cam->WorldToScreenPoint(p);
    CameraRay ray = cam->ScreenPointToRay({s.x, s.y});
    // The distance along the ray to the point nearest `p`, given a direction of unit length. The
    // ray passes through `p` if that point coincides with it.
    float t = Dot(p - ray.origin, ray.direction);
    EXPECT_LT(Distance(ray.GetPoint(t), p), 1e-3f) << p.x << "," << p.z;
  }
  // Behind the camera: negative depth.
  EXPECT_LT(cam->WorldToViewportPoint({0, 40, -40}).z, 0);
}

TEST_F(RenderTest, DrawCallsDoNotGrowWithInstances) {
  MakeCamera({0, 20, -12}, {60, 0, 0});
  auto body = MeshBuilder().Box({0, 0.5f, 0}, {1, 1, 1}).Build("body");
  auto head = MeshBuilder().Sphere({0, 1.3f, 0}, 0.3f).Build("head");
  Renderer renderer;
  // Each unit is a body with a child head, so it adds two instances. The materials are separate
  // objects with equal values, and still have to share a draw call.
  auto spawn = [&](int n) {
    for (int i = 0; i < n; ++i) {
      auto* go = engine.scene().CreateObject("unit");
      go->transform().SetPosition({static_cast<float>(i % 20), 0, static_cast<float>(i / 20)});
      go->AddComponent<MeshRenderer>(body, Material{"blue", Color::Hex(0x3070ff)})->shadowRadius = 0.5f;
      auto* h = engine.scene().CreateObject("head", &go->transform());
      h->AddComponent<MeshRenderer>(head, Material{"skin", Color::Hex(0xffd0a0)});
    }
  };
  spawn(10);
  renderer.Render();
  int few = renderer.Stats().drawCalls;
  EXPECT_EQ(renderer.Stats().instances, 20);
  spawn(490);
  renderer.Render();
  // 500 units make 1000 instances in as many draw calls as 10 units needed. Just the bodies set a
  // shadow radius, hence 500 shadows.
  EXPECT_EQ(renderer.Stats().drawCalls, few);
  EXPECT_EQ(renderer.Stats().instances, 1000);
  EXPECT_EQ(renderer.LastFrame().shadows.size(), 500u);
  // Inactive objects and disabled renderers are not drawn.
  engine.scene().Objects()[1]->SetActive(false);
  // Object 0 is the camera, so object 1 is the first body. Switching it off hides its child head
  // too: 1000 - 2 = 998.
  renderer.Render();
  EXPECT_EQ(renderer.Stats().instances, 998);
  // Headless: no pixels, and saying so rather than writing an empty file.
  TempDir dir;
  std::string err;
  EXPECT_FALSE(renderer.SaveScreenshot(dir.path() / "x.png", &err));
  EXPECT_NE(err.find("without a window"), std::string::npos);
}

TEST_F(RenderTest, ParticlesLiveTheirLifetimeOnGameTime) {
  auto* go = engine.scene().CreateObject("fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->burstCount = 12;
  ps->lifetime = 0.5f;
  ps->Play();
  EXPECT_EQ(ps->Particles().size(), 12u);
  EXPECT_TRUE(ps->IsPlaying());
  engine.Advance(0.6);
  EXPECT_TRUE(ps->Particles().empty());
  EXPECT_FALSE(ps->IsPlaying());
  // Looping emission continues until stopped.
  ps->loop = true;
  ps->ratePerSecond = 30;
  ps->burstCount = 0;
  ps->Play();
  engine.Advance(1.0);
  // At 30 per second and a life of 0.5 s about 15 are alive at a time; the low bound leaves room
  // for frame timing.
  EXPECT_GT(ps->Particles().size(), 5u);
  ps->Stop();
  // Stopping ends the emission, and the particles already out need up to 0.5 s more to expire.
  engine.Advance(1.0);
  EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(RenderTest, WorldTextBecomesAnOverlayLabelInFrontOfTheCamera) {
  MakeCamera({0, 20, -12}, {60, 0, 0});
  auto* go = engine.scene().CreateObject("tower");
  auto* t = go->AddComponent<WorldText>();
  t->text = "30";
  auto* behind = engine.scene().CreateObject("behind");
  // From the camera this point is (0, 20, -48) away, about -41 along the view direction, so it
  // lies behind. The tower at the origin is about 23 in front.
  behind->transform().SetPosition({0, 40, -60});
  behind->AddComponent<WorldText>()->text = "hidden";
  Renderer r;
  r.Render();
  EXPECT_EQ(r.LastFrame().overlay.Texts(), std::vector<std::string>{"30"});
}

TEST(PngTest, RoundTripAndErrors) {
  TempDir dir;
  // Four bytes per pixel, 3 wide and 2 high: 24 bytes, with values from 0 to 230 that fit a byte
  // and all differ, so swapped channels or rows would show.
  std::vector<unsigned char> px(4 * 3 * 2);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 10);
  std::string err;
  // The "sub" directory does not exist yet, so writing has to create it.
  ASSERT_TRUE(WritePng(dir.path() / "sub" / "a.png", 3, 2, px, &err)) << err;
  int w = 0, h = 0;
  std::vector<unsigned char> back;
  ASSERT_TRUE(ReadPng(dir.path() / "sub" / "a.png", w, h, back, &err)) << err;
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(back, px);
  // Five bytes cannot fill a 3x2 image, which needs 24.
  EXPECT_FALSE(WritePng(dir.path() / "b.png", 3, 2, std::vector<unsigned char>(5), &err));
  WriteText(dir.path() / "bad.png", "not a png");
  EXPECT_FALSE(ReadPng(dir.path() / "bad.png", w, h, back, &err));
  EXPECT_NE(err.find("bad.png"), std::string::npos);
}

TEST(WindowSizeTest, ParsesWidthByHeight) {
  int w = 0, h = 0;
  EXPECT_TRUE(ParseWindowSize("540x960", w, h));
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  // Besides malformed text, sizes out of range are refused although they are well formed, such as
  // 10x10.
  for (const char* bad : {"", "540", "540x", "x960", "540x960x", "10x10", "540*960", "-540x960", "99999x10"})
    EXPECT_FALSE(ParseWindowSize(bad, w, h)) << bad;
}

}  // namespace
