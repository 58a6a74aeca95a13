#pragma once
// Unit templates: how an object of each of the thirteen kinds is put
// together (kind component, navigation agent, trigger collider tagged
// "Stickman", animator, renderers, bow / throw / hit points, effects, ice)
// and the arrow and catapult stone templates. The values are data: the
// resource "units/Units" and the animator controllers it names
// ("units/Animators/Card" ...; assets/units/).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/Layers.h"
#include "battle/Types.h"
#include "engine/core/Math.h"

namespace fh {

class Arrow;
class CatapultProjectile;
class Character;
class GameMaterials;
class GameObject;
class Scene;
class Transform;

constexpr int kUnitKindCount = 13;

struct PartData {
  std::string Name;
  std::string Mesh;
  Vec3 Size{1, 1, 1};
  Vec3 Position{};
};

struct UnitKindData {
  std::string Animator;  // controller resource
  float Speed = 2;
  float AttackRotationSpeed = 10;
  float AttackDistance = 2;
  float DamageAreaRadius = 0;
  float AgentRadius = 0.25f;
  float AgentAcceleration = 16;
  float AgentAngularSpeed = 720;
  float ColliderRadius = 0.3f;
  float ColliderHeight = 1.2f;
  Vec3 ColliderCenter{0, 0.6f, 0};
  std::vector<PartData> Renderers;
  std::map<std::string, Vec3> Points;         // "Bow", "Throw", "HitPoint"
  std::map<std::string, std::string> Effects;  // "Attack", "Dead"
};

struct UnitTemplateData {
  std::string Tag = kUnitTag;
  int Layer = kUnitLayer;
  // An attacking unit facing its target within this many degrees does not
  // turn (0: it turns every frame).
  float AttackTurnSlack = 0;
  PartData Arrow{"Arrow", "Arrow", {0.05f, 0.6f, 0.05f}, {}};
  PartData Projectile{"Stone", "CatapultStone", {0.35f, 0.35f, 0.35f}, {}};
  std::string ProjectileHitEffect = "StoneImpact";
  PartData Ice{"Ice", "IceBlock", {0.9f, 1.6f, 0.9f}, {}};
  std::string IceShatterEffect = "IceShatter";
  std::array<UnitKindData, kUnitKindCount> Kinds;  // indexed by CharacterType

  const UnitKindData& Kind(CharacterType t) const { return Kinds[static_cast<size_t>(t)]; }

  // Reads the text; nothing on failure, with `error` naming the source and the key.
  static std::optional<UnitTemplateData> Parse(const std::string& text, const std::string& source, std::string* error);
  // Loads the resource and checks that every controller it names loads;
  // nothing on failure (error as above, or the controller's own).
  static std::optional<UnitTemplateData> Load(std::string* error);
  // The data templates are built from: loaded once; a missing or broken
  // resource is logged and the built-in defaults are used.
  static const UnitTemplateData& Current();
  static void SetCurrent(UnitTemplateData data);
  // Every kind with generic values and the shipped controllers.
  static UnitTemplateData Defaults();
};

// Builds one unit of `type` under `parent` (inactive parts set up, Awake run).
GameObject* BuildUnit(CharacterType type, Scene& scene, Transform* parent);
GameObject* BuildArrow(Scene& scene, Transform* parent);
GameObject* BuildCatapultProjectile(Scene& scene, Transform* parent);

// Puts the nine card templates into the registry (card id n builds Card(n + 1)).
void InstallCardTemplates(GameMaterials& materials);

}  // namespace fh
