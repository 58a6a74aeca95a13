#pragma once
// The multiplier slider of a rewarded claim: a cursor swings over zones worth
// x2 to x5 and the first tap on the claim button takes the zone under it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class GameObject;
class RectTransform;
class Text;

class RewardedSliderUI : public Component {
 public:
  static inline Event<int> ButtonClicked;

  RectTransform* SliderTransform = nullptr;  // the moving cursor
  Text* ClaimText = nullptr;                 // the claim button's label

  void Play(int rewardGold);
  void Stop();
  // Bound to the claim button: only the first click counts.
  void OnRewardedButtonClicked();
  static int GetMultiplier(float x);
  static std::string ClaimLabel(int multiplier, int rewardGold);

  bool IsPlaying() const { return _isPlaying; }
  float CursorX() const;

  float _maxX = 237;
  float _cursorSpeed = 4;

 protected:
  void Update() override;

 private:
  bool _isPlaying = false;
  bool _isRewardedButtonClicked = false;
  int _rewardGold = 0;
};

// The slider's template under `parent` at `pos`: seven zones from x2 to x5 and
// back, and the cursor; `claimText` is the claim button's label.
RewardedSliderUI* MakeRewardedSliderUI(GameObject* parent, Vec2 pos, Text* claimText);
}  // namespace fh
