/*
 * Shows what a chest holds and pays it out. Init stores the gift and builds one row item per entry
 * while the reward group is still transparent. The claim button then swaps the chest for the
 * rewards, pays the stored gift and schedules the close. The builder at the end wires the objects
 * together but leaves texts and items to Init, so Init has to run before a claim can pay anything.
 */
#include "ui/menus/ChestRewardPopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/menus/ChestPicture.h"
#include "ui/menus/MenuHelpers.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

using GiftType = ChestController::GiftType;
using ChestType = ChestController::ChestType;

// ---- one gift

void ChestRewardItemUI::SetGift(GiftType giftType, int amount) {
  // The five pictures share one spot, so the matching one is switched on and the others off. A
  // gift type outside this table would leave them all hidden.
  std::pair<GameObject*, GiftType> pictures[] = {{FreezePicture, GiftType::Freeze},
                                                 {ArmyPicture, GiftType::SupportArmy},
                                                 {LightningPicture, GiftType::Lightning},
                                                 {ManaPicture, GiftType::Mana},
                                                 {GoldPicture, GiftType::Gold}};
  for (auto& [picture, type] : pictures)
    if (picture) picture->SetActive(type == giftType);
  if (Label) Label->text = giftType == GiftType::Gold ? std::to_string(amount) : "+" + std::to_string(amount);
}

// ---- the popup

void ChestRewardPopup::Init(ChestType chestType, ChestController::ChestGift chestGift,
                            std::function<void()> onComplete) {
  _chestType = chestType;
  _chestGift = std::move(chestGift);
  _onComplete = std::move(onComplete);
  InitRewards();
  UpdateUI();
}

void ChestRewardPopup::InitRewards() {
  // Items of an earlier Init are destroyed first, so a second call replaces the row instead of
  // adding to it.
  for (ChestRewardItemUI* item : _items) scene().Destroy(item->gameObject());
  _items.clear();
  if (!RewardsLayout || !RewardItemTemplate) return;
  const auto& gifts = _chestGift.Gifts;
  // A row centred in the group, in the gift's own order (gold first).
  const float step = 250;
  // Three gifts start at -250 and end at 250; two sit at -125 and 125. The empty case is handled
  // apart because size() is unsigned and 0 - 1 would wrap to a huge number.
  float x = -step * 0.5f * static_cast<float>(gifts.empty() ? 0 : gifts.size() - 1);
  for (const auto& [type, amount] : gifts) {
    ChestRewardItemUI* item = RewardItemTemplate(RewardsLayout);
    // A null item is skipped before x advances, so it leaves no hole in the row.
    if (!item) continue;
    item->gameObject()->SetName("ChestRewardItemUI" + std::to_string(_items.size()));
    if (auto* rect = item->gameObject()->GetComponent<RectTransform>()) rect->anchoredPosition = {x, 0};
    item->SetGift(type, amount);
    _items.push_back(item);
    x += step;
  }
}

void ChestRewardPopup::UpdateUI() {
  bool star = _chestType == ChestType::StarChest;
  if (TitleText) TitleText->text = star ? "STAR CHEST" : "LEVEL CHEST";
  if (StarChestPicture) StarChestPicture->SetActive(star);
  if (LevelChestPicture) LevelChestPicture->SetActive(!star);
}

void ChestRewardPopup::GiveGift() {
  UserController* u = ControllerManager::User();
  if (!u) {
    Log::Warning("ChestRewardPopup: no player record; the gift is shown but not stored");
    return;
  }
  // The stored gift is paid, not the row items, so an item that could not be built still counts.
  Progression::ClaimChest(*u, _chestType, _chestGift);
}

void ChestRewardPopup::OnClaimButtonClicked() {
  if (_claimed) return;
  // Raised before anything else, so a second tap or a direct call during the shrink cannot pay
  // twice.
  _claimed = true;
  if (AudioController::Instance) AudioController::Instance->PlayItemUnlock();
  if (ClaimButton) {
    ClaimButton->interactable = false;
    GameObject* b = ClaimButton->gameObject();
    Tween::Scale(&b->transform(), 0.0f, Look.ClaimShrinkSeconds).OnComplete([b] { b->SetActive(false); });
  }
  if (ChestImage) Tween::Scale(&ChestImage->transform(), 0.0f, Look.ClaimShrinkSeconds);
  if (RewardsGroup) {
    // By default the fade waits 0.3 seconds, as long as the chest takes to shrink, so the rewards
    // appear once the chest has gone.
    RewardsGroup->alpha = 0;
    Tween::Fade(RewardsGroup, 1.0f, Look.RewardsFadeSeconds).SetDelay(Look.RewardsFadeDelay);
  }
  // Paid at once rather than in the delayed close, so leaving during the wait does not lose the
  // gift.
  GiveGift();
  Delay(Look.CloseAfterSeconds, [this] {
    // The callback comes before the request to close. It may be empty: the menu chests pass
    // nullptr.
    if (_onComplete) _onComplete();
    if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
  });
}

