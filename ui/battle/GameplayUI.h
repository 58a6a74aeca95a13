#pragma once
// The battle's heads-up display: gold, level, stars, the floating cost and
// income labels, the freeze and army buttons with their stocks and locks,
// the pause button, the army information panel and the mana pulse. It raises
// the pause and power-up events; the battle reacts to them.
#include <vector>

#include "battle/Types.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "players/HudEvents.h"

namespace fh {

class Button;
class Canvas;
class CanvasGroup;
class GameController;
class GameObject;
class GoldCostUI;
class GoldIncomeUI;
class Level;
class ObjectPool;
class PowerUpRewardedUI;
class RectTransform;
class Text;
class Transform;

class GameplayUI : public Component {
 public:
  static inline Event<bool>& GamePaused = HudEvents::GamePaused;
  static inline Event<PowerUpType>& PowerUpUsed = HudEvents::PowerUpUsed;
  static constexpr int kFreezeUnlockLevel = 4;   // unlocked above this level
  static constexpr int kArmyUnlockLevel = 9;
  static constexpr int kCostLabelPool = 38;
  static constexpr Vec2 kBubblePosition{0, 400};  // over the field's middle

  struct PowerUpButton {
    GameObject* Container = nullptr;
    GameObject* UnlockedGroup = nullptr;
    GameObject* LockedGroup = nullptr;
    GameObject* CountGroup = nullptr;
    Text* CountText = nullptr;
    GameObject* AdCounterGroup = nullptr;
    fh::Button* Button = nullptr;
  };

  // Scene references (set by the template).
  Canvas* HudCanvas = nullptr;
  CanvasGroup* HudGroup = nullptr;
  RectTransform* HudRect = nullptr;
  Text* GoldText = nullptr;
  GameObject* GoldGroup = nullptr;
  Text* LevelText = nullptr;
  GameObject* LevelGroup = nullptr;
  Text* StarText = nullptr;
  GameObject* WinParticles = nullptr;
  std::vector<GoldIncomeUI*> IncomeLabels;
  ObjectPool* CostLabelPool = nullptr;
  GoldCostUI* CostLabel = nullptr;
  PowerUpButton Army, Freeze;
  Button* PauseButton = nullptr;
  GameObject* ArmyInfoPanel = nullptr;
  RectTransform* ManaIcon = nullptr;
  PowerUpRewardedUI* RewardedBubble = nullptr;
  // One running cost label per press (true); false spawns a pooled label per unit.
  bool UseReusableCostLabel = true;

  void Init(GameController* gameController) { _gameController = gameController; }

  void OnStateChanged(GameState state, int level);
  void OnGoldUpdated(int gold);
  void OnStarChanged(int starCount);
  void OnStickmanBought(Vec3 position, int characterId, TeamColor color, int stickmanSpawnKey);
  void OnStickmanMouseUp();
  void OnArmySpawned();
  void OnPowerUpRewardedEnded(bool watched, PowerUpType type);
  void OnManaBoosterUsed();
  // The once-per-battle rewarded offer was decided: the bubble appears when a video is ready.
  void OnPowerUpOfferDecided(bool shown, PowerUpType type);

  void OnPauseButtonClicked();
  // The Escape key: opens the pause popup, or closes it when it is open.
  void OnEscape();
  void ArmyButtonClicked();
  void FreezeButtonClicked();
  void UpdateBoostersUI();
  void EnableGameplayUI(bool on);
  void InitUpgradeUI();

  int ManaCost() const { return _manaCost; }
  bool IsArmySpawning() const { return _isArmySpawning; }
  Level* CurrentLevel() const { return _currentLevel; }
  // The stock text of a power-up count: "+" at 0, "100+" above 100.
  static std::string CountLabel(int stock);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  GameController* Controller() const;
  void ShowButton(PowerUpButton& b, bool unlocked, int stock);

  GameController* _gameController = nullptr;
  Level* _currentLevel = nullptr;
  int _lastStickmanSpawnKey = -1;
  int _manaCost = 10;
  bool _isArmySpawning = false;
  bool _powerUpsHidden = false;
  std::vector<int> _incomePlays;  // income ticks seen per building
  SubscriptionSet _subs;
};

// The HUD canvas with every widget, as a child of the scene root.
GameplayUI* MakeGameplayUI(Scene& scene);

}  // namespace fh
