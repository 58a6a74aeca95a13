#pragma once
// The floating gold labels of the HUD: the running cost of units bought
// ("-10") and the income over a player's building ("+10").
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace fh {

class Building;
class Canvas;
class CanvasGroup;
class ObjectPool;
class RectTransform;
class Text;

// Anchored position on `reference` (a rectangle centred on its parent) of a world point:
// (vx * W - W / 2, vy * H - H / 2) for the viewport point (vx, vy) of the gameplay camera.
Vec2 WorldToHud(const RectTransform* reference, Vec3 world);

class GoldCostUI : public Component {
 public:
  static constexpr float kRiseOnRelease = 120.0f;
  static constexpr float kRiseOnPlay = 90.0f;
  static constexpr float kMaxRunningScale = 1.5f;

  ObjectPool* Pool = nullptr;
  Text* GoldText = nullptr;
  RectTransform* Rect = nullptr;
  CanvasGroup* Group = nullptr;

  void SetCost(int cost);
  void IncreaseCost(int cost);
  void SetPosition(const RectTransform* canvasRectTransform, Vec3 position);
  void PlayTest();
  void Play();
  void PlayReleaseAnimation();
  void Stop();
  void SetCanvas(Canvas* canvas, RectTransform* canvasRectTransform);
  void UpdatePosition();

  int Cost() const { return _cost; }
  bool IsActive() const { return _isActive; }
  bool IsAnimating() const { return _sequence.IsActive(); }

 protected:
  void Awake() override;

 private:
  Vec2 _screenPosition{};
  Sequence _sequence;
  int _cost = 10;
  bool _isActive = false;
  Canvas* _canvas = nullptr;
  RectTransform* _canvasRect = nullptr;
};

class GoldIncomeUI : public Component {
 public:
  static constexpr float kRise = 90.0f;
  static constexpr float kSeconds = 1.5f;
  static constexpr float kTextHalfHeight = 32.0f;  // of the text's glyphs, canvas units

  Text* GoldText = nullptr;
  RectTransform* Rect = nullptr;
  RectTransform* CanvasRect = nullptr;
  CanvasGroup* Group = nullptr;

  void SetPosition(Building* building);
  void SetGold(int gold);
  void Play();
  void ResetPosition();
  Vec2 ScreenPosition() const { return _screenPosition; }

 protected:
  void Awake() override;

 private:
  // Starts the text just over the building's health label, wherever the tower's height puts it.
  void PlaceTextOverHealthLabel();

  Building* _building = nullptr;
  Vec2 _screenPosition{};
  Sequence _sequence;
};

}  // namespace fh
