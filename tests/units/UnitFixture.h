#pragma once
// A headless battlefield for unit tests: engine, local services, a player
// record, the materials registry and a level with hand-placed buildings;
// units come from the real templates through pools, as a spawner takes them.
#include <map>
#include <memory>
#include <vector>

#include "battle/Building.h"
#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "engine/core/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/pool/ObjectPool.h"
#include "players/CardConfig.h"
#include "tests/HeadlessFixture.h"
#include "units/Character.h"
#include "units/Spawning.h"
#include "units/State.h"
#include "units/UnitAudio.h"
#include "units/UnitTemplates.h"
#include "units/UnitView.h"

namespace fh {

// Keeps a unit standing where it is and counting as a live enemy (Run).
class StandState : public State {
 public:
  StandState(Character* c, Level* l) : State(c, l) {}
  CharacterState GetCharacterStateId() const override { return CharacterState::Run; }
};

class UnitTest : public HeadlessTest {
 protected:
  UnitTest() : HeadlessTest(11) {
    SetUnitAudio(&audio);
    materials = engine.scene().CreateObject("GameMaterials")->AddComponent<GameMaterials>();
    GameMaterials::Instance = materials;
    level = CreateLevelObject(engine.scene(), nullptr, LevelTemplates::Defaults());
    std::string error;
    auto loaded = LoadCardConfigs(&error);
    EXPECT_TRUE(loaded) << error;
    if (loaded) cards = std::move(*loaded);
  }
  ~UnitTest() override {
    engine.scene().Clear();  // the units go while their audio and materials are still there
    GameMaterials::Instance = nullptr;
    SetUnitAudio(nullptr);
  }

  Building* AddBuilding(TeamColor color, Vec3 position, int buildingLevel = 0) {
    BuildingDTO r;
    r.Color = static_cast<int>(color);
    r.Level = buildingLevel;
    r.PX = position.x, r.PY = position.y, r.PZ = position.z;
    level->CreateBuildings({r});
    Building* b = level->BuildingList.back();
    b->Health = config.BuildingHealth.at(static_cast<size_t>(buildingLevel));
    return b;
  }

  ObjectPool& PoolFor(CharacterType type) {
    auto& pool = pools[type];
    if (!pool) {
      GameObject* go = engine.scene().CreateObject(std::string("Pool") + ToString(type));
      pool = go->AddComponent<ObjectPool>([type](Scene& s, Transform* parent) { return BuildUnit(type, s, parent); });
    }
    return *pool;
  }

  // Spawns as a spawner does; card kinds get their card at `cardLevel`.
  Character* Spawn(CharacterType type, TeamColor color, Vec3 position, int cardLevel = 1) {
    const CardConfig* card = nullptr;
    int kind = static_cast<int>(type) - static_cast<int>(CharacterType::Card1);
    if (kind >= 0 && kind < static_cast<int>(cards.size())) card = &cards[static_cast<size_t>(kind)];
    Character* c = SpawnUnit(PoolFor(type), *level, color, position, Quat::Identity(), card, cardLevel);
    EXPECT_TRUE(c);
    return c;
  }
  template <typename T>
  T* SpawnAs(CharacterType type, TeamColor color, Vec3 position, int cardLevel = 1) {
    return static_cast<T*>(Spawn(type, color, position, cardLevel));
  }
  // A unit that stands still and counts as a live enemy.
  Character* Stander(CharacterType type, TeamColor color, Vec3 position, float health = 10) {
    Character* c = Spawn(type, color, position);
    c->Enter<StandState>();
    c->Health = health;
    return c;
  }

  // Steps frames of `dt` for `seconds`.
  void Run(double seconds, double dt = Engine::kFixedStep) {
    for (double t = 0; t < seconds - 1e-9; t += dt) engine.Step(dt);
  }
  // Runs until the unit's next tick has happened.
  void NextTick() { Run(Character::kTickSeconds + 0.02); }

  CountingUnitAudio audio;
  GameMaterials* materials = nullptr;
  Level* level = nullptr;
  std::vector<CardConfig> cards;
  std::map<CharacterType, ObjectPool*> pools;
};

}  // namespace fh
