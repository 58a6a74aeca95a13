/*
 * Lays out rectangles, keeps the list of canvases and turns the UI tree into draw commands.
 * Positions are resolved on demand by climbing the parents in ComputeFrame, first in canvas units
 * and then in pixels through the canvas scale factor. BuildUiDrawList takes the active canvases in
 * sorting order and EmitTree walks each one depth first, carrying group alpha and the clip
 * rectangle down to the graphics. The factory functions at the end build objects with these
 * components already attached.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/ScrollRect.h"

namespace fh {

namespace {

// Holds the canvases of one engine, filled by Canvas::Awake and emptied by Canvas::OnDestroy. The
// pointers are not owned.
struct UiWorld : EngineSystem {
  std::vector<Canvas*> canvases;
};

UiWorld& World() { return Engine::Current().System<UiWorld>(); }

Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace

// ---- RectTransform

RectTransform* RectTransform::ParentRect() const {
  Transform* p = transform()->Parent();
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const {
  for (Transform* t = transform(); t; t = t->Parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
  return nullptr;
}

RectTransform::Frame RectTransform::ComputeFrame() const {
  // A canvas is the root of the layout: its origin is the middle of the screen with pivot 0.5, so
  // its rectangle starts at 0, 0.
  if (auto* canvas = gameObject()->GetComponent<Canvas>()) {
    Vec2 size = canvas->Size();
    return {size * 0.5f, {1, 1}, size, {0.5f, 0.5f}};
  }
  Vec3 ls = transform()->LocalScale();
  Vec2 myScale{ls.x, ls.y};
  RectTransform* parent = ParentRect();
  // Without a parent rectangle the anchors have no effect, and anchoredPosition is taken directly
  // as the canvas position.
  if (!parent) return {anchoredPosition, myScale, sizeDelta, pivot};
  Frame pf = parent->ComputeFrame();
  // Works in the parent's space, measured from its pivot. Example: parent 400 by 200, pivot 0.5,
  // origin (200, 100), scale 1; child anchored at (0, 1) with position (60, -30) and sizeDelta 100
  // by 40. pmin is (-200, -100), both anchor points are (-200, 100), the size is 100 by 40,
  // pivotLocal is (-140, 70) and the origin becomes (60, 170). With anchors 0 to 1 the size would
  // be the parent's plus sizeDelta.
  Vec2 pmin = Mul(pf.size, pf.pivot) * -1.0f;
  Vec2 amin = pmin + Mul(pf.size, anchorMin);
  Vec2 amax = pmin + Mul(pf.size, anchorMax);
  Vec2 size = (amax - amin) + sizeDelta;
  Vec2 pivotLocal = amin + Mul(amax - amin, pivot) + anchoredPosition;
  return {pf.origin + Mul(pivotLocal, pf.scale), Mul(pf.scale, myScale), size, pivot};
}

Vec2 RectTransform::Size() const { return ComputeFrame().size; }

Rect RectTransform::CanvasRect() const {
  Frame f = ComputeFrame();
  Vec2 min = f.origin + Mul(Mul(f.size, f.pivot) * -1.0f, f.scale);
  Vec2 sz = Mul(f.size, f.scale);
  Rect r{min.x, min.y, sz.x, sz.y};
  // A negative scale gives a negative size; the corner moves so that hit tests and overlaps get a
  // normal rectangle: x 100 with width -50 becomes x 50 with width 50.
  if (r.w < 0) { r.x += r.w; r.w = -r.w; }
  if (r.h < 0) { r.y += r.h; r.h = -r.h; }
  return r;
}

Rect RectTransform::ScreenRect() const {
  Canvas* c = GetCanvas();
  float s = c ? c->ScaleFactor() : 1.0f;
  Rect r = CanvasRect();
  return {r.x * s, r.y * s, r.w * s, r.h * s};
}

// ---- Canvas

float CanvasScaler::ScaleFactor() const {
  float w = static_cast<float>(std::max(1, Screen::Width())), h = static_cast<float>(std::max(1, Screen::Height()));
  // Blends the two ratios as powers of two, so doubling and halving cancel out. With a reference
  // of 800 by 600, a screen of 1600 by 600 and a match of 0.5, lw is 1, lh is 0 and the factor is
  // 2 to the 0.5, about 1.41. The screen size is kept at 1 or more because the logarithm of 0 is
  // infinite.
  float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
  return std::pow(2.0f, lw + (lh - lw) * matchWidthOrHeight);
}

float Canvas::ScaleFactor() const {
  auto* s = gameObject()->GetComponent<CanvasScaler>();
  return s ? s->ScaleFactor() : 1.0f;
}

Vec2 Canvas::Size() const {
  float f = ScaleFactor();
  return {static_cast<float>(Screen::Width()) / f, static_cast<float>(Screen::Height()) / f};
}

void Canvas::Awake() { World().canvases.push_back(this); }
void Canvas::OnDestroy() {
  // World needs a current engine, so nothing is removed when the engine has already gone.
  if (Engine::Exists()) std::erase(World().canvases, this);
}

std::vector<Canvas*> Canvas::SortedCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : World().canvases)
    if (c->IsActiveAndEnabled()) out.push_back(c);
  // The stable sort keeps canvases of equal sortingOrder in the order they were registered.
  // Sorting happens on every call, so a changed sortingOrder takes effect at once.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// ---- Graphics

float Graphic::EffectiveAlpha() const {
  float a = color.a;
  for (Transform* t = transform(); t; t = t->Parent()) {
    // The group is read before the canvas test, so a group on the canvas object itself still
    // counts, while groups above that canvas do not.
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) a *= g->alpha;
    if (t->gameObject()->GetComponent<Canvas>()) break;
  }
  return a;
}

bool Graphic::BlocksRaycasts() const {
  for (Transform* t = transform(); t; t = t->Parent()) {
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return false;
    if (t->gameObject()->GetComponent<Canvas>()) break;
  }
  return true;
}

bool Graphic::GroupsInteractable() const {
  for (Transform* t = transform(); t; t = t->Parent()) {
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
    if (t->gameObject()->GetComponent<Canvas>()) break;
  }
  return true;
}

void Image::Emit(DrawList2D& out, float alpha, float sf) const {
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->ScreenRect();
  Color bottom = color.WithAlpha(alpha);
  // alpha already includes color.a, so dividing by it recovers the group alpha for colours with an
  // alpha of their own: 0.4 with color.a 0.5 gives 0.8. A colorTop with zero alpha means a flat
  // fill.
  Color top = colorTop.a > 0 ? colorTop.WithAlpha(colorTop.a * (color.a > 0 ? alpha / color.a : 0)) : bottom;
  out.AddRect(r, bottom, top, cornerRadius * sf * std::fabs(transform()->LossyScale().y));
  out.commands.back().texture = texture.get();
  if (borderWidth > 0 && borderColor.a > 0) {
    auto& c = out.commands.back();
    c.borderColor = borderColor.WithAlpha(borderColor.a * (color.a > 0 ? alpha / color.a : 0));
    c.borderWidth = borderWidth * sf;
  }
}

// Draws the border alone for an image whose fill is too faint to draw. Here the alpha passed in is
// that of the groups only, not multiplied by color.a as in Emit.
void Image::EmitOutline(DrawList2D& out, float groupAlpha, float sf) const {
  auto* rt = GetComponent<RectTransform>();
  float a = borderColor.a * groupAlpha;
  if (!rt || borderWidth <= 0 || a <= 0.001f) return;
  out.AddRect(rt->ScreenRect(), Color::Clear(), Color::Clear(), cornerRadius * sf * std::fabs(transform()->LossyScale().y));
  auto& c = out.commands.back();
  c.borderColor = borderColor.WithAlpha(a);
  c.borderWidth = borderWidth * sf;
}

void RawImage::Emit(DrawList2D& out, float alpha, float) const {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || !picture || !picture->Valid()) return;
  out.AddPicture(rt->ScreenRect(), picture, color.WithAlpha(alpha));
}

void Text::Emit(DrawList2D& out, float alpha, float sf) const {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || text.empty()) return;
  Rect r = rt->ScreenRect();
  Vec3 ls = transform()->LossyScale();
  // Size 30 at scale factor 1.5 on an object scaled by 2 gives 90 pixels. The absolute value keeps
  // the size positive on a flipped object.
  float px = fontSize * sf * std::fabs(ls.y);
  float k = color.a > 0 ? alpha / color.a : 0;
  out.AddText(r, text, px, color.WithAlpha(alpha), alignment, bold, outlineColor.WithAlpha(outlineColor.a * k),
              outlineWidth * sf * std::fabs(ls.y));
}

// ---- Button

bool Button::IsClickable() const {
  if (!interactable || !IsActiveAndEnabled()) return false;
  for (Transform* t = transform(); t; t = t->Parent()) {
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
    if (t->gameObject()->GetComponent<Canvas>()) break;
  }
  return true;
}

void Button::Click() {
  // Checked again at click time, since the button may have been disabled between press and
  // release.
  if (!IsClickable()) return;
  AnyClicked.Raise(*this);
  // Running a copy also means that a listener added during the click first runs on the next one.
  auto copy = listeners_;  // a listener may destroy this button
  for (auto& f : copy) f();
}

// ---- Drawing

namespace {

// Emits the object's own graphics before its children, so children cover their parent and later
// siblings cover earlier ones. Collect in the event system walks in the same order, so the graphic
// drawn on top is the one that is hit.
void EmitTree(GameObject* go, DrawList2D& out, float alpha, float sf, bool root, const Rect* clip) {
  if (!go->activeSelf()) return;
  if (!root && go->GetComponent<Canvas>()) return;  // nested canvases draw on their own
  if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha;
  if (alpha <= 0.001f) return;
  Rect masked;
  if (auto* m = go->GetComponent<RectMask2D>(); m && m->enabled())
    if (auto* rt = go->GetComponent<RectTransform>()) {
      // Nested masks can only narrow the clip. The pointer to the local rectangle stays valid
      // because the children are visited before this call returns.
      masked = clip ? clip->Intersect(rt->ScreenRect()) : rt->ScreenRect();
      clip = &masked;
    }
  for (auto& c : go->Components())
    if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled()) {
      float a = alpha * gr->color.a;
      size_t first = out.commands.size();
      if (a > 0.001f) gr->Emit(out, a, sf);
      else if (auto* im = dynamic_cast<Image*>(gr)) im->EmitOutline(out, alpha, sf);
      if (!clip) continue;
      // Clipped: what lies wholly outside the mask is dropped, the rest is cut by the renderer.
      size_t keep = first;
      for (size_t i = first; i < out.commands.size(); ++i) {
        if (!out.commands[i].rect.Overlaps(*clip)) continue;
        out.commands[i].clipped = true;
        out.commands[i].clip = *clip;
        if (keep != i) out.commands[keep] = std::move(out.commands[i]);
        ++keep;
      }
      out.commands.resize(keep);
    }
  for (Transform* ch : go->transform().Children()) EmitTree(ch->gameObject(), out, alpha, sf, false, clip);
}

}  // namespace

void BuildUiDrawList(DrawList2D& out) {
  if (!Engine::Exists()) return;
  // Appends to out without clearing it, lowest sortingOrder first, so later canvases draw over
  // earlier ones.
  for (Canvas* c : Canvas::SortedCanvases()) EmitTree(c->gameObject(), out, 1.0f, c->ScaleFactor(), true, nullptr);
}

// ---- Factory

GameObject* UiFactory::Node(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                            Vec2 pivot) {
  Scene& s = parent ? parent->scene() : Scene::Current();
  GameObject* go = s.CreateObject(name, parent ? &parent->transform() : nullptr);
  auto* rt = go->AddComponent<RectTransform>();
  // Both anchors are the same point, so the anchor span is zero and sizeDelta is the actual size.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  rt->pivot = pivot;
  return go;
}

GameObject* UiFactory::Panel(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                             Color color, float radius) {
  GameObject* go = Node(name, parent, anchor, pos, size);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  return go;
}

Text* UiFactory::Label(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& text, float fontSize, Color color) {
  GameObject* go = Node(name, parent, anchor, pos, size);
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  return t;
}

Button* UiFactory::MakeButton(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                              Color color, const std::string& label, float fontSize, std::function<void()> onClick) {
  // The corner radius follows the shorter side: a 200 by 80 button gets 22.4.
  GameObject* go = Panel(name, parent, anchor, pos, size, color, std::min(size.x, size.y) * 0.28f);
  auto* img = go->GetComponent<Image>();
  img->colorTop = Lerp(color, Color::White(), 0.25f);
  auto* b = go->AddComponent<Button>();
  if (!label.empty()) {
    // The label is a child of the button's object, so a hit on the text still finds the button
    // when ButtonFor climbs.
    Text* t = Label("Label", go, {0.5f, 0.5f}, {0, 0}, size, label, fontSize);
    t->outlineColor = Color(0, 0, 0, 0.45f);
    t->outlineWidth = 3;
  }
  if (onClick) b->AddListener(std::move(onClick));
  return b;
}

GameObject* UiFactory::CanvasRoot(const std::string& name, int sortingOrder) {
  GameObject* go = Scene::Current().CreateObject(name);
  auto* c = go->AddComponent<Canvas>();
  c->sortingOrder = sortingOrder;
  go->AddComponent<CanvasScaler>();
  // Children look for a RectTransform on their parent; without one here their anchors would be
  // ignored.
  go->AddComponent<RectTransform>();
  go->AddComponent<CanvasGroup>();
  return go;
}

}  // namespace fh
