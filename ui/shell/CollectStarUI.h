#pragma once
// Stars flying to the star chest's counter: "value/1000" and its fill bar.
#include "ui/shell/CollectCoinUI.h"

namespace fh {

class CollectStarUI : public CollectRewardUI {
 public:
  static constexpr int kChestStars = 1000;
  static constexpr float kFillWidth = 222;
  static constexpr float kFillHeight = 36.6f;

  RectTransform* _fillImageRectTransform = nullptr;

  void CollectStar(int star, int amount, std::function<void()> onComplete) {
    Collect(star, amount, std::move(onComplete));
  }

 protected:
  void WriteCount(int value) override;
};

CollectStarUI* MakeCollectStarUI(GameObject* parent, RectTransform* target, Text* counter, RectTransform* fill,
                                 int images);

}  // namespace fh
