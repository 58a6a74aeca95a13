/*
 * Assembles a playable battle on screen. Opening runs in a fixed order: player templates and
 * persistent services first, then the players' and presentation steps are added to the gameplay
 * scene, which is registered and loaded, and one frame is run. The outcome is then read from
 * GameController. Popups and audio live in singletons on persistent objects, so a second opening
 * finds and reuses them.
 */
#include "ui/battle/GameplayScreen.h"

#include "battle/GameController.h"
#include "battle/GameplayScene.h"
#include "battle/LevelController.h"
#include "battle/Services.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "services/AudioController.h"
#include "units/UnitAudio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "players/Autoplayer.h"
#include "players/PlayerTemplates.h"
#include "ui/battle/BattleHints.h"
#include "ui/battle/BattleView.h"
#include "ui/battle/EndGamePage.h"
#include "ui/battle/GameplayUI.h"
#include "ui/battle/PausePopup.h"
#include "ui/battle/PurchasePopups.h"
#include "ui/shell/Popup.h"

namespace fh {

namespace {

// Keeps the popups whole in landscape windows: there the canvas matches the window's
// height against 1200 units, a little more than the tallest popup.
class PopupCanvasFit : public Component {
 protected:
  // Checked each frame, so resizing or turning the window takes effect at once. A square window
  // counts as portrait: 1000 by 1000 gets the 1080 x 1920 canvas with an even width and height
  // match.
  void Update() override {
    auto* scaler = gameObject()->GetComponent<CanvasScaler>();
    if (!scaler) return;
    bool landscape = Screen::Width() > Screen::Height();
    scaler->referenceResolution = landscape ? Vec2{1920, 1200} : Vec2{1080, 1920};
    scaler->matchWidthOrHeight = landscape ? 1.0f : 0.5f;
  }
};

}  // namespace

void EnsureScreenServices(Scene& scene, const GameplayScreenOptions& options) {
  EventSystem::Ensure();
  if (!PopupController::Instance) {
    Scene::BuildScope scope(scene);
    GameObject* canvas = UiFactory::CanvasRoot("PopupCanvas", 100);
    canvas->MarkPersistent();
    canvas->AddComponent<PopupCanvasFit>();
    auto* popups = canvas->AddComponent<PopupController>();
    popups->PopupCanvas = canvas;
    GameObject* dark = UiFactory::Node("DarkImage", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
    dark->GetComponent<RectTransform>()->Stretch();
    dark->AddComponent<Image>()->color = Color(0.02f, 0.03f, 0.08f, 0.62f);
    dark->SetActive(false);
    popups->DarkImage = dark;
    auto& t = popups->Templates;
    t[PopupKind::Pause] = MakePausePopup;
    t[PopupKind::BuyGoldFreeze] = MakeBuyGoldFreezePopup;
    t[PopupKind::BuyGoldArmy] = MakeBuyGoldArmyPopup;
    t[PopupKind::BuyFreeze] = MakeBuyFreezePopup;
    t[PopupKind::BuyArmy] = MakeBuyArmyPopup;
    t[PopupKind::BuyManaBooster] = MakeBuyManaBoosterPopup;
    t[PopupKind::BuyLightningBooster] = MakeBuyLightningBoosterPopup;
  }
  if (!AudioController::Instance) {
    if (options.openAudio) {
      std::string err;
      // Without a sound device the battle still starts: the failure is just logged and the
      // AudioController is created either way.
      if (!Audio::OpenSdlDevice(&err)) Log::Warning("no sound: ", err);
    }
    GameObject* go = scene.CreateObject("AudioController");
    go->MarkPersistent();
    auto* audio = go->AddComponent<AudioController>();
    audio->LoadClips();
    BattleServices s = BattleServices::Current();
    // Just the Audio entry of the current set is replaced before it is installed again, so the
    // other services stay as they were.
    s.Audio = audio;
    BattleServices::Install(s);
    SetUnitAudio(audio);
  }
}

void AddGameplayPresentation(Scene& scene, const GameplayScreenOptions&) {
  scene.CreateObject("BattleView")->AddComponent<BattleView>();
  GameplayUI* hud = MakeGameplayUI(scene);
  if (auto* game = scene.FindObjectOfType<GameController>()) game->_gameplayUI = hud;
  AddBattleHints(scene, hud);
  AddEndGamePage(scene);
}

GameplayScreen OpenGameplayScreen(Engine& engine, const GameplayScreenOptions& options) {
  GameplayScreen out;
  Scene& scene = engine.scene();
  InstallPlayerTemplates();
  EnsureScreenServices(scene, options);
  // The players' objects (as every battle scene has them) and the presentation.
  AddToGameplayScene("players", [](GameplaySceneParts& p) { AddPlayerObjects(p.scene, p.game); });
  // The options are captured by value, so the step does not depend on the caller's reference when
  // it runs.
  AddToGameplayScene("screen", [options](GameplaySceneParts& p) { AddGameplayPresentation(p.scene, options); });
  RegisterGameplayScene(scene);
  scene.LoadSceneNow(kGameplaySceneName);
  if (options.autoplay) engine.System<Autoplayer>();
  // A step of zero seconds runs the first frame without moving the clock; the level is built in
  // it, so the check below must come after.
  engine.Step(0.0);
  GameController* game = GameController::Instance;
  if (!game || !game->LevelLoaded()) {
    // The loader's message is preferred; an empty one is replaced below, so a failed result
    // carries some text.
    out.error = game && game->GetLevelController() ? game->GetLevelController()->LoadError() : "no battle in the scene";
    if (out.error.empty()) out.error = "the level could not be built";
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace fh
