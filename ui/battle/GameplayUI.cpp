/*
 * Drives the battle HUD and builds its objects. Awake subscribes to game, gold, star, input and
 * power-up events, and the handlers write texts, show or hide groups and move the cost labels;
 * building income is instead polled in Update. The Loading state caches the card's cost and the
 * current level, which the cost and income labels then rely on. Power-up buttons spend stock or
 * open a purchase popup, and tell the rest of the game through the PowerUpUsed and GamePaused
 * events. MakeGameplayUI at the end creates the widgets and fills in the fields the handlers use.
 */
#include "ui/battle/GameplayUI.h"

#include <string>

#include "battle/Building.h"
#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "players/CardCatalog.h"
#include "players/InputController.h"
#include "players/PlayerController.h"
#include "players/PowerUpController.h"
#include "players/PowerUpStock.h"
#include "ui/battle/GoldLabels.h"
#include "ui/battle/PausePopup.h"
#include "ui/battle/PowerUpRewardedUI.h"
#include "ui/shell/Popup.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {
namespace {

// Can be null, and the callers check for that.
IPowerUpStock* Stock() { return PowerUpServices::Current().Stock; }
// Progress is used without a null check, so a progress service must be installed before the HUD
// wakes.
int PlayerLevel() { return BattleServices::Current().Progress->GetLevel(); }

}  // namespace

// Text of the count badge: 0 gives "+", 100 still gives "100", and 101 or more gives "100+".
std::string GameplayUI::CountLabel(int stock) {
  if (stock == 0) return "+";
  if (stock > 100) return "100+";
  return std::to_string(stock);
}

// A controller set on this component wins over the global one; the result can still be null.
GameController* GameplayUI::Controller() const { return _gameController ? _gameController : GameController::Instance; }

void GameplayUI::Awake() {
  // One running label per press everywhere: a label per unit stacks into an
  // unreadable column while a finger streams units.
  UseReusableCostLabel = true;
  // The handlers capture this, so their subscriptions are gathered in _subs, which belongs to the
  // component.
  _subs += GameController::StateChanged.Subscribe([this](GameState s, int l) { OnStateChanged(s, l); });
  _subs += PlayerController::GoldUpdated.Subscribe([this](int g) { OnGoldUpdated(g); });
  _subs += Level::StarChanged.Subscribe([this](int s) { OnStarChanged(s); });
  _subs += InputController::CharacterBought.Subscribe(
      [this](Vec3 p, int id, TeamColor c, int key) { OnStickmanBought(p, id, c, key); });
  _subs += InputController::StickmanMouseUp.Subscribe([this] { OnStickmanMouseUp(); });
  _subs += InputController::ArmySpawned.Subscribe([this] { OnArmySpawned(); });
  _subs += HudEvents::PowerUpRewardedEnded.Subscribe([this](bool w, PowerUpType t) { OnPowerUpRewardedEnded(w, t); });
  _subs += PowerUpController::ManaBoosterUsed.Subscribe([this] { OnManaBoosterUsed(); });
  _subs += PowerUpController::PowerUpOfferDecided.Subscribe(
      [this](bool shown, PowerUpType type) { OnPowerUpOfferDecided(shown, type); });

  if (GoldText) GoldText->text = "0";
  if (WinParticles) WinParticles->SetActive(false);
  UpdateBoostersUI();
  IPowerUpStock* s = Stock();
  // With no stock service, or with power-ups switched off, both buttons disappear completely
  // instead of showing as locked.
  if (!s || !s->GetPowerUpEnabled()) {
    _powerUpsHidden = true;
    if (Army.Container) Army.Container->SetActive(false);
    if (Freeze.Container) Freeze.Container->SetActive(false);
  }
  // Preloading matters just for the label-per-purchase mode, so it is skipped while the reusable
  // label is in use.
  if (!UseReusableCostLabel && CostLabelPool) CostLabelPool->Preload(kCostLabelPool);
}

