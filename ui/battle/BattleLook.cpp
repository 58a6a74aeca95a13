/*
 * Builds the battle's models in code from coloured primitives: board, towers, walls, landscape,
 * units with their weapons, and missiles. A mesh method turns its arguments into a key and hands
 * Cached a builder function, which runs on the first request; later requests with that key share
 * the finished mesh. Colours come from two tables, indexed by side and by environment number.
 * Scattered props use a small generator seeded from the arguments instead of shared random state.
 * Bodies, limbs and weapons are separate meshes with their own pivots, so that callers can pose
 * them.
 */
#include "ui/battle/BattleLook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"

namespace fh {
namespace {

// Side uses the number of a TeamColor as the index here, so the order must follow that enum.
constexpr std::array<Color, 5> kSide = {Color::Hex(0x2f7dff), Color::Hex(0xf0413c), Color::Hex(0xffc62e),
                                        Color::Hex(0x3fcf5a), Color::Hex(0xb9bcc2)};

// The row number is the environment number that Wall, Ground and Scenery branch on, 0 for forest
// up to 4 for beach. Colours fill the members of EnvironmentPalette by position, so reordering
// those members would swap colours without a compile error.
const std::array<EnvironmentPalette, 5> kPalettes = {{
    // Forest
    {Color::Hex(0x8fd3f4), Color::Hex(0x7cc656), Color::Hex(0x5fa843), Color::Hex(0x9a6435),
     Color::Hex(0x6e4523), Color::Hex(0x9a9ca3), Color::Hex(0xf7e36b)},
    // Winter
    {Color::Hex(0xb9dcf2), Color::Hex(0xeef5fb), Color::Hex(0xcfe2f0), Color::Hex(0x3f8ccb),
     Color::Hex(0xd8eefb), Color::Hex(0x7fb3d6), Color::Hex(0x6fb7e6)},
    // Lava
    {Color::Hex(0x4a2a33), Color::Hex(0x5a4543), Color::Hex(0x3d2f2f), Color::Hex(0x3a363c),
     Color::Hex(0x23202a), Color::Hex(0x2d2a30), Color::Hex(0xff6a1a)},
    // Desert
    {Color::Hex(0xf6dcaa), Color::Hex(0xeac682), Color::Hex(0xd9ae68), Color::Hex(0xcf9a58),
     Color::Hex(0xa97440), Color::Hex(0xb8834a), Color::Hex(0x6aa84f)},
    // Beach
    {Color::Hex(0x8fe3f3), Color::Hex(0xf3e0a6), Color::Hex(0xe4c98a), Color::Hex(0xd9b27b),
     Color::Hex(0xf5f0e6), Color::Hex(0xc48f5a), Color::Hex(0x2fc3d9)},
}};

Color Mix(Color a, Color b, float t) { return Lerp(a, b, t); }

// Small deterministic generator for prop placement (never the game's Random).
struct Lcg {
  uint32_t s;
  // Advances the state and returns a value from 0 to 1, both ends included. The unsigned product
  // wraps by definition. The lowest 8 bits are dropped because in this kind of generator they
  // repeat after short cycles. Since each call moves the state on, adding or removing a call
  // changes everything placed after it.
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 8) & 0xffff) / 65535.0f;
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

// One cache for every mesh of the look, keyed by a name.
template <typename F>
MeshPtr Cached(const std::string& key, F build) {
  // Statics in a template exist once per type F, and each lambda has its own type, so each calling
  // method gets a separate map and lock. Keys therefore have to be distinct within a method.
  static std::mutex m;
  static std::map<std::string, MeshPtr> cache;
  // The lock is held while the mesh is built, so two threads asking for the same key do not build
  // it twice. The mutex is not recursive: a builder must not call the method it belongs to, or it
  // would wait for itself.
  std::lock_guard<std::mutex> lock(m);
  auto it = cache.find(key);
  // A hit ignores the builder completely. Everything the builder's result depends on must be part
  // of the key, or the first variant built would be returned for the others too.
  if (it != cache.end()) return it->second;
  MeshBuilder b;
  build(b);
  MeshPtr mesh = b.Build(key);
  cache.emplace(key, mesh);
  return mesh;
}

// Key("wall", 2) gives "wall/2/0".
std::string Key(const char* kind, int a, int b = 0) {
  return std::string(kind) + "/" + std::to_string(a) + "/" + std::to_string(b);
}

// Methods clamp before they make the key, so 9 shares the mesh of environment 4 instead of adding
// a copy under another name.
int Env(int e) { return std::clamp(e, 0, 4); }

// Everything scales with s from the foot point p. The layers overlap to leave no gaps: the lower
// foliage runs from 0.35 to 0.95 and the upper one starts at 0.8. The snow cap ends at 1.55, the
// same height as the tip beneath it.
void Tree(MeshBuilder& b, Vec3 p, float s, Color leaf, Color trunk, bool snow) {
  b.SetColor(trunk).Cylinder(p, 0.09f * s, 0.45f * s, 5);
  b.SetColor(leaf).Prism(p + Vec3{0, 0.35f * s, 0}, 0.55f * s, 0.18f * s, 0.6f * s, 7);
  b.SetColor(leaf.Scaled(1.1f)).Prism(p + Vec3{0, 0.8f * s, 0}, 0.42f * s, 0.0f, 0.75f * s, 7, 0, false, true);
  if (snow) b.SetColor(Color::Hex(0xffffff)).Prism(p + Vec3{0, 1.22f * s, 0}, 0.18f * s, 0.0f, 0.33f * s, 7, 0, false);
}

// The crown reaches down to 0.33 (0.78 - 0.45), which hides the trunk's end at 0.5.
void RoundTree(MeshBuilder& b, Vec3 p, float s, Color leaf, Color trunk) {
  b.SetColor(trunk).Cylinder(p, 0.08f * s, 0.5f * s, 5);
  b.SetColor(leaf).Sphere(p + Vec3{0, 0.78f * s, 0}, 0.45f * s, 1);
  b.SetColor(leaf.Scaled(1.12f)).Sphere(p + Vec3{0.18f * s, 0.98f * s, -0.1f * s}, 0.26f * s, 1);
}

void Rock(MeshBuilder& b, Vec3 p, float s, Color c) {
  b.SetColor(c).Prism(p, 0.42f * s, 0.22f * s, 0.32f * s, 5, 17);
  b.SetColor(c.Scaled(1.12f)).Prism(p + Vec3{0.25f * s, 0, 0.12f * s}, 0.22f * s, 0.1f * s, 0.2f * s, 5, 40);
}

// Each arm stands beside the stem, and a short box bridges the gap. On the right the box spans x
// 0.02 to 0.22, from inside the stem to the arm at 0.2.
void Cactus(MeshBuilder& b, Vec3 p, float s) {
  Color g = Color::Hex(0x4f9a46);
  b.SetColor(g).Prism(p, 0.13f * s, 0.11f * s, 0.95f * s, 6);
  b.SetColor(g).Prism(p + Vec3{0.2f * s, 0.35f * s, 0}, 0.07f * s, 0.06f * s, 0.35f * s, 6);
  b.SetColor(g).Box(p + Vec3{0.12f * s, 0.36f * s, 0}, {0.2f * s, 0.09f * s, 0.09f * s});
  b.SetColor(g.Scaled(0.9f)).Prism(p + Vec3{-0.19f * s, 0.5f * s, 0}, 0.06f * s, 0.05f * s, 0.28f * s, 6);
  b.SetColor(g.Scaled(0.9f)).Box(p + Vec3{-0.11f * s, 0.52f * s, 0}, {0.18f * s, 0.08f * s, 0.08f * s});
}

void Palm(MeshBuilder& b, Vec3 p, float s) {
  Color trunk = Color::Hex(0xa8794a), leaf = Color::Hex(0x3fae4a);
  // Four segments, each 0.3 higher and 0.05 further sideways than the last, make the trunk lean.
  // After four steps that comes to 0.2 and 1.2, which is the point `top` uses; the two must change
  // together.
  for (int i = 0; i < 4; ++i)
    b.SetColor(i % 2 ? trunk : trunk.Scaled(0.88f))
        .Prism(p + Vec3{0.05f * s * static_cast<float>(i), 0.3f * s * static_cast<float>(i), 0}, 0.09f * s,
               0.08f * s, 0.3f * s, 6);
  Vec3 top = p + Vec3{0.2f * s, 1.2f * s, 0};
  for (int i = 0; i < 6; ++i) {
    float a = static_cast<float>(i) * kPi / 3.0f;
    Vec3 d{std::cos(a), 0, std::sin(a)};
    // The leaf's direction turned a quarter circle in the ground plane, used to spread its outer
    // end to both sides.
    Vec3 side{-d.z, 0, d.x};
    b.SetColor(leaf.Scaled(i % 2 ? 1.0f : 0.85f))
        .Triangle(top, top + d * (0.75f * s) + Vec3{0, -0.3f * s, 0} + side * (0.18f * s),
                  top + d * (0.75f * s) + Vec3{0, -0.3f * s, 0} - side * (0.18f * s));
    // The same triangle with its last two corners swapped, so the leaf has a face on its underside
    // as well.
    b.Triangle(top, top + d * (0.75f * s) + Vec3{0, -0.3f * s, 0} - side * (0.18f * s),
               top + d * (0.75f * s) + Vec3{0, -0.3f * s, 0} + side * (0.18f * s));
  }
  b.SetColor(Color::Hex(0x7a5230)).Sphere(top + Vec3{0, -0.08f * s, 0}, 0.09f * s, 0);
}

void Bush(MeshBuilder& b, Vec3 p, float s, Color c) {
  b.SetColor(c).Sphere(p + Vec3{0, 0.16f * s, 0}, 0.25f * s, 1);
  b.SetColor(c.Scaled(1.1f)).Sphere(p + Vec3{0.22f * s, 0.12f * s, 0.05f * s}, 0.18f * s, 1);
}

// A sunk, glowing pool (lava) or a flat pond (beach water is the ground plane itself).
void Pool(MeshBuilder& b, Vec3 p, float r, Color c) {
  // The disc starts 0.02 below p and rises 0.02 above it. The brighter inner disc reaches 0.045,
  // clear of the outer surface, so the two do not flicker through each other.
  b.SetColor(c).Prism(p + Vec3{0, -0.02f, 0}, r, r * 0.9f, 0.04f, 8, 11);
  b.SetColor(c.Scaled(1.25f)).Prism(p + Vec3{0.1f * r, 0.0f, 0.05f * r}, r * 0.5f, r * 0.4f, 0.045f, 7, 3);
}

void DeadTree(MeshBuilder& b, Vec3 p, float s) {
  Color c = Color::Hex(0x2a2224);
  b.SetColor(c).Prism(p, 0.1f * s, 0.05f * s, 0.9f * s, 5);
  // The branch is built at the origin, then tilted and moved to the trunk by the offset. The
  // offset stays in force until it is replaced or reset, and the builder is shared by all props of
  // a scenery mesh, so it has to be reset before returning.
  b.SetOffset(p + Vec3{0, 0.5f * s, 0}, Quat::Euler(0, 0, -40));
  b.SetColor(c).Prism({}, 0.05f * s, 0.02f * s, 0.45f * s, 4);
  b.SetOffset(p + Vec3{0, 0.65f * s, 0}, Quat::Euler(0, 0, 35));
  b.SetColor(c).Prism({}, 0.04f * s, 0.02f * s, 0.35f * s, 4);
  b.ResetOffset();
}

void Snowman(MeshBuilder& b, Vec3 p, float s) {
  b.SetColor(Color::Hex(0xffffff)).Sphere(p + Vec3{0, 0.25f * s, 0}, 0.28f * s, 1);
  b.SetColor(Color::Hex(0xf6fbff)).Sphere(p + Vec3{0, 0.62f * s, 0}, 0.19f * s, 1);
  // Tips the cone over so that the nose points towards -z. Its base lies at 0.16, inside the
  // head's radius of 0.19, and so does not show.
  b.SetColor(Color::Hex(0xff8a1d)).SetOffset(p + Vec3{0, 0.64f * s, -0.16f * s}, Quat::Euler(-90, 0, 0))
      .Cone({}, 0.04f * s, 0.16f * s, 4);
  b.ResetOffset();
}

void Umbrella(MeshBuilder& b, Vec3 p, float s, Color c) {
  b.SetColor(Color::Hex(0xf5f5f5)).Cylinder(p, 0.03f * s, 0.9f * s, 4);
  b.SetColor(c).Prism(p + Vec3{0, 0.8f * s, 0}, 0.5f * s, 0.0f, 0.22f * s, 8, 0, false, true);
  b.SetColor(Color::Hex(0xf5f0e6)).Box(p + Vec3{0.45f * s, 0.04f * s, 0.1f * s}, {0.5f * s, 0.05f * s, 0.28f * s});
}

}  // namespace

