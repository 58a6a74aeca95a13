#pragma once
// The scene's registry of side-coloured meshes and materials and of the nine
// card unit templates. Presentation is data: a material is a name and a
// colour, a mesh a name; the renderer maps names to its own resources.
// Values come from the resource "Battle/GameMaterials" (defaults in code).
#include <array>
#include <functional>
#include <string>

#include "battle/Types.h"
#include "engine/core/Component.h"

namespace fh {

class GameObject;
class Transform;

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Rgba&) const = default;
};

struct MaterialData {
  std::string Name;
  Rgba Color;
  bool operator==(const MaterialData&) const = default;
};

struct MeshData {
  std::string Name;
  bool operator==(const MeshData&) const = default;
};

// Builds one unit object of a card under `parent` (set by the units code).
using UnitTemplate = std::function<GameObject*(Transform* parent)>;

class GameMaterials : public Component {
 public:
  static inline GameMaterials* Instance = nullptr;

  GameMaterials() { InstallDefaults(); }

  // Indexed by TeamColor (0 Blue .. 4 Gray); the playing colours' arrays have four entries.
  std::array<Rgba, 5> SideColors;
  std::array<MaterialData, 5> BuildingMaterial1;  // building hit effect
  std::array<MaterialData, 5> BuildingMaterial2;  // building upgrade effect
  std::array<MaterialData, 4> UpgradeMaterial;
  std::array<MaterialData, 4> CharacterMaterial;
  std::array<MaterialData, 4> StickmanMaterial;
  std::array<MaterialData, 4> CountryFlagMaterial;
  std::array<MaterialData, 4> FlagMaterial;
  std::array<MeshData, 5> BuildingMesh;
  std::array<MeshData, 4> CharacterMesh;
  // Indexed by EnvironmentMode (0 Forest .. 4 Beach).
  std::array<MeshData, 5> BorderMesh;
  std::array<UnitTemplate, 9> CardTemplates;

  void InstallDefaults();
  // Reads names and colours from JSON text; false with `error` naming the key.
  bool LoadFromJson(const std::string& text, const std::string& source, std::string* error);

  const MeshData& GetBuildingMesh(TeamColor c) const { return BuildingMesh[Index5(c)]; }
  const MaterialData& GetBuildingMaterial1(TeamColor c) const { return BuildingMaterial1[Index5(c)]; }
  const MaterialData& GetBuildingMaterial2(TeamColor c) const { return BuildingMaterial2[Index5(c)]; }
  // Playing colours only; Gray gives nullptr.
  const MaterialData* GetCharacterMaterial(TeamColor c) const { return Side4(CharacterMaterial, c); }
  const MaterialData* GetFlagMaterial(TeamColor c, bool countryFlags) const {
    return Side4(countryFlags ? CountryFlagMaterial : FlagMaterial, c);
  }
  const MeshData* GetCharacterMesh(TeamColor c) const { return Side4(CharacterMesh, c); }
  // Environment 0..4; anything else gives nullptr (the wall keeps its mesh).
  const MeshData* GetBorderMesh(int environmentIndex) const {
    return environmentIndex >= 0 && environmentIndex < 5 ? &BorderMesh[static_cast<size_t>(environmentIndex)] : nullptr;
  }
  // Card ids 0..8 give Card1..Card9; any other id gives Card1's template.
  const UnitTemplate& GetCardTemplate(int cardId) const {
    return CardTemplates[cardId >= 0 && cardId < 9 ? static_cast<size_t>(cardId) : 0];
  }

 protected:
  void Awake() override { Instance = this; }
  void OnDestroy() override {
    if (Instance == this) Instance = nullptr;
  }

 private:
  static size_t Index5(TeamColor c) {
    int i = static_cast<int>(c);
    return i >= 0 && i < 5 ? static_cast<size_t>(i) : 4;
  }
  template <typename T>
  static const T* Side4(const std::array<T, 4>& a, TeamColor c) {
    int i = static_cast<int>(c);
    return i >= 0 && i < 4 ? &a[static_cast<size_t>(i)] : nullptr;
  }
};

}  // namespace fh
