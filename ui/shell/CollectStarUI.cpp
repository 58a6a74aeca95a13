/*
 * Shows a star collection as a "value/1000" text and a fill bar whose width follows the same
 * value. The flight and the timing come from CollectRewardUI, which calls WriteCount for each
 * counted value; MakeCollectStarUI builds the star images and connects the bar.
 */
#include "ui/shell/CollectStarUI.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

void CollectStarUI::WriteCount(int value) {
  if (_counterText) _counterText->text = std::to_string(value) + "/" + std::to_string(kChestStars);
  // The cast comes before the division so that it is not an integer division: 500 stars give 0.5 *
  // 222 = 111 units of width.
  if (_fillImageRectTransform)
    _fillImageRectTransform->sizeDelta = {static_cast<float>(value) / kChestStars * kFillWidth, kFillHeight};
}

CollectStarUI* MakeCollectStarUI(GameObject* parent, RectTransform* target, Text* counter, RectTransform* fill,
                                 int images) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* go = UiFactory::Node("CollectStar", parent, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* ui = go->AddComponent<CollectStarUI>();
  ui->_container = UiFactory::Node("CollectStarContainer", go, {0.5f, 0.5f}, {0, 0}, {0, 0});
  for (int i = 0; i < images; ++i) {
    Text* star = UiFactory::Label("Star" + std::to_string(i), ui->_container, {0.5f, 0.5f}, {0, 0}, {90, 90},
                                  "\u2605", 90, PopupStyle::Gold());
    star->outlineColor = Color::Hex(0xc07a10);
    star->outlineWidth = 4;
    ui->_images.push_back(star->gameObject()->GetComponent<RectTransform>());
  }
  ui->_targetTransform = target;
  ui->_counterText = counter;
  ui->_fillImageRectTransform = fill;
  return ui;
}

}  // namespace fh
