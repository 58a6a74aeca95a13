#pragma once
// Base of every unit: side, health and combat numbers, the navigation agent
// and animator, freeze and pause bookkeeping, the 0.3 s tick that drives the
// state machine, turning toward the target while attacking, dying and going
// back to the pool.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

class Animator;
class Building;
class CardConfig;
class Collider;
class GameConfig;
class GameMaterials;
class IPlayerProgress;
class Level;
class UnitRenderer;
class NavMeshAgent;
class ObjectPool;
class UnitEffect;
class State;
class Transform;
class IUnitAudio;

// Why a unit died (reported to the battle log; the rules do not read it).
enum class DeathCause { Fight, BuildingContact, EndOfLevel };
const char* ToString(DeathCause c);

class Character : public Component {
 public:
  static constexpr float kTickSeconds = 0.3f;
  static constexpr float kFreezeSeconds = 8.0f;
  static constexpr float kDisappearDelay = 1.5f;

  // What Update reads every frame comes first, after the component's own
  // fields: a crowd's units are updated in turn, each from a few cache lines.
  CharacterState State = CharacterState::Idle;
  TeamColor Color = TeamColor::Blue;
  bool IsDead = false;
  float AttackRotationSpeed = 10;
  // Cosine of the angle within which an attacking unit counts as facing its target (1: always turns).
  float AttackTurnCos = 1;
  Character* TargetCharacter = nullptr;
  Building* TargetBuilding = nullptr;

 private:
  bool _isPlaying = false;
  bool _isFreezed = false;
  bool _isPaused = false;
  float _elapsedFrameTime = 0;
  std::vector<std::unique_ptr<fh::State>> _retiredStates;  // kept until no state code is running
  // The last attack turn: what it read, and whether it left the facing as it was.
  struct Turn {
    const Transform* target = nullptr;
    uint64_t targetVersion = 0, selfVersion = 0;
    float rate = 0;
    bool settled = false;
  } _turn;

 public:
  Character();
  ~Character() override;

  // Raised by the attack animation at its hit frame and at its end.
  Event<> AttackAnimationHit;
  Event<> AttackAnimationCompleted;
  // A Blue card blow killed a card unit of another side.
  static inline Event<> IncreaseStar;
  // The unit whose death raises IncreaseStar, while it is being raised.
  static Character* StarVictim() { return _starVictim; }

  // Observers of unit life (the battle log); no rule listens. Spawned is raised
  // at the end of Init; a card unit's statistics follow in SetCardConfig.
  static inline Event<Character&> Spawned;
  static inline Event<Character&, CharacterState> StateChanged;
  // The unit, the damage, the attacker's side (Gray for a blow without side).
  static inline Event<Character&, float, TeamColor> Damaged;
  static inline Event<Character&, DeathCause> Died;

  // Template references.
  Animator* animator = nullptr;
  NavMeshAgent* agent = nullptr;
  Collider* collider = nullptr;
  Transform* icePart = nullptr;
  UnitRenderer* icePartRenderer = nullptr;
  UnitEffect* iceParticleSystem = nullptr;
  std::vector<UnitRenderer*> Renderers;

  float Speed = 2;
  int Damage = 0;
  float Health = 1;
  int HitSpeed = 0;
  float DamageAreaRadius = 0;
  float MovementSpeed = 0;
  Character* TargetCharacter2 = nullptr;
  CharacterType Type = CharacterType::Swordman;
  float AttackDistance = 2;
  ObjectPool* Pool = nullptr;
  // Where this unit is in its level's unit list (a hint: the list is checked).
  const Level* ListedIn = nullptr;
  size_t ListedAt = 0;
  int Id = 0;
  // Attackers of each playing colour (Blue, Red, Yellow, Green) that claimed this unit.
  std::array<int, 4> RangedTargetCount{};

  // Claims by an attacker of `color` (Gray has no entry: 0, and claims are ignored).
  int ClaimCount(TeamColor color) const;
  void Claim(TeamColor color);
  void Release(TeamColor color);

  // Virtual operations, in slot order.
  virtual void Hit(float damage);
  virtual void Hit(float damage, TeamColor color);
  virtual void SetCardConfig(const CardConfig& cardConfig, int cardLevel);
  virtual void Init(TeamColor color, Level* level);
  virtual void OnLevelPaused(bool isPaused);
  virtual void FreezeCharacter();
  virtual void UnFreezeCharacter();
  virtual void UpdateColor();
  virtual void OnAttackAnimationHit();
  virtual void OnAttackAnimationCompleted();

  // Leaves the current state, makes `state` current and enters it.
  void SetState(std::unique_ptr<fh::State> state);
  template <typename S, typename... Args>
  void Enter(Args&&... args) {
    SetState(std::make_unique<S>(this, _level, std::forward<Args>(args)...));
  }
  fh::State* GetState() const { return _currentState.get(); }
  void RotateTowards(const Transform* target);
  void Appear();
  void Disappear();
  void Die(bool playAudio, bool disappear, bool playParticle, DeathCause cause);
  void Die(bool playAudio, bool disappear, bool playParticle) {
    Die(playAudio, disappear, playParticle, disappear ? DeathCause::BuildingContact : DeathCause::Fight);
  }

  // Routes the animator's attack clip events to OnAttackAnimationHit / OnAttackAnimationCompleted.
  void ListenToAnimationEvents();
  // Animator and agent steps the states use.
  void AnimRebind();
  void AnimPlay(const char* stateName);
  void AnimSetSpeed(float speed);
  void AnimSetTrigger(const char* name);
  void AnimSetBool(const char* name, bool value);
  void NavSetSpeed(float speed);
  void NavSetDestination(Vec3 destination);

  Vec3 Position() const;
  Level* GetLevel() const { return _level; }
  GameConfig* Config() const { return _gameConfig; }
  GameMaterials* Materials() const { return _gameMaterials; }
  const std::vector<int>& DamageTakenCharacters() const { return _damageTakenCharacters; }
  std::vector<int>& DamageTakenCharactersMutable() { return _damageTakenCharacters; }
  bool IsFreezed() const { return _isFreezed; }
  bool IsPaused() const { return _isPaused; }
  bool IsPlaying() const { return _isPlaying; }
  double FreezeTime() const { return _freezeTime; }

 protected:
  // Each kind calls this at the end of its Init, once its Type and first state are set.
  void ReportSpawn() { Spawned.Raise(*this); }
  void RaiseIncreaseStar() {
    _starVictim = this;
    IncreaseStar.Raise();
    _starVictim = nullptr;
  }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  GameConfig* _gameConfig = nullptr;
  IPlayerProgress* _progress = nullptr;
  GameMaterials* _gameMaterials = nullptr;
  IUnitAudio* _audio = nullptr;
  Level* _level = nullptr;

 private:
  static inline Character* _starVictim = nullptr;
  friend void UnitsInRadius(const Level&, TeamColor, Vec3, float, std::vector<Character*>&);
  uint64_t _searchStamp = 0;
  std::unique_ptr<fh::State> _currentState;
  std::vector<int> _damageTakenCharacters;
  double _freezeTime = -1;
  double _pauseTime = 0;
  Subscription _pauseSubscription;
  SubscriptionSet _animationEvents;
};

}  // namespace fh
