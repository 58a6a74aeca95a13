/*
 * Plays a reward collection: images rise in two tweened legs to a counter icon while a number
 * counts up and the device vibrates. Collect starts the flight sequence, the Haptics routine and
 * the delayed count side by side, and each ends on its own time. WriteCount is virtual, so a
 * derived widget can show the same count its own way. MakeCollectCoinUI builds the objects and
 * fills the fields Collect works with.
 */
#include "ui/shell/CollectCoinUI.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "services/VibrationController.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

namespace {
// The anchored position that puts `rect`'s pivot on the canvas point `p`.
Vec2 AnchoredPositionAt(RectTransform* rect, Vec2 p) {
  RectTransform* parent = rect->ParentRect();
  if (!parent) return p;
  Vec2 keep = rect->AnchoredPosition();
  // Zeroing the position for a moment shows where offset zero lies on the canvas. The remaining
  // distance is divided by the parent's scale: with the origin at x 100, the target at x 400 and
  // scale 2, the result is 150.
  rect->SetAnchoredPosition({0, 0});
  Vec2 origin = rect->ComputeFrame().origin;
  rect->SetAnchoredPosition(keep);
  Vec2 scale = parent->ComputeFrame().scale;
  auto over = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
  return {over(p.x - origin.x, scale.x), over(p.y - origin.y, scale.y)};
}
}  // namespace

void CollectRewardUI::Awake() {
  if (_container) _container->SetActive(false);
}

// Covers the images only. Ten images are done after 2.45 s, while the count runs until 3 s, so
// this can turn false before onComplete runs.
bool CollectRewardUI::IsFlying() const { return _container && _container->activeSelf(); }

void CollectRewardUI::Collect(int from, int amount, std::function<void()> onComplete) {
  // Each sequence keeps its own run number, so an older flight that ends late cannot hide the
  // container of a newer one.
  uint64_t run = ++_runs;
  // A collection still counting finishes at once (its callback runs) before this one starts.
  Tween::Kill(gameObject(), true);
  if (_container) _container->SetActive(true);
  Vec2 target{};
  if (_targetTransform) {
    Rect r = _targetTransform->CanvasRect();
    target = {r.CenterX(), r.CenterY()};
  }
  Sequence seq = Tween::Sequence();
  for (size_t i = 0; i < _images.size(); ++i) {
    RectTransform* img = _images[i];
    Tween::Kill(img->gameObject());
    img->SetAnchoredPosition({0, 0});
    float dx = Random::Range(-60.0f, 60.0f);
    float h = Random::Range(30.0f, 100.0f);
    // Image 3 starts at 0.15 s, turns toward the target at 1.15 s and arrives at 2.15 s.
    float at = kStagger * static_cast<float>(i);
    seq.Insert(at, Tween::AnchorMove(img, Vec2{dx, h}, kFlySeconds).SetEase(Ease::InBack));
    Vec2 end = _targetTransform ? AnchoredPositionAt(img, target) : Vec2{dx, h};
    seq.Insert(at + kFlySeconds, Tween::AnchorMove(img, end, kFlySeconds).SetEase(Ease::InBack));
  }
  seq.OnComplete([this, run] {
    if (run == _runs && _container) _container->SetActive(false);
  });
  StartRoutine(Haptics());
  Tween::Value(from, from + amount, kCountSeconds, [this](int v) { WriteCount(v); })
      .SetDelay(kCountDelay)
      .SetTarget(gameObject())
      .OnComplete([onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
      });
}

Routine CollectRewardUI::Haptics() {
  // Each one timed from the start, so frame steps do not add up.
  double start = Time::GameTime();
  for (int i = 0; i < kVibrations; ++i) {
    // The pulses fall at 2.0, 2.2 and so on up to 3.0 s, the same span in which the number counts.
    co_await WaitSeconds(start + kCountDelay + kVibrationGap * i - Time::GameTime());
    if (Vibrate) Vibrate();
    else if (VibrationController::Instance) VibrationController::Instance->TriggerVibrate();
  }
}

void CollectRewardUI::WriteCount(int value) {
  if (_counterText) _counterText->text = std::to_string(value);
}

CollectCoinUI* MakeCollectCoinUI(GameObject* parent, RectTransform* target, Text* counter, int images) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* go = UiFactory::Node("CollectCoin", parent, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* ui = go->AddComponent<CollectCoinUI>();
  ui->_container = UiFactory::Node("CollectCoinContainer", go, {0.5f, 0.5f}, {0, 0}, {0, 0});
  for (int i = 0; i < images; ++i) {
    GameObject* coin = MakeCoin(ui->_container, {0.5f, 0.5f}, {0, 0}, 84);
    coin->SetName("Coin" + std::to_string(i));
    ui->_images.push_back(coin->GetComponent<RectTransform>());
  }
  ui->_targetTransform = target;
  ui->_counterText = counter;
  return ui;
}

}  // namespace fh
