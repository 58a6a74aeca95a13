#pragma once
// Rewards flying to their counter: a burst of coin (or star) images rises
// from the container, flies to the counter's icon, and the counter counts up.
#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace fh {

class GameObject;
class RectTransform;
class Text;

// The shared steps; the coin and star widgets differ in what a count writes.
class CollectRewardUI : public Component {
 public:
  static constexpr float kStagger = 0.05f;    // between two images
  static constexpr float kFlySeconds = 1.0f;  // each of the two legs
  static constexpr float kCountDelay = 2.0f;
  static constexpr float kCountSeconds = 1.0f;
  static constexpr int kVibrations = 6;
  static constexpr float kVibrationGap = 0.2f;

  RectTransform* _targetTransform = nullptr;  // the counter icon the images fly to
  GameObject* _container = nullptr;           // hidden while nothing flies
  std::vector<RectTransform*> _images;
  Text* _counterText = nullptr;
  // The short vibration of the vibration service; nothing when unset.
  std::function<void()> Vibrate;

  bool IsFlying() const;

 protected:
  void Awake() override;
  void Collect(int from, int amount, std::function<void()> onComplete);
  virtual void WriteCount(int value);

 private:
  Routine Haptics();
  uint64_t _runs = 0;
};

class CollectCoinUI : public CollectRewardUI {
 public:
  void CollectCoin(int gold, int amount, std::function<void()> onComplete) {
    Collect(gold, amount, std::move(onComplete));
  }
};

// Builds a coin burst of `images` coins under `parent`, flying to `target`, counting in `counter`.
CollectCoinUI* MakeCollectCoinUI(GameObject* parent, RectTransform* target, Text* counter, int images);

}  // namespace fh
