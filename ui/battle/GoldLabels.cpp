/*
 * Places gold texts on the HUD and animates them by raising their anchored position and fading
 * their canvas group. World points pass through WorldToHud, while the running cost label can
 * follow the pointer instead. An income label needs SetPosition before Play, because Play starts
 * from the stored position.
 */
#include "ui/battle/GoldLabels.h"

#include <algorithm>
#include <vector>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"

namespace fh {

// Turns screen pixels into a viewport fraction, then into units from the rectangle's centre. On
// 1080 by 1920, the fraction (0.75, 0.5) gives (810 - 540, 960 - 960) = (270, 0). With no game or
// camera controller the fraction stays at one half, which yields the centre.
Vec2 WorldToHud(const RectTransform* reference, Vec3 world) {
  Vec2 size = reference ? reference->Size() : Vec2{1080, 1920};
  Vec2 vp{0.5f, 0.5f};
  if (GameController::Instance && GameController::Instance->GetCameraController()) {
    Vec2 sp = GameController::Instance->GetCameraController()->WorldToScreenPoint(world);
    vp = {sp.x / static_cast<float>(Screen::Width()), sp.y / static_cast<float>(Screen::Height())};
  }
  return {vp.x * size.x - size.x / 2, vp.y * size.y - size.y / 2};
}

// ---- GoldCostUI

void GoldCostUI::Awake() {
  if (Group) Group->alpha = 0;
}

void GoldCostUI::SetCost(int cost) {
  _cost = cost;
  if (GoldText) GoldText->text = "-" + std::to_string(_cost);
  // Undoes the growth that IncreaseCost left from an earlier run.
  transform()->SetLocalScale(Vec3::One());
  _isActive = true;
}

// Adds to the running total: SetCost(10) and then IncreaseCost(10) show "-20" at scale 1.01.
void GoldCostUI::IncreaseCost(int cost) {
  _cost += cost;
  if (GoldText) GoldText->text = "-" + std::to_string(_cost);
  // It grows a little with each unit, up to a size that still reads well.
  float s = std::min(transform()->LocalScale().x + 0.01f, kMaxRunningScale);
  transform()->SetLocalScale({s, s, s});
}

void GoldCostUI::SetPosition(const RectTransform* canvasRectTransform, Vec3 position) {
  _screenPosition = WorldToHud(canvasRectTransform, position + Vec3{0, 3, 0});
  if (Rect) Rect->anchoredPosition = _screenPosition;
}

void GoldCostUI::PlayTest() {
  if (Group) Group->alpha = 1;
}

void GoldCostUI::Play() {
  PlayTest();
  _sequence.Kill();
  _sequence = Tween::Sequence();
  // The fade starts at 0.4 and lasts 0.46, so it ends with the move at 0.86; only then does the
  // label return to its pool.
  _sequence.Insert(0, Tween::AnchorMoveY(Rect, Rect->anchoredPosition.y + kRiseOnPlay, 0.86f))
      .Insert(0.4f, Tween::Fade(Group, 0.0f, 0.46f))
      .SetTarget(gameObject())
      .OnComplete([this] {
        if (Pool) Pool->Despawn(gameObject());
      });
}

// Only a fully visible label with no running sequence gets the animation, but the active flag
// drops either way. The rise follows the scale: at 1.5 it is 180 units.
void GoldCostUI::PlayReleaseAnimation() {
  if (Group && Group->alpha == 1.0f && !_sequence.IsActive()) {
    float rise = kRiseOnRelease * transform()->LocalScale().x;
    _sequence = Tween::Sequence();
    _sequence.Insert(0, Tween::AnchorMoveY(Rect, Rect->anchoredPosition.y + rise, 1.46f))
        .Insert(1.0f, Tween::Fade(Group, 0.0f, 0.46f))
        .SetTarget(gameObject());
  }
  _isActive = false;
}

void GoldCostUI::Stop() {
  _sequence.Kill();
  _isActive = false;
}

void GoldCostUI::SetCanvas(Canvas* canvas, RectTransform* canvasRectTransform) {
  _canvas = canvas;
  _canvasRect = canvasRectTransform;
}

void GoldCostUI::UpdatePosition() {
  Log::Info("Updating Position");
  if (!_canvasRect || !Rect) return;
  float sf = _canvas ? _canvas->ScaleFactor() : 1.0f;
  Vec2 p = Input::PointerPosition();
  Vec2 size = _canvasRect->Size();
  // Dividing by the scale factor turns pixels into canvas units before the origin moves to the
  // centre.
  Rect->anchoredPosition = {p.x / sf - size.x / 2, p.y / sf - size.y / 2 + 10};
}

// ---- GoldIncomeUI

void GoldIncomeUI::Awake() {
  if (Group) Group->alpha = 0;
}

void GoldIncomeUI::SetPosition(Building* building) {
  _building = building;
  _screenPosition = WorldToHud(CanvasRect, building->transform()->Position());
}

void GoldIncomeUI::PlaceTextOverHealthLabel() {
  if (!_building || !GoldText) return;
  std::vector<WorldText*> labels;
  _building->gameObject()->GetComponentsInChildren<WorldText>(labels, false);
  for (WorldText* t : labels) {
    if (t->gameObject()->name() != "HealthText") continue;
    Vec3 top = t->transform()->Position() + t->offset + Vec3{0, t->size, 0};
    // The text's offset is relative to the label, so the building's own HUD height is subtracted.
    float y = WorldToHud(CanvasRect, top).y - _screenPosition.y;
    auto* rect = GoldText->gameObject()->GetComponent<RectTransform>();
    rect->anchoredPosition.y = y + kTextHalfHeight;
    return;
  }
}

void GoldIncomeUI::SetGold(int gold) {
  if (GoldText) GoldText->text = "+" + std::to_string(gold);
}

void GoldIncomeUI::ResetPosition() {
  if (Rect) Rect->anchoredPosition = _screenPosition;
}

void GoldIncomeUI::Play() {
  // Rewinds the rise of an earlier play; the target below is absolute too, so replays do not drift
  // upward.
  ResetPosition();
  PlaceTextOverHealthLabel();
  if (Group) Group->alpha = 1;
  _sequence.Kill();
  _sequence = Tween::Sequence();
  _sequence.Insert(0, Tween::AnchorMoveY(Rect, _screenPosition.y + kRise, kSeconds))
      .Insert(0, Tween::Fade(Group, 0.0f, kSeconds))
      .SetTarget(gameObject());
}

}  // namespace fh
