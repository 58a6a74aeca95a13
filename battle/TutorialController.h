#pragma once
// The first battle's three hints, one after the other: upgrade a building,
// watch your gold, spawn a unit. Shows and hides hint objects only.
#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace fh {

enum class TutorialStep : int { UpgradeBuilding = 0, ShowGold = 1, SpawnStickman = 2, Completed = 3 };
const char* ToString(TutorialStep step);

class TutorialController : public Component {
 public:
  static constexpr double kFirstHintDelay = 1.0;
  static constexpr double kGoldHintDelay = 2.0;
  static constexpr double kGoldHintDuration = 6.0;
  static constexpr double kCompletedDelay = 2.0;

  // The three hint objects (children of the tutorial's object, inactive until shown).
  GameObject* UpgradeInfoTransform = nullptr;
  GameObject* GoldInfoTransform = nullptr;
  GameObject* SpawnInfoTransform = nullptr;

  // Raised after every EnterStep (the HUD and the sim follow the hints).
  static inline Event<TutorialStep> StepEntered;

  TutorialStep Step() const { return _step; }
  void EnterStep(TutorialStep step);

  // Builds the tutorial object with its three hints under `parent`.
  static TutorialController* Create(Scene& scene, Transform* parent = nullptr);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnStateChanged(GameState state, int level);
  void OnBuildingUpgraded();
  void OnStickmanBought();
  void HideAll();

  TutorialStep _step = TutorialStep::UpgradeBuilding;
  SubscriptionSet _subs;
};

}  // namespace fh
