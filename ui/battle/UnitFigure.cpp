/*
 * Turns skin data and a unit kind into one jointed mesh. SkinLooks parses the JSON into three item
 * lists and a bit mask per slot of the kinds that wear it; WornBy uses both to reduce a player's
 * choice to ids that can be shown. UnitFigure::Mesh takes those ids, joins body, limbs and items
 * in one builder, binding the moving parts to hinges, and keeps the result in a cache. Loading and
 * mesh building are each guarded by a mutex of their own, and Mesh calls SkinLooks::Get while
 * holding its lock, so loading must never call back into Mesh.
 */
#include "ui/battle/UnitFigure.h"

#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"
#include "ui/battle/BattleLook.h"

namespace fh {

namespace {

using nlohmann::json;

// Names are looked up among the values 0 to 12; a kind with a higher value could not be listed
// under "Wearers". The masks have 32 bits, which caps this number.
constexpr int kKinds = 13;
// Both name tables share one slot order, weapon 0, outfit 1, shield 2, which wearers_, the lists
// in LoadFromJson and the picks in WornBy follow too. Reordering one means reordering all.
const char* kSlots[3] = {"Weapon", "Outfit", "Shield"};
const char* kLists[3] = {"Weapons", "Outfits", "Shields"};

// Carries the place being read so that a message can name it. Fail returns false in every case,
// which lets a caller report and leave in one statement; a null error pointer just drops the
// message.
struct Reader {
  std::string where;
  std::string* error;
  bool Fail(const std::string& what) {
    if (error) *error = where + ": " + what;
    return false;
  }
};

// A missing key counts as success and leaves out at its default; only a present but malformed
// value fails. ReadNumber follows the same rule.
bool ReadVec(const json& o, const char* key, Vec3& out, Reader& r) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
    return r.Fail(std::string(key) + " = " + JsonShown(*it) + ": expected 3 numbers");
  out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
  return true;
}

// Both limits are allowed values. The test is done in double, before the value is narrowed to
// float.
bool ReadNumber(const json& o, const char* key, float& out, Reader& r, float lo, float hi) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi)
    return r.Fail(std::string(key) + " = " + JsonShown(*it) + ": expected a number from " + std::to_string(lo) +
                  " to " + std::to_string(hi));
  out = it->get<float>();
  return true;
}

// Fills s field by field, so after a failure it may be half written and must be dropped, as
// LoadFromJson does.
bool ReadShape(const json& o, SkinLooks::Shape& s, Reader& r) {
  if (!o.is_object()) return r.Fail("expected a shape object, not " + JsonShown(o));
  auto kind = o.find("Shape");
  static const std::map<std::string, SkinLooks::Shape::Kind> kKindsByName = {
      {"Box", SkinLooks::Shape::Kind::Box}, {"Prism", SkinLooks::Shape::Kind::Prism},
      {"Cone", SkinLooks::Shape::Kind::Cone}, {"Sphere", SkinLooks::Shape::Kind::Sphere}};
  if (kind == o.end() || !kind->is_string() || !kKindsByName.count(kind->get<std::string>()))
    return r.Fail("Shape = " + (kind == o.end() ? std::string("(missing)") : JsonShown(*kind)) +
                  ": expected Box, Prism, Cone or Sphere");
  s.kind = kKindsByName.at(kind->get<std::string>());
  if (auto sp = o.find("Space"); sp != o.end()) {
    if (!sp->is_string() || (*sp != "Head" && *sp != "Torso")) return r.Fail("Space = " + JsonShown(*sp) + ": expected Head or Torso");
    s.torso = *sp == "Torso";
  }
  // Sides and detail go through floats to share ReadNumber, starting from the defaults so that a
  // missing key keeps them. The cast back cuts off fractions: 6.9 sides become 6.
  float sides = static_cast<float>(s.sides), detail = static_cast<float>(s.detail);
  if (!ReadVec(o, "At", s.at, r) || !ReadVec(o, "Rotate", s.rotate, r) || !ReadVec(o, "Scale", s.scale, r) ||
      !ReadVec(o, "Size", s.size, r) || !ReadNumber(o, "Radius", s.radius, r, 0, 2) ||
      !ReadNumber(o, "Top", s.top, r, 0, 2) || !ReadNumber(o, "Height", s.height, r, 0, 2) ||
      !ReadNumber(o, "Start", s.start, r, -360, 360) || !ReadNumber(o, "Sides", sides, r, 3, 16) ||
      !ReadNumber(o, "Detail", detail, r, 0, 2))
    return false;
  s.sides = static_cast<int>(sides);
  s.detail = static_cast<int>(detail);
  if (auto c = o.find("Color"); c != o.end()) {
    bool ok = c->is_string();
    if (ok) {
      // The reference is taken only once the value is known to be a string, since get_ref throws
      // on another type.
      const std::string& t = c->get_ref<const std::string&>();
      ok = t == "Side" || t == "SideDark" || t == "Skin" ||
           (t.size() == 7 && t[0] == '#' && t.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos);
    }
    if (!ok) return r.Fail("Color = " + JsonShown(*c) + ": expected #rrggbb, Side, SideDark or Skin");
    s.color = c->get<std::string>();
  }
  return true;
}

