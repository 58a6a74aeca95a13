/*
 * Creates the persistent object that carries the game's controllers and connects them to the
 * registries through which battles, screens and services reach each other. BuildControllerManager
 * adds the components, fills the manager's fields and then sets up the popup, audio and overlay
 * objects; Awake claims Instance and installs the battle services from those fields, so they have
 * to be set before it runs. Scene loads are passed on through SceneActivated. OnDestroy takes back
 * what was installed, and RestartGame gives up Instance before it loads the starter scene, so that
 * a new manager can take over.
 */
#include "ui/shell/ControllerManager.h"

#include <chrono>
#include <ctime>

#include "backend/BackendSettings.h"
#include "backend/CountryFlagController.h"
#include "backend/NetworkController.h"
#include "backend/NetworkProfileNetwork.h"
#include "backend/QuillAnalyticsController.h"
#include "battle/BattleLog.h"
#include "battle/CreativeController.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "players/GameConfig.h"
#include "players/PowerUpStock.h"
#include "profile/ChestController.h"
#include "profile/ConfigController.h"
#include "profile/ProfileSettings.h"
#include "profile/Progression.h"
#include "profile/SettingsController.h"
#include "profile/UserController.h"
#include "profile/UserPowerUpStock.h"
#include "profile/UserProgress.h"
#include "services/AdvertisementController.h"
#include "services/AnalyticsController.h"
#include "services/AudioController.h"
#include "services/BackendLink.h"
#include "services/NotificationController.h"
#include "services/PurchaseController.h"
#include "services/TrackingController.h"
#include "services/VibrationController.h"
#include "ui/battle/GameplayScreen.h"
#include "ui/menus/MenuPopups.h"
#include "ui/shell/Ads.h"
#include "ui/shell/Popup.h"
#include "ui/shell/SceneLoadingController.h"
#include "units/Companions.h"

