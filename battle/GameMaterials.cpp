/*
 * Fills the registry of side colours, materials and meshes with built-in values and overrides them
 * from JSON. Default names are built from a side or environment word plus a role, and those same
 * names serve as the JSON keys. Loading works on a fresh registry and copies it over only when the
 * whole text has passed, so a failed load changes nothing.
 */
#include "battle/GameMaterials.h"

#include <nlohmann/json.hpp>

#include "battle/SettingsJson.h"

namespace fh {
namespace {

// The order must match TeamColor, since the position is the array index. The words are also the
// keys under "SideColors" and the prefixes of material and mesh names.
const char* kSide[5] = {"Blue", "Red", "Yellow", "Green", "Gray"};
const char* kEnv[5] = {"Forest", "Winter", "Lava", "Desert", "Beach"};
const Rgba kSideColor[5] = {{0.20f, 0.52f, 0.93f, 1}, {0.91f, 0.26f, 0.24f, 1}, {0.98f, 0.80f, 0.18f, 1},
                            {0.25f, 0.75f, 0.35f, 1}, {0.62f, 0.64f, 0.66f, 1}};

// Alpha is kept and nothing is clamped: Yellow's red of 0.98 shaded by 1.2 becomes 1.176.
Rgba Shade(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

template <size_t N>
void Fill(std::array<MaterialData, N>& a, const char* role, float shade) {
  // N decides how many sides are filled; arrays of four stop before Gray, which is last.
  for (size_t i = 0; i < N; ++i) a[i] = {std::string(kSide[i]) + role, Shade(kSideColor[i], shade)};
}

// Visits every named entry of the registry.
template <typename FM, typename FX>
void Each(GameMaterials& g, FM material, FX mesh) {
  // A generic lambda, because arrays of four and of five entries are different types. A new array
  // must be added to this visit, or JSON cannot override it.
  auto mats = [&](auto& a) {
    for (auto& m : a) material(m);
  };
  mats(g.BuildingMaterial1), mats(g.BuildingMaterial2), mats(g.UpgradeMaterial), mats(g.CharacterMaterial);
  mats(g.StickmanMaterial), mats(g.CountryFlagMaterial), mats(g.FlagMaterial);
  for (auto& m : g.BuildingMesh) mesh(m);
  for (auto& m : g.CharacterMesh) mesh(m);
  for (auto& m : g.BorderMesh) mesh(m);
}

// Leaves out untouched when it returns false. Three numbers give an opaque colour: [1, 0, 0] reads
// as (1, 0, 0, 1).
bool ReadColor(const nlohmann::json& v, Rgba& out) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  for (auto& e : v)
    if (!e.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
  return true;
}

}  // namespace

void GameMaterials::InstallDefaults() {
  for (size_t i = 0; i < 5; ++i) SideColors[i] = kSideColor[i];
  Fill(BuildingMaterial1, "BuildingMaterial1", 1.0f);
  Fill(BuildingMaterial2, "BuildingMaterial2", 1.2f);
  Fill(UpgradeMaterial, "UpgradeMaterial", 1.1f);
  Fill(CharacterMaterial, "CharacterMaterial", 1.0f);
  Fill(StickmanMaterial, "StickmanMaterial", 0.9f);
  Fill(CountryFlagMaterial, "CountryFlagMaterial", 1.0f);
  Fill(FlagMaterial, "FlagMaterial", 1.0f);
  for (size_t i = 0; i < 5; ++i) BuildingMesh[i] = {std::string(kSide[i]) + "BuildingMesh"};
  for (size_t i = 0; i < 4; ++i) CharacterMesh[i] = {std::string(kSide[i]) + "CharacterMesh"};
  for (size_t i = 0; i < 5; ++i) BorderMesh[i] = {std::string(kEnv[i]) + "BorderMesh"};
}

// {"SideColors": {"Blue": [r,g,b(,a)], ...},
//  "Materials": {"BlueBuildingMaterial1": [r,g,b(,a)], ...},
//  "Meshes": {"BlueBuildingMesh": "file-or-name", ...}}
// An entry's key is its role; materials take a colour, meshes the name the renderer knows.
bool GameMaterials::LoadFromJson(const std::string& text, const std::string& source, std::string* error) {
  using nlohmann::json;
  SettingsFault fail{source, error};
  auto parsed = ParseSettingsObject(text, fail);
  if (!parsed) return false;
  const json& j = *parsed;
  // Starts from the defaults, not from the current values, so entries the text omits return to
  // their defaults. The lookups below also depend on this: they search by default name, which an
  // earlier load may have replaced in the live registry.
  GameMaterials next;
  next.CardTemplates = CardTemplates;
  if (auto it = j.find("SideColors"); it != j.end()) {
    if (!it->is_object()) return fail("key \"SideColors\": expected an object");
    // Changes only SideColors. The materials keep the shades derived from the built-in colours
    // unless "Materials" names them too.
    for (size_t i = 0; i < 5; ++i)
      if (auto c = it->find(kSide[i]); c != it->end() && !ReadColor(*c, next.SideColors[i]))
        return fail(std::string("key \"SideColors\".\"") + kSide[i] + "\" = " + c->dump() + ": expected [r, g, b] or [r, g, b, a]");
  }
  const json* mats = nullptr;
  const json* meshes = nullptr;
  if (auto it = j.find("Materials"); it != j.end()) {
    if (!it->is_object()) return fail("key \"Materials\": expected an object");
    mats = &*it;
  }
  if (auto it = j.find("Meshes"); it != j.end()) {
    if (!it->is_object()) return fail("key \"Meshes\": expected an object");
    meshes = &*it;
  }
  // Each has no early exit, so the first fault is kept here and the remaining visits return at
  // once.
  std::string bad;
  Each(
      next,
      [&](MaterialData& m) {
        if (!mats || !bad.empty()) return;
        if (auto c = mats->find(m.Name); c != mats->end() && !ReadColor(*c, m.Color))
          bad = "key \"Materials\".\"" + m.Name + "\" = " + c->dump() + ": expected [r, g, b] or [r, g, b, a]";
      },
      [&](MeshData& m) {
        if (!meshes || !bad.empty()) return;
        if (auto c = meshes->find(m.Name); c != meshes->end()) {
          // The default name is the key and the string replaces it: "BlueBuildingMesh": "tower"
          // leaves the Blue entry named "tower".
          if (!c->is_string()) bad = "key \"Meshes\".\"" + m.Name + "\" = " + c->dump() + ": expected a name";
          else m.Name = c->get<std::string>();
        }
      });
  if (!bad.empty()) return fail(bad);
  // Reached only when no entry was faulty. CardTemplates is not part of the JSON and stays as the
  // units code set it.
  SideColors = next.SideColors;
  BuildingMaterial1 = next.BuildingMaterial1, BuildingMaterial2 = next.BuildingMaterial2;
  UpgradeMaterial = next.UpgradeMaterial, CharacterMaterial = next.CharacterMaterial;
  StickmanMaterial = next.StickmanMaterial, CountryFlagMaterial = next.CountryFlagMaterial;
  FlagMaterial = next.FlagMaterial;
  BuildingMesh = next.BuildingMesh, CharacterMesh = next.CharacterMesh, BorderMesh = next.BorderMesh;
  return true;
}

}  // namespace fh
