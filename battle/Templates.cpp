// The battlefield's templates: how a building, a wall, a post, a tile and a
// level object are put together.
#include "battle/Building.h"
#include "battle/Grid.h"
#include "battle/Layers.h"
#include "battle/Level.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "leveldata/LevelMarkers.h"

namespace fh {
namespace {

// Sizes of the pieces, in local units (walls and posts are scaled by their record).
constexpr float kTileRadius = 0.5773503f;  // corner distance of a pointy-top hexagon 1 unit across
constexpr float kTileHeight = 0.2f;
constexpr Vec3 kBuildingFootprint{1.0f, 1.5f, 1.0f};  // obstacle cut out of the ground
// Wider than the footprint by 0.2 on each side (1.4 against 1.0), so a unit kept out of the
// cut-out can still reach the trigger.
constexpr Vec3 kBuildingTrigger{1.4f, 2.0f, 1.4f};    // where units touch the building
// In TeamColor order, because MakeTile uses the position as the index into ColorGrids.
const char* kColorNames[5] = {"Blue", "Red", "Yellow", "Green", "Gray"};
// In EnvironmentMode order, because SetEnvironmentMode uses the mode's value as the index into
// Environments.
const char* kEnvNames[5] = {"Forest", "Winter", "Lava", "Desert", "Beach"};

Building* MakeBuilding(Transform* parent) {
  Scene& s = Scene::Current();
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Building", parent);
  go->SetTag(kBuildingTag);
  go->SetLayer(kBuildingLayer);
  // Raising the centre by half the height stands the box on the ground: 2.0 high with its centre
  // at 1.0 covers 0 to 2.
  auto* trigger = go->AddComponent<BoxCollider>(kBuildingTrigger, Vec3{0, kBuildingTrigger.y / 2, 0});
  trigger->isTrigger = true;
  // The footprint is a child of its own because it needs another layer: the navigation surface
  // takes its obstacles from kObstacleLayer, while the building itself stays on kBuildingLayer.
  GameObject* footprint = s.CreateObject("Footprint", &go->transform());
  footprint->SetTag(kObstacleTag);
  footprint->SetLayer(kObstacleLayer);
  footprint->AddComponent<BoxCollider>(kBuildingFootprint, Vec3{0, kBuildingFootprint.y / 2, 0});
  GameObject* body = s.CreateObject("Body", &go->transform());
  GameObject* ice = s.CreateObject("Ice", &go->transform());
  GameObject* flag = s.CreateObject("Flag", &go->transform());
  flag->AddComponent<Flag>();
  Building* b = go->AddComponent<Building>();
  // Building gets its two visual parts through these pointers, so they must be set whenever a
  // building is put together by other means.
  b->BodyTransform = &body->transform();
  b->IceTransform = &ice->transform();
  return b;
}

Border* MakeBorder(Transform* parent) {
  GameObject* go = Scene::Current().CreateObject("Border", parent);
  go->SetTag(kObstacleTag);
  go->SetLayer(kObstacleLayer);
  // A unit box with its base at local zero, so scaling the wall's height stretches it upwards and
  // leaves the base in place.
  go->AddComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 0.5f, 0});
  return go->AddComponent<Border>();
}

BorderCylinder* MakeBorderPost(Transform* parent) {
  GameObject* go = Scene::Current().CreateObject("BorderCylinder", parent);
  go->SetTag(kObstacleTag);
  go->SetLayer(kObstacleLayer);
  go->AddComponent<CapsuleCollider>(0.5f, 2.0f, Vec3{0, 1, 0});
  return go->AddComponent<BorderCylinder>();
}

