/*
 * Carries the two menu chests from the player's stored counts to the reward popup. Start or an
 * update event leads to the widget's UpdateUI, which turns the count into a full flag, a bar
 * fraction and a label for the shared Show. A tap has to pass MayOpen; then a gift is drawn and
 * handed to the popup, and the chest is not emptied here. The star chest has one more state: while
 * won stars fly in, it ignores updates and taps. Layout and timings come from a look file, with
 * built-in values for whatever is missing.
 */
#include "ui/menus/ChestUI.h"

#include <algorithm>

#include "battle/CreativeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "profile/ChestController.h"
#include "profile/Progression.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/menus/ChestPicture.h"
#include "ui/menus/ChestRewardPopup.h"
#include "ui/menus/MenuHelpers.h"
#include "ui/shell/CollectStarUI.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/Popup.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

namespace {

// Accepts nothing but an array of exactly two numbers; [265] or [265, "a"] gives the whole
// fallback, not half a pair.
Vec2 ReadPair(const nlohmann::json& j, const char* key, Vec2 fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
    return fallback;
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

float ReadSeconds(const nlohmann::json& j, const char* key, float fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  // Holds a value from the file within 0 to 30, so -1 becomes 0. The fallback above is returned
  // unclamped.
  return std::clamp(it->get<float>(), 0.0f, 30.0f);
}

}  // namespace

ChestLook ChestLook::Load() {
  ChestLook look;
  auto j = LoadLookJson("ui/Chests", "the chests use their built-in look");
  if (!j) return look;
  // Each field is its own fallback, so a missing or malformed key keeps the built-in value.
  look.WidgetSize = ReadPair(*j, "WidgetSize", look.WidgetSize);
  look.LevelChestPos = ReadPair(*j, "LevelChestPos", look.LevelChestPos);
  look.StarChestPos = ReadPair(*j, "StarChestPos", look.StarChestPos);
  look.StarBurstPos = ReadPair(*j, "StarBurstPos", look.StarBurstPos);
  // This is a scale, not a time: ReadSeconds is used for its number check. Its upper limit of 30
  // has no effect here, since the result is then held between 0.5 and 3.
  look.BarScale = std::clamp(ReadSeconds(*j, "BarScale", look.BarScale), 0.5f, 3.0f);
  // A value such as 10.5 is not an integer and is ignored; 0 becomes 1 and 99 becomes 40.
  if (auto it = j->find("StarImages"); it != j->end() && it->is_number_integer())
    look.StarImages = std::clamp(it->get<int>(), 1, 40);
  look.ClaimShrinkSeconds = ReadSeconds(*j, "ClaimShrinkSeconds", look.ClaimShrinkSeconds);
  look.RewardsFadeDelay = ReadSeconds(*j, "RewardsFadeDelay", look.RewardsFadeDelay);
  look.RewardsFadeSeconds = ReadSeconds(*j, "RewardsFadeSeconds", look.RewardsFadeSeconds);
  look.CloseAfterSeconds = ReadSeconds(*j, "CloseAfterSeconds", look.CloseAfterSeconds);
  return look;
}

// ---- the shared widget

void ChestWidgetUI::Show(bool full, float fraction, const std::string& count) {
  // The old state is kept so that the pulse below starts or stops on a change. Repeated calls with
  // the same state refresh the other parts without restarting it.
  bool was = _full;
  _full = full;
  if (Background) Background->color = full ? FilledColour : NotFilledColour;
  if (Glow) Glow->SetActive(full);
  if (ChestButton) ChestButton->interactable = full;
  if (FillBarParent) FillBarParent->SetActive(!full);
  if (OpenText) OpenText->SetActive(full);
  // The width is in the bar's own unscaled units: a fraction of 0.4 gives 88.8 of 222.
  if (FillBar) FillBar->sizeDelta = {std::clamp(fraction, 0.0f, 1.0f) * kBarWidth, kBarHeight};
  if (CountText) CountText->text = count;
  // A full chest breathes to be noticed.
  if (ChestButton && full != was) {
    Transform* t = ChestButton->transform();
    // The pulse loops without end, so it has to be killed and the scale put back to 1; otherwise
    // an emptied chest would go on moving.
    Tween::Kill(t);
    t->SetLocalScale({1, 1, 1});
    if (full) Tween::Scale(t, 1.08f, 0.6f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InSine);
  }
}

bool ChestWidgetUI::DeveloperKeyDown(Key key) {
  ControllerManager* cm = ControllerManager::Instance;
  return cm && cm->CreativeController && cm->CreativeController->EnableDev && Input::GetKeyDown(key);
}

bool ChestWidgetUI::MayOpen() const {
  PopupController* p = PopupController::Instance;
  // An active popup blocks opening, so popups do not stack. The template is checked here, before
  // OpenChest plays its click and draws a gift that could not be shown.
  return _full && p && !p->IsPopupActive() && p->HasTemplate(PopupKind::ChestReward);
}

void ChestWidgetUI::OpenChest(int chestType) {
  UserController* u = ControllerManager::User();
  if (!u) return;
  ChestController* chests = ControllerManager::Instance ? ControllerManager::Instance->ChestController : nullptr;
  if (!chests) chests = ChestController::Instance;
  // Without a chest controller the gift is drawn directly from the player's level and enabled
  // power-ups.
  ChestController::ChestGift gift =
      chests ? chests->GetChestGift() : ChestController::DrawGift(u->GetLevel(), u->GetPowerUpEnabled());
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  // The gift is handed over for display; payment waits for the popup's claim button.
  ShowChestRewardPopup(static_cast<ChestController::ChestType>(chestType), gift, nullptr);
}

// ---- level chest

int LevelChestUI::Target(int level, int progress) {
  // Integer division rounds the level down to a multiple of the full count. With a full count of
  // 5, level 7 at progress 2 aims at 10, while level 10 at progress 5 stays at 10 instead of
  // moving on to 15.
  int b = level / Progression::kLevelChestFull * Progression::kLevelChestFull;
  return progress >= Progression::kLevelChestFull ? b : b + Progression::kLevelChestFull;
}

void LevelChestUI::Awake() {
  // The handler holds a raw this, so OnDestroy has to clear the subscription.
  _subs += UserController::LevelChestUpdated.Subscribe([this] { UpdateUI(); });
}

void LevelChestUI::Update() {
  UserController* u = ControllerManager::User();
  if (u && DeveloperKeyDown(kDeveloperKey) && u->GetLevelChest() < Progression::kLevelChestFull)
    u->SetLevelChest(u->GetLevelChest() + 1);
}

void LevelChestUI::UpdateUI() {
  UserController* u = ControllerManager::User();
  if (!u) return;
  int p = u->GetLevelChest(), level = u->GetLevel();
  int t = Target(level, p);
  bool full = p >= Progression::kLevelChestFull;
  // The bar follows the chest's progress, the label the player's level: level 7 at progress 2
  // gives a fraction of 0.4 and "7/10". The min matters while a full chest waits unclaimed: level
  // 12 still reads "10/10".
  Show(full, static_cast<float>(p) / Progression::kLevelChestFull,
       std::to_string(std::min(level, t)) + "/" + std::to_string(t));
}

void LevelChestUI::LevelChestButtonClicked() {
  if (!MayOpen()) return;
  OpenChest(static_cast<int>(ChestController::ChestType::LevelChest));
  UpdateUI();
}

// ---- star chest

void StarChestUI::Awake() {
  _subs += UserController::StarChestUpdated.Subscribe([this] { OnStarChestUpdated(); });
}

void StarChestUI::Start() {
  UserController* u = ControllerManager::User();
  if (!u) return;
  int stored = u->GetStarChest();
  int added = stored - StarBefore;
  // CollectedStar works as a flag; the number that flies is the stored count minus StarBefore, so
  // 7 stored after 4 sends 3. Both paths reset it, so the next visit to the menu does not replay
  // the flight.
  if (CollectedStar == 0 || added <= 0 || !CollectStar) {
    CollectedStar = 0;
    UpdateUI(stored);
    return;
  }
  // The stars of the level just won fly in once.
  CollectedStar = 0;
  // The old count is drawn first, so the flight starts from what the player last saw.
  UpdateUI(StarBefore);
  // Raised before the flight starts, because the flight's own callback lowers it.
  _collecting = true;
  CollectStar->CollectStar(StarBefore, added, [this] {
    _collecting = false;
    // The count is read afresh, so an update that was ignored during the flight is picked up now.
    if (UserController* user = ControllerManager::User()) UpdateUI(user->GetStarChest());
  });
}

void StarChestUI::Update() {
  UserController* u = ControllerManager::User();
  if (u && DeveloperKeyDown(kDeveloperKey) && u->GetStarChest() < Progression::kStarChestFull)
    u->SetStarChest(u->GetStarChest() + 1);
}

void StarChestUI::OnStarChestUpdated() {
  if (_collecting) return;
  if (UserController* u = ControllerManager::User()) UpdateUI(u->GetStarChest());
}

void StarChestUI::UpdateUI(int starChest) {
  const int full = Progression::kStarChestFull;
  Show(starChest == full, static_cast<float>(starChest) / full,
       std::to_string(std::min(starChest, full)) + "/" + std::to_string(full));
}

void StarChestUI::StarChestButtonClicked() {
  if (_collecting || !MayOpen()) return;
  OpenChest(static_cast<int>(ChestController::ChestType::StarChest));
  OnStarChestUpdated();
}

// ---- the widgets on the main page

namespace {

// Declared ahead for the template below. The dressing works on the base widget, so it is an
// ordinary function and the template adds just the concrete component.
void DressChestWidget(GameObject* root, ChestWidgetUI* w, const char* title, bool star, const ChestLook& look,
                      const MenuLook& menu);

template <typename W>
W* MakeChestWidget(GameObject* page, const char* name, const char* title, bool star, Vec2 pos,
                   const ChestLook& look, const MenuLook& menu) {
  GameObject* root = UiFactory::Panel(name, page, {0.5f, 0}, pos, look.WidgetSize, menu.Panel, 44);
  W* w = root->AddComponent<W>();
  DressChestWidget(root, w, title, star, look, menu);
  return w;
}

void DressChestWidget(GameObject* root, ChestWidgetUI* w, const char* title, bool star, const ChestLook& look,
                      const MenuLook& menu) {
  w->Background = root->GetComponent<Image>();
  w->Background->raycastTarget = false;
  w->NotFilledColour = menu.Panel;
  w->FilledColour = Lerp(PopupStyle::Orange(), menu.Panel, 0.25f);
  float half = look.WidgetSize.x * 0.5f;
  // With the default 480 by 220 widget, half is 240 and side, the square given to the chest, is
  // 190.
  float side = look.WidgetSize.y - 30;

  GameObject* glow = UiFactory::Panel("Glow", root, {0, 0.5f}, {side * 0.5f + 15, 0}, {side + 16, side + 16},
                                      PopupStyle::Gold().WithAlpha(0.55f), side);
  glow->GetComponent<Image>()->raycastTarget = false;
  w->Glow = glow;
  // The button is fully transparent and takes the taps, while the picture inside it is what the
  // player sees. Its action is added in MakeMenuChests, where the concrete widget type is known.
  w->ChestButton = UiFactory::MakeButton("ChestButton", root, {0, 0.5f}, {side * 0.5f + 15, 0}, {side, side},
                                         Color(1, 1, 1, 0), "", 10, nullptr);
  w->ChestButton->gameObject()->GetComponent<Image>()->colorTop = Color(1, 1, 1, 0);
  MakeChestPicture(w->ChestButton->gameObject(), "ChestPicture", {0, -4}, side * 0.86f, star);

  // By default the chest takes 205 from the left, the middle of the remaining 275 lies at 342.5,
  // and subtracting 240 gives 102.5 from the widget's centre.
  float right = side + 15 + (look.WidgetSize.x - side - 15) * 0.5f - half;  // centre x of the right part
  Text* t = UiFactory::Label("TitleText", root, {0.5f, 0.5f}, {right, 52}, {half + 20, 56}, title, 40);
  t->outlineColor = menu.Outline;
  t->outlineWidth = 4;

  float bw = ChestWidgetUI::kBarWidth * look.BarScale, bh = ChestWidgetUI::kBarHeight * look.BarScale;
  GameObject* back = UiFactory::Panel("FillBarParent", root, {0.5f, 0.5f}, {right, -34}, {bw + 16, bh + 16},
                                      menu.BarBack, (bh + 16) * 0.5f);
  back->GetComponent<Image>()->raycastTarget = false;
  // The frame keeps the unscaled bar size and carries BarScale as its local scale, so Show can
  // write widths from 0 to 222 without knowing the scale. The offset of 8 is half of the 16 added
  // to the back panel.
  GameObject* frame = UiFactory::Node("FillBarFrame", back, {0, 0.5f}, {8, 0},
                                      {ChestWidgetUI::kBarWidth, ChestWidgetUI::kBarHeight}, {0, 0.5f});
  frame->transform().SetLocalScale({look.BarScale, look.BarScale, 1});
  GameObject* fill = UiFactory::Panel("FillBar", frame, {0, 0.5f}, {0, 0}, {0, ChestWidgetUI::kBarHeight},
                                      star ? PopupStyle::Gold() : menu.BarFill, ChestWidgetUI::kBarHeight * 0.5f);
  // With the pivot on the left edge, a growing width extends to the right.
  fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  fill->GetComponent<Image>()->colorTop = star ? Color::Hex(0xffe487) : menu.BarFillTop;
  fill->GetComponent<Image>()->raycastTarget = false;
  w->FillBarParent = back;
  w->FillBar = fill->GetComponent<RectTransform>();
  w->CountText = UiFactory::Label("CountText", back, {0.5f, 0.5f}, {0, 0}, {bw, bh + 10}, "0/5", 38);
  w->CountText->outlineColor = menu.Outline;
  w->CountText->outlineWidth = 4;

  // Lies on the same spot as the bar; Show makes one of the two visible.
  GameObject* open = UiFactory::Panel("OpenText", root, {0.5f, 0.5f}, {right, -34}, {bw + 16, bh + 24},
                                      PopupStyle::Green(), (bh + 24) * 0.5f);
  open->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Green(), Color::White(), 0.3f);
  open->GetComponent<Image>()->raycastTarget = false;
  Text* ot = UiFactory::Label("Label", open, {0.5f, 0.5f}, {0, 0}, {bw + 16, bh + 20}, "OPEN!", 48);
  ot->outlineColor = Color::Hex(0x1f7a2a);
  ot->outlineWidth = 4;
  w->OpenText = open;
  // The start state is a chest that is not full, in line with _full being false before the first
  // Show.
  open->SetActive(false);
  glow->SetActive(false);
}

}  // namespace

void MakeMenuChests(GameObject* mainPage) {
  ChestLook look = ChestLook::Load();
  MenuLook menu = MenuLook::Load();
  auto* level = MakeChestWidget<LevelChestUI>(mainPage, "LevelChestUI", "LEVEL CHEST", false, look.LevelChestPos,
                                              look, menu);
  level->ChestButton->AddListener([level] { level->LevelChestButtonClicked(); });
  auto* star = MakeChestWidget<StarChestUI>(mainPage, "StarChestUI", "STAR CHEST", true, look.StarChestPos, look,
                                            menu);
  star->ChestButton->AddListener([star] { star->StarChestButtonClicked(); });
  // The stars of a won level fly from the arena into the star chest.
  GameObject* burst = UiFactory::Node("StarBurst", mainPage, {0.5f, 0.5f}, look.StarBurstPos, {0, 0});
  // StarChestUI::Start needs the collector to be set already; without it the stored count simply
  // appears with no flight.
  star->CollectStar = MakeCollectStarUI(burst, star->ChestButton->gameObject()->GetComponent<RectTransform>(),
                                        star->CountText, star->FillBar, look.StarImages);
}

}  // namespace fh