namespace fh {

namespace {

// The milliseconds within the current second, 0 to 999: an epoch time of 1700000000123 gives 123.
// Awake seeds the random generator with it when FixedSeed is unset.
uint32_t ClockMilliseconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

constexpr int kOverlaySortingOrder = 1000;  // above the popups

// The battle's popup requests, served by the popup controller.
class ShellPopupService : public IPopupService {
 public:
  // Looks the controller up on each call, so the service can be installed before a popup
  // controller exists. Without one, or without a Settings template, nothing opens.
  void ShowSettingsPopup(std::function<void()>) override {
    PopupController* p = PopupController::Instance;
    if (p && p->HasTemplate(PopupKind::Settings)) p->ShowPopup(PopupKind::Settings, nullptr);
  }
};

}  // namespace

ControllerManager::~ControllerManager() = default;

// Falls back to UserController::Instance when there is no manager or its field is unset. Before
// "::" the name means the class, not the field of the same name.
UserController* ControllerManager::User() {
  return Instance && Instance->UserController ? Instance->UserController : UserController::Instance;
}

// Steps 1 to 5 also run for a duplicate; step 6 turns it away before it subscribes or installs
// anything.
void ControllerManager::Awake() {
  // 1. The engine's log is off from here on (errors still reach stderr).
  Log::SetEnabled(false);
  // 2. Frame rate and screen sleep belong to the window's loop (capped at 60 frames per second there).
  // 3.
  Random::Seed(FixedSeed.value_or(ClockMilliseconds()));
  // 4.
  OrginalResolution = {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  Log::Info("Original Resolution width: ", Screen::Width(), ", height ", Screen::Height());
  // 5.
  RenderResolution = OrginalResolution;
  if (Screen::Width() >= kScaleFromWidth) {
    int w = static_cast<int>(kResolutionScale * static_cast<float>(Screen::Width()));
    int h = static_cast<int>(kResolutionScale * static_cast<float>(Screen::Height()));
    RenderResolution = {static_cast<float>(w), static_cast<float>(h)};
    if (SetResolution) SetResolution(w, h);
    Log::Info("New Resolution width: ", w, ", height ", h);
  }
  // 6.
  if (!Instance) {
    Instance = this;
    // OnDestroy goes by this flag, not by Instance: a duplicate does not set it and so leaves the
    // registries alone, while a manager whose Instance was cleared by RestartGame still cleans up.
    _registered = true;
    gameObject()->MarkPersistent();
  } else {
    Log::Error("ControllerManager already exist!");
    return;
  }
  // 7. The network service comes with the back-end client.
  _sceneLoaded = gameObject()->scene().SceneLoaded.Subscribe([this](const std::string& n) { OnSceneLoaded(n); });
  InstallBattleServices();
}

// The registries get raw pointers to what _progress, _stock and _popups own, so these must live
// until OnDestroy has uninstalled them. Without a user controller nothing is installed.
void ControllerManager::InstallBattleServices() {
  if (!UserController) return;
  _progress = std::make_unique<UserProgress>(*UserController);
  _stock = std::make_unique<UserPowerUpStock>(*UserController);
  // Works on a copy of the current set, so that entries this manager cannot supply keep the value
  // they had.
  BattleServices s = BattleServices::Current();
  s.Progress = _progress.get();
  s.Config = GameConfig;
  s.Creative = CreativeController;
  if (AudioController) s.Audio = AudioController;
  // Inside a member function the field hides the class of the same name, hence fh::. The
  // static_cast is unchecked and relies on the field holding that class, as BuildControllerManager
  // sets it.
  if (auto* quill = static_cast<fh::QuillAnalyticsController*>(QuillAnalyticsController)) {
    s.Remote = &quill->Remote;
    s.Reporter = quill;
  }
  // The field may hold another IAdService that was set before the build. If the cast then gives
  // null, both registries keep the ad source they had.
  auto* ads = dynamic_cast<fh::AdvertisementController*>(AdvertisementController);
  if (ads) s.Ads = ads;
  if (auto* n = dynamic_cast<fh::NotificationController*>(NotificationController)) s.Notifications = n;
  _popups = std::make_unique<ShellPopupService>();
  s.Popups = _popups.get();
  BattleServices::Install(s);
  const IRewardedVideoSource* video = PowerUpServices::Current().Ads;
  if (ads) video = ads;
  PowerUpServices::Install({_stock.get(), video});
}

void ControllerManager::OnSceneLoaded(const std::string& name) {
  // A battle is running from its first frame to its end screen.
  if (name == "GameplayScene" && UserController && !UserController->IsUserInGame()) UserController->SetUserInGame(true);
  if (BattleLog::Enabled()) BattleLog::Emit("scene_changed", {{"scene", name}});
  // Raised last, so listeners already find the in-game flag set for a battle.
  SceneActivated.Raise(name);
}

void ControllerManager::OnDestroy() {
  if (!_registered) return;
  _sceneLoaded = {};
  if (Instance == this) Instance = nullptr;
  BattleServices& s = BattleServices::Current();
  // The network adapter belongs to this manager through _profileNetwork, so the user controller
  // must not keep the pointer.
  if (UserController) UserController->SetNetwork(nullptr);
  // One match is enough to replace the whole set. The comparisons are there so that services
  // installed since by another manager stay in place.
  if (s.Progress == _progress.get() || s.Config == GameConfig || s.Creative == CreativeController ||
      (AdvertisementController && s.Ads == dynamic_cast<IAdvertisingService*>(AdvertisementController))) {
    BattleServices::Install({});
  }
  if (PowerUpServices::Current().Stock == _stock.get()) PowerUpServices::Install({});
}

void ControllerManager::RestartGame() {
  Scene& scene = gameObject()->scene();
  // BuildControllerManager returns early while Instance is set, and Awake treats a second manager
  // as a duplicate.
  if (Instance == this) Instance = nullptr;
  scene.LoadScene("StarterScene");
  // The popup canvas, the audio object and the overlay are objects of their own, so they are
  // destroyed one by one besides the manager's object.
  for (GameObject* go : _owned) scene.Destroy(go);
  _owned.clear();
  scene.Destroy(gameObject());
}

void ControllerManager::OnApplicationQuit() {
  if (UserController) Progression::OnApplicationQuit(*UserController);
  std::string error;
  // Comes after the progression step so that any preference it changes is in this write, and waits
  // for the result because the process is about to end. A failure is logged and the quit goes on.
  if (!Prefs::Store().FlushAndWait(&error)) Log::Error("could not write the preferences: ", error);
}

namespace {

// The purchase and advertising services' currency conversion and revenue
// reports go through the back-end client; reachability follows its answers.
class ServicesBackend : public ICurrencyConverter, public IRevenueReporter {
 public:
  ServicesBackend(NetworkController& network, QuillAnalyticsController& quill) : _network(network), _quill(quill) {
    _reach = NetworkController::ConnectivityChanged.Subscribe([](bool up) { Reachability::Report(up); });
    BackendLink::Install({this, this});
  }
  // Clears the link only while it still points here, so a successor's link survives.
  ~ServicesBackend() override {
    BackendLink& link = BackendLink::Current();
    if (link.Converter == this || link.Reporter == this) BackendLink::Install({});
  }
  void ConvertCurrencyRequest(const std::string& currency, double amount,
                              std::function<void(const ConvertCurrencyResponseDTO&)> onComplete) override {
    // onComplete must be callable: an empty std::function would throw std::bad_function_call when
    // the answer arrives.
    _network.ConvertCurrencyRequest(currency, amount, [cb = std::move(onComplete)](ConvertCurrencyResponseDTO r) { cb(r); });
  }
  void SendBannerEvent(double revenue) override { _quill.SendBannerEvent(revenue); }
  void SendInterstitialEvent(double revenue) override { _quill.SendInterstitialEvent(revenue); }
  void SendRewardedEvent(double revenue) override { _quill.SendRewardedEvent(revenue); }
  void SendPurchaseEvent(const std::string& productId) override { _quill.SendPurchaseEvent(productId); }

 private:
  NetworkController& _network;
  QuillAnalyticsController& _quill;
  Subscription _reach;
};

// shared_ptr<void> hides the local type from the holder, yet remembers how to delete it, so
// releasing the last copy runs ~ServicesBackend and removes the link.
std::shared_ptr<void> LinkServicesToBackend(NetworkController& network, QuillAnalyticsController& quill) {
  return std::make_shared<ServicesBackend>(network, quill);
}

}  // namespace

void BuildControllerManager(Scene& scene, bool openAudio) {
  Scene::BuildScope scope(scene);
  GameObject* go = scene.CreateObject("ControllerManager");
  auto* cm = go->AddComponent<ControllerManager>();
  // Relies on Awake not having run inside AddComponent: it would have set Instance, and even the
  // first build would stop here.
  if (ControllerManager::Instance) return;  // the duplicate logs and stays as it is
  go->MarkPersistent();
  cm->UserController = go->AddComponent<UserController>();
  cm->ConfigController = go->AddComponent<ConfigController>();
  cm->SceneLoadingController = go->AddComponent<SceneLoadingController>();
  cm->SettingsController = go->AddComponent<SettingsController>();
  cm->CreativeController = go->AddComponent<CreativeController>();
  // The capture-mode switches of the profile settings' "creative" section.
  std::string creativeError;
  if (!ApplyCreativeSettings(*cm->CreativeController, &creativeError))
    Log::Error("creative settings not applied: ", creativeError);
  cm->ChestController = go->AddComponent<ChestController>();
  cm->GameConfig = go->AddComponent<GameConfig>();
  // The device services (a test that set its own ad double keeps it).
  cm->AnalyticsController = go->AddComponent<fh::AnalyticsController>();
  auto* ads = go->AddComponent<fh::AdvertisementController>();
  // The component is added in either case; the field decides which service the manager works with.
  cm->AdvertisementController = IAdService::IsStandIn() ? ads : &IAdService::Current();
  cm->VibrationController = go->AddComponent<fh::VibrationController>();
  cm->NotificationController = go->AddComponent<fh::NotificationController>();
  cm->TrackingController = go->AddComponent<fh::TrackingController>();
  cm->PurchaseController = go->AddComponent<fh::PurchaseController>();
  cm->GameAnalyticsController = go->AddComponent<fh::GameAnalyticsController>();
  cm->SkinController = go->AddComponent<fh::SkinController>();

  // The back-end: its client, the flags, and the reporting service. The
  // record's nickname and country requests go through the client.
  std::string backendError;
  if (!BackendSettings::LoadCurrent(&backendError)) Log::Error("backend settings unusable, using the defaults: ", backendError);
  auto* network = go->AddComponent<NetworkController>();
  auto* flags = go->AddComponent<CountryFlagController>();
  auto* quill = go->AddComponent<QuillAnalyticsController>();
  cm->NetworkController = network;
  cm->CountryFlagController = flags;
  cm->QuillAnalyticsController = quill;
  cm->_profileNetwork = std::make_unique<NetworkProfileNetwork>(*network);
  cm->UserController->SetNetwork(cm->_profileNetwork.get());
  cm->UserController->SetCountryFlags(flags);
  network->Init();
  cm->_servicesLink = LinkServicesToBackend(*network, *quill);
  // A configuration that arrives outside a battle is in force from the next
  // battle on; one arriving during a battle changes only level loading.
  quill->OnComplete = [user = cm->UserController, config = cm->GameConfig, quill] {
    if (!quill->IsRemoteConfigFetched() || user->IsUserInGame()) return;
    // Ads is read when the configuration arrives, not captured now, because Awake installs the
    // battle services only after the fields are filled.
    config->Install(&quill->Remote, BattleServices::Current().Ads);
  };

  // The popup canvas with its backdrop and templates, and the sound.
  GameplayScreenOptions so;
  so.openAudio = openAudio;
  EnsureScreenServices(scene, so);
  // Found by name, so the names here must match those of the objects EnsureScreenServices
  // provides. If one is missing, the steps below that need its controller are skipped. RestartGame
  // destroys what is listed in _owned.
  if (GameObject* canvas = scene.Find("PopupCanvas")) {
    cm->PopupController = canvas->GetComponent<PopupController>();
    cm->_owned.push_back(canvas);
  }
  if (GameObject* audio = scene.Find("AudioController")) {
    cm->AudioController = audio->GetComponent<AudioController>();
    cm->_owned.push_back(audio);
  }
  if (cm->PopupController) AddMenuPopupTemplates(*cm->PopupController);
  if (cm->AudioController) {
    cm->SettingsController->SetAudioMute([audio = cm->AudioController](bool muted) { audio->MuteAudio(muted); });
  }

  // The scene-change overlay, above everything.
  GameObject* overlay = UiFactory::CanvasRoot("SceneLoadingCanvas", kOverlaySortingOrder);
  overlay->MarkPersistent();
  cm->_owned.push_back(overlay);
  GameObject* dark = UiFactory::Node("DarkImage", overlay, {0.5f, 0.5f}, {0, 0}, {0, 0});
  dark->GetComponent<RectTransform>()->Stretch();
  auto* image = dark->AddComponent<Image>();
  // Starts transparent and inactive, so nothing is covered until the overlay is switched on.
  image->color = Color(0, 0, 0, 0);
  dark->SetActive(false);
  cm->SceneLoadingController->DarkImage = image;
}

}  // namespace fh