GameObject* LookChild(GameObject* parent, const char* name, Vec3 local) {
  GameObject* go = parent->scene().CreateObject(name, &parent->transform());
  go->transform().SetLocalPosition(local);
  return go;
}

// The material is a default one; the look's colours are put into the mesh itself through SetColor.
// A mesh from the cache may hang on many objects, so it must not be altered for one of them.
MeshRenderer* AddLookMesh(GameObject* go, MeshPtr mesh, float shadow) {
  auto* r = go->AddComponent<MeshRenderer>(std::move(mesh), Material{});
  r->shadowRadius = shadow;
  return r;
}

// A value outside the table takes the nearest end of it instead of reading past the array.
Color BattleLook::Side(TeamColor c) {
  int i = static_cast<int>(c);
  return kSide[static_cast<size_t>(std::clamp(i, 0, 4))];
}
Color BattleLook::SideDark(TeamColor c) { return Side(c).Scaled(0.62f); }
Color BattleLook::TileColor(TeamColor c) {
  return c == TeamColor::Gray ? Color::Hex(0xa9a59c) : Mix(Side(c), Color::White(), 0.12f);
}
// The reference points into a constant table, so it stays valid and needs no copy.
const EnvironmentPalette& BattleLook::Palette(int e) { return kPalettes[static_cast<size_t>(Env(e))]; }

