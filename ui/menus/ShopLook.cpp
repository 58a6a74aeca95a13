/*
 * Turns the shop's JSON text into looks and draws those looks as panels and labels. Loading goes
 * through Reader, whose methods write straight into the fields they are given and stop at the
 * first fault with a message that says where it is. LoadFromJson lets them work on a copy of the
 * look and takes that copy over once the whole text has passed, so a bad text changes nothing.
 * Drawing scales shapes from their box of 100 units to the size asked for, and a name without a
 * look gets a shared question mark.
 */
#include "ui/menus/ShopLook.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "ui/shell/MenuLook.h"

namespace fh {

namespace {

using nlohmann::json;

// Reads one JSON object's fields into a look, naming the first fault as `where`: "key" ...
class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}

  // The result is false in every case, so a caller can report a fault and give up in one return
  // statement. A null error pointer drops the message but not the failure.
  bool Fail(const std::string& where, const std::string& what) {
    if (error_) *error_ = where + ": " + what;
    return false;
  }

  // A missing key is no fault: the field keeps the value it had. Both bounds are allowed, and the
  // test is made on the double, before the value is narrowed to float.
  bool Number(const json& o, const char* key, const std::string& where, float& out, float min, float max) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_number() || it->get<double>() < min || it->get<double>() > max)
      return Fail(where, std::string("\"") + key + "\" = " + JsonShown(*it) + ": expected a number from " +
                             Num(min) + " to " + Num(max));
    out = it->get<float>();
    return true;
  }

  bool Colour(const json& o, const char* key, const std::string& where, Color& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string() || !ParseColourText(it->get<std::string>(), out))
      return Fail(where, std::string("\"") + key + "\" = " + JsonShown(*it) + ": expected a colour like \"#rrggbb\"");
    return true;
  }

  // On failure the shape may be half filled, so the caller must drop it, as Shapes does.
  bool Shape(const json& o, const std::string& where, ShopShape& s) {
    if (!o.is_object()) return Fail(where, JsonShown(o) + ": expected a shape object");
    std::string kind = "rect";
    if (auto it = o.find("Kind"); it != o.end()) {
      if (!it->is_string()) return Fail(where, "\"Kind\" = " + JsonShown(*it) + ": expected \"rect\", \"disc\" or \"glyph\"");
      kind = it->get<std::string>();
    }
    if (kind == "rect") s.kind = ShopShape::Kind::Rect;
    else if (kind == "disc") s.kind = ShopShape::Kind::Disc;
    else if (kind == "glyph") s.kind = ShopShape::Kind::Glyph;
    else return Fail(where, "\"Kind\" = " + JsonShown(o.at("Kind")) + ": expected \"rect\", \"disc\" or \"glyph\"");
    // Positions may go beyond the box, whose edges are at -50 and 50, so a shape can stick out of
    // its picture. The chain stops at the first bad key, which keeps that key's message.
    if (!Number(o, "X", where, s.pos.x, -100, 100) || !Number(o, "Y", where, s.pos.y, -100, 100) ||
        !Number(o, "W", where, s.size.x, 0, 200) || !Number(o, "H", where, s.size.y, 0, 200) ||
        !Number(o, "Radius", where, s.radius, 0, 200) || !Number(o, "BorderWidth", where, s.borderWidth, 0, 50) ||
        !Colour(o, "Color", where, s.color) || !Colour(o, "Top", where, s.top) || !Colour(o, "Border", where, s.border))
      return false;
    // A disc given only a width becomes round: "W" 40 without "H" gives 40 by 40 with radius 40.
    // The radius is replaced here, so a "Radius" in the text has no effect on a disc.
    if (s.kind == ShopShape::Kind::Disc) {
      if (!o.contains("H")) s.size.y = s.size.x;
      s.radius = std::max(s.size.x, s.size.y);
    }
    if (s.kind == ShopShape::Kind::Glyph) {
      auto it = o.find("Glyph");
      if (it == o.end() || !it->is_string() || it->get<std::string>().empty())
        return Fail(where, "a glyph shape needs \"Glyph\", the character to draw");
      s.glyph = it->get<std::string>();
    }
    return true;
  }

  // A missing key leaves the list as it was, while a list that is present replaces it, even an
  // empty one. Faults name the place by index, as in "Items"."Sword".Shapes[2] for the third
  // shape.
  bool Shapes(const json& o, const char* key, const std::string& where, std::vector<ShopShape>& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_array()) return Fail(where, std::string("\"") + key + "\" = " + JsonShown(*it) + ": expected a list of shapes");
    out.clear();
    for (size_t i = 0; i < it->size(); ++i) {
      ShopShape s;
      if (!Shape((*it)[i], where + "." + key + "[" + std::to_string(i) + "]", s)) return false;
      out.push_back(std::move(s));
    }
    return true;
  }

  // Keys missing inside the object keep their current values, so a text may change just one colour
  // of a background.
  bool Sprite(const json& o, const char* key, ShopSprite& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    std::string where = std::string("\"") + key + "\"";
    if (!it->is_object()) return Fail(where, JsonShown(*it) + ": expected an object with \"Color\", \"Top\", \"Border\"");
    return Colour(*it, "Color", where, out.color) && Colour(*it, "Top", where, out.top) &&
           Colour(*it, "Border", where, out.border) && Number(*it, "BorderWidth", where, out.borderWidth, 0, 50);
  }

 private:
  static std::string Num(float v) {
    std::string s = std::to_string(v);
    // The decimal point stops the trimming, so whole numbers keep their own zeros: 200 is written
    // as 200.000000, cut to "200." and then to "200".
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  std::string* error_;
};

