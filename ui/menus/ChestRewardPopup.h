#pragma once
// The chest-reward popup: the chest, the gifts it holds and a claim button.
// Claiming pays every gift at once and resets the chest; the popup closes
// itself a few seconds later.
#include <array>
#include <functional>
#include <vector>

#include "profile/ChestController.h"
#include "ui/menus/ChestUI.h"
#include "ui/shell/Popup.h"

namespace fh {

class Button;
class CanvasGroup;
class GameObject;
class Text;
class Transform;

// One gift: its picture and amount.
class ChestRewardItemUI : public Component {
 public:
  GameObject* Icon = nullptr;
  Text* Label = nullptr;
  // Freeze, support army, lightning, mana, gold.
  GameObject* FreezePicture = nullptr;
  GameObject* ArmyPicture = nullptr;
  GameObject* LightningPicture = nullptr;
  GameObject* ManaPicture = nullptr;
  GameObject* GoldPicture = nullptr;

  void SetGift(ChestController::GiftType giftType, int amount);
};

class ChestRewardPopup : public Popup {
 public:
  Text* TitleText = nullptr;
  GameObject* ChestImage = nullptr;
  GameObject* LevelChestPicture = nullptr;
  GameObject* StarChestPicture = nullptr;
  CanvasGroup* RewardsGroup = nullptr;
  GameObject* RewardsLayout = nullptr;
  std::function<ChestRewardItemUI*(GameObject* parent)> RewardItemTemplate;
  Button* ClaimButton = nullptr;
  ChestLook Look;

  void Init(ChestController::ChestType chestType, ChestController::ChestGift chestGift,
            std::function<void()> onComplete);
  void InitRewards();
  void UpdateUI();
  void GiveGift();
  void OnClaimButtonClicked();

  ChestController::ChestType GetChestType() const { return _chestType; }
  const ChestController::ChestGift& Gift() const { return _chestGift; }
  const std::vector<ChestRewardItemUI*>& Items() const { return _items; }
  bool IsClaimed() const { return _claimed; }

 private:
  ChestController::ChestType _chestType = ChestController::ChestType::LevelChest;
  ChestController::ChestGift _chestGift;
  std::function<void()> _onComplete;
  std::vector<ChestRewardItemUI*> _items;
  bool _claimed = false;
};

ChestRewardPopup* MakeChestRewardPopup(Transform* parent);
// Opens the popup through the popup controller; false without its template.
bool ShowChestRewardPopup(ChestController::ChestType chestType, const ChestController::ChestGift& chestGift,
                          std::function<void()> onComplete);

}  // namespace fh