// Relies on the check in ReadShape: whatever is not one of the three names must be "#" and six hex
// digits, or stoul could throw. "#ff8000" loses its first character and is parsed as 0xff8000.
Color ShapeColor(const std::string& c, TeamColor side) {
  if (c == "Side") return BattleLook::Side(side);
  if (c == "SideDark") return BattleLook::SideDark(side);
  if (c == "Skin") return Color::Hex(0xf2c9a0);
  return Color::Hex(static_cast<uint32_t>(std::stoul(c.substr(1), nullptr, 16)));
}

}  // namespace

// Parses into a separate object and moves it over *this as the last step, so a failure anywhere
// leaves the current looks as they were. The first problem ends the read.
bool SkinLooks::LoadFromJson(const std::string& text, const std::string& source, std::string* error) {
  Reader r{source, error};
  std::string why;
  auto doc = ParseJsonSafe(text, &why);
  if (!doc) return r.Fail(why);
  if (!doc->is_object()) return r.Fail("not a JSON object");
  SkinLooks out;
  auto wearers = doc->find("Wearers");
  if (wearers == doc->end() || !wearers->is_object()) return r.Fail("key \"Wearers\" is missing or not an object");
  for (int slot = 0; slot < 3; ++slot) {
    auto list = wearers->find(kSlots[slot]);
    if (list == wearers->end() || !list->is_array())
      return r.Fail(std::string("Wearers.") + kSlots[slot] + ": expected a list of unit kinds");
    for (auto& k : *list) {
      int found = -1;
      // A value that is not a string never enters the loop body, so found stays -1 and it is
      // reported like an unknown name.
      for (int i = 0; i < kKinds && k.is_string(); ++i)
        if (k == ToString(static_cast<CharacterType>(i))) found = i;
      if (found < 0) return r.Fail(std::string("Wearers.") + kSlots[slot] + " holds " + JsonShown(k) + ": not a unit kind");
      // One bit per kind: value 0 sets 1, value 2 sets 4, both together give 5. A name listed
      // twice changes nothing.
      out.wearers_[slot] |= 1u << found;
    }
  }
  std::vector<Item>* lists[3] = {&out.Weapons, &out.Outfits, &out.Shields};
  for (int slot = 0; slot < 3; ++slot) {
    auto list = doc->find(kLists[slot]);
    if (list == doc->end() || !list->is_array()) return r.Fail(std::string("key \"") + kLists[slot] + "\": expected a list of items");
    for (size_t i = 0; i < list->size(); ++i) {
      const json& e = (*list)[i];
      // Nested readers extend the place, so a bad shape is reported as, for example,
      // "units/SkinLooks: Weapons[2].Shapes[0]: ...".
      Reader ir{source + ": " + kLists[slot] + "[" + std::to_string(i) + "]", error};
      if (!e.is_object()) return ir.Fail("expected an item object");
      Item item;
      // The name is optional, and one that is not a string is ignored instead of failing the load.
      if (auto n = e.find("Name"); n != e.end() && n->is_string()) item.name = n->get<std::string>();
      if (auto k = e.find("KeepKindLook"); k != e.end()) {
        if (!k->is_boolean()) return ir.Fail("KeepKindLook = " + JsonShown(*k) + ": expected true or false");
        item.keepKindLook = k->get<bool>();
      }
      auto shapes = e.find("Shapes");
      if (shapes == e.end() || !shapes->is_array()) return ir.Fail("Shapes: expected a list of shapes");
      for (size_t j = 0; j < shapes->size(); ++j) {
        Reader sr{ir.where + ".Shapes[" + std::to_string(j) + "]", error};
        Shape s;
        if (!ReadShape((*shapes)[j], s, sr)) return false;
        item.shapes.push_back(s);
      }
      // Each list entry adds exactly one item, so an item's position in the JSON list is its id.
      lists[slot]->push_back(std::move(item));
    }
  }
  *this = std::move(out);
  return true;
}

