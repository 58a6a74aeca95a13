#pragma once
// The two chest widgets of the menu's main page: the level chest, filled by
// won levels, and the star chest, filled by stars. A full chest's button
// opens the chest-reward popup with a freshly drawn gift.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/render/Color.h"

namespace fh {

class Button;
class CollectStarUI;
class GameObject;
class Image;
class PopupController;
class RectTransform;
class Text;
class UserController;

// What the editor would set: places, sizes and timings of the chest screens
// (assets/ui/Chests.json).
struct ChestLook {
  Vec2 WidgetSize{480, 220};
  Vec2 LevelChestPos{-265, 318};
  Vec2 StarChestPos{265, 318};
  float BarScale = 0.95f;
  int StarImages = 10;
  // The star burst starts here (main-page units from the centre) and flies to the star counter.
  Vec2 StarBurstPos{0, 240};
  // Chest-reward popup.
  float ClaimShrinkSeconds = 0.3f;
  float RewardsFadeDelay = 0.3f;
  float RewardsFadeSeconds = 0.3f;
  float CloseAfterSeconds = 3.0f;
  static ChestLook Load();
};

// The parts both widgets share: button, fill bar, count, open label, background.
class ChestWidgetUI : public Component {
 public:
  static constexpr float kBarWidth = 222;
  static constexpr float kBarHeight = 36.6f;

  Button* ChestButton = nullptr;
  GameObject* FillBarParent = nullptr;
  RectTransform* FillBar = nullptr;
  Text* CountText = nullptr;
  GameObject* OpenText = nullptr;
  Image* Background = nullptr;
  Color FilledColour = Color::Hex(0xffc934);
  Color NotFilledColour = Color::Hex(0x14244a, 0.8f);
  GameObject* Glow = nullptr;  // shown with the filled picture

  bool IsFull() const { return _full; }

 protected:
  void Show(bool full, float fraction, const std::string& count);
  // The developer key of the widget was pressed (developer builds only).
  static bool DeveloperKeyDown(Key key);
  bool MayOpen() const;
  void OpenChest(int chestType);

 private:
  bool _full = false;
};

class LevelChestUI : public ChestWidgetUI {
 public:
  // Developer builds: the L key adds one to the level chest.
  static constexpr Key kDeveloperKey = Key::L;
  void UpdateUI();
  void LevelChestButtonClicked();
  // The count label's target: the player's level against the next multiple of five.
  static int Target(int level, int progress);

 protected:
  void Awake() override;
  void Start() override { UpdateUI(); }
  void Update() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  SubscriptionSet _subs;
};

class StarChestUI : public ChestWidgetUI {
 public:
  // Written by the end of a level for the menu: the chest's stars before the
  // level and the stars the level added (0 after a loss).
  static inline int StarBefore = 0;
  static inline int CollectedStar = 0;

  CollectStarUI* CollectStar = nullptr;
  // Developer builds: the S key adds one to the star chest.
  static constexpr Key kDeveloperKey = Key::S;

  void UpdateUI(int starChest);
  void StarChestButtonClicked();
  void OnStarChestUpdated();
  bool IsCollecting() const { return _collecting; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override { _subs.Clear(); }

 private:
  bool _collecting = false;
  SubscriptionSet _subs;
};

// Builds both widgets (and the star burst) on the main page.
void MakeMenuChests(GameObject* mainPage);

}  // namespace fh
