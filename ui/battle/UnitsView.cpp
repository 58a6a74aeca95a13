/*
 * Gives each character and projectile of the running level a visible 3D look and poses it every
 * frame. LateUpdate walks the level's characters, has Dress build a figure the first time one is
 * seen, then lets Recolor and Animate bring it in line with the unit's current colour, type, state
 * and position. _units holds the figures and _index maps a character to its place there, so the
 * two must change together. The view reads the units' state and does not steer them.
 */
#include "ui/battle/UnitsView.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleLog.h"
#include "battle/Level.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "profile/UserController.h"
#include "ui/battle/BattleLook.h"
#include "units/Character.h"
#include "units/UnitView.h"
#include "units/projectiles/Arrow.h"
#include "units/projectiles/CatapultProjectile.h"

namespace fh {
namespace {

// Multiplied by the kind's own scale in Dress and set on the figure's root, so the ice and dust
// below it grow along.
constexpr float kFigureScale = 1.9f;


// One enabled renderer is enough, and a unit without renderers counts as visible as long as its
// object is active.
bool Visible(const Character* c) {
  if (!c->gameObject()->ActiveInHierarchy()) return false;
  for (UnitRenderer* r : c->Renderers)
    if (r->enabled()) return true;
  return c->Renderers.empty();
}

}  // namespace

// The player's skin is read here and kept for the level, so a call with the same level changes
// nothing. A countdown of 0 makes the next LateUpdate look for projectiles at once.
void UnitsView::SetLevel(Level* level) {
  if (level == _level) return;
  _level = level;
  _playerSkin = {};
  _skinLogged = false;
  if (UserController* u = UserController::Instance)
    _playerSkin = {u->GetSelectedWeapon(), u->GetSelectedOutfit(), u->GetSelectedShield()};
  _units.clear();
  _index.clear();
  _projectiles.clear();
  _scanCountdown = 0;
}

GameObject* UnitsView::FigureOf(const Character* c) const {
  auto it = _index.find(c);
  return it == _index.end() ? nullptr : _units[it->second].root;
}

SkinChoice UnitsView::PartsOf(const Character* c) const {
  auto it = _index.find(c);
  return it == _index.end() ? SkinChoice{} : _units[it->second].worn;
}

// Only blue units wear the player's choice; other colours get -1 in all slots.
SkinChoice UnitsView::WornBy(const Character* c) const {
  return c->Color == TeamColor::Blue ? SkinLooks::Get().WornBy(c->Type, _playerSkin) : SkinChoice{};
}

UnitsView::Figure& UnitsView::Dress(Character* c) {
  Scene::BuildScope scope(scene());
  Figure f;
  f.unit = c;
  f.type = c->Type;
  f.color = c->Color;
  f.root = LookChild(c->gameObject(), "Figure", {});
  float s = kFigureScale * BattleLook::UnitScale(c->Type);
  f.root->transform().SetLocalScale({s, s, s});
  f.worn = WornBy(c);
  if (c->Color == TeamColor::Blue && !_skinLogged && BattleLog::Enabled()) {
    _skinLogged = true;
    BattleLog::Emit("player_unit_dressed", {{"kind", ToString(c->Type)}, {"weapon", f.worn.weapon},
                                            {"outfit", f.worn.outfit}, {"shield", f.worn.shield}});
  }
  f.body = AddLookMesh(f.root, UnitFigure::Mesh(c->Type, c->Color, f.worn), 0.32f);
  f.ice = LookChild(f.root, "Ice", {0, 0, 0});
  f.ice->transform().SetLocalScale({0.55f, 0.5f, 0.55f});
  AddLookMesh(f.ice, BattleLook::Ice());
  f.ice->SetActive(false);
  f.dust = LookChild(f.root, "Dust", {0, 0.05f, 0})->AddComponent<ParticleSystem>();
  f.dust->startColor = Color(0.9f, 0.85f, 0.75f, 0.7f);
  f.dust->endColor = Color(0.9f, 0.85f, 0.75f, 0);
  f.dust->burstCount = 10;
  f.dust->speed = 1.5f;
  f.dust->spreadDeg = 80;
  f.dust->gravity = 0;
  f.dust->startSize = 0.25f;
  f.dust->endSize = 0.45f;
  f.dust->lifetime = 0.6f;
  f.state = c->State;
  f.stateSince = Time::GameTime();
  // Starting from the current position keeps the first frame from counting the way from the origin
  // as a step.
  f.lastPos = c->transform()->Position();
  // The index is taken before the push, so it is the place the new figure lands on. Positions,
  // unlike pointers, stay valid while _units grows.
  _index[c] = _units.size();
  _units.push_back(f);
  return _units.back();
}

void UnitsView::Recolor(Figure& f) {
  Character* c = f.unit;
  if (f.color == c->Color && f.type == c->Type) return;
  f.color = c->Color;
  f.type = c->Type;
  f.worn = WornBy(c);
  // Only the mesh is swapped, so pose, ice and dust carry on. Combinations seen before come from
  // the mesh cache.
  f.body->mesh = UnitFigure::Mesh(c->Type, c->Color, f.worn);
}

void UnitsView::Animate(Figure& f, float dt) {
  Character* c = f.unit;
  // A unit killed outright (by a blow or the end of the battle) may never enter its die state.
  CharacterState state = c->IsDead ? CharacterState::Die : c->State;
  if (state != f.state) {
    f.state = state;
    f.stateSince = Time::GameTime();
    if (f.state == CharacterState::Die) f.dust->Play();
  }
  float since = static_cast<float>(Time::GameTime() - f.stateSince);
  Vec3 pos = c->transform()->Position();
  // Height is left out, so only ground movement drives the stride.
  float moved = Distance({pos.x, 0, pos.z}, {f.lastPos.x, 0, f.lastPos.z});
  f.lastPos = pos;
  bool frozen = c->IsFreezed() || c->State == CharacterState::Freeze;
  bool paused = c->IsPaused() || c->State == CharacterState::Pause;
  // The stride follows distance, so faster units step faster: 0.1 moved in 0.02 s adds 0.9 + 0.03.
  // A frozen or paused unit keeps its phase and resumes mid-step.
  if (!frozen && !paused) f.phase += moved * 9.0f + dt * 1.5f;

  float bob = 0, lean = 0, legSwing = 0, armL = 0, armR = 0, tilt = 0, sink = 0;
  switch (state) {
    case CharacterState::Run:
      legSwing = std::sin(f.phase) * 40.0f;
      armL = -legSwing * 0.8f;
      armR = legSwing * 0.8f;
      bob = std::fabs(std::sin(f.phase)) * 0.05f;
      lean = 10;
      break;
    case CharacterState::Attack: {
      // HitSpeed works as swings per minute: 60 gives one cycle a second, with the arm at its full
      // -130 degrees after 0.25 s. The max cuts off the sine's negative half, so the arm rests
      // between blows.
      float rate = c->HitSpeed > 0 ? static_cast<float>(c->HitSpeed) / 60.0f : 1.0f;
      float swing = std::max(0.0f, std::sin(since * rate * 2.0f * kPi));
      armR = -130.0f * swing;
      armL = -20.0f;
      lean = 12.0f * swing;
      break;
    }
    case CharacterState::Die:
      // Falls over within 0.35 s (45 degrees at 0.175 s), lies until 0.6 s, then sinks by 0.5 a
      // second.
      tilt = std::min(1.0f, since / 0.35f) * 90.0f;
      sink = std::max(0.0f, since - 0.6f) * 0.5f;
      break;
    case CharacterState::Win:
      bob = std::fabs(std::sin(since * 7.0f)) * 0.3f;
      armL = armR = -160.0f;
      break;
    default:
      // The id shifts the wave so that idle units do not bob in step.
      bob = std::sin(static_cast<float>(Time::GameTime()) * 3.0f + static_cast<float>(c->Id)) * 0.01f;
      break;
  }
  // The idle and winning bobs run on time, not on phase, so stopping the phase alone would not
  // still them.
  if (frozen) bob = legSwing = 0;
  Transform& r = f.root->transform();
  r.SetLocalPosition({0, bob - sink, 0});
  r.SetLocalEulerAngles({lean + tilt, 0, 0});
  // The order is that of the hinges 1 to 4: left leg, right leg, left arm, right arm.
  f.body->jointAngles = {legSwing, -legSwing, armL, armR};
  bool ice = c->icePartRenderer ? c->icePartRenderer->enabled() : frozen;
  if (f.ice->activeSelf() != ice) f.ice->SetActive(ice);
}

void UnitsView::FindProjectiles() {
  // Projectiles already listed are skipped, so a pooled one that is fired again keeps its first
  // look.
  auto dressProjectile = [this](Component* p, MeshPtr mesh) {
    for (auto& e : _projectiles)
      if (e.first == p) return;
    GameObject* look = LookChild(p->gameObject(), "Look", {});
    _projectiles.push_back({p, AddLookMesh(look, std::move(mesh), 0.12f)});
  };
  for (Arrow* a : scene().FindObjectsOfType<Arrow>()) dressProjectile(a, BattleLook::Arrow());
  for (CatapultProjectile* s : scene().FindObjectsOfType<CatapultProjectile>()) dressProjectile(s, BattleLook::Stone());
}

void UnitsView::LateUpdate() {
  if (!_level) return;
  float dt = Time::DeltaTime();
  for (Character* c : _level->CharacterList) {
    if (!c) continue;
    auto it = _index.find(c);
    Figure& f = it == _index.end() ? Dress(c) : _units[it->second];
    // The list may name a character twice; a second pass would see no movement and add dt to the
    // stride again.
    if (f.frame == Time::FrameCount()) continue;  // listed again after a respawn
    f.frame = Time::FrameCount();
    bool show = Visible(c);
    if (f.root->activeSelf() != show) f.root->SetActive(show);
    if (!show) continue;
    Recolor(f);
    Animate(f, dt);
  }
  // Projectiles come from pools that grow while the battle runs; look for new ones now and then.
  if (--_scanCountdown <= 0) {
    // The next search comes 20 LateUpdate calls later, which spares a scene-wide lookup in each
    // frame.
    _scanCountdown = 20;
    FindProjectiles();
  }
}

}  // namespace fh