MeshPtr BattleLook::Tile(TeamColor c, float width) {
  // The width enters the key in whole thousandths, so 1.25 becomes 1250. Widths that round to the
  // same number share one mesh, sized by whichever was asked for first.
  int wkey = static_cast<int>(std::lround(width * 1000));
  return Cached(Key("tile", static_cast<int>(c), wkey), [&](MeshBuilder& b) {
    // Converts the distance between two flat sides of a hexagon to its corner radius: width 1
    // gives about 0.577. The shapes below use a little less than r, which leaves a gap between
    // neighbouring tiles. The darker body ends at 0.06, where the narrower top begins, and so
    // shows as a rim.
    float r = width / std::sqrt(3.0f);
    Color top = TileColor(c);
    b.SetColor(top.Scaled(0.7f)).Hexagon({0, -0.2f, 0}, r * 0.96f, 0.26f);
    b.SetColor(top).Hexagon({0, 0.06f, 0}, r * 0.9f, 0.04f);
  });
}

MeshPtr BattleLook::TowerBase() {
  return Cached("tower/base", [](MeshBuilder& b) {
    // Turning an eight-sided prism by 22.5 degrees brings flat sides instead of corners to the
    // axes. Base, shaft and top share this turn so that their edges line up.
    b.SetColor(Color::Hex(0x8d8f96)).Prism({0, 0, 0}, 0.78f, 0.7f, 0.22f, 8, 22.5f);
    b.SetColor(Color::Hex(0xa7a9b0)).Prism({0, 0.22f, 0}, 0.66f, 0.62f, 0.12f, 8, 22.5f);
  });
}

MeshPtr BattleLook::TowerShaft(TeamColor c) {
  return Cached(Key("tower/shaft", static_cast<int>(c)), [&](MeshBuilder& b) {
    Color s = Side(c);
    b.SetColor(s).Prism({0, 0, 0}, 0.5f, 0.46f, 1.0f, 8, 22.5f, false, false);
  });
}