void GameplayUI::OnStateChanged(GameState state, int level) {
  switch (state) {
    case GameState::Menu:
      EnableGameplayUI(false);
      if (GoldGroup) GoldGroup->SetActive(false);
      break;
    case GameState::Loading: {
      // The cost is read once per level load; the cost labels use this cached value for each unit
      // bought until the next load.
      _manaCost = CardConfigOf(BattleServices::Current().Progress->GetSelectedCardId()).ManaCost;
      if (WinParticles) WinParticles->SetActive(false);
      EnableGameplayUI(true);
      if (LevelText) LevelText->text = "LEVEL " + std::to_string(level);
      GameController* g = Controller();
      // May end up null, in which case InitUpgradeUI and the income polling in Update do nothing.
      // It has to be set before InitUpgradeUI, which reads its buildings.
      _currentLevel = g && g->GetLevelController() ? g->GetLevelController()->CurrentLevel : nullptr;
      InitUpgradeUI();
      break;
    }
    case GameState::Win:
      EnableGameplayUI(false);
      if (WinParticles) {
        // The confetti object is not a child of the HUD canvas, so it stays visible although the
        // canvas was just disabled.
        WinParticles->SetActive(true);
        if (auto* ps = WinParticles->GetComponent<ParticleSystem>()) ps->Play();
      }
      break;
    case GameState::Fail: EnableGameplayUI(false); break;
    case GameState::Playing:
    case GameState::Exit: break;
  }
}

void GameplayUI::EnableGameplayUI(bool on) {
  if (HudCanvas) HudCanvas->SetEnabled(on);
  if (HudGroup) Tween::Fade(HudGroup, on ? 1.0f : 0.0f, 0.3f);
  if (GoldGroup) GoldGroup->SetActive(on);
  if (on) {
    // The creative settings can only take away here: the gold group was switched on above and goes
    // off again if ShowGold is false.
    CreativeController* c = BattleServices::Current().Creative;
    if (GoldGroup && !c->ShowGold) GoldGroup->SetActive(false);
    if (LevelGroup && !c->ShowLevel) LevelGroup->SetActive(false);
  }
}

// Pairs the level's buildings with the income labels by index and records each building's current
// play count, so that Update reacts to later ticks and not to earlier ones. The shorter list sets
// the limit: with 40 labels and 45 buildings, the last 5 get no label and no entry in
// _incomePlays.
void GameplayUI::InitUpgradeUI() {
  _incomePlays.clear();
  if (!_currentLevel) return;
  const auto& list = _currentLevel->BuildingList;
  for (size_t i = 0; i < list.size() && i < IncomeLabels.size(); ++i) {
    IncomeLabels[i]->gameObject()->SetActive(true);
    IncomeLabels[i]->SetPosition(list[i]);
    _incomePlays.push_back(list[i]->View.IncomeLabelPlays);
  }
}

void GameplayUI::Start() {
  // The battle scene's scaler picks the canvas resolution for very tall screens.
  if (auto* wide = scene().FindObjectOfType<UltraWideScreenScaler>())
    if (HudCanvas)
      if (auto* scaler = HudCanvas->gameObject()->GetComponent<CanvasScaler>())
        scaler->referenceResolution = wide->ReferenceResolution;
}

void GameplayUI::Update() {
  if (Input::GetKeyDown(Key::Escape)) OnEscape();
  // Every income tick of a player's building plays its label.
  if (!_currentLevel || _currentLevel->gameObject()->Destroyed()) return;
  const auto& list = _currentLevel->BuildingList;
  // Both bounds are needed: _incomePlays never exceeds the number of labels, and the building list
  // may have changed since the counts were recorded.
  for (size_t i = 0; i < _incomePlays.size() && i < list.size(); ++i) {
    const Building* b = list[i];
    // Ticks are detected by a changed counter. If it went from 3 to 5 since the last frame, the
    // label plays once, with the latest text.
    if (b->View.IncomeLabelPlays == _incomePlays[i]) continue;
    _incomePlays[i] = b->View.IncomeLabelPlays;
    const std::string& t = b->View.IncomeText;
    // The first character is skipped as the sign: "+12" gives 12. An empty or one-character text
    // gives 0.
    IncomeLabels[i]->SetGold(t.size() > 1 ? std::atoi(t.c_str() + 1) : 0);
    IncomeLabels[i]->Play();
  }
}

