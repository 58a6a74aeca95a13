// The battlefield's templates: how a building, a wall, a post, a tile and a
// level object are put together.
#include "battle/Building.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace fh {
namespace {

constexpr int kTileLayer = 9;
constexpr int kBuildingLayer = 11;
const char* kColorNames[5] = {"Blue", "Red", "Yellow", "Green", "Gray"};
const char* kEnvNames[5] = {"Forest", "Winter", "Lava", "Desert", "Beach"};

Building* MakeBuilding(Transform* parent) {
  Scene& s = Scene::Current();
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Building", parent);
  go->SetTag("Building");
  go->SetLayer(kBuildingLayer);
  GameObject* body = s.CreateObject("Body", &go->transform());
  GameObject* ice = s.CreateObject("Ice", &go->transform());
  GameObject* flag = s.CreateObject("Flag", &go->transform());
  flag->AddComponent<Flag>();
  Building* b = go->AddComponent<Building>();
  b->BodyTransform = &body->transform();
  b->IceTransform = &ice->transform();
  return b;
}

Border* MakeBorder(Transform* parent) {
  GameObject* go = Scene::Current().CreateObject("Border", parent);
  go->SetTag("Border");
  return go->AddComponent<Border>();
}

BorderCylinder* MakeBorderPost(Transform* parent) {
  GameObject* go = Scene::Current().CreateObject("BorderCylinder", parent);
  go->SetTag("Border");
  return go->AddComponent<BorderCylinder>();
}

Grid* MakeTile(Transform* parent) {
  Scene& s = Scene::Current();
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Grid", parent);
  go->SetTag("Grid");
  go->SetLayer(kTileLayer);
  Grid* g = go->AddComponent<Grid>();
  for (int i = 0; i < 5; ++i) {
    GameObject* v = s.CreateObject(kColorNames[i], &go->transform());
    v->SetLayer(kTileLayer);
    v->SetActive(i == 4);
    g->ColorGrids[static_cast<size_t>(i)] = v;
  }
  return g;
}

EnvironmentParent* MakeEnvironment(Scene& s, Transform* parent, const char* name) {
  GameObject* go = s.CreateObject(name, parent);
  auto* e = go->AddComponent<EnvironmentParent>();
  for (int i = 0; i < 5; ++i) e->Environments.push_back(s.CreateObject(kEnvNames[i], &go->transform()));
  return e;
}

}  // namespace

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

Level* CreateLevelObject(Scene& s, Transform* parent, const LevelTemplates& templates) {
  Scene::BuildScope scope(s);
  GameObject* go = s.CreateObject("Level", parent);
  Level* level = go->AddComponent<Level>();
  level->Templates = templates;
  level->GridsTransform = &s.CreateObject("Grids", &go->transform())->transform();
  level->BordersTransform = &s.CreateObject("Borders", &go->transform())->transform();
  level->EnvironmentTopParent = MakeEnvironment(s, &go->transform(), "EnvironmentTop");
  level->EnvironmentBottomParent = MakeEnvironment(s, &go->transform(), "EnvironmentBottom");
  GameObject* plane = s.CreateObject("Plane", &go->transform());
  plane->AddComponent<Plane>();
  level->PlaneMeshRenderer = plane;
  return level;
}

}  // namespace fh
