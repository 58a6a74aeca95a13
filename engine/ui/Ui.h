#pragma once
// The UI canvas: rect transforms, canvases with a scaler, canvas groups,
// images, texts and buttons. Plain data; the event system does hit testing
// and the renderer's overlay draws enabled canvases above the 3D view.
//
// Canvas units: a canvas is `ReferenceWidth x ReferenceHeight` scaled to the
// screen (1080x1920 by default); y grows upwards, origin at the bottom-left.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Picture.h"
#include "engine/render/RenderTexture.h"

namespace fh {

class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
  // Scale comes from the object's Transform local scale (x, y).
  Vec2 AnchoredPosition() const { return anchoredPosition; }
  void SetAnchoredPosition(Vec2 p) { anchoredPosition = p; }

  // Stretches over the whole parent.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {};
    anchoredPosition = {};
  }
  // Size of the rectangle in its own (unscaled) units.
  Vec2 Size() const;
  // The rectangle in canvas units, all parents' scales applied.
  Rect CanvasRect() const;
  // The rectangle in screen pixels.
  Rect ScreenRect() const;
  Canvas* GetCanvas() const;
  RectTransform* ParentRect() const;

  // Canvas-unit mapping of this node: canvas = origin + local * scale, where
  // local is measured from the pivot.
  struct Frame {
    Vec2 origin;
    Vec2 scale{1, 1};
    Vec2 size;   // unscaled size
    Vec2 pivot;
  };
  Frame ComputeFrame() const;
};

class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0: match width, 1: match height
  float ScaleFactor() const;        // screen pixels per canvas unit
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  // Screen pixels per canvas unit (from the scaler, or 1).
  float ScaleFactor() const;
  // Canvas size in canvas units.
  Vec2 Size() const;
  static std::vector<Canvas*> SortedCanvases();  // drawing order

 protected:
  void Awake() override;
  void OnDestroy() override;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  float Alpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }
};

// Anything drawn on a canvas.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  // Alpha of all canvas groups above, times this colour's alpha.
  float EffectiveAlpha() const;
  bool BlocksRaycasts() const;
  bool GroupsInteractable() const;
  virtual void Emit(DrawList2D& out, float alpha, float scaleFactor) const = 0;
};

class Image : public Graphic {
 public:
  Color colorTop = Color::Clear();  // when set (alpha > 0), a vertical gradient from color to colorTop
  float cornerRadius = 0;            // canvas units; huge values give pills and circles
  Color borderColor = Color::Clear();
  float borderWidth = 0;
  // Shown inside the shape (a camera's target, e.g. a unit preview); the colour tints it.
  std::shared_ptr<const RenderTexture> texture;
  void Emit(DrawList2D& out, float alpha, float scaleFactor) const override;
  // A clear image with a border draws the border alone (a ring, a frame).
  void EmitOutline(DrawList2D& out, float groupAlpha, float scaleFactor) const;
};

// A picture stretched over the rectangle, tinted by its colour.
class RawImage : public Graphic {
 public:
  PictureRef picture;
  void Emit(DrawList2D& out, float alpha, float scaleFactor) const override;
};

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 48;  // canvas units of line height
  bool bold = true;
  TextAlign alignment = TextAlign::Center;
  Color outlineColor = Color::Clear();
  float outlineWidth = 0;  // canvas units
  void Emit(DrawList2D& out, float alpha, float scaleFactor) const override;
};

class Button : public Component {
 public:
  bool interactable = true;
  void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // Runs the listeners, as a click does (only when clickable).
  void Click();
  bool IsClickable() const;
  bool Pressed() const { return pressed_; }
  // Raised by every click before its listeners run (an event log names the button).
  static inline Event<Button&> AnyClicked;

 private:
  friend class EventSystem;
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
};

// Creates UI objects under a parent with their rect set.
struct UiFactory {
  static GameObject* Node(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                          Vec2 pivot = {0.5f, 0.5f});
  static GameObject* Panel(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                           Color color, float radius = 0);
  static Text* Label(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                     const std::string& text, float fontSize, Color color = Color::White());
  static Button* MakeButton(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                            Color color, const std::string& label, float fontSize, std::function<void()> onClick);
  // A full-screen canvas root with a scaler.
  static GameObject* CanvasRoot(const std::string& name, int sortingOrder);
};

// Collects every enabled canvas into screen-space commands.
void BuildUiDrawList(DrawList2D& out);

}  // namespace fh