// The stonework rises from this mesh's origin, but the window hangs below it at y -0.32. It thus
// lies against the shaft underneath and keeps its distance from the top, however tall the shaft
// is.
MeshPtr BattleLook::TowerTop(TeamColor c) {
  return Cached(Key("tower/top", static_cast<int>(c)), [&](MeshBuilder& b) {
    Color s = Side(c), stone = Color::Hex(0xe9e6de), dark = SideDark(c);
    // Band, battlements, roof and pennant.
    b.SetColor(stone).Prism({0, 0, 0}, 0.58f, 0.6f, 0.16f, 8, 22.5f);
    // The blocks stand at 22.5, 67.5 and so on, over the corners of the turned band. They are
    // centred at 0.24 and 0.16 high, so they start exactly on the band's upper edge at 0.16.
    for (int i = 0; i < 8; ++i) {
      float a = (static_cast<float>(i) * 45.0f + 22.5f) * kDeg2Rad;
      b.SetColor(stone.Scaled(0.95f)).Box({std::cos(a) * 0.5f, 0.24f, std::sin(a) * 0.5f}, {0.2f, 0.16f, 0.2f});
    }
    // The roof's radius of 0.46 keeps it within the ring of blocks, and its tip is at 0.88. The
    // pole starts lower, at 0.8, and so grows out of the roof.
    b.SetColor(dark).Prism({0, 0.16f, 0}, 0.46f, 0.0f, 0.72f, 8, 22.5f, false, true);
    b.SetColor(Color::Hex(0x5b4a3a)).Cylinder({0, 0.8f, 0}, 0.025f, 0.5f, 4);
    b.SetColor(s.Scaled(1.05f)).Triangle({0, 1.28f, 0}, {0, 1.1f, 0}, {0.32f, 1.2f, 0});
    // The pennant's reverse side, with the corners in opposite order and a darker shade.
    b.SetColor(s.Scaled(0.9f)).Triangle({0, 1.28f, 0}, {0.32f, 1.2f, 0}, {0, 1.1f, 0});
    // A window on the facing side.
    b.SetColor(Color::Hex(0x2a2a35)).Box({0, -0.32f, -0.47f}, {0.16f, 0.24f, 0.04f});
  });
}

MeshPtr BattleLook::Ice() {
  return Cached("ice", [](MeshBuilder& b) {
    Color ice = Color(0.72f, 0.9f, 1.0f, 1.0f);
    b.SetColor(ice).Prism({0, 0, 0}, 0.78f, 0.62f, 1.6f, 6, 10);
    b.SetColor(ice.Scaled(1.08f)).Prism({0.35f, 0, 0.3f}, 0.32f, 0.05f, 1.9f, 5, 40);
    b.SetColor(ice.Scaled(0.95f)).Prism({-0.4f, 0, -0.25f}, 0.28f, 0.04f, 1.5f, 5, 0);
  });
}

MeshPtr BattleLook::Wall(int e) {
  e = Env(e);
  return Cached(Key("wall", e), [&](MeshBuilder& b) {
    const EnvironmentPalette& p = Palette(e);
    // The shapes below are written around a centre at y 0, from about -0.5 upwards, and this lifts
    // them by half a unit. It needs no reset because Cached gives every mesh a fresh builder.
    b.SetOffset({0, 0.5f, 0});  // walls and posts stand on their origin
    switch (e) {
      case 0: {  // palisade of logs on a beam
        b.SetColor(p.wallTrim).Box({0, -0.2f, 0}, {1.0f, 0.5f, 0.7f});
        // Five logs of radius 0.1 at x -0.4 to 0.4 fill the piece exactly from -0.5 to 0.5, so the
        // row continues into the next one. Each log ends at 0.35, where its pointed cone starts.
        for (int i = 0; i < 5; ++i) {
          float x = -0.4f + 0.2f * static_cast<float>(i);
          b.SetColor(i % 2 ? p.wall : p.wall.Scaled(0.9f)).Prism({x, -0.5f, 0}, 0.1f, 0.1f, 0.85f, 6);
          b.SetColor(p.wall.Scaled(1.1f)).Cone({x, 0.35f, 0}, 0.1f, 0.18f, 6);
        }
        break;
      }
      case 1:  // three ice blocks on a footing, each with a lump of snow
        b.SetColor(p.wall.Scaled(0.8f)).Box({0, -0.42f, 0}, {1.0f, 0.16f, 0.92f});
        // The centres lie a third apart and the blocks are 0.3 wide, which leaves narrow gaps.
        // Their undersides at -0.42 sink into the footing, whose top is at -0.34.
        for (int i = 0; i < 3; ++i) {
          float x = -1.0f / 3.0f + static_cast<float>(i) / 3.0f;
          b.SetColor(i % 2 ? p.wall.Scaled(1.12f) : p.wall).Box({x, 0.0f, 0}, {0.3f, 0.84f, 0.86f});
          b.SetColor(p.wallTrim).Box({x, 0.45f, 0}, {0.24f, 0.1f, 0.56f});
        }
        break;
      case 2:  // basalt with a glowing seam
        b.SetColor(p.wall).Box({0, 0, 0}, {1.0f, 1.0f, 0.9f});
        // The seam is 0.01 larger than the wall in length and depth, so its faces stand just
        // proud. At equal size the two surfaces would coincide and flicker.
        b.SetColor(p.accent).Box({0, 0.1f, 0}, {1.01f, 0.06f, 0.91f});
        b.SetColor(p.wallTrim).Box({0, 0.5f, 0}, {1.02f, 0.1f, 0.94f});
        break;
      case 3:  // sandstone with merlons
        b.SetColor(p.wall).Box({0, -0.05f, 0}, {1.0f, 0.9f, 0.9f});
        // Two blocks 0.3 wide at -0.3 and 0.3 leave an opening of 0.3 between them.
        b.SetColor(p.wallTrim).Box({-0.3f, 0.5f, 0}, {0.3f, 0.2f, 0.9f});
        b.SetColor(p.wallTrim).Box({0.3f, 0.5f, 0}, {0.3f, 0.2f, 0.9f});
        break;
      default:  // driftwood planks with rope
        b.SetColor(p.wall).Box({0, -0.2f, 0}, {1.0f, 0.35f, 0.8f});
        b.SetColor(p.wall.Scaled(0.9f)).Box({0, 0.18f, 0}, {1.0f, 0.35f, 0.8f});
        // The rope covers the slit between the planks, which end at -0.025 and start again at
        // 0.005.
        b.SetColor(p.wallTrim).Box({0, 0.0f, 0}, {1.01f, 0.05f, 0.82f});
        break;
    }
  });
}

