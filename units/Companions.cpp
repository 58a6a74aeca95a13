/*
 * Switches model parts and per-side particle objects on and off, and loads the skin items' sprite
 * names. The inventory setters store the chosen id, and SetColor and EnableSkin later find their
 * parts through it, so the items must be chosen first. Item ids index the part lists directly, and
 * null entries are skipped.
 */
#include "units/Companions.h"

#include <nlohmann/json.hpp>

#include "battle/GameMaterials.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "units/UnitView.h"

namespace fh {

namespace {

// An id that matches no index, such as -1, hides every part.
void ShowOnly(const std::vector<GameObject*>& parts, int id) {
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i]) parts[i]->SetActive(static_cast<int>(i) == id);
}

// The range check comes before the cast because -1 as size_t would be a huge index. Callers treat
// null as "no part".
GameObject* At(const std::vector<GameObject*>& parts, int id) {
  return id >= 0 && id < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(id)] : nullptr;
}

void Paint(GameObject* part, const MaterialData& m) {
  if (!part) return;
  std::vector<UnitRenderer*> renderers;
  part->GetComponentsInChildren<UnitRenderer>(renderers, true);
  for (UnitRenderer* r : renderers) r->Material = m;
}

}  // namespace

void CharacterInventory::SetWeapon(int id) {
  _weaponId = id;
  ShowOnly(WeaponInventory, id);
}

// One id drives both the outfit and the head list. -1 is stored but leaves the shown parts as they
// are; from then on SetColor and EnableSkin find no outfit or head.
void CharacterInventory::SetOutfit(int id) {
  _outfitId = id;
  if (id == -1) return;
  ShowOnly(OutfitInventory, id);
  ShowOnly(HeadInventory, id);
}

void CharacterInventory::SetShield(int id) {
  _shieldId = id;
  ShowOnly(ShieldInventory, id);  // -1 hides all
}

// Paints just the currently selected weapon and head, so call it again after choosing another
// item.
void CharacterInventory::SetColor(TeamColor color) {
  if (!GameMaterials::Instance) return;
  const MaterialData* m = GameMaterials::Instance->GetCharacterMaterial(color);
  if (!m) return;
  Paint(At(WeaponInventory, _weaponId), *m);
  Paint(At(HeadInventory, _outfitId), *m);
}

// The shield is not touched.
void CharacterInventory::EnableSkin(bool isEnabled) {
  for (GameObject* part : {At(WeaponInventory, _weaponId), At(OutfitInventory, _outfitId), At(HeadInventory, _outfitId)})
    if (part) part->SetActive(isEnabled);
}

// All lists go off before one goes on, so a change from Red to Blue leaves no red set active.
void StickmanEffects::SetColor(TeamColor color) {
  EnableParticleSystems(_redParticleSystems, false);
  EnableParticleSystems(_greenParticleSystems, false);
  EnableParticleSystems(_yellowParticleSystems, false);
  EnableParticleSystems(_blueParticleSystems, false);
  switch (color) {
    case TeamColor::Blue: EnableParticleSystems(_blueParticleSystems, true); break;
    case TeamColor::Red: EnableParticleSystems(_redParticleSystems, true); break;
    case TeamColor::Yellow: EnableParticleSystems(_yellowParticleSystems, true); break;
    case TeamColor::Green: EnableParticleSystems(_greenParticleSystems, true); break;
    case TeamColor::Gray: break;
  }
}

void StickmanEffects::PlayDeadParticleSystem() {
  if (_deadParticleSystem) _deadParticleSystem->Play();
}

void StickmanEffects::EnableParticleSystems(const std::vector<GameObject*>& particleSystems, bool isEnabled) {
  for (GameObject* p : particleSystems)
    if (p) p->SetActive(isEnabled);
}

bool SkinController::LoadFromJson(const std::string& text, const std::string& source, std::string* error) {
  using nlohmann::json;
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // catches.
  json j = json::parse(text, nullptr, false);
  auto fail = [&](const std::string& m) {
    if (error) *error = source + ": " + m;
    return false;
  };
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  std::array<std::vector<std::string>, 3> lists;
  const char* keys[3] = {"WeaponSprites", "OutfitSprites", "ShieldSprites"};
  for (size_t i = 0; i < 3; ++i) {
    auto it = j.find(keys[i]);
    if (it == j.end()) return fail(std::string("key \"") + keys[i] + "\" is missing");
    if (!it->is_array()) return fail(std::string("key \"") + keys[i] + "\" = " + it->dump() + ": expected a list of sprite names");
    for (auto& e : *it) {
      if (!e.is_string()) return fail(std::string("key \"") + keys[i] + "\" holds " + e.dump() + ": expected a sprite name");
      lists[i].push_back(e.get<std::string>());
    }
  }
  // The members change only after all three lists have passed, so a bad ShieldSprites entry leaves
  // the previous weapon and outfit names in place too.
  WeaponSprites = std::move(lists[0]);
  OutfitSprites = std::move(lists[1]);
  ShieldSprites = std::move(lists[2]);
  return true;
}

void SkinController::Awake() {
  std::string error;
  auto text = Resources::LoadText("units/Skins", &error);
  // Either step fills the same error text; parsing is skipped when loading gave nothing.
  if (!text || !LoadFromJson(*text, "units/Skins", &error)) Log::Error("skins: ", error);
}

}  // namespace fh
