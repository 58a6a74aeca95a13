/*
 * Runs the life that units share, from Init through state changes to death and the return to the
 * pool. Init resets a pooled object for its next life, SetState swaps the state object, and Update
 * turns an attacker, ends a freeze and ticks the current state. Die closes that life and hands
 * over to Disappear, at once or after a delay. _isPlaying gates the ticks, and IsDead makes a
 * second Die do nothing until Init clears it. Awake must come before Init, as it fetches the
 * services Init reads.
 */
#include "units/Character.h"

#include <cstring>

#include "battle/Building.h"
#include "battle/GameMaterials.h"
#include "battle/Level.h"
#include "battle/Motion.h"
#include "battle/Services.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/pool/ObjectPool.h"
#include "units/UnitView.h"
#include "players/GameConfig.h"
#include "units/State.h"
#include "units/Targeting.h"
#include "units/UnitAudio.h"

namespace fh {

namespace {
IUnitAudio* g_unitAudio = nullptr;
}  // namespace

CountingUnitAudio& DefaultUnitAudio() {
  static CountingUnitAudio audio;
  return audio;
}
// Falls back to the counting default while nothing is installed. A unit keeps the address until
// its next Init, so an installed object must outlive the units using it.
IUnitAudio& UnitAudio() { return g_unitAudio ? *g_unitAudio : DefaultUnitAudio(); }
void SetUnitAudio(IUnitAudio* audio) { g_unitAudio = audio; }

const char* ToString(DeathCause c) {
  switch (c) {
    case DeathCause::Fight: return "fight";
    case DeathCause::BuildingContact: return "building";
    case DeathCause::EndOfLevel: return "end_of_level";
  }
  return "?";
}

Character::Character() = default;
Character::~Character() = default;

int Character::ClaimCount(TeamColor color) const {
  int i = static_cast<int>(color);
  return i >= 0 && i < 4 ? RangedTargetCount[static_cast<size_t>(i)] : 0;
}
void Character::Claim(TeamColor color) {
  int i = static_cast<int>(color);
  if (i >= 0 && i < 4) ++RangedTargetCount[static_cast<size_t>(i)];
}
void Character::Release(TeamColor color) {
  int i = static_cast<int>(color);
  if (i >= 0 && i < 4) --RangedTargetCount[static_cast<size_t>(i)];
}

void InstallUnitOps();

void Character::Awake() {
  // Units exist: the level can reach them, and their positions are watched.
  InstallUnitOps();
  WatchUnitPositions();
  RangedTargetCount = {0, 0, 0, 0};
  BattleServices& services = BattleServices::Current();
  _gameConfig = services.Config;
  _progress = services.Progress;
  _audio = &UnitAudio();
  _damageTakenCharacters.clear();
  _pauseSubscription = Level::LevelPaused.Subscribe([this](bool paused) { OnLevelPaused(paused); });
}

void Character::OnDestroy() {
  // The position snapshots hold raw unit pointers, so those of all levels are dropped before this
  // unit's memory goes; the next search builds them again.
  DropUnitPositions();
  _pauseSubscription.Reset();
  _animationEvents.Clear();
  _currentState.reset();
  _retiredStates.clear();
}

// --- virtual operations

void Character::Hit(float) {}
void Character::Hit(float, TeamColor) {}
void Character::SetCardConfig(const CardConfig&, int) {}

void Character::Init(TeamColor color, Level* level) {
  IsDead = false;
  _gameMaterials = GameMaterials::Instance;
  _level = level;
  _isPlaying = true;
  Color = color;
  if (agent) agent->SetEnabled(true);
  if (animator) animator->SetEnabled(true);
  if (collider) collider->SetEnabled(true);
  Appear();
  UpdateColor();
  _audio = &UnitAudio();
  if (Color == TeamColor::Blue) _audio->PlayStickmanSpawn();
  _damageTakenCharacters.clear();
  Id = _gameConfig ? _gameConfig->GetCharacterId() : Id + 1;
  if (_gameConfig && _progress) {
    auto healths = _gameConfig->GetHealths(*_progress);
    Health = Color == TeamColor::Blue ? healths.first : healths.second;
  }
  RangedTargetCount = {0, 0, 0, 0};
  // Per-life bookkeeping a pooled object must not carry over.
  TargetCharacter = nullptr;
  TargetCharacter2 = nullptr;
  TargetBuilding = nullptr;
  _isFreezed = false;
  _freezeTime = -1;
  _elapsedFrameTime = 0;
  if (icePartRenderer) icePartRenderer->SetEnabled(false);
}

void Character::OnLevelPaused(bool isPaused) {
  _isPaused = isPaused;
  if (isPaused) {
    _pauseTime = Time::GameTime();
  } else if (_isFreezed) {
    // Shifts the start of the freeze by the length of the pause, so paused time does not count.
    // Frozen at 10, paused at 12 and resumed at 20 gives 18, and the thaw comes after 26: 2
    // seconds served before the pause and 6 after.
    _freezeTime += Time::GameTime() - _pauseTime;
  }
}

void Character::FreezeCharacter() {
  if (IsDead) return;
  _isFreezed = true;
  if (icePartRenderer) icePartRenderer->SetEnabled(true);
  if (icePart) {
    icePart->SetLocalPosition({0, -20, 0});
    StartRoutine(MoveY(icePart, 0, 0.5f, true));
  }
  _freezeTime = Time::GameTime();
}

void Character::UnFreezeCharacter() {
  if (icePartRenderer) icePartRenderer->SetEnabled(false);
}

void Character::UpdateColor() {}
void Character::OnAttackAnimationHit() { AttackAnimationHit.Raise(); }
void Character::OnAttackAnimationCompleted() { AttackAnimationCompleted.Raise(); }

// --- state machine

void Character::SetState(std::unique_ptr<fh::State> state) {
  // The new state's constructor has already run by now, so its set-up comes before the old state's
  // exit. The new state must not be null, as it is read right after the move.
  if (_currentState) _currentState->OnStateExit();
  // The old state may be the caller; it is deleted on the next frame.
  if (_currentState) _retiredStates.push_back(std::move(_currentState));
  _currentState = std::move(state);
  State = _currentState->GetCharacterStateId();
  // Observers hear of the change before OnStateEnter, so a state that switches again while
  // entering is still reported in order.
  StateChanged.Raise(*this, State);
  _currentState->OnStateEnter();
}

void Character::Update() {
  _retiredStates.clear();
  if (_isPaused) return;
  if (State == CharacterState::Attack) {
    if (TargetCharacter)
      RotateTowards(TargetCharacter->transform());
    else if (TargetBuilding)
      RotateTowards(TargetBuilding->transform());
  }
  if (_isFreezed && Time::GameTime() - _freezeTime > kFreezeSeconds) {
    _isFreezed = false;
    UnFreezeCharacter();
  }
  if (_isPlaying) {
    _elapsedFrameTime += Time::DeltaTime();
    // The surplus is dropped, not carried over: with frames of 0.125 s the sum reaches 0.375 on
    // the third, one tick runs and the count starts again from 0, so ticks come every 0.375 s.
    if (_elapsedFrameTime > kTickSeconds) {
      if (_currentState) _currentState->Tick();
      _elapsedFrameTime = 0;
    }
  }
}

void Character::RotateTowards(const Transform* target) {
  Transform* self = transform();
  // The share of the remaining turn made this frame: at the default speed of 10 and a 0.02 s
  // frame, 0.2 of it.
  const float rate = Time::DeltaTime() * AttackRotationSpeed;
  // Neither side has moved or turned since a turn that changed nothing: this
  // one would change nothing either (the common case of a settled fight).
  // One walk up the parents for both when they share them (the units of a level).
  const uint64_t parents = self->ParentVersion();
  const uint64_t targetVersion = target->VersionOver(target->Parent() == self->Parent() ? parents : target->ParentVersion());
  const uint64_t before = self->VersionOver(parents);
  if (_turn.settled && _turn.target == target && _turn.targetVersion == targetVersion &&
      _turn.selfVersion == before && std::memcmp(&_turn.rate, &rate, sizeof rate) == 0)
    return;
  // Nothing is written before the turn: the poses are read for the versions above.
  Vec3 direction = (target->PositionAt(targetVersion) - self->PositionAt(before)).Normalized();
  Vec3 flat{direction.x, 0, direction.z};
  const Quat rotation = self->RotationAt(before);
  // Facing the target closely enough already: no turn (nor a moved transform).
  const Vec3 facing = rotation * Vec3::Forward();
  const float along = facing.x * flat.x + facing.z * flat.z;
  // Compares squared cosines, which needs no square roots. Squaring loses the sign, hence the test
  // that along is positive: with a limit of 0.9 and unit vectors, 0.95 passes as 0.9025 against
  // 0.81, and so would -0.95 without that test.
  const bool facingIt =
      AttackTurnCos < 1 && along > 0 &&
      along * along >= AttackTurnCos * AttackTurnCos * (facing.x * facing.x + facing.z * facing.z) * flat.SqrMagnitude();
  bool turned = false;
  // A target straight above, below or at the same spot leaves no direction to look in, so the
  // facing stays.
  if (!facingIt && flat.SqrMagnitude() >= 1e-12f)
    turned = self->SetRotationAt(Quat::Slerp(rotation, Quat::LookRotation(flat), rate), parents);
  // A turn that wrote nothing left both versions as they were read.
  _turn = {target, targetVersion, before, rate, !turned};
}

// --- life and death

void Character::Appear() {
  for (UnitRenderer* r : Renderers) r->SetEnabled(true);
}

void Character::Disappear() {
  _isPlaying = false;
  if (agent) agent->SetEnabled(false);
  if (animator) animator->SetEnabled(false);
  for (UnitRenderer* r : Renderers) r->SetEnabled(false);
  if (Pool) Pool->Despawn(gameObject());
  // The component itself goes off last; JoinLevel enables it again when the pool hands the object
  // out.
  SetEnabled(false);
}

void Character::Die(bool playAudio, bool disappear, bool, DeathCause cause) {
  if (IsDead) return;
  if (_isFreezed) {
    if (icePartRenderer) icePartRenderer->SetEnabled(false);
    if (iceParticleSystem) iceParticleSystem->Play();
  }
  // Set before Died is raised, so a listener that calls Die again on this unit returns at once.
  IsDead = true;
  if (agent) agent->SetEnabled(false);
  _isPlaying = false;
  if (collider) collider->SetEnabled(false);
  if (Color == TeamColor::Blue && playAudio) _audio->PlayStickmanDie();
  Died.Raise(*this, cause);
  // Spent on a building or swept at the level's end: gone at once; a fight
  // death plays its fall first. Either way the unit goes back to its pool.
  if (disappear) {
    Disappear();
    return;
  }
  // Until then the renderers and animator stay on, while agent, collider and ticks are already
  // off.
  Delay(kDisappearDelay, [this] { Disappear(); });
}

// --- animator and agent

void Character::ListenToAnimationEvents() {
  // Lets the method be called again without an event being handled twice.
  _animationEvents.Clear();
  if (!animator) return;
  _animationEvents += animator->On("OnAttackAnimationHit", [this] { OnAttackAnimationHit(); });
  _animationEvents += animator->On("OnAttackAnimationCompleted", [this] { OnAttackAnimationCompleted(); });
}

void Character::AnimRebind() {
  if (!animator) return;
  animator->Rebind();
  animator->Update(0);
}
void Character::AnimPlay(const char* stateName) {
  if (animator) animator->Play(stateName);
}
void Character::AnimSetSpeed(float speed) {
  if (animator) animator->speed = speed;
}
void Character::AnimSetTrigger(const char* name) {
  if (animator) animator->SetTrigger(name);
}
void Character::AnimSetBool(const char* name, bool value) {
  if (animator) animator->SetBool(name, value);
}
void Character::NavSetSpeed(float speed) {
  if (agent) agent->speed = speed;
}
void Character::NavSetDestination(Vec3 destination) {
  // Die and Disappear switch the agent off, so a destination set afterwards is ignored until Init
  // enables it.
  if (agent && agent->enabled()) agent->SetDestination(destination);
}

Vec3 Character::Position() const { return transform()->Position(); }

}  // namespace fh