MeshPtr BattleLook::Post(int e) {
  e = Env(e);
  return Cached(Key("post", e), [&](MeshBuilder& b) {
    const EnvironmentPalette& p = Palette(e);
    // The same half-unit lift as in Wall, so that walls and posts stand on one level.
    b.SetOffset({0, 0.5f, 0});
    b.SetColor(p.post).Prism({0, -0.5f, 0}, 0.5f, 0.45f, 1.0f, 8);
    b.SetColor(p.post.Scaled(1.15f)).Prism({0, 0.35f, 0}, 0.56f, 0.56f, 0.15f, 8);
    b.SetColor(Mix(p.post, Color::White(), 0.25f)).Prism({0, 0.5f, 0}, 0.55f, 0.0f, 0.35f, 8, 0, false, true);
  });
}

MeshPtr BattleLook::FieldSlab(int e) {
  e = Env(e);
  return Cached(Key("slab", e), [&](MeshBuilder& b) {
    const EnvironmentPalette& p = Palette(e);
    b.SetColor(Mix(p.groundDark, Color::Hex(0x5a4a3a), 0.45f)).Box({0, 0, 0}, {1.0f, 0.2f, 1.0f});
  });
}

MeshPtr BattleLook::Ground(int e) {
  e = Env(e);
  return Cached(Key("ground", e), [&](MeshBuilder& b) {
    const EnvironmentPalette& p = Palette(e);
    b.SetColor(p.ground).Plane({0, -0.15f, 0}, 80, 80);
    // A fixed seed per environment gives each its own pattern, the same one each time the mesh is
    // built.
    Lcg r{static_cast<uint32_t>(1234 + e)};
    for (int i = 0; i < 40; ++i) {
      // Values in braces are evaluated from left to right, so x is drawn before z. The patches'
      // upper faces lie at -0.13, just above the ground plane at -0.15.
      Vec3 c{r.Range(-14, 14), -0.14f, r.Range(-18, 22)};
      float rad = r.Range(0.6f, 1.8f);
      b.SetColor(i % 3 == 0 ? p.groundDark : Mix(p.ground, p.groundDark, 0.5f))
          .Prism(c, rad, rad, 0.01f, 7, r.Range(0, 50), true, false);
    }
    // At -0.12 the water lies above the patches and covers those that reach into it.
    if (e == 4) b.SetColor(p.accent).Plane({0, -0.12f, 34}, 80, 30);  // the sea beyond the far band
    // These draws continue the sequence of the loop above, so changing the number of patches also
    // moves the pools.
    if (e == 2)
      for (int i = 0; i < 8; ++i) Pool(b, {r.Range(-12, 12), -0.12f, r.Range(-16, 20)}, r.Range(0.4f, 1.0f), p.accent);
  });
}