// The lock covers the whole read, so concurrent first callers wait for one load. After a success
// looks is not written again, which is why a plain reference can be handed out.
const SkinLooks& SkinLooks::Get() {
  // Read once; a failed read is tried again on the next call (no item is worn meanwhile).
  static SkinLooks looks;
  static bool loaded = false;
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  if (!loaded) {
    std::string error;
    auto text = Resources::LoadText("units/SkinLooks", &error);
    loaded = text && looks.LoadFromJson(*text, "units/SkinLooks", &error);
    if (!loaded) Log::Error("skin looks: ", error);
  }
  return looks;
}

// With a mask of 5, kind 2 wears the slot (5 >> 2 is 1) and kind 1 does not. An id equal to the
// list size is already out of range. The k < 32 test comes first because a shift by 32 or more is
// undefined.
SkinChoice SkinLooks::WornBy(CharacterType kind, const SkinChoice& c) const {
  auto k = static_cast<unsigned>(kind);
  auto pick = [&](int slot, int id, const std::vector<Item>& items) {
    bool wears = k < 32 && (wearers_[slot] >> k & 1u) != 0;
    return wears && id >= 0 && id < static_cast<int>(items.size()) ? id : -1;
  };
  return {pick(0, c.weapon, Weapons), pick(1, c.outfit, Outfits), pick(2, c.shield, Shields)};
}

// A shape's position is turned by turn and added to at, and its own rotation is applied inside
// that. Shapes of the other space are skipped, so an outfit needs two calls, one for the head and
// one for the torso. The hinge is not touched: shapes join whichever joint the caller has set.
void UnitFigure::AddShapes(MeshBuilder& b, const std::vector<SkinLooks::Shape>& shapes, Vec3 at, Quat turn,
                           TeamColor color, bool torsoShapes) {
  for (const SkinLooks::Shape& s : shapes) {
    if (s.torso != torsoShapes) continue;
    b.SetColor(ShapeColor(s.color, color)).SetOffset(at + turn * s.at, turn * Quat::Euler(s.rotate), s.scale);
    switch (s.kind) {
      case SkinLooks::Shape::Kind::Box: b.Box({}, s.size); break;
      case SkinLooks::Shape::Kind::Prism: b.Prism({}, s.radius, s.top, s.height, s.sides, s.start); break;
      case SkinLooks::Shape::Kind::Cone: b.Cone({}, s.radius, s.height, s.sides); break;
      case SkinLooks::Shape::Kind::Sphere: b.Sphere({}, s.radius, s.detail); break;
    }
  }
  // Otherwise the last shape's offset and scale would carry over to whatever the caller adds next.
  b.ResetOffset();
}