Grid* MakeTile(Transform* parent) {
  Scene& s = Scene::Current();
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Grid", parent);
  go->SetTag(kTileTag);
  go->SetLayer(kTileLayer);
  // The centre lies half a height down, so the prism spans -0.2 to 0 and the tile's top face is at
  // local zero.
  go->AddComponent<HexPrismCollider>(kTileRadius, kTileHeight, Vec3{0, -kTileHeight / 2, 0});
  Grid* g = go->AddComponent<Grid>();
  for (int i = 0; i < 5; ++i) {
    GameObject* v = s.CreateObject(kColorNames[i], &go->transform());
    v->SetLayer(kTileLayer);
    // Only index 4, Gray, starts active, so a new tile looks neutral.
    v->SetActive(i == 4);
    g->ColorGrids[static_cast<size_t>(i)] = v;
  }
  return g;
}

// Adds one child per environment mode but selects none of them; that is left to
// SetEnvironmentMode. The level uses this twice, for the top and the bottom scenery.
EnvironmentParent* MakeEnvironment(Scene& s, Transform* parent, const char* name) {
  GameObject* go = s.CreateObject(name, parent);
  go->AddComponent<EnvironmentLevelDTO>();
  auto* e = go->AddComponent<EnvironmentParent>();
  for (int i = 0; i < 5; ++i) e->Environments.push_back(s.CreateObject(kEnvNames[i], &go->transform()));
  return e;
}

// Pieces of the battlefield never touch each other; only units touch them.
void SeparateBattlefieldLayers() {
  PhysicsWorld& w = PhysicsWorld::Get();
  const int layers[] = {kTileLayer, kBuildingLayer, kObstacleLayer};
  // Covers all nine ordered pairs, including each layer with itself. The setting belongs to the
  // physics world, not to one level, and repeating it for the next level changes nothing.
  for (int a : layers)
    for (int b : layers) w.SetLayerCollision(a, b, false);
  // Units skip the tiles as well, which leaves their contacts with buildings and obstacles as they
  // were.
  w.SetLayerCollision(kUnitLayer, kTileLayer, false);
}

}  // namespace

// Sets the four battlefield templates; other members keep the values LevelTemplates starts with.
// The object is shared and returned by reference, so a change made through it is seen by every
// later caller.
LevelTemplates& LevelTemplates::Defaults() {
  static LevelTemplates t = [] {
    LevelTemplates d;
    d.BuildingTemplate = MakeBuilding;
    d.BorderTemplate = MakeBorder;
    d.BorderPostTemplate = MakeBorderPost;
    d.TileTemplate = MakeTile;
    return d;
  }();
  return t;
}

// Builds the frame of a level: navigation surface, holders for tiles and walls, two sceneries and
// the editing plane. No tile, wall or building is created here; the templates are handed to the
// level for that.
Level* CreateLevelObject(Scene& s, Transform* parent, const LevelTemplates& templates) {
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Level", parent);
  SeparateBattlefieldLayers();
  auto* surface = go->AddComponent<NavMeshSurface>();
  // Tiles are the ground to walk on, and footprints, walls and posts are what is cut out of it, so
  // a new piece must be on the right layer to count.
  surface->walkableLayers = LayerBit(kTileLayer);
  surface->obstacleLayers = LayerBit(kObstacleLayer);
  Level* level = go->AddComponent<Level>();
  level->Templates = templates;
  level->Surface = surface;
  go->AddComponent<BuildingsLevelDTO>();  // buildings are the level's own children
  GameObject* grids = s.CreateObject("Grids", &go->transform());
  grids->AddComponent<GridsLevelDTO>();
  level->GridsTransform = &grids->transform();
  GameObject* borders = s.CreateObject("Borders", &go->transform());
  borders->AddComponent<BordersLevelDTO>();
  level->BordersTransform = &borders->transform();
  level->EnvironmentTopParent = MakeEnvironment(s, &go->transform(), "EnvironmentTop");
  level->EnvironmentBottomParent = MakeEnvironment(s, &go->transform(), "EnvironmentBottom");
  GameObject* plane = s.CreateObject("Plane", &go->transform());
  plane->AddComponent<Plane>();
  plane->AddComponent<PlaneLevelDTO>();
  level->PlaneMeshRenderer = plane;
  return level;
}

}  // namespace fh