// ---- the template

namespace {

// Builds one row item with all the pictures stacked in the icon and an empty label; SetGift must
// follow to choose the picture and write the amount.
ChestRewardItemUI* MakeChestRewardItem(GameObject* parent) {
  GameObject* root = UiFactory::Node("ChestRewardItemUI", parent, {0.5f, 0.5f}, {0, 0}, {220, 300});
  auto* item = root->AddComponent<ChestRewardItemUI>();
  GameObject* icon = UiFactory::Node("Icon", root, {0.5f, 1}, {0, -95}, {180, 180});
  item->Icon = icon;
  item->GoldPicture = MakeCoin(icon, {0.5f, 0.5f}, {0, 0}, 170);
  item->GoldPicture->SetName("GoldPicture");
  item->FreezePicture = MakeGiftIcon(icon, "FreezePicture", 170, "\u2744", 0x4fb3f0);
  item->ArmyPicture = MakeGiftIcon(icon, "ArmyPicture", 170, "\u2694", 0xe8453c);
  item->LightningPicture = MakeGiftIcon(icon, "LightningPicture", 170, "\u26A1", 0xf0a020);
  item->ManaPicture = MakeGiftIcon(icon, "ManaPicture", 170, "\u2726", 0x9b59d0);
  item->Label = UiFactory::Label("Label", root, {0.5f, 0}, {0, 50}, {220, 96}, "", 84, PopupStyle::Gold());
  item->Label->outlineColor = Color::Hex(0x9a5a08);
  item->Label->outlineWidth = 6;
  return item;
}

// Depth-first search below go, which is not tested itself. A child is tested before its own
// children, and nullptr means no match.
GameObject* FindChild(GameObject* go, const std::string& name) {
  for (Transform* t : go->transform().Children()) {
    if (t->gameObject()->name() == name) return t->gameObject();
    if (GameObject* g = FindChild(t->gameObject(), name)) return g;
  }
  return nullptr;
}

}  // namespace

ChestRewardPopup* MakeChestRewardPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "ChestRewardPopup");
  auto* p = root->AddComponent<ChestRewardPopup>();
  p->Look = ChestLook::Load();
  GameObject* card = MakePopupCard(root, {860, 980}, "CHEST");
  // The card brings its own title label, so it is looked up by name. If it is not found, TitleText
  // stays null and UpdateUI skips the heading.
  if (GameObject* title = FindChild(card, "Title")) {
    title->SetName("TitleText");
    p->TitleText = title->GetComponent<Text>();
  }

  GameObject* glow = UiFactory::Panel("Glow", card, {0.5f, 0.5f}, {0, 70}, {620, 620},
                                      PopupStyle::Gold().WithAlpha(0.22f), 310);
  glow->GetComponent<Image>()->raycastTarget = false;
  p->ChestImage = UiFactory::Node("ChestImage", card, {0.5f, 0.5f}, {0, 70}, {480, 420});
  // Both chests are built on the same spot; UpdateUI shows one of them by chest type.
  p->LevelChestPicture = MakeChestPicture(p->ChestImage, "LevelChestPicture", {0, 0}, 440, false);
  p->StarChestPicture = MakeChestPicture(p->ChestImage, "StarChestPicture", {0, 0}, 440, true);

  GameObject* rewards = UiFactory::Node("Rewards", card, {0.5f, 0.5f}, {0, 70}, {800, 320});
  p->RewardsGroup = rewards->AddComponent<CanvasGroup>();
  // Alpha 0 keeps the items and the note below them unseen until the claim fades the whole group
  // in.
  p->RewardsGroup->alpha = 0;
  p->RewardsLayout = rewards;
  p->RewardItemTemplate = MakeChestRewardItem;
  UiFactory::Label("AddedText", rewards, {0.5f, 0.5f}, {0, -260}, {760, 70}, "Added to your stock!", 54,
                   PopupStyle::Ink());

  p->ClaimButton = UiFactory::MakeButton("ClaimButton", card, {0.5f, 0}, {0, 150}, {560, 170}, PopupStyle::Green(),
                                         "CLAIM", 80, [p] { p->OnClaimButtonClicked(); });
  p->ClaimButton->gameObject()->GetComponent<Image>()->cornerRadius = 60;
  return p;
}

bool ShowChestRewardPopup(ChestType chestType, const ChestController::ChestGift& chestGift,
                          std::function<void()> onComplete) {
  // The lambda copies its arguments, so it does not depend on how long the caller's gift and
  // callback live.
  return ShowPopupAs<ChestRewardPopup>(PopupKind::ChestReward, [=](ChestRewardPopup& p) {
    p.Init(chestType, chestGift, onComplete);
  });
}

}  // namespace fh