MeshPtr BattleLook::Scenery(int e, bool top) {
  e = Env(e);
  return Cached(Key("scenery", e, top ? 1 : 0), [&](MeshBuilder& b) {
    const EnvironmentPalette& p = Palette(e);
    // Both the environment and the band go into the seed, so the two bands of one battlefield
    // differ: forest uses 1008 for the top and 984 for the bottom.
    Lcg r{static_cast<uint32_t>(977 * (e + 1) + (top ? 31 : 7))};
    // Props fill a band across the view, denser away from the field.
    const float zNear = 0.0f, zFar = top ? 6.0f : -5.0f;
    const int count = 46;
    for (int i = 0; i < count; ++i) {
      // Each prop takes four draws, for x, depth, size and kind, and the switch takes none. The
      // shares of the kinds can thus be changed without moving any prop.
      float x = r.Range(-9.5f, 9.5f);
      float depth = r.Next();
      // The square root pushes values towards 1: a draw of 0.25 becomes 0.5, so about three
      // quarters of the props land in the far half of the band.
      depth = std::sqrt(depth);
      float z = zNear + (zFar - zNear) * depth;
      Vec3 pos{x, -1.0f, z};  // the holder stands at y = 1
      // Props grow with depth, from a factor of 0.85 next to the field to 1.25 at the far edge.
      // Together with the random part, s runs from 0.68 to about 1.69.
      float s = r.Range(0.8f, 1.35f) * (0.85f + 0.4f * depth);
      // The limits in the branches are cumulative. In the forest 0.8 passes 0.45 and 0.75 and
      // stops at 0.9, giving a bush; bushes therefore make up about 15 percent there.
      float pick = r.Next();
      switch (e) {
        case 0:
          if (pick < 0.45f) Tree(b, pos, s, Color::Hex(0x3f9d45), Color::Hex(0x7a4f2a), false);
          else if (pick < 0.75f) RoundTree(b, pos, s, Color::Hex(0x5dbb4a), Color::Hex(0x7a4f2a));
          else if (pick < 0.9f) Bush(b, pos, s, Color::Hex(0x4fae43));
          else Rock(b, pos, s * 0.8f, Color::Hex(0x9aa0a6));
          break;
        case 1:
          if (pick < 0.6f) Tree(b, pos, s, Color::Hex(0x2f7a5a), Color::Hex(0x6a4a35), true);
          else if (pick < 0.8f) Rock(b, pos, s, Color::Hex(0xcfe6f5));
          else if (pick < 0.9f) Snowman(b, pos, s * 0.9f);
          else Bush(b, pos, s, Color::Hex(0xe6f2fb));
          break;
        // Pool sinks its disc by 0.02, and the extra 0.02 in its call here cancels that, so the
        // disc starts level with the feet of the other props.
        case 2:
          if (pick < 0.45f) Rock(b, pos, s * 1.2f, Color::Hex(0x3a3238));
          else if (pick < 0.7f) DeadTree(b, pos, s);
          else Pool(b, pos + Vec3{0, 0.02f, 0}, 0.5f * s, p.accent);
          break;
        case 3:
          if (pick < 0.4f) Cactus(b, pos, s);
          else if (pick < 0.7f) Rock(b, pos, s, Color::Hex(0xc7925a));
          else if (pick < 0.85f) b.SetColor(p.groundDark).Prism(pos, 0.9f * s, 0.2f * s, 0.35f * s, 7, 10);
          else Palm(b, pos, s * 0.9f);
          break;
        // Env has limited e to 0 to 4, so this branch means the beach. Umbrella colours alternate
        // with the prop's index rather than taking another draw.
        default:
          if (pick < 0.45f) Palm(b, pos, s);
          else if (pick < 0.6f) Umbrella(b, pos, s, i % 2 ? Color::Hex(0xff5a5a) : Color::Hex(0x4fb4ff));
          else if (pick < 0.8f) Rock(b, pos, s * 0.7f, Color::Hex(0xd8c9a8));
          else Bush(b, pos, s * 0.8f, Color::Hex(0x5cc45a));
          break;
      }
    }
  });
}

// A non-negative v selects one of three shapes: 5 leaves 2, which gives six puffs and seed 73.
// Key, seed and count all use the remainder, so they agree.
MeshPtr BattleLook::CloudMesh(int v) {
  return Cached(Key("cloud", v % 3), [&](MeshBuilder& b) {
    Color c = Color(1, 1, 1, 1);
    Lcg r{static_cast<uint32_t>(71 + v % 3)};
    int n = 4 + v % 3;
    for (int i = 0; i < n; ++i) {
      // Spreads the puffs evenly around the centre; four of them run from -0.825 to 0.825. The
      // smallest radius, 0.38, is large enough for neighbours to overlap in spite of the random
      // shifts.
      float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * 0.55f;
      b.SetColor(c.Scaled(r.Range(0.93f, 1.0f)))
          .Sphere({x, r.Range(-0.05f, 0.2f), r.Range(-0.15f, 0.15f)}, r.Range(0.38f, 0.6f), 1);
    }
  });
}

// UnitBody and UnitWeapon do not apply this factor and build at plain size; scaling the object is
// left to the caller.
float BattleLook::UnitScale(CharacterType k) {
  switch (k) {
    case CharacterType::King: return 1.45f;
    case CharacterType::Catapult: return 1.3f;
    case CharacterType::Card8: return 1.6f;
    case CharacterType::Card9: return 1.2f;
    case CharacterType::Card4: return 1.1f;
    default: return 1.0f;
  }
}

BattleLook::UnitFrame BattleLook::Frame(CharacterType k) {
  UnitFrame f{0.16f, 0.34f, 0};
  if (k == CharacterType::Card8) f = {0.24f, 0.4f, 0};
  if (k == CharacterType::Card4) f.bodyRadius = 0.2f;
  // Worked out last because the lines above may change the body's height. It adds the leg space,
  // the torso and the head's radius, so the head rests on the torso: 0.18 + 0.34 + 0.12 = 0.64 by
  // default, 0.70 for Card8.
  f.headY = 0.18f + f.bodyHeight + 0.12f;
  return f;
}