void GameplayUI::OnGoldUpdated(int gold) {
  if (GoldText) GoldText->text = std::to_string(gold);
}

void GameplayUI::OnStarChanged(int starCount) {
  if (StarText) StarText->text = std::to_string(starCount);
}

// Shows what a bought Blue unit cost; purchases of other teams are ignored. In reusable mode the
// key tells which purchases belong together: with a cost of 10 and three purchases under one key,
// SetCost(10) runs once and IncreaseCost(10) twice, and the label moves to the newest unit each
// time. A new key starts the label afresh.
void GameplayUI::OnStickmanBought(Vec3 position, int, TeamColor color, int key) {
  if (color != TeamColor::Blue) return;
  if (UseReusableCostLabel) {
    if (!CostLabel) return;
    if (key != _lastStickmanSpawnKey) {
      _lastStickmanSpawnKey = key;
      // The previous run is stopped before the new cost and place are set, so the label starts
      // over for the new key.
      CostLabel->Stop();
      CostLabel->SetCost(_manaCost);
      CostLabel->SetPosition(HudRect, position);
      CostLabel->PlayTest();
    } else {
      CostLabel->IncreaseCost(_manaCost);
      CostLabel->SetPosition(HudRect, position);
    }
    return;
  }
  if (!CostLabelPool) return;
  // In pooled mode each purchase gets its own label and the key plays no part. A spawn that yields
  // nothing just means no label; the purchase itself is not affected.
  auto* label = CostLabelPool->Spawn<GoldCostUI>(Vec3::Zero(), Quat::Identity(), HudRect ? HudRect->transform() : nullptr);
  if (!label) return;
  label->Pool = CostLabelPool;
  label->SetCost(_manaCost);
  label->SetPosition(HudRect, position);
  label->Play();
}

void GameplayUI::OnStickmanMouseUp() {
  if (UseReusableCostLabel && CostLabel) CostLabel->PlayReleaseAnimation();
}

// Ends what ArmyButtonClicked began: the prompt goes away and the army button accepts presses
// again.
void GameplayUI::OnArmySpawned() {
  if (ArmyInfoPanel) ArmyInfoPanel->SetActive(false);
  _isArmySpawning = false;
}

void GameplayUI::OnPowerUpRewardedEnded(bool watched, PowerUpType type) {
  // A watched army video shows the same placement prompt as a spent army, and OnArmySpawned hides
  // it again. An unwatched video or another power-up changes nothing here.
  if (type == PowerUpType::Army && watched && ArmyInfoPanel) ArmyInfoPanel->SetActive(true);
}

void GameplayUI::OnPowerUpOfferDecided(bool shown, PowerUpType type) {
  // An offer is ignored while RewardedBubble is still set, so a second bubble is not stacked on
  // the first.
  if (!shown || !HudRect || RewardedBubble) return;
  RewardedBubble = MakePowerUpRewardedUI(HudRect->transform(), type);
  if (auto* rect = RewardedBubble->gameObject()->GetComponent<RectTransform>()) rect->anchoredPosition = kBubblePosition;
}

void GameplayUI::OnManaBoosterUsed() {
  if (!ManaIcon) return;
  // Six yoyo loops of 0.2 seconds make three full pulses, from 1.3 to about 2.5 seconds after the
  // call. The count must stay even: an odd one would leave the icon at 1.5 times its size.
  Tween::Scale(ManaIcon->transform(), 1.5f, 0.2f).SetDelay(1.3f).SetLoops(6, LoopType::Yoyo);
}

