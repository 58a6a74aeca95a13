// The multiplier slider and the coins and stars flying to their counters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Ui.h"
#include "ui/shell/CollectCoinUI.h"
#include "ui/shell/CollectStarUI.h"
#include "ui/shell/RewardedSliderUI.h"

using namespace fh;

namespace {

// Each zone includes its left edge and excludes its right one, so the mirrored edges differ: -204
// already gives 3, while 204 has dropped to 2. The cases sit on each border and just before it.
TEST(RewardedSliderTest, MultiplierZonesAtTheirEdges) {
  struct Case {
    float x;
    int m;
  };
  const Case cases[] = {{-237, 2}, {-204.01f, 2}, {-204, 3}, {-139.01f, 3}, {-139, 4}, {-52.01f, 4}, {-52, 5},
                        {0, 5},    {51.99f, 5},   {52, 4},   {138.99f, 4},  {139, 3},  {203.99f, 3}, {204, 2},
                        {210, 2},  {237, 2}};
  for (const Case& c : cases) EXPECT_EQ(RewardedSliderUI::GetMultiplier(c.x), c.m) << c.x;
  // The label shows the product, not the multiplier: 5 * 20 gives 100.
  EXPECT_EQ(RewardedSliderUI::ClaimLabel(5, 20), "CLAIM +100");
  EXPECT_EQ(RewardedSliderUI::ClaimLabel(2, 20), "CLAIM +40");
}

class RewardWidgetTest : public ::testing::Test {
 protected:
  RewardWidgetTest() { canvas = UiFactory::CanvasRoot("Canvas", 0); }
  Engine engine;
  GameObject* canvas = nullptr;
};

// The cursor follows sin(4t) * 237, so a swing takes 2π / 4, about 1.57 s, and the first peak of
// 237 comes near 0.39 s. The label is compared on each frame because it must match the zone under
// the cursor at the moment of a click.
TEST_F(RewardWidgetTest, SliderSwingsWithTheClockAndTakesTheFirstClickOnly) {
  Text* label = UiFactory::Label("ClaimText", canvas, {0.5f, 0.5f}, {0, 0}, {400, 100}, "", 40);
  RewardedSliderUI* slider = MakeRewardedSliderUI(canvas, {0, 0}, label);
  std::vector<int> clicks;
  Subscription sub = RewardedSliderUI::ButtonClicked.Subscribe([&](int m) { clicks.push_back(m); });
  slider->Play(20);
  EXPECT_EQ(slider->CursorX(), 0);
  float lo = 0, hi = 0;
  for (int i = 0; i < 120; ++i) {
    engine.Step();
    float want = std::sin(static_cast<float>(Time::GameTime()) * 4) * 237;
    ASSERT_NEAR(slider->CursorX(), want, 0.01f);
    EXPECT_EQ(label->text, RewardedSliderUI::ClaimLabel(RewardedSliderUI::GetMultiplier(slider->CursorX()), 20));
    lo = std::min(lo, slider->CursorX());
    hi = std::max(hi, slider->CursorX());
  }
  EXPECT_LT(lo, -230);  // two seconds cover a whole swing
  EXPECT_GT(hi, 230);

  // Read before the click, since the reported multiplier must belong to the position the player
  // saw. The second click finds the slider stopped and adds nothing.
  float x = slider->CursorX();
  slider->OnRewardedButtonClicked();
  slider->OnRewardedButtonClicked();
  ASSERT_EQ(clicks, std::vector<int>{RewardedSliderUI::GetMultiplier(x)});
  EXPECT_FALSE(slider->IsPlaying());
  // The slider is hidden by scaling it to zero.
  EXPECT_EQ(slider->transform()->LocalScale().x, 0);
  engine.Advance(0.5);
  EXPECT_EQ(slider->CursorX(), x);  // stopped where it was taken
  // A new offer takes a new click.
  slider->Play(10);
  slider->OnRewardedButtonClicked();
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(RewardWidgetTest, CoinsRiseFlyToTheCounterAndTheCounterCountsUp) {
  GameObject* target = UiFactory::Node("GoldIcon", canvas, {0.5f, 1}, {0, -100}, {100, 100});
  Text* counter = UiFactory::Label("GoldText", canvas, {0.5f, 1}, {150, -100}, {200, 100}, "100", 60);
  GameObject* from = UiFactory::Node("From", canvas, {0.5f, 0.5f}, {-130, 160}, {0, 0});
  CollectCoinUI* coins = MakeCollectCoinUI(from, target->GetComponent<RectTransform>(), counter, 8);
  int vibrations = 0;
  std::vector<double> vibrationTimes;
  coins->Vibrate = [&] { vibrationTimes.push_back(Time::GameTime()); ++vibrations; };
  EXPECT_FALSE(coins->IsFlying());
  int done = 0;
  double start = Time::GameTime();
  coins->CollectCoin(100, 20, [&] { ++done; });
  EXPECT_TRUE(coins->IsFlying());

  // First leg: each coin rises within its box above the start.
  engine.Advance(1.0);
  for (RectTransform* c : coins->_images) {
    // The box is 60 units to either side of the start and never below it; the extra 0.01 allows
    // for float rounding.
    EXPECT_LE(std::abs(c->AnchoredPosition().x), 60.01f);
    EXPECT_GE(c->AnchoredPosition().y, -0.01f);
  }
  engine.Advance(1.0);
  // At 2.0 s the first vibration has fired but the counter still shows the old amount.
  EXPECT_EQ(counter->text, "100");
  EXPECT_EQ(vibrations, 1);
  engine.Advance(0.5);
  int mid = std::stoi(counter->text);
  EXPECT_GT(mid, 100);
  EXPECT_LT(mid, 120);
  EXPECT_EQ(done, 0);
  engine.Advance(0.6);
  EXPECT_EQ(counter->text, "120");
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(coins->IsFlying());  // the last coin landed at 0.05 * 7 + 2 s
  // Every coin ended on the icon.
  Rect t = target->GetComponent<RectTransform>()->CanvasRect();
  // Coins and icon have different parents, so their centres are compared in canvas space, not by
  // anchored position.
  for (RectTransform* c : coins->_images) {
    Rect r = c->CanvasRect();
    EXPECT_NEAR(r.CenterX(), t.CenterX(), 0.5f);
    EXPECT_NEAR(r.CenterY(), t.CenterY(), 0.5f);
  }
  engine.Advance(1.0);
  // Six vibrations spread over one second have five gaps, about 0.2 s each on average. The extra
  // second of waiting would reveal a seventh.
  ASSERT_EQ(vibrations, 6);
  EXPECT_NEAR(vibrationTimes.front() - start, 2.0, 0.02);
  EXPECT_NEAR(vibrationTimes.back() - vibrationTimes.front(), 1.0, 0.04);
}

// Starting again must not lose the first reward. The second call completes the first at once,
// setting its total of 0 + 20 and running its callback, and then counts from 20 to 100 on a
// timeline of its own.
TEST_F(RewardWidgetTest, ASecondCollectionFinishesTheFirstOne) {
  GameObject* target = UiFactory::Node("GoldIcon", canvas, {0.5f, 1}, {0, -100}, {100, 100});
  Text* counter = UiFactory::Label("GoldText", canvas, {0.5f, 1}, {150, -100}, {200, 100}, "0", 60);
  CollectCoinUI* coins = MakeCollectCoinUI(canvas, target->GetComponent<RectTransform>(), counter, 4);
  std::vector<int> done;
  coins->CollectCoin(0, 20, [&] { done.push_back(1); });
  engine.Advance(2.5);
  coins->CollectCoin(20, 80, [&] { done.push_back(2); });
  // Checked without advancing the clock, so the first callback must have run inside the second
  // CollectCoin call.
  EXPECT_EQ(done, std::vector<int>{1});
  EXPECT_EQ(counter->text, "20");
  engine.Advance(3.1);
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
  EXPECT_EQ(counter->text, "100");
  EXPECT_FALSE(coins->IsFlying());
}

TEST_F(RewardWidgetTest, StarsCountOverAThousandAndFillTheBar) {
  GameObject* target = UiFactory::Node("StarIcon", canvas, {0.5f, 1}, {0, -100}, {100, 100});
  Text* counter = UiFactory::Label("StarText", canvas, {0.5f, 1}, {150, -100}, {200, 100}, "", 60);
  // Starts with no width, so any width found later was set by the widget.
  GameObject* fill = UiFactory::Node("Fill", canvas, {0.5f, 1}, {0, -200}, {0, 36.6f});
  CollectStarUI* stars = MakeCollectStarUI(canvas, target->GetComponent<RectTransform>(), counter,
                                           fill->GetComponent<RectTransform>(), 5);
  bool done = false;
  stars->CollectStar(400, 100, [&] { done = true; });
  engine.Advance(3.1);
  ASSERT_TRUE(done);
  EXPECT_EQ(counter->text, "500/1000");
  // 400 + 100 is 500 of 1000, so the bar is half full at a width of 111. Only the width may
  // change; the height stays at 36.6.
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->sizeDelta.x, 111);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->sizeDelta.y, 36.6f);
}

}  // namespace