const ShopItemLook& UnknownItem() {
  // Built at the first call and kept until the program ends, so Item can hand out a reference to
  // it.
  static const ShopItemLook look = [] {
    ShopItemLook l;
    ShopShape back;
    back.kind = ShopShape::Kind::Disc;
    back.size = {70, 70};
    back.radius = 70;
    back.color = Color::Hex(0x9aa3b0);
    ShopShape mark;
    mark.kind = ShopShape::Kind::Glyph;
    mark.size = {70, 70};
    mark.glyph = "?";
    l.Shapes = {back, mark};
    return l;
  }();
  return look;
}

}  // namespace

void ShopSprite::ApplyTo(Image& image) const {
  image.color = color;
  image.colorTop = top;
  image.borderColor = border;
  image.borderWidth = borderWidth;
}

bool ShopLook::LoadFromJson(const std::string& text, std::string* error) {
  std::string why;
  auto doc = ParseJsonSafe(text, &why);
  Reader r(error);
  if (!doc) return r.Fail("ui/ShopItems", why);
  if (!doc->is_object()) return r.Fail("ui/ShopItems", "expected a JSON object");
  // Starting from the current look gives absent keys their present values. A return before the
  // final move leaves this look untouched.
  ShopLook next = *this;
  if (!r.Sprite(*doc, "Locked", next.Locked) || !r.Sprite(*doc, "Unlocked", next.Unlocked) ||
      !r.Sprite(*doc, "Highlight", next.Highlight) || !r.Sprite(*doc, "TabActive", next.TabActive) ||
      !r.Sprite(*doc, "TabNotActive", next.TabNotActive) || !r.Colour(*doc, "Worn", "\"Worn\"", next.Worn) ||
      !r.Shapes(*doc, "Lock", "top level", next.Lock))
    return false;
  if (auto it = doc->find("Items"); it != doc->end()) {
    if (!it->is_object()) return r.Fail("\"Items\"", "expected an object of item looks by sprite name");
    // The table is replaced as a whole: items from before that the new text does not name are
    // gone.
    next.Items.clear();
    for (auto& [name, item] : it->items()) {
      std::string where = "\"Items\".\"" + name + "\"";
      if (!item.is_object()) return r.Fail(where, JsonShown(item) + ": expected an object with \"Shapes\"");
      ShopItemLook look;
      if (!r.Shapes(item, "Shapes", where, look.Shapes) || !r.Shapes(item, "Head", where, look.Head)) return false;
      // An item needs shapes in at least one of its two lists, or its cell would show nothing.
      if (look.Shapes.empty() && look.Head.empty()) return r.Fail(where, "no shapes to draw");
      next.Items[name] = std::move(look);
    }
  }
  *this = std::move(next);
  return true;
}

// The result is never null, so callers use it without a check. After a fault it is a fresh default
// look, in which Item answers every name with the question mark.
std::shared_ptr<const ShopLook> ShopLook::Load() {
  auto look = std::make_shared<ShopLook>();
  std::string error;
  auto text = Resources::LoadText("ui/ShopItems", &error);
  if (!text || !look->LoadFromJson(*text, &error)) {
    Log::Error("shop: ", error, "; the items are drawn as question marks");
    return std::make_shared<ShopLook>();
  }
  return look;
}

// The reference points into the table or at the shared question mark. One into the table is good
// only while this look lives and its table is not loaded again.
const ShopItemLook& ShopLook::Item(const std::string& name) const {
  auto it = Items.find(name);
  return it == Items.end() ? UnknownItem() : it->second;
}

GameObject* BuildShopPicture(GameObject* parent, const std::string& name, Vec2 pos, float size,
                             const std::vector<ShopShape>& shapes) {
  GameObject* root = UiFactory::Node(name, parent, {0.5f, 0.5f}, pos, {size, size});
  // Shape units become picture units here: at size 150, k is 1.5, so a 40 by 40 shape at (10, -20)
  // is drawn 60 by 60 at (15, -30). Later shapes become later children and cover earlier ones.
  const float k = size / 100.0f;
  int n = 0;
  for (const ShopShape& s : shapes) {
    std::string part = "Part" + std::to_string(n++);
    Vec2 at = s.pos * k;
    Vec2 sz = s.size * k;
    // A glyph takes its font size from the scaled height and its outline from the border. Its top
    // colour and radius are not used.
    if (s.kind == ShopShape::Kind::Glyph) {
      Text* t = UiFactory::Label(part, root, {0.5f, 0.5f}, at, sz, s.glyph, sz.y, s.color);
      t->outlineColor = s.border;
      t->outlineWidth = s.borderWidth * k;
      continue;
    }
    GameObject* g = UiFactory::Panel(part, root, {0.5f, 0.5f}, at, sz, s.color, s.radius * k);
    auto* img = g->GetComponent<Image>();
    img->colorTop = s.top;
    img->borderColor = s.border;
    img->borderWidth = s.borderWidth * k;
    // Pictures lie on top of cell buttons, so their panels must let touches through to the button.
    img->raycastTarget = false;
  }
  return root;
}

GameObject* BuildShopItemPicture(GameObject* parent, const std::string& name, Vec2 pos, float size,
                                 const ShopItemLook& look) {
  GameObject* root = BuildShopPicture(parent, name, pos, size, look.Shapes);
  // The head is a child of the body's picture with the same centre and size, so both use one set
  // of coordinates and are hidden or moved together.
  if (!look.Head.empty()) BuildShopPicture(root, "Head", {0, 0}, size, look.Head);
  return root;
}

}  // namespace fh
