/*
 * Builds a battle on top of BattleTest and replaces the unit code with lambdas that record into
 * `units`. Construction installs the templates, hooks and camera. A test then calls Play, which
 * loads a level, attaches the player objects and raises the two game states, and only after that
 * can it use Purse or the gestures.
 */
#pragma once
// A headless battle with the players' side wired in: touch colliders, the
// purse, the input controller, a camera over the field, and stand-in units
// (plain objects that remember their side) installed through UnitHooks.
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/pool/ObjectPool.h"
#include "players/CardCatalog.h"
#include "players/InputController.h"
#include "players/PlayerController.h"
#include "players/PlayerTemplates.h"
#include "players/PowerUpController.h"
#include "players/UnitHooks.h"
#include "tests/battle/BattleFixture.h"

namespace fh {

class PlayersTest : public BattleTest {
 protected:
  struct Unit {
    GameObject* go = nullptr;
    TeamColor color = TeamColor::Gray;
    const CardConfig* card = nullptr;
    int cardLevel = 0;
    ObjectPool* pool = nullptr;
    bool king = false;
  };

  PlayersTest() {
    engine.System<PhysicsWorld>();
    InstallPlayerTemplates(Controller()->Templates);
    for (size_t i = 0; i < 9; ++i)
      materials->CardTemplates[i] = [](Transform* parent) {
        return Scene::Current().CreateObject("CardUnit", parent);
      };
    UnitHooks& h = UnitHooks::Current();
    // The hooks are shared, and the lambdas below capture this fixture, so the earlier set is kept
    // here and put back by the destructor.
    saved = h;
    h.ArmyTemplate = [](Transform* parent) { return Scene::Current().CreateObject("King", parent); };
    h.Join = [this](GameObject* go, TeamColor c, Level&, ObjectPool* pool) {
      units.push_back({go, c, nullptr, 0, pool, go->name() == "King"});
    };
    // Finds the unit by its object pointer, so it must have joined first; for an unknown object
    // nothing changes.
    h.SetCard = [this](GameObject* go, const CardConfig& card, int level) {
      for (Unit& u : units)
        if (u.go == go) u.card = &card, u.cardLevel = level;
    };
    h.ForEachLiveEnemy = [this](const Level&, TeamColor c, const std::function<void(Transform*)>& f) {
      for (Unit& u : units)
        if (u.color != c) f(&u.go->transform());
    };
    // Nothing here removes entries from `units`, so a unit that joined goes on counting as alive.
    h.CountAlive = [this](const Level&, TeamColor c) {
      int n = 0;
      for (Unit& u : units) n += u.color == c;
      return n;
    };
    GameObject* cam = engine.scene().CreateObject("Main Camera");
    // Pitched 60 degrees down from height 13, the view axis meets the ground 13 / tan 60 = 7.5
    // further along z, which is the origin.
    cam->transform().SetPosition({0, 13, -7.5f});
    cam->transform().SetEulerAngles({60, 0, 0});
    camera = cam->AddComponent<Camera>();
    Input::Reset();
  }
  ~PlayersTest() override {
    Input::Reset();
    // Cleared while this fixture's hooks still stand, so objects torn down here meet the same
    // hooks they were created with.
    engine.scene().Clear();
    UnitHooks::Current() = saved;
  }

  // Loads `text`, makes the input and enters Loading and Playing.
  Level* Play(const std::string& text) {
    Level* l = LoadText(text);
    // On a failed load `input`, `powerUps` and `level` stay null, and Purse would dereference a
    // null level, so tests assert on the result first.
    if (!l) return nullptr;
    PlayerObjects o = AddPlayerObjects(engine.scene(), nullptr);
    input = o.Input;
    powerUps = o.PowerUps;
    // Both components get the level before the first frame and before the state events that start
    // the battle.
    input->SetLevel(l);
    powerUps->SetLevel(l);
    engine.Step();
    GameController::StateChanged.Raise(GameState::Loading, progress.Level);
    GameController::StateChanged.Raise(GameState::Playing, progress.Level);
    level = l;
    return l;
  }
  PlayerController* Purse() const { return dynamic_cast<PlayerController*>(level->PlayerController()); }

  Vec2 ScreenOf(Vec3 world) const {
    Vec3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // Finger gestures at a world point, one frame each.
  void Down(Vec3 world) {
    Input::PointerPress(ScreenOf(world));
    engine.Step();
  }
  void Hold(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step();
  }
  void Up() {
    // Releases wherever the pointer is now, so a gesture ends at its last position.
    Input::PointerRelease(Input::PointerPosition());
    engine.Step();
  }
  void Tap(Vec3 world) {
    Down(world);
    Up();
  }
  // Counts either ordinary units or kings of a side, not the two together.
  int CountUnits(TeamColor c, bool kings = false) const {
    int n = 0;
    for (const Unit& u : units) n += u.color == c && u.king == kings;
    return n;
  }

  UnitHooks saved;
  std::vector<Unit> units;
  Camera* camera = nullptr;
  InputController* input = nullptr;
  PowerUpController* powerUps = nullptr;
  Level* level = nullptr;
};

}  // namespace fh