// Switches one button between its locked and unlocked looks. The count badge is shown just when
// unlocked, though its text is written in both cases; the ad badge is hidden either way.
void GameplayUI::ShowButton(PowerUpButton& b, bool unlocked, int stock) {
  if (b.AdCounterGroup) b.AdCounterGroup->SetActive(false);
  if (b.UnlockedGroup) b.UnlockedGroup->SetActive(unlocked);
  if (b.LockedGroup) b.LockedGroup->SetActive(!unlocked);
  if (unlocked && b.CountGroup) b.CountGroup->SetActive(true);
  if (!unlocked && b.CountGroup) b.CountGroup->SetActive(false);
  if (b.CountText) b.CountText->text = CountLabel(stock);
}

void GameplayUI::UpdateBoostersUI() {
  IPowerUpStock* s = Stock();
  int level = PlayerLevel();
  // The comparison is strict, so the button opens one level after the constant: with a constant of
  // 4 it is locked at level 4 and open at 5. Without a stock service the count is 0, shown as "+".
  ShowButton(Freeze, level > kFreezeUnlockLevel, s ? s->GetFreezeCount() : 0);
  ShowButton(Army, level > kArmyUnlockLevel, s ? s->GetArmyCount() : 0);
}

void GameplayUI::OnPauseButtonClicked() {
  GameController* g = Controller();
  // Pausing is accepted only during play, so a press while loading or after the result has no
  // effect.
  if (!g || g->CurrentState() != GameState::Playing) return;
  GamePaused.Raise(true);
  if (!PopupController::Instance) return;
  PopupController::Instance->ShowPausePopup([](PauseState state) {
    // The pause is lifted here just for the Play answer; after another answer the game stays
    // paused as far as the HUD is concerned.
    if (state == PauseState::Play) GamePaused.Raise(false);
  });
}

void GameplayUI::OnEscape() {
  // Escape opens the pause popup and closes it again like its X; another
  // popup on screen keeps the key for itself.
  PopupController* popups = PopupController::Instance;
  Popup* active = popups ? popups->ActivePopup() : nullptr;
  if (!active) {
    OnPauseButtonClicked();
    return;
  }
  // The cast yields null for other kinds of popup, and the key press then does nothing here.
  if (auto* pause = dynamic_cast<PausePopup*>(active)) pause->OnCloseButtonClicked();
}

void GameplayUI::ArmyButtonClicked() {
  // An army already paid for must be placed first; until OnArmySpawned clears the flag, further
  // presses are dropped and spend nothing.
  if (_isArmySpawning) return;
  IPowerUpStock* s = Stock();
  if (!s) return;
  if (s->GetArmyCount() <= 0) {
    // With none left, the game is paused behind the purchase popup. Its callback resumes the game
    // and redraws the counts, since the stock may have changed.
    GamePaused.Raise(true);
    if (PopupController::Instance)
      PopupController::Instance->ShowBuyGoldArmyPopup([this] {
        GamePaused.Raise(false);
        UpdateBoostersUI();
      });
    return;
  }
  // The army is taken from the stock at the press, not when it is placed.
  s->SetArmyCount(s->GetArmyCount() - 1);
  PowerUpUsed.Raise(PowerUpType::Army);
  // This relies on ArmySpawned arriving after the PowerUpUsed call has returned. A listener that
  // spawned the army inside that call would have its reset overwritten here, and the button would
  // stay blocked.
  _isArmySpawning = true;
  if (ArmyInfoPanel) ArmyInfoPanel->SetActive(true);
  UpdateBoostersUI();
}

// Spends one freeze per press, or opens the purchase popup when none is left. Unlike the army
// there is no placement step, so no flag holds back a second press.
void GameplayUI::FreezeButtonClicked() {
  IPowerUpStock* s = Stock();
  if (!s) return;
  if (s->GetFreezeCount() > 0) {
    s->SetFreezeCount(s->GetFreezeCount() - 1);
    PowerUpUsed.Raise(PowerUpType::Freeze);
    UpdateBoostersUI();
    return;
  }
  GamePaused.Raise(true);
  if (PopupController::Instance)
    PopupController::Instance->ShowBuyGoldFreezePopup([this] {
      GamePaused.Raise(false);
      UpdateBoostersUI();
    });
}