// The lock is held through the build, so a given key is built once even with several callers, and
// later calls share the same mesh. Ids that point at no item act like -1 but get a cache entry of
// their own, hence the need for ids from WornBy.
MeshPtr UnitFigure::Mesh(CharacterType kind, TeamColor color, const SkinChoice& worn) {
  static std::mutex m;
  static std::map<std::string, MeshPtr> cache;
  std::string key = std::string("figure/") + ToString(kind) + "/" + ToString(color) + "/w" +
                    std::to_string(worn.weapon) + "/o" + std::to_string(worn.outfit) + "/s" + std::to_string(worn.shield);
  std::lock_guard<std::mutex> lock(m);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  const SkinLooks& looks = SkinLooks::Get();
  auto item = [](const std::vector<SkinLooks::Item>& items, int id) {
    return id >= 0 && id < static_cast<int>(items.size()) ? &items[static_cast<size_t>(id)] : nullptr;
  };
  const SkinLooks::Item* outfit = item(looks.Outfits, worn.outfit);
  const SkinLooks::Item* weapon = item(looks.Weapons, worn.weapon);
  const SkinLooks::Item* shield = item(looks.Shields, worn.shield);
  // An outfit hides the kind's own look unless the item asks to keep it; the body is then built
  // with that flag off.
  bool dressed = outfit && !outfit->keepKindLook;

  MeshBuilder b;
  b.Append(*BattleLook::UnitBody(kind, color, !dressed));
  // The catapult gets no limbs or items. Its arm sits on the right arm hinge, so the angle that
  // swings a soldier's right arm moves it too.
  if (kind == CharacterType::Catapult) {
    Vec3 arm{0, 0.45f, 0};
    b.SetJoint(kArmRight, arm).SetOffset(arm).Append(*BattleLook::UnitWeapon(kind));
  } else {
    BattleLook::UnitFrame frame = BattleLook::Frame(kind);
    // Added before a limb hinge is chosen, so the outfit stays with the body while arms and legs
    // swing.
    if (outfit) {
      AddShapes(b, outfit->shapes, {0, frame.headY, 0}, {}, color, false);
      AddShapes(b, outfit->shapes, {0, 0.18f, 0}, {}, color, true);
    }
    MeshPtr limb = BattleLook::UnitLimb(color);
    // Pass 0 builds the left side at negative x, pass 1 the right. Adding i to kLegLeft and
    // kArmLeft needs left and right to be neighbours in FigureJoint. Hinge and offset are the same
    // point, so each limb turns about its own origin.
    for (int i = 0; i < 2; ++i) {
      float side = i == 0 ? -1.0f : 1.0f;
      Vec3 hip{side * 0.07f, 0.2f, 0};
      b.SetJoint(kLegLeft + i, hip).SetOffset(hip).Append(*limb);
      Vec3 shoulder{side * (frame.bodyRadius + 0.05f), 0.48f, 0};
      b.SetJoint(kArmLeft + i, shoulder).SetOffset(shoulder).Append(*limb);
    }
    // The weapon in the right hand, pointing forward; the shield on the left
    // forearm, its face tilted up so that the battle's high camera sees it.
    Vec3 right{frame.bodyRadius + 0.05f, 0.48f, 0}, left{-right.x, right.y, 0};
    // Measured from the right shoulder: 0.18 below it, at height 0.30. The weapon is bound to the
    // shoulder's hinge, so it swings with the arm.
    Vec3 hand = right + Vec3{0, -0.18f, -0.02f};
    Quat grip = Quat::Euler(-80, 0, 0);
    b.SetJoint(kArmRight, right);
    if (weapon)
      AddShapes(b, weapon->shapes, hand, grip, color, false);
    else
      b.SetOffset(hand, grip).Append(*BattleLook::UnitWeapon(kind));
    if (shield) {
      b.SetJoint(kArmLeft, left);
      AddShapes(b, shield->shapes, left + Vec3{-0.06f, -0.15f, -0.06f}, Quat::Euler(30, 0, 0), color, false);
    }
  }
  b.SetJoint(0).ResetOffset();
  MeshPtr mesh = b.Build(key);
  cache.emplace(key, mesh);
  return mesh;
}

}  // namespace fh
