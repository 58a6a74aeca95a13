#pragma once
// The pictures of the skin shop, read from the resource "ui/ShopItems": each
// skin item (by its sprite name in "units/Skins") is a few rounded shapes in
// a 100 x 100 box centred on the origin, y up; outfits have a body and a
// head, as the dressed figure wears them. The cells' backgrounds (locked,
// unlocked, highlighted) and the padlock come from the same file.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace fh {

class GameObject;
class Image;

struct ShopShape {
  enum class Kind { Rect, Disc, Glyph };
  Kind kind = Kind::Rect;
  Vec2 pos{};
  Vec2 size{10, 10};
  Color color = Color::White();
  Color top = Color::Clear();
  float radius = 0;
  Color border = Color::Clear();
  float borderWidth = 0;
  std::string glyph;
};

struct ShopItemLook {
  std::vector<ShopShape> Shapes;  // a weapon, a shield, or an outfit's body
  std::vector<ShopShape> Head;    // an outfit's head (hat, helmet, hair)
};

// What a cell's background looks like in one state.
struct ShopSprite {
  Color color = Color::White();
  Color top = Color::Clear();
  Color border = Color::Clear();
  float borderWidth = 0;
  void ApplyTo(Image& image) const;
};

struct ShopLook {
  ShopSprite Locked{Color::Hex(0x24345e), Color::Hex(0x34497e), Color::Hex(0x4a6299), 4};
  ShopSprite Unlocked{Color::Hex(0xfff6e5), Color::Hex(0xffffff), Color::Hex(0xe0c9a0), 4};
  ShopSprite Highlight{Color::Hex(0xffc934), Color::Hex(0xffe487), Color::Hex(0xffffff), 8};
  ShopSprite TabActive{Color::Hex(0xffc934), Color::Hex(0xffe487), Color::Hex(0xffffff), 6};
  ShopSprite TabNotActive{Color::Hex(0x2c55a8), Color::Hex(0x3b6cc4), Color::Hex(0x1d3a78), 4};
  Color Worn = Color::Hex(0x3fbf4a);
  std::vector<ShopShape> Lock;
  std::map<std::string, ShopItemLook> Items;

  // The look of the resource, or the defaults (no item pictures) with the fault logged.
  static std::shared_ptr<const ShopLook> Load();
  // False with `error` naming the item and key that is wrong.
  bool LoadFromJson(const std::string& text, std::string* error);
  // The item's look; a grey question mark for a name the table does not know.
  const ShopItemLook& Item(const std::string& name) const;
};

// Draws `shapes` under `parent` as a picture `size` across, centred at `pos`
// (in the parent's centre-anchored units). Nothing in it takes touches.
GameObject* BuildShopPicture(GameObject* parent, const std::string& name, Vec2 pos, float size,
                             const std::vector<ShopShape>& shapes);
// An item's whole picture: its shapes and, for an outfit, its head on top.
GameObject* BuildShopItemPicture(GameObject* parent, const std::string& name, Vec2 pos, float size,
                                 const ShopItemLook& look);

}  // namespace fh
