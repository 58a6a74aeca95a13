/*
 * Turns battle state into what is drawn. LateUpdate finds the current level; when it changes, the
 * old building records are dropped and Dress hangs meshes, labels and effects on the new level's
 * objects, leaving one BuildingLook per building. After that SyncBuilding copies each building's
 * state into its record every frame, and SyncCamera passes the lens, sky, fog and light to the
 * renderer. The records hold plain pointers into the level, so they must be cleared before that
 * level's objects are used again.
 */
#include "ui/battle/BattleView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "ui/battle/BattleLook.h"
#include "ui/battle/UnitsView.h"

namespace fh {
namespace {


// The environment a wall's mesh name stands for ("WinterBorderMesh" -> 1), or -1.
int EnvironmentOfMesh(const std::string& name) {
  // The order is the environment index used everywhere else here: SyncCamera lights index 1 as
  // winter and 2 as lava.
  static const char* kNames[5] = {"Forest", "Winter", "Lava", "Desert", "Beach"};
  // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
  // the name is ignored.
  for (int i = 0; i < 5; ++i)
    if (name.rfind(kNames[i], 0) == 0) return i;
  return -1;
}

// The burst is set up but not played; callers adjust size, gravity or rate on the returned system,
// and SyncBuilding starts it.
ParticleSystem* Burst(GameObject* parent, const char* name, Vec3 local, Color from, Color to, int count, float speed,
                      bool additive) {
  auto* ps = LookChild(parent, name, local)->AddComponent<ParticleSystem>();
  ps->startColor = from;
  ps->endColor = to;
  ps->burstCount = count;
  ps->speed = speed;
  ps->additive = additive;
  return ps;
}

}  // namespace

// Linear in health: 0 gives 0.45, 10 gives 1.3 and 30 gives 3.0. The 0.3 floor matters only below
// about -1.8 health, which SyncBuilding rules out by clamping to 0 first.
float BattleView::TowerHeight(float health) { return std::max(0.3f, 0.45f + 0.085f * health); }

// A record without a label yields an empty string, so positions still match the building order.
std::vector<std::string> BattleView::HealthLabels() const {
  std::vector<std::string> out;
  for (auto& b : _buildings) out.push_back(b.health ? b.health->text : std::string());
  return out;
}

// The first active variant of the top holder decides; the bottom holder is not asked. With no
// level, no holder or no active variant the answer is 0.
int BattleView::ActiveEnvironment() const {
  if (_level && _level->EnvironmentTopParent) {
    auto& envs = _level->EnvironmentTopParent->Environments;
    for (size_t i = 0; i < envs.size(); ++i)
      if (envs[i] && envs[i]->activeSelf()) return static_cast<int>(i);
  }
  return 0;
}

void BattleView::LateUpdate() {
  Level* level = nullptr;
  if (GameController::Instance && GameController::Instance->GetLevelController())
    level = GameController::Instance->GetLevelController()->CurrentLevel;
  // A destroyed level counts as none, so the comparison below clears the records before
  // SyncBuilding could follow their pointers.
  if (level && level->gameObject()->Destroyed()) level = nullptr;
  if (level != _level) {
    // Clear first: Dress appends to this list and also syncs the entries it adds.
    _buildings.clear();
    _level = level;
    if (level) Dress(level);
    // One UnitsView serves all levels: it is looked up, added if absent, then pointed at each new
    // level, null included.
    if (!_units) _units = gameObject()->GetComponent<UnitsView>();
    if (!_units) _units = gameObject()->AddComponent<UnitsView>();
    _units->SetLevel(level);
  }
  if (_level) {
    int env = ActiveEnvironment();
    // The environment can change while a level runs. Scenery follows by itself because every
    // variant has its props; the shared plain needs its mesh swapped.
    if (env != _environment && _ground) {
      _environment = env;
      _ground->mesh = BattleLook::Ground(env);
    }
    for (auto& b : _buildings) SyncBuilding(b);
  }
  SyncCamera();
}

void BattleView::Dress(Level* level) {
  // Read first, because the ground, slab and posts below all pick their mesh by it.
  _environment = ActiveEnvironment();
  GameObject* lvl = level->gameObject();
  Scene::BuildScope scope(scene());

  // The plain around the field.
  if (!_ground) {
    // The plain hangs under this view and not under the level, so it outlives a level change and
    // later levels only swap its mesh.
    GameObject* g = scene().CreateObject("Ground", transform());
    _ground = AddLookMesh(g, BattleLook::Ground(_environment));
  } else {
    _ground->mesh = BattleLook::Ground(_environment);
  }

  // Scenery: one set of props per environment variant; the holder's active
  // variant shows. The props start at the field's edge beyond each holder.
  float minZ = 0, maxZ = 0, minX = 0, maxX = 0;
  bool any = false;
  // The first point sets all four bounds, so the origin is not counted by accident: x values 2 and
  // 5 give 2 to 5, not 0 to 5.
  auto extend = [&](Vec3 p) {
    minZ = any ? std::min(minZ, p.z) : p.z;
    maxZ = any ? std::max(maxZ, p.z) : p.z;
    minX = any ? std::min(minX, p.x) : p.x;
    maxX = any ? std::max(maxX, p.x) : p.x;
    any = true;
  };
  for (Grid* g : level->GridList) extend(g->transform()->Position());
  for (Building* b : level->BuildingList) extend(b->transform()->Position());
  _fieldMinZ = minZ;
  // A low slab under the tiles sets the field off from the plain around it.
  if (!level->GridList.empty()) {
    // Centred on the field and sunk: the mesh's top is at 0.1, so it ends up at -0.06, just under
    // the level's zero height. The 1.3 added to each size leaves 0.65 of rim per side, so tiles
    // from x -2 to 2 get a slab 5.3 wide.
    GameObject* slab = LookChild(lvl, "FieldSlab", {(minX + maxX) * 0.5f, -0.16f, (minZ + maxZ) * 0.5f});
    slab->transform().SetLocalScale({maxX - minX + 1.3f, 1, maxZ - minZ + 1.3f});
    AddLookMesh(slab, BattleLook::FieldSlab(_environment));
  }
  _fieldMaxZ = maxZ;
  auto dressHolder = [&](EnvironmentParent* holder, bool top) {
    if (!holder) return;
    // Props begin 0.9 outside the outermost centres: a field from z 0 to 8 puts them at 8.9 and
    // -0.9.
    float edge = top ? maxZ + 0.9f : minZ - 0.9f;
    for (size_t i = 0; i < holder->Environments.size() && i < 5; ++i)
      if (GameObject* v = holder->Environments[i]) {
        GameObject* props = LookChild(v, "Props");
        props->transform().SetPosition({0, 1, edge});
        AddLookMesh(props, BattleLook::Scenery(static_cast<int>(i), top));
      }
  };
  dressHolder(level->EnvironmentTopParent, true);
  dressHolder(level->EnvironmentBottomParent, false);

  // Tiles: every coloured variant gets its hexagon; the battle switches the active one.
  float width = level->GridOffsetX > 0 ? level->GridOffsetX : 1.0f;
  // The slot number in ColorGrids doubles as the TeamColor value. Empty slots and variants that
  // already have a renderer are skipped.
  for (Grid* g : level->GridList)
    for (int i = 0; i < 5; ++i)
      if (GameObject* v = g->ColorGrids[static_cast<size_t>(i)])
        if (!v->GetComponent<MeshRenderer>()) AddLookMesh(v, BattleLook::Tile(static_cast<TeamColor>(i), width));

  // Walls and posts.
  if (level->BordersTransform) {
    for (Transform* t : level->BordersTransform->Children()) {
      GameObject* go = t->gameObject();
      if (go->GetComponent<MeshRenderer>()) continue;
      if (auto* border = go->GetComponent<Border>()) {
        // A wall's look comes from its own mesh name, with 0 for an unknown one, while a post
        // takes the level's active environment.
        int env = EnvironmentOfMesh(border->Mesh.Name);
        AddLookMesh(go, BattleLook::Wall(env < 0 ? 0 : env));
      } else if (go->GetComponent<BorderCylinder>()) {
        AddLookMesh(go, BattleLook::Post(_environment));
      }
    }
  }

  for (Building* b : level->BuildingList) DressBuilding(b);

  // Clouds drift over the far edge (they remove themselves when switched off).
  for (int i = 0; i < 4; ++i) {
    GameObject* c = scene().CreateObject("Cloud", &lvl->transform());
    float fi = static_cast<float>(i);
    // Gives x of -9, -3, 3 and 9, with height alternating between 3.2 and 3.7 and depth stepping
    // by 1.2, so the row does not look even.
    c->transform().SetPosition({-9.0f + 6.0f * fi, 3.2f + 0.5f * static_cast<float>(i % 2), _fieldMaxZ + 1.5f + 1.2f * static_cast<float>(i % 3)});
    c->transform().SetLocalScale(Vec3::One() * (0.8f + 0.2f * static_cast<float>(i % 2)));
    c->AddComponent<Cloud>();
    AddLookMesh(c, BattleLook::CloudMesh(i));
  }
}

// Builds all parts of one tower and its record. Parts that depend on battle state start hidden or
// idle, and the closing SyncBuilding brings them to the current state before the first frame.
void BattleView::DressBuilding(Building* b) {
  GameObject* go = b->gameObject();
  BuildingLook look;
  look.building = b;
  AddLookMesh(LookChild(go, "LookBase"), BattleLook::TowerBase(), 0.95f);
  // The shaft stands 0.3 up, on the base; SyncBuilding uses the same 0.3 to place the top, so the
  // two must change together.
  GameObject* shaft = LookChild(go, "LookShaft", {0, 0.3f, 0});
  look.shaft = AddLookMesh(shaft, BattleLook::TowerShaft(b->Color));
  look.top = LookChild(go, "LookTop");
  look.topRenderer = AddLookMesh(look.top, BattleLook::TowerTop(b->Color));
  look.ice = LookChild(go, "LookIce");
  AddLookMesh(look.ice, BattleLook::Ice());
  look.ice->SetActive(false);

  look.health = LookChild(go, "HealthText")->AddComponent<WorldText>();
  look.health->size = 0.42f;
  look.health->outlineColor = Color(0, 0, 0, 0.85f);
  look.upgrade = LookChild(go, "UpgradeText")->AddComponent<WorldText>();
  look.upgrade->size = 0.3f;
  look.upgrade->outlineColor = Color(0.1f, 0.05f, 0, 0.9f);

  look.hit = Burst(go, "HitFx", {0, 1.0f, 0}, Color(1, 1, 1, 1), Color(1, 1, 1, 0), 10, 3.0f, false);
  look.hit->startSize = 0.22f;
  look.hit->endSize = 0.05f;
  look.hit->lifetime = 0.45f;
  look.upgradeFx = Burst(go, "UpgradeFx", {0, 0.2f, 0}, Color(1.0f, 0.9f, 0.4f, 1), Color(1, 0.8f, 0.2f, 0), 28, 3.5f,
                         true);
  look.upgradeFx->spreadDeg = 25;
  look.upgradeFx->gravity = -1.5f;
  look.upgradeFx->emitRadius = 0.6f;
  look.lightningPre = Burst(go, "LightningPreFx", {0, 2.5f, 0}, Color(0.7f, 0.85f, 1, 1), Color(0.5f, 0.7f, 1, 0), 6,
                            1.0f, true);
  look.lightningPre->ratePerSecond = 40;
  look.lightningPre->emitRadius = 0.9f;
  look.lightningPre->gravity = 0;
  look.lightningPre->startSize = 0.5f;
  look.bolt = LookChild(go, "LightningBolt", {0, 4.0f, 0});
  {
    MeshBuilder m;
    m.SetColor(Color(0.85f, 0.93f, 1.0f));
    Vec3 p{0, 4.0f, 0};
    // Five pieces, each dropping 1.6, take the zigzag from y 4.0 to -4.0 while x swings between
    // -0.3 and 0.35. Each piece is a thin box centred between its ends, turned along the line and
    // as long as the gap.
    for (int i = 0; i < 5; ++i) {
      Vec3 q{(i % 2 ? 0.35f : -0.3f), p.y - 1.6f, 0};
      Vec3 mid = (p + q) * 0.5f;
      Vec3 d = q - p;
      m.SetOffset(mid, Quat::LookRotation(Vec3{d.x, d.y, d.z + 1e-3f}.Normalized(), Vec3::Forward()));
      m.Box({}, {0.14f, 0.14f, d.Magnitude()});
      p = q;
    }
    // Static, so the first building's mesh is kept and shared by all later ones.
    static MeshPtr bolt = m.Build("lightning");
    auto* r = look.bolt->AddComponent<MeshRenderer>(bolt, Material{"lightning", Color::White(), true, 0.8f});
    (void)r;
  }
  look.bolt->transform().SetLocalPosition({0, -4.0f, 0});
  look.bolt->SetActive(false);
  look.shownColor = b->Color;
  // Start from the current counts; otherwise hits and upgrades from before the dressing would play
  // as new.
  look.hitPlays = b->View.HitEffectPlays;
  look.upgradePlays = b->View.UpgradeEffectPlays;
  // Sync the stored copy, not the local one, so the height it sets is kept.
  _buildings.push_back(look);
  SyncBuilding(_buildings.back());
}

void BattleView::SyncBuilding(BuildingLook& l) {
  Building* b = l.building;
  if (l.shownColor != b->Color || l.shaft->mesh == nullptr) {
    l.shownColor = b->Color;
    l.shaft->mesh = BattleLook::TowerShaft(b->Color);
    l.topRenderer->mesh = BattleLook::TowerTop(b->Color);
  }
  // The battle sinks the body by a fixed step per missing health point; read the
  // effective health back from it so every rule of the battle shows.
  float health = static_cast<float>(b->Health);
  // A body at y 0.16 means 30 health, and each kFloorHeight lower means one less: 12 steps down
  // reads as 18.
  if (b->BodyTransform)
    health = 30.0f - (0.16f - b->BodyTransform->LocalPosition().y) / Building::kFloorHeight;
  // The first call has a negative height and jumps straight to the target. Later calls close 12
  // times the frame time of the gap, a fifth at 60 frames per second, capped at 1 so a long frame
  // cannot overshoot.
  float target = TowerHeight(std::max(0.0f, health));
  // Ease towards the height so hits read as a tower shrinking, not a jump.
  l.height = l.height < 0 ? target : l.height + (target - l.height) * std::min(1.0f, 12.0f * Time::DeltaTime());
  l.shaft->transform()->SetLocalScale({1, l.height, 1});
  float topY = 0.3f + l.height;
  l.top->transform().SetLocalPosition({0, topY, 0});

  l.health->text = b->View.HealthText;
  l.health->offset = {0, topY + 1.55f, 0};
  l.health->color = Color::White();
  l.upgrade->SetEnabled(b->View.UpgradeLabelVisible);
  l.upgrade->text = b->View.UpgradeLabelText == "MAX" ? "MAX" : "UP " + b->View.UpgradeLabelText;
  // Pure red from the battle becomes a softer red, and any other colour becomes the warm yellow.
  l.upgrade->color = b->View.UpgradeLabelColor.r > 0.99f && b->View.UpgradeLabelColor.g < 0.01f
                         ? Color::Hex(0xff4a3a)
                         : Color::Hex(0xffe37a);
  l.upgrade->offset = {0, 0.3f, -0.95f};

  Color side = BattleLook::Side(b->Color);
  // Counters are compared rather than flags, so a play that starts and ends between two frames is
  // still seen; several in one frame give one burst.
  if (b->View.HitEffectPlays != l.hitPlays) {
    l.hitPlays = b->View.HitEffectPlays;
    l.hit->transform()->SetLocalPosition({0, topY * 0.7f, 0});
    l.hit->startColor = Lerp(side, Color::White(), 0.3f);
    l.hit->endColor = side.WithAlpha(0);
    l.hit->Play();
  }
  if (b->View.UpgradeEffectPlays != l.upgradePlays) {
    l.upgradePlays = b->View.UpgradeEffectPlays;
    l.upgradeFx->Play();
  }
  if (l.ice->activeSelf() != b->View.IceVisible) l.ice->SetActive(b->View.IceVisible);
  if (b->IceTransform && b->View.IceVisible) {
    // The battle's ice offset of -20 to 0 is mapped to -2 to 0 here: -10 gives a rise of -0.5 and
    // a height of -1.
    float rise = std::clamp(b->IceTransform->LocalPosition().y / 20.0f, -1.0f, 0.0f);
    l.ice->transform().SetLocalPosition({0, rise * 2.0f, 0});
    l.ice->transform().SetLocalScale({1, std::max(0.6f, topY * 0.55f), 1});
  }
  // Acts only on a change, so a running effect is not restarted every frame.
  if (b->View.LightningPreEffect != l.lightningPre->IsEmitting()) {
    if (b->View.LightningPreEffect)
      l.lightningPre->Play();
    else
      l.lightningPre->Stop();
  }
  if (l.bolt->activeSelf() != b->View.LightningEffect) l.bolt->SetActive(b->View.LightningEffect);
}

void BattleView::SyncCamera() {
  CameraController* cc = GameController::Instance ? GameController::Instance->GetCameraController() : nullptr;
  if (!cc) return;
  if (!_camera) {
    _camera = cc->gameObject()->GetComponent<Camera>();
    if (!_camera) _camera = cc->gameObject()->AddComponent<Camera>();
  }
  _camera->fieldOfView = cc->ViewFieldOfView();
  _camera->nearClip = cc->Camera.NearClip;
  _camera->farClip = cc->Camera.FarClip;
  const EnvironmentPalette& p = BattleLook::Palette(_environment);
  _camera->backgroundColor = p.sky;
  RenderWorld& w = RenderWorld::Get();
  w.fogColor = p.sky;
  // Fog is measured from the camera, so its distance to the world origin is added: at 20 away, fog
  // starts at 26 and is full at 50, leaving the area around the origin clear.
  float d = cc->transform()->Position().Magnitude();
  w.fogStart = d + 6.0f;
  w.fogEnd = d + 30.0f;
  // RenderWorld is shared and keeps its values, so every branch sets both colours; a skipped one
  // would linger from the previous environment.
  if (_environment == 2) {
    w.sunColor = Color(1.0f, 0.78f, 0.62f);
    w.skyAmbient = Color(0.55f, 0.42f, 0.45f);
  } else if (_environment == 1) {
    w.sunColor = Color(0.95f, 0.97f, 1.0f);
    w.skyAmbient = Color(0.66f, 0.72f, 0.84f);
  } else {
    w.sunColor = Color(1.0f, 0.96f, 0.88f);
    w.skyAmbient = Color(0.62f, 0.68f, 0.80f);
  }
}

}  // namespace fh
