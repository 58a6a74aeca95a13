/*
 * Swings a cursor over coloured zones and turns its position into a reward multiplier. Play starts
 * a round, Update moves the cursor and rewrites the claim label, and the first click stops the
 * round and raises ButtonClicked with the multiplier. GetMultiplier is the one source for the
 * label, the result and the zone colours, so what the player sees agrees with what is raised.
 */
#include "ui/shell/RewardedSliderUI.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Ui.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

void RewardedSliderUI::Play(int rewardGold) {
  _isRewardedButtonClicked = false;
  _rewardGold = rewardGold;
  _isPlaying = true;
  if (SliderTransform) SliderTransform->SetAnchoredPosition({0, SliderTransform->AnchoredPosition().y});
  // The cursor starts at 0, in the x5 zone, so a reward of 50 first reads "CLAIM +250".
  if (ClaimText) ClaimText->text = ClaimLabel(GetMultiplier(0), _rewardGold);
}

void RewardedSliderUI::Stop() {
  _isPlaying = false;
  transform()->SetLocalScale({0, 0, 0});
}

void RewardedSliderUI::Update() {
  if (!_isPlaying) return;
  // The position comes from the game time, not from a running sum. With speed 4 a full swing takes
  // about 1.57 seconds, and the sine is slowest near the ends, where the low multipliers lie.
  float x = std::sin(static_cast<float>(Time::GameTime()) * _cursorSpeed) * _maxX;
  if (SliderTransform) SliderTransform->SetAnchoredPosition({x, SliderTransform->AnchoredPosition().y});
  if (ClaimText) ClaimText->text = ClaimLabel(GetMultiplier(x), _rewardGold);
}

void RewardedSliderUI::OnRewardedButtonClicked() {
  if (_isRewardedButtonClicked) return;
  _isRewardedButtonClicked = true;
  // Stopping leaves the cursor where it was, so CursorX below still gives the position the label
  // was last made from.
  Stop();
  ButtonClicked.Raise(GetMultiplier(CursorX()));
}

float RewardedSliderUI::CursorX() const { return SliderTransform ? SliderTransform->AnchoredPosition().x : 0; }

int RewardedSliderUI::GetMultiplier(float x) {
  // Each edge belongs to the zone on its right: -204 gives 3, -52 gives 5, 52 gives 4 and 204
  // gives 2.
  if (x < -204) return 2;
  if (x < -139) return 3;
  if (x < -52) return 4;
  if (x < 52) return 5;
  if (x < 139) return 4;
  if (x < 204) return 3;
  return 2;
}

std::string RewardedSliderUI::ClaimLabel(int multiplier, int rewardGold) {
  return "CLAIM +" + std::to_string(multiplier * rewardGold);
}


RewardedSliderUI* MakeRewardedSliderUI(GameObject* parent, Vec2 pos, Text* claimText) {
  Scene::BuildScope scope(Scene::Current());
  constexpr float kHeight = 64;
  GameObject* go = UiFactory::Node("RewardedSlider", parent, {0.5f, 0.5f}, pos, {474, kHeight});
  auto* ui = go->AddComponent<RewardedSliderUI>();
  GameObject* frame = UiFactory::Panel("Frame", go, {0.5f, 0.5f}, {0, 0}, {490, kHeight + 16}, PopupStyle::Ink(), 18);
  frame->GetComponent<Image>()->raycastTarget = false;
  // Zone edges as GetMultiplier reads them.
  const float edges[] = {-237, -204, -139, -52, 52, 139, 204, 237};
  // Zone 0 runs from -237 to -204: its centre is -220.5, its width 33, and GetMultiplier gives 2
  // there. It is drawn 30 wide, so neighbours stay 3 units apart. If the limits in GetMultiplier
  // change, the edges must change with them.
  for (int i = 0; i < 7; ++i) {
    float mid = (edges[i] + edges[i + 1]) * 0.5f;
    float width = edges[i + 1] - edges[i];
    int m = RewardedSliderUI::GetMultiplier(mid);
    Color c = m == 5 ? PopupStyle::Green() : m == 4 ? Color::Hex(0xa9d63f) : m == 3 ? PopupStyle::Orange() : PopupStyle::Red();
    GameObject* zone = UiFactory::Panel("Zone" + std::to_string(i), go, {0.5f, 0.5f}, {mid, 0}, {width - 3, kHeight}, c, 8);
    zone->GetComponent<Image>()->colorTop = Lerp(c, Color::White(), 0.3f);
    zone->GetComponent<Image>()->raycastTarget = false;
    // The x2 zones are the narrowest, so their label uses a smaller font.
    Text* t = UiFactory::Label("Label", zone, {0.5f, 0.5f}, {0, 0}, {width, kHeight}, "x" + std::to_string(m),
                               m == 2 ? 24 : 34);
    t->outlineColor = Color(0, 0, 0, 0.4f);
    t->outlineWidth = 2;
  }
  GameObject* cursor = UiFactory::Node("SliderCursor", go, {0.5f, 0.5f}, {0, 0}, {22, kHeight + 44});
  GameObject* bar = UiFactory::Panel("Bar", cursor, {0.5f, 0.5f}, {0, 0}, {14, kHeight + 40}, Color::White(), 7);
  bar->GetComponent<Image>()->borderColor = PopupStyle::Ink();
  bar->GetComponent<Image>()->borderWidth = 3;
  bar->GetComponent<Image>()->raycastTarget = false;
  Text* arrow = UiFactory::Label("Arrow", cursor, {0.5f, 1}, {0, 14}, {50, 40}, "\u25BC", 36, Color::White());
  arrow->outlineColor = PopupStyle::Ink();
  arrow->outlineWidth = 3;
  ui->SliderTransform = cursor->GetComponent<RectTransform>();
  ui->ClaimText = claimText;
  return ui;
}

}  // namespace fh
