// A picture on the canvas becomes one picture command over its rectangle,
// faded with its canvas group; a picture whose pixels do not match its size
// draws nothing.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Ui.h"

using namespace fh;

namespace {

TEST(RawImageTest, APictureIsDrawnOverItsRectangleAndABrokenOneNotAtAll) {
  Engine engine;
  Screen::SetSize(1080, 1920);
  GameObject* canvas = UiFactory::CanvasRoot("Canvas", 0);
  GameObject* go = UiFactory::Node("Flag", canvas, {0, 0}, {100, 200}, {64, 44}, {0, 0});
  auto* img = go->AddComponent<RawImage>();
  auto pic = std::make_shared<Picture>();
  pic->width = 2;
  pic->height = 1;
  pic->rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  img->picture = pic;
  canvas->GetComponent<CanvasGroup>()->alpha = 0.5f;

  DrawList2D out;
  BuildUiDrawList(out);
  ASSERT_EQ(out.commands.size(), 1u);
  const DrawCommand2D& c = out.commands[0];
  EXPECT_EQ(c.kind, DrawCommand2D::Kind::Picture);
  EXPECT_EQ(c.rect, (Rect{100, 200, 64, 44}));
  EXPECT_FLOAT_EQ(c.color.a, 0.5f);
  EXPECT_EQ(c.picture, pic);

  pic->rgba.pop_back();  // no longer width * height * 4 bytes
  out.Clear();
  BuildUiDrawList(out);
  EXPECT_TRUE(out.commands.empty());
  img->picture = nullptr;
  BuildUiDrawList(out);
  EXPECT_TRUE(out.commands.empty());
}

}  // namespace