// ---- Template

namespace {

// Background plate of the HUD groups. A corner radius of half the height gives fully round ends:
// 56 for a height of 112. It is no raycast target, so the plate itself does not catch touches
// meant for the field.
GameObject* Pill(const char* name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject* p = UiFactory::Panel(name, parent, anchor, pos, size, Color(0.10f, 0.12f, 0.20f, 0.62f), size.y / 2);
  p->GetComponent<Image>()->raycastTarget = false;
  p->GetComponent<Image>()->borderColor = Color(1, 1, 1, 0.25f);
  p->GetComponent<Image>()->borderWidth = 4;
  return p;
}

// Text centred on its parent, with a dark outline that keeps it readable over the bright
// battlefield.
Text* HudText(const char* name, GameObject* parent, Vec2 pos, Vec2 size, const std::string& text, float px,
              Color c = Color::White()) {
  Text* t = UiFactory::Label(name, parent, {0.5f, 0.5f}, pos, size, text, px, c);
  t->outlineColor = Color(0, 0, 0, 0.7f);
  t->outlineWidth = 5;
  return t;
}

// Builds one power-up button in layers: a clickable square, the unlocked and locked discs over it,
// and the badges on top. Both discs are created here; ShowButton later picks which one is seen.
GameplayUI::PowerUpButton MakePowerUpButton(GameObject* parent, const char* name, Vec2 anchor, Vec2 pos, Color color,
                                            const char* glyph, int unlockLevel, std::function<void()> onClick) {
  GameplayUI::PowerUpButton b;
  b.Container = UiFactory::Node(name, parent, anchor, pos, {210, 210});
  // Fully transparent, it only takes the presses. The discs drawn over it have raycastTarget off,
  // otherwise they would catch the touch before it reached this button.
  b.Button = UiFactory::MakeButton("Button", b.Container, {0.5f, 0.5f}, {0, 0}, {200, 200}, Color(0, 0, 0, 0), "", 40,
                                   std::move(onClick));
  // A radius of 95 on a 190 square makes a circle.
  b.UnlockedGroup = UiFactory::Panel("Unlocked", b.Container, {0.5f, 0.5f}, {0, 0}, {190, 190}, color, 95);
  auto* ui = b.UnlockedGroup->GetComponent<Image>();
  ui->colorTop = Lerp(color, Color::White(), 0.4f);
  ui->borderColor = Color::White();
  ui->borderWidth = 8;
  ui->raycastTarget = false;
  HudText("Glyph", b.UnlockedGroup, {0, 0}, {190, 190}, glyph, 120);
  b.LockedGroup = UiFactory::Panel("Locked", b.Container, {0.5f, 0.5f}, {0, 0}, {190, 190}, Color::Hex(0x6d7078), 95);
  b.LockedGroup->GetComponent<Image>()->raycastTarget = false;
  b.LockedGroup->GetComponent<Image>()->borderColor = Color::Hex(0xb0b3ba);
  b.LockedGroup->GetComponent<Image>()->borderWidth = 8;
  // The shackle: a gold ring drawn as a disc with the button's grey inside.
  GameObject* shackle = UiFactory::Panel("Shackle", b.LockedGroup, {0.5f, 0.5f}, {0, 50}, {60, 70}, Color::Hex(0xffd23f), 30);
  shackle->GetComponent<Image>()->raycastTarget = false;
  UiFactory::Panel("Hole", shackle, {0.5f, 0.5f}, {0, 4}, {34, 46}, Color::Hex(0x6d7078), 17)
      ->GetComponent<Image>()->raycastTarget = false;
  GameObject* lock = UiFactory::Panel("Lock", b.LockedGroup, {0.5f, 0.5f}, {0, 10}, {80, 64}, Color::Hex(0xffd23f), 12);
  lock->GetComponent<Image>()->raycastTarget = false;
  // One is added because the button opens above unlockLevel, so the label names the first level at
  // which it can be used.
  HudText("LockLevel", b.LockedGroup, {0, -58}, {190, 50}, "LV " + std::to_string(unlockLevel + 1), 40);
  b.CountGroup = UiFactory::Panel("Count", b.Container, {1, 1}, {-22, -22}, {86, 86}, Color::Hex(0xe8453c), 43);
  b.CountGroup->GetComponent<Image>()->borderColor = Color::White();
  b.CountGroup->GetComponent<Image>()->borderWidth = 5;
  b.CountGroup->GetComponent<Image>()->raycastTarget = false;
  b.CountText = HudText("CountText", b.CountGroup, {0, 0}, {86, 86}, "0", 46);
  b.AdCounterGroup = UiFactory::Panel("AdCounter", b.Container, {0, 1}, {22, -22}, {86, 60}, PopupStyle::Green(), 20);
  HudText("Ad", b.AdCounterGroup, {0, 0}, {86, 60}, "AD", 36);
  return b;
}

}  // namespace

