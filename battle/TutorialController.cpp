/*
 * Runs the hints as a small state machine fed by game events and timers. Loading starts the first
 * hint, an upgrade leads to the gold hint, a timer replaces that with the spawn hint, and a
 * purchase ends the sequence. The handlers for upgrades and purchases check _step and move it on
 * before their delay starts, so repeated events are ignored. The object removes itself in Awake
 * unless the player is on level 1.
 */
#include "battle/TutorialController.h"

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "players/InputController.h"

namespace fh {

const char* ToString(TutorialStep step) {
  switch (step) {
    case TutorialStep::UpgradeBuilding: return "UpgradeBuilding";
    case TutorialStep::ShowGold: return "ShowGold";
    case TutorialStep::SpawnStickman: return "SpawnStickman";
    case TutorialStep::Completed: return "Completed";
  }
  return "?";
}

TutorialController* TutorialController::Create(Scene& scene, Transform* parent) {
  Scene::BuildScope build(scene);
  GameObject* go = scene.CreateObject("Tutorial", parent);
  auto* t = go->AddComponent<TutorialController>();
  // Each hint starts inactive; EnterStep is what makes it visible.
  auto hint = [&](const char* name) {
    GameObject* h = scene.CreateObject(name, &go->transform());
    h->SetActive(false);
    return h;
  };
  t->UpgradeInfoTransform = hint("UpgradeInfo");
  t->GoldInfoTransform = hint("GoldInfo");
  t->SpawnInfoTransform = hint("SpawnInfo");
  return t;
}

void TutorialController::Awake() {
  // The handlers capture this, so the subscriptions must be dropped before the object is gone.
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int l) { OnStateChanged(s, l); });
  _subs += Building::BuildingUpgraded.Subscribe([this](Building*) { OnBuildingUpgraded(); });
  _subs += InputController::CharacterBought.Subscribe([this](Vec3, int, TeamColor, int) { OnStickmanBought(); });
  const IPlayerProgress* user = BattleServices::Current().Progress;
  if (!user || user->GetLevel() != 1) {
    // Clearing here, without waiting for OnDestroy, keeps events from reaching a tutorial that is
    // about to be removed.
    _subs.Clear();
    scene().Destroy(gameObject());
  }
}

void TutorialController::OnDestroy() { _subs.Clear(); }

void TutorialController::HideAll() {
  for (GameObject* h : {UpgradeInfoTransform, GoldInfoTransform, SpawnInfoTransform})
    if (h) h->SetActive(false);
}

void TutorialController::EnterStep(TutorialStep step) {
  // The step is stored before StepEntered is raised, so a listener that asks Step() gets the new
  // value. Completed has no hint object but still raises the event.
  _step = step;
  HideAll();
  GameObject* show = nullptr;
  switch (step) {
    case TutorialStep::UpgradeBuilding: show = UpgradeInfoTransform; break;
    case TutorialStep::ShowGold: show = GoldInfoTransform; break;
    case TutorialStep::SpawnStickman: show = SpawnInfoTransform; break;
    case TutorialStep::Completed: break;
  }
  if (show) show->SetActive(true);
  StepEntered.Raise(step);
}

void TutorialController::OnStateChanged(GameState state, int /*level*/) {
  if (state != GameState::Loading) return;
  Delay(kFirstHintDelay, [this] {
    // An upgrade in the first second already moved on; the hint would only flash.
    if (_step == TutorialStep::UpgradeBuilding) EnterStep(TutorialStep::UpgradeBuilding);
  });
}

void TutorialController::OnBuildingUpgraded() {
  if (_step != TutorialStep::UpgradeBuilding) return;
  if (UpgradeInfoTransform) UpgradeInfoTransform->SetActive(false);
  // A second upgrade before the gold hint must not schedule it twice.
  _step = TutorialStep::ShowGold;
  // Counted from the upgrade, the gold hint appears after 2 seconds and the spawn hint after 2 + 6
  // = 8. A purchase before then does not count, as the step is still ShowGold.
  Delay(kGoldHintDelay, [this] {
    EnterStep(TutorialStep::ShowGold);
    Delay(kGoldHintDuration, [this] {
      if (GoldInfoTransform) GoldInfoTransform->SetActive(false);
      EnterStep(TutorialStep::SpawnStickman);
    });
  });
}

void TutorialController::OnStickmanBought() {
  if (_step != TutorialStep::SpawnStickman) return;
  if (SpawnInfoTransform) SpawnInfoTransform->SetActive(false);
  // Set at once so that a second purchase is ignored; listeners hear of the completion 2 seconds
  // later.
  _step = TutorialStep::Completed;
  Delay(kCompletedDelay, [this] { EnterStep(TutorialStep::Completed); });
}

}  // namespace fh
