#pragma once
// What the HUD draws for the first-level tutorial (a hand and a bubble per
// hint) and for the start-of-battle boosters (the lightning and mana pictures
// flying across the screen). The battle side only switches the hints on and
// off and moves the pictures' data; these views follow them every frame.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace fh {

class GameObject;
class GameplayUI;
class PowerUpController;
class RectTransform;
class Scene;
class Text;
class TutorialController;

// The resource "Battle/Hints": texts, sizes and placements.
struct BattleHintsSettings {
  struct Hint {
    std::vector<std::string> Lines;
  };
  Hint Upgrade{{"TAP YOUR TOWER", "TO UPGRADE IT"}};
  Hint Gold{{"YOUR GOLD PAYS FOR", "UNITS AND UPGRADES"}};
  Hint Spawn{{"HOLD ON BLUE GROUND", "TO SEND UNITS"}};
  float HandBelowLabel = 110;
  float BubbleBelowHand = 175;
  Vec2 GoldHand{105, -250};
  Vec2 GoldBubble{360, -400};
  Vec3 SpawnWorldOffset{1.6f, 0, -0.6f};
  float HandAboveGround = 90;
  float BubbleBelowGround = 260;
  Vec2 BubbleSize{680, 150};
  float FontSize = 44;
  float HandSize = 190;
  Vec2 UpgradeRing{250, 96};  // round the upgrade label
  Vec2 SpawnRing{130, 130};   // round the ground point
  float BobHeight = 16;
  float BobPerSecond = 1.4f;

  Vec2 AnnouncementStart{0, 1320};
  Vec2 AnnouncementSize{560, 300};
  std::vector<std::string> LightningLines{"LIGHTNING!", "A TOWER IS YOURS"};
  std::vector<std::string> ManaLines{"MANA!", "+100 GOLD"};

  // Keeps the defaults (and logs why) when the resource is missing or broken.
  static BattleHintsSettings Load();
  bool LoadFromJson(const std::string& text, const std::string& source, std::string* error);
};

// The tutorial's three hints on the HUD. It hands its hint objects to the
// TutorialController (which shows one at a time) and places them each frame:
// the upgrade hand under the player's tower's upgrade label, the gold hand
// under the gold counter, the spawn hand over the player's ground.
class TutorialHintsUI : public Component {
 public:
  BattleHintsSettings Settings;
  TutorialController* Tutorial = nullptr;
  GameplayUI* Hud = nullptr;
  GameObject* UpgradeHint = nullptr;
  GameObject* GoldHint = nullptr;
  GameObject* SpawnHint = nullptr;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  // Puts `hint` on the HUD point of `world` with its hand and bubble that far above it (below when negative).
  void PlaceWorldHint(GameObject* hint, Vec3 world, float hand, float bubble);
  double _clock = 0;
};

// The two booster pictures, mirrored from PowerUpController's data.
class BoosterAnnouncementsUI : public Component {
 public:
  PowerUpController* PowerUps = nullptr;
  GameObject* Lightning = nullptr;
  GameObject* Mana = nullptr;

 protected:
  void LateUpdate() override;
};

// Builds both views on the HUD of `hud` and wires them to the scene's
// tutorial (when this battle has one) and power-up controller.
void AddBattleHints(Scene& scene, GameplayUI* hud);

}  // namespace fh