// Creates the HUD under its own canvas and hands the parts to GameplayUI. Order matters for
// drawing: siblings created later lie over earlier ones. The button callbacks hold a bare pointer
// to the component, which sits on the same Hud object that the buttons are children of.
GameplayUI* MakeGameplayUI(Scene& scene) {
  Scene::BuildScope scope(scene);
  GameObject* root = UiFactory::CanvasRoot("GameplayCanvas", 10);
  GameObject* hud = UiFactory::Node("Hud", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  hud->GetComponent<RectTransform>()->Stretch();
  auto* ui = hud->AddComponent<GameplayUI>();
  ui->HudCanvas = root->GetComponent<Canvas>();
  ui->HudGroup = root->GetComponent<CanvasGroup>();
  ui->HudRect = hud->GetComponent<RectTransform>();

  // Income labels, one per building slot, under everything else.
  GameObject* incomes = UiFactory::Node("IncomeLabels", hud, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // This node is the labels' CanvasRect, so it is stretched over the whole HUD to share its area.
  incomes->GetComponent<RectTransform>()->Stretch();
  // This count is the upper limit of buildings that can show income. Labels start inactive, and
  // InitUpgradeUI switches on as many as the level has buildings.
  for (int i = 0; i < 40; ++i) {
    GameObject* l = UiFactory::Node("GoldIncome" + std::to_string(i), incomes, {0.5f, 0.5f}, {0, 0}, {240, 90});
    auto* inc = l->AddComponent<GoldIncomeUI>();
    inc->Group = l->AddComponent<CanvasGroup>();
    inc->Rect = l->GetComponent<RectTransform>();
    inc->CanvasRect = incomes->GetComponent<RectTransform>();
    // The label stands on the building's point; its text floats above the tower.
    inc->GoldText = HudText("GoldText", l, {0, 170}, {240, 90}, "+0", 64, Color::Hex(0xffe14d));
    l->SetActive(false);
    ui->IncomeLabels.push_back(inc);
  }

  // Top bar: gold with the mana coin, level, stars, pause.
  ui->GoldGroup = Pill("GoldGroup", hud, {0, 1}, {205, -110}, {320, 112});
  GameObject* coin = MakeCoin(ui->GoldGroup, {0, 0.5f}, {56, 0}, 104);
  // The coin in the gold group doubles as the icon that OnManaBoosterUsed pulses.
  ui->ManaIcon = coin->GetComponent<RectTransform>();
  ui->GoldText = HudText("GoldText", ui->GoldGroup, {40, 0}, {220, 100}, "0", 66);
  ui->LevelGroup = Pill("LevelGroup", hud, {0.5f, 1}, {-10, -110}, {300, 100});
  ui->LevelText = HudText("LevelText", ui->LevelGroup, {0, 0}, {300, 100}, "LEVEL 1", 52);
  // Only the text of this group is kept in the component, so the creative settings that hide gold
  // and level do not reach it.
  GameObject* stars = Pill("StarGroup", hud, {1, 1}, {-300, -110}, {200, 100});
  HudText("Star", stars, {-50, 2}, {90, 100}, "\u2605", 80, Color::Hex(0xffd23f));
  ui->StarText = HudText("StarText", stars, {30, 0}, {120, 100}, "0", 60);
  ui->PauseButton = UiFactory::MakeButton("PauseButton", hud, {1, 1}, {-105, -110}, {124, 124}, Color::Hex(0x3b7de0),
                                          "", 40, [ui] { ui->OnPauseButtonClicked(); });
  // Half of the 124 size, which makes the button round.
  ui->PauseButton->gameObject()->GetComponent<Image>()->cornerRadius = 62;
  ui->PauseButton->gameObject()->GetComponent<Image>()->borderColor = Color::White();
  ui->PauseButton->gameObject()->GetComponent<Image>()->borderWidth = 6;
  // The pause sign is two bars 22 wide centred at -18 and 18, leaving a gap of 14. They ignore
  // raycasts so that a press on them reaches the button.
  for (float x : {-18.0f, 18.0f})
    UiFactory::Panel("Bar", ui->PauseButton->gameObject(), {0.5f, 0.5f}, {x, 0}, {22, 58}, Color::White(), 6)
        ->GetComponent<Image>()
        ->raycastTarget = false;

  // Power-ups at the bottom corners.
  ui->Freeze = MakePowerUpButton(hud, "FreezeContainer", {0, 0}, {150, 190}, Color::Hex(0x39b6f5), "\u2744",
                                 GameplayUI::kFreezeUnlockLevel, [ui] { ui->FreezeButtonClicked(); });
  ui->Army = MakePowerUpButton(hud, "ArmyContainer", {1, 0}, {-150, 190}, Color::Hex(0x2f6fe0), "\u2694",
                               GameplayUI::kArmyUnlockLevel, [ui] { ui->ArmyButtonClicked(); });

  ui->ArmyInfoPanel = Pill("ArmyInfoPanel", hud, {0.5f, 0}, {0, 420}, {820, 120});
  HudText("Info", ui->ArmyInfoPanel, {0, 0}, {800, 110}, "TAP YOUR GROUND TO PLACE THE ARMY", 44);
  // Stays hidden until an army is waiting to be placed.
  ui->ArmyInfoPanel->SetActive(false);

  // Cost labels: the reusable one and the pool.
  auto makeCost = [hud](Scene& s, Transform* parent) -> GameObject* {
    Scene::BuildScope inner(s);
    GameObject* l = UiFactory::Node("GoldCost", parent ? parent->gameObject() : hud, {0.5f, 0.5f}, {0, 0}, {240, 90});
    auto* c = l->AddComponent<GoldCostUI>();
    c->Group = l->AddComponent<CanvasGroup>();
    c->Rect = l->GetComponent<RectTransform>();
    c->GoldText = HudText("GoldText", l, {0, 0}, {240, 90}, "-10", 62, Color::Hex(0xff5a4a));
    return l;
  };
  ui->CostLabel = makeCost(scene, &hud->transform())->GetComponent<GoldCostUI>();
  ui->CostLabel->SetCanvas(ui->HudCanvas, ui->HudRect);
  ui->CostLabelPool = scene.CreateObject("CostLabelPool", &hud->transform())->AddComponent<ObjectPool>(makeCost);

  // Confetti over the field on a win.
  GameObject* win = scene.CreateObject("WinParticles");
  win->transform().SetPosition({0, 5, 1});
  auto* ps = win->AddComponent<ParticleSystem>();
  ps->startColor = Color::Hex(0xffd23f);
  // The end colour has zero alpha, so the pieces fade out over their 2.2 seconds instead of
  // vanishing abruptly.
  ps->endColor = Color(1, 0.4f, 0.6f, 0);
  ps->burstCount = 120;
  ps->speed = 7;
  ps->spreadDeg = 70;
  ps->lifetime = 2.2f;
  ps->gravity = -5;
  ps->emitRadius = 1.5f;
  ps->additive = true;
  ui->WinParticles = win;
  return ui;
}

}  // namespace fh