MeshPtr BattleLook::UnitBody(CharacterType k, TeamColor c, bool kindLook) {
  // The plain variant needs a key of its own, or whichever variant was requested first would serve
  // for both.
  std::string key = Key("unit", static_cast<int>(k), static_cast<int>(c)) + (kindLook ? "" : "/bare");
  return Cached(key, [&](MeshBuilder& b) {
    Color s = Side(c), d = SideDark(c), skin = Color::Hex(0xf2c9a0), steel = Color::Hex(0xd5d9e0);
    Color gold = Color::Hex(0xffd23f), wood = Color::Hex(0x8a5a30);
    // The catapult has no torso or head and leaves early. It ignores kindLook, so both of its keys
    // hold the same shape.
    if (k == CharacterType::Catapult) {
      b.SetColor(wood).Box({0, 0.18f, 0}, {0.5f, 0.1f, 0.8f});
      // The lowest bit of i picks the left or right side and i < 2 picks the end, which covers all
      // four corners. The turn lays each cylinder on its side, and starting it at -0.03 centres
      // the 0.06 thick wheel on its axle.
      for (int i = 0; i < 4; ++i)
        b.SetColor(wood.Scaled(0.7f))
            .SetOffset({i % 2 ? 0.28f : -0.28f, 0.12f, i < 2 ? 0.25f : -0.25f}, Quat::Euler(0, 0, 90))
            .Cylinder({0, -0.03f, 0}, 0.12f, 0.06f, 8);
      // Without this the uprights and the bar would be built in the last wheel's turned frame.
      b.ResetOffset();
      b.SetColor(wood.Scaled(1.1f)).Box({0.18f, 0.38f, 0}, {0.06f, 0.35f, 0.06f});
      b.SetColor(wood.Scaled(1.1f)).Box({-0.18f, 0.38f, 0}, {0.06f, 0.35f, 0.06f});
      b.SetColor(s).Box({0, 0.55f, 0.02f}, {0.42f, 0.12f, 0.08f});  // the side's banner bar
      return;
    }
    UnitFrame frame = Frame(k);
    float bodyR = frame.bodyRadius, bodyH = frame.bodyHeight;
    Color body = s;
    if (k == CharacterType::Card9) body = d;
    // Torso (the legs are separate limbs at y 0..0.2).
    b.SetColor(body).Prism({0, 0.18f, 0}, bodyR, bodyR * 0.85f, bodyH, 6);
    // Slightly wider than the torso, so that the belt shows instead of being buried in it.
    b.SetColor(d).Prism({0, 0.18f, 0}, bodyR * 1.04f, bodyR * 1.0f, 0.06f, 6);  // belt
    float headY = frame.headY;
    b.SetColor(skin).Sphere({0, headY, 0}, 0.12f, 1);
    if (!kindLook) return;
    switch (k) {
      case CharacterType::Swordman:
      case CharacterType::Card1:  // helmet
        b.SetColor(k == CharacterType::Card1 ? d : steel).Prism({0, headY + 0.02f, 0}, 0.13f, 0.05f, 0.13f, 6, 0, true, false);
        break;
      case CharacterType::Archer:
      case CharacterType::Card2:
      case CharacterType::Card7:  // hood
        b.SetColor(d).Prism({0, headY - 0.02f, 0.01f}, 0.14f, 0.0f, 0.26f, 6, 0, false, true);
        if (k == CharacterType::Card7) b.SetColor(gold).Box({0, headY, -0.11f}, {0.2f, 0.03f, 0.03f});
        break;
      case CharacterType::King:  // crown and cape
        // Five points, 72 degrees apart, stand inside the band's radius of 0.1. The cape sits at
        // +z, which is the back: masks and hat ornaments are placed at -z.
        for (int i = 0; i < 5; ++i) {
          float a = static_cast<float>(i) * 72.0f * kDeg2Rad;
          b.SetColor(gold).Cone({std::cos(a) * 0.08f, headY + 0.09f, std::sin(a) * 0.08f}, 0.035f, 0.1f, 4);
        }
        b.SetColor(gold).Prism({0, headY + 0.07f, 0}, 0.1f, 0.1f, 0.04f, 8);
        b.SetColor(Color::Hex(0xb3262e)).Box({0, 0.36f, 0.15f}, {0.3f, 0.38f, 0.03f});
        break;
      case CharacterType::Card3:  // pointed helmet
        b.SetColor(steel).Prism({0, headY + 0.03f, 0}, 0.13f, 0.0f, 0.22f, 6, 0, false, true);
        break;
      case CharacterType::Card4:  // horned helmet
        b.SetColor(steel).Prism({0, headY + 0.03f, 0}, 0.13f, 0.08f, 0.08f, 6);
        b.SetColor(Color::Hex(0xf4ecd8)).SetOffset({0.12f, headY + 0.1f, 0}, Quat::Euler(0, 0, -35)).Cone({}, 0.03f, 0.14f, 4);
        // Sets no colour because the builder keeps the one chosen for the first horn.
        b.SetOffset({-0.12f, headY + 0.1f, 0}, Quat::Euler(0, 0, 35)).Cone({}, 0.03f, 0.14f, 4);
        b.ResetOffset();
        break;
      case CharacterType::Card5:  // round bomb on the back
        b.SetColor(Color::Hex(0x2b2b33)).Sphere({0, 0.42f, 0.18f}, 0.12f, 1);
        b.SetColor(d).Prism({0, headY + 0.04f, 0}, 0.14f, 0.14f, 0.05f, 8);
        break;
      case CharacterType::Card6:  // topknot and mask
        b.SetColor(Color::Hex(0x222228)).Sphere({0, headY + 0.13f, 0.02f}, 0.05f, 0);
        b.SetColor(d).Box({0, headY, -0.1f}, {0.22f, 0.05f, 0.03f});
        break;
      case CharacterType::Card8:  // big brow and shoulders
        // The height 0.18 + bodyH is the upper end of the torso, so the shoulders follow if Frame
        // changes.
        b.SetColor(d).Box({0, 0.18f + bodyH, 0}, {0.62f, 0.1f, 0.3f});
        break;
      case CharacterType::Card9:  // wizard hat with a star
        b.SetColor(s).Prism({0, headY + 0.06f, 0}, 0.2f, 0.2f, 0.02f, 8);
        b.SetColor(s).Prism({0, headY + 0.08f, 0}, 0.11f, 0.0f, 0.34f, 6, 0, false, true);
        b.SetColor(gold).Sphere({0, headY + 0.18f, -0.07f}, 0.03f, 0);
        break;
      default: break;
    }
  });
}

