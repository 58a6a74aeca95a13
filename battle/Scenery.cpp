/*
 * Dresses the battlefield: picks the active scenery, swaps border meshes, drifts the clouds and
 * colours the flags. Clouds and flags take the creative settings pointer from the current services
 * in Awake, so those must be installed before such an object is created, and a later Install does
 * not reach it. Borders and flags get their looks from the GameMaterials instance and keep what
 * they have when it is missing.
 */
#include "battle/Scenery.h"

#include "battle/CreativeController.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace fh {

void EnvironmentParent::SetEnvironmentMode(EnvironmentMode mode) {
  // Switching all variants off first means a mode outside the list leaves none active: with five
  // variants, mode 5 shows nothing.
  for (GameObject* e : Environments)
    if (e) e->SetActive(false);
  int i = static_cast<int>(mode);
  if (i >= 0 && i < static_cast<int>(Environments.size()) && Environments[static_cast<size_t>(i)])
    Environments[static_cast<size_t>(i)]->SetActive(true);
}

void Border::UpdateEnvironmentSkin(int environmentIndex) {
  const GameMaterials* g = GameMaterials::Instance;
  if (!g) return;
  if (const MeshData* m = g->GetBorderMesh(environmentIndex)) Mesh = *m;
}

void Cloud::Awake() {
  _creativeController = BattleServices::Current().Creative;
  _speed = Random::Range(_creativeController->CloudSpeedMin, _creativeController->CloudSpeedMax);
  if (!_creativeController->EnableCloud) scene().Destroy(gameObject());
}

void Cloud::Update() {
  Transform* t = transform();
  t->Translate(t->Left() * (_speed * Time::DeltaTime()));
  Vec3 p = t->Position();
  float wrap = _creativeController->CloudRespawnX;
  // Only x jumps to the other side. With a respawn distance of 30, a cloud at -30.1 reappears at
  // 30 with its height and depth unchanged.
  if (p.x < -wrap) t->SetPosition({wrap, p.y, p.z});
}

void Flag::Awake() {
  _creativeController = BattleServices::Current().Creative;
  _isFlagsEnabled = _creativeController->EnableFlags;
  gameObject()->SetActive(_isFlagsEnabled);
}

void Flag::SetColor(TeamColor color, bool delay) {
  if (!_isFlagsEnabled) return;
  TeamColor previous = _color;
  _color = color;
  if (color == TeamColor::Gray) {
    EnableFlag(false);
  } else if (previous != TeamColor::Gray && delay) {
    EnableFlag(true);
    Delay(0.2, [this] { UpdateColor(); });
  } else {
    UpdateColor();
    Delay(0.2, [this] { EnableFlag(true); });
  }
}

void Flag::PlayDeployAnimation() {
  if (_isFlagsEnabled) ++DeployTriggers;
}

void Flag::EnableFlag(bool on) {
  for (Cloth& c : MeshRenderers) c.Enabled = on;
}

void Flag::UpdateColor() {
  const GameMaterials* g = GameMaterials::Instance;
  if (!g) return;
  const MaterialData* m = g->GetFlagMaterial(_color, _creativeController && _creativeController->UseCountryFlags);
  if (!m) return;  // Gray keeps its cloth
  for (Cloth& c : MeshRenderers) c.Material = *m;
}

const char* ToString(MaterialEnum m) {
  static const char* n[] = {"Empty", "Alpha", "BelizeHole", "Black", "Bomb", "Brown", "Clouds", "Emerald",
                            "Green", "Orange", "PeterRiver", "Pomegranate", "Pumpkin", "Red", "SunFlower"};
  int i = static_cast<int>(m);
  return i >= 0 && i < 15 ? n[i] : "?";
}

const MaterialData* MaterialController::GetMaterial(const std::string& materialName) const {
  // The result points into Materials, so it holds only until that vector changes.
  for (const MaterialData& m : Materials)
    if (m.Name == materialName) return &m;
  Log::Error("Material could not be found");
  return nullptr;
}

const MaterialData* MaterialController::GetMaterialForBlocks(MaterialEnum value) const {
  // The keys must match the ToString names exactly; a missing one gives nullptr without a log
  // line.
  auto it = MaterialDictionary.find(ToString(value));
  return it == MaterialDictionary.end() ? nullptr : &it->second;
}

}  // namespace fh