// A single mesh serves for arms and legs. The box is 0.2 high and centred at -0.1, which puts its
// upper end on the pivot, so turning the object swings the limb like a joint.
MeshPtr BattleLook::UnitLimb(TeamColor c) {
  return Cached(Key("limb", static_cast<int>(c)), [&](MeshBuilder& b) {
    // Hangs down from its pivot (a hip or a shoulder).
    b.SetColor(SideDark(c)).Box({0, -0.1f, 0}, {0.07f, 0.2f, 0.08f});
  });
}

// Weapons carry no side colour, so the kind alone is enough for the key.
MeshPtr BattleLook::UnitWeapon(CharacterType k) {
  return Cached(Key("weapon", static_cast<int>(k)), [&](MeshBuilder& b) {
    Color steel = Color::Hex(0xe3e7ee), wood = Color::Hex(0x8a5a30), gold = Color::Hex(0xffd23f);
    // Held at the pivot (the hand), pointing forward/up.
    switch (k) {
      case CharacterType::Archer:
      case CharacterType::Card2:
      case CharacterType::Card7:  // bow
        b.SetColor(wood).Box({0, 0.0f, 0.02f}, {0.03f, 0.42f, 0.03f});
        b.SetColor(wood).Box({0, 0.18f, -0.04f}, {0.03f, 0.1f, 0.06f});
        b.SetColor(wood).Box({0, -0.18f, -0.04f}, {0.03f, 0.1f, 0.06f});
        break;
      case CharacterType::Card3:  // pike
        // The shaft runs from -0.25 to 0.55 and the point begins where it ends. The hand at the
        // origin thus holds it below the middle.
        b.SetColor(wood).Box({0, 0.15f, 0}, {0.03f, 0.8f, 0.03f});
        b.SetColor(steel).Cone({0, 0.55f, 0}, 0.04f, 0.14f, 4);
        break;
      case CharacterType::Card4:  // axe
        b.SetColor(wood).Box({0, 0.1f, 0}, {0.03f, 0.42f, 0.03f});
        b.SetColor(steel).Box({0, 0.28f, -0.06f}, {0.02f, 0.14f, 0.14f});
        break;
      case CharacterType::Card5:  // torch
        b.SetColor(wood).Box({0, 0.08f, 0}, {0.03f, 0.26f, 0.03f});
        b.SetColor(Color::Hex(0xff8a1d)).Sphere({0, 0.24f, 0}, 0.05f, 0);
        break;
      case CharacterType::Card8:  // club
        b.SetColor(wood).Prism({0, -0.05f, 0}, 0.04f, 0.09f, 0.55f, 6);
        break;
      case CharacterType::Card9:  // staff with an orb
        b.SetColor(wood).Box({0, 0.1f, 0}, {0.03f, 0.6f, 0.03f});
        b.SetColor(Color::Hex(0x8fe3ff)).Sphere({0, 0.44f, 0}, 0.07f, 1);
        break;
      case CharacterType::King:  // sceptre
        b.SetColor(gold).Box({0, 0.1f, 0}, {0.03f, 0.34f, 0.03f});
        b.SetColor(Color::Hex(0xe83b5a)).Sphere({0, 0.3f, 0}, 0.05f, 0);
        break;
      case CharacterType::Catapult:  // throwing arm with its cup
        // The arm reaches from z -0.12 to 0.48, mostly to one side of the pivot, with the cup near
        // the long end. Turning the object makes that end sweep through the throw.
        b.SetColor(wood).Box({0, 0.0f, 0.18f}, {0.05f, 0.05f, 0.6f});
        b.SetColor(wood.Scaled(0.8f)).Prism({0, 0.02f, 0.46f}, 0.08f, 0.1f, 0.05f, 6);
        break;
      // Any kind without a branch above gets the sword too, so a new kind is armed even before it
      // has a weapon of its own.
      default:  // sword (Swordman, Card1, Card6)
        b.SetColor(steel).Box({0, 0.16f, 0}, {0.03f, 0.3f, 0.015f});
        b.SetColor(gold).Box({0, 0.02f, 0}, {0.1f, 0.025f, 0.03f});
        break;
    }
  });
}

// The arrow lies along z with its head at +z, so an object turned to face its flight path carries
// it point first.
MeshPtr BattleLook::Arrow() {
  return Cached("arrow", [](MeshBuilder& b) {
    b.SetColor(Color::Hex(0x8a5a30)).Box({0, 0, 0}, {0.025f, 0.025f, 0.5f});
    b.SetColor(Color::Hex(0xd5d9e0)).SetOffset({0, 0, 0.25f}, Quat::Euler(90, 0, 0)).Cone({}, 0.04f, 0.1f, 4);
    // The tail must be placed in the arrow's own frame; with the head's offset still active it
    // would end up turned and at the wrong end.
    b.ResetOffset();
    b.SetColor(Color::Hex(0xffffff)).Box({0, 0, -0.22f}, {0.1f, 0.01f, 0.08f});
  });
}

MeshPtr BattleLook::Stone() {
  return Cached("stone", [](MeshBuilder& b) { b.SetColor(Color::Hex(0x7b7f86)).Sphere({0, 0, 0}, 0.16f, 1); });
}

}  // namespace fh
