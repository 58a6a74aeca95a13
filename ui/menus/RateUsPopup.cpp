/*
 * Asks the player for a star rating and, for a high one, leads to the store page. A tap on a star
 * raises its event, which Awake has tied to OnRateUsStarClicked; that refills the row and sets the
 * rating. Rate and Later both finish in End, which runs once, closes the popup, reports the result
 * and calls the completion callback. The store address comes from a JSON file, with built-in
 * values to fall back on.
 */
#include "ui/menus/RateUsPopup.h"

#include <nlohmann/json.hpp>

#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

namespace {
constexpr Color kEmptyStar = Color::Hex(0xd8c8a8);
}  // namespace

// Accepts 1 to 150 characters, letters, digits, dots and underscores, with no dot at either end:
// "a.b_1" passes, ".a" and "a-b" do not.
bool RateUsSettings::IsValidPackageId(const std::string& id) {
  if (id.empty() || id.size() > 150 || id.front() == '.' || id.back() == '.') return false;
  return id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._") == std::string::npos;
}

RateUsSettings RateUsSettings::Load() {
  RateUsSettings s;
  std::string err;
  auto text = Resources::LoadText("ui/RateUs", &err);
  if (!text) {
    Log::Error(err, "; the rating popup uses its built-in store link");
    return s;
  }
  try {
    auto j = nlohmann::json::parse(*text);
    // Values go into a separate object, so an exception halfway leaves the defaults in s whole. A
    // missing key takes its default, while a value of the wrong type throws and drops both
    // settings. A malformed PackageId replaces only itself; the StoreLink from the file stays.
    RateUsSettings read;
    read.StoreLink = j.value("StoreLink", s.StoreLink);
    read.PackageId = j.value("PackageId", s.PackageId);
    if (!IsValidPackageId(read.PackageId)) {
      Log::Error("ui/RateUs.json: PackageId \"", read.PackageId, "\" is not a package identifier; using ", s.PackageId);
      read.PackageId = s.PackageId;
    }
    return read;
  } catch (const std::exception& e) {
    Log::Error("ui/RateUs.json: ", e.what(), "; the rating popup uses its built-in store link");
    return s;
  }
}

void RateUsStarBehaviour::ToggleStar(bool on) {
  if (FilledPart) FilledPart->SetActive(on);
}

bool RateUsStarBehaviour::IsFilled() const { return FilledPart && FilledPart->activeSelf(); }

void RateUsPopup::Awake() {
  ControllerManager* cm = ControllerManager::Instance;
  _user = cm && cm->UserController ? cm->UserController : UserController::Instance;
  // Only stars already in the list are connected, so they must be added before Awake runs.
  for (RateUsStarBehaviour* star : Stars)
    _subs += star->StarClicked.Subscribe([this](int id) { OnRateUsStarClicked(id); });
  // Asked once per launch, whether or not the player answers.
  if (_user) _user->IsRateUsRequestedCurrentSession = true;
  if (RateButton) RateButton->interactable = false;
}

void RateUsPopup::OnRateUsStarClicked(int starId) {
  if (_ended) return;
  // The rating is counted afresh on each tap, so a lower star reduces it: tapping 4 and then 2
  // leaves stars 1 and 2 filled and a value of 2.
  _rateValue = 0;
  for (RateUsStarBehaviour* star : Stars) {
    bool on = star->StarId <= starId;
    star->ToggleStar(on);
    _rateValue += on;
  }
  AudioController::Click();
  if (RateButton) RateButton->interactable = _rateValue > 0;
}

void RateUsPopup::OnRateButtonClicked() {
  if (_ended || _rateValue == 0) return;
  AudioController::Click();
  End(_rateValue >= kStoreFromStars);
}

// Stars tapped earlier are still reported: 5 stars and then Later logs stars 5 with submitted
// false, and no store page opens.
void RateUsPopup::OnLaterButtonClicked() { End(false); }

void RateUsPopup::End(bool openStore) {
  if (_ended) return;
  _ended = true;
  // Members are still read below, so this relies on CloseActivePopup not destroying the popup
  // before End returns.
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
  if (openStore) {
    std::string url = Settings.Url();
    // Without an OpenUrl handler the address is only logged, yet the event is emitted and the
    // rating is marked as submitted all the same.
    if (OpenUrl) {
      OpenUrl(url);
    } else {
      Log::Info("RateUsPopup: the store page would open: ", url);
    }
    BattleLog::Emit("store_page_opened", {{"url", url}, {"stars", _rateValue}});
    if (_user) _user->SetRateUsSubmitted(true);
  }
  BattleLog::Emit("rate_us", {{"stars", _rateValue}, {"submitted", openStore}});
  // Moving the callback into a local empties the member and keeps the callable alive until it
  // returns, whatever it does to this popup.
  if (auto done = std::move(_onComplete)) done();
}

RateUsPopup* MakeRateUsPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  GameObject* root = MakePopupRoot(parent, "RateUsPopup");
  auto* p = root->AddComponent<RateUsPopup>();
  p->Settings = RateUsSettings::Load();
  GameObject* card = MakePopupCard(root, {880, 900}, "RATE US");
  UiFactory::Label("Question", card, {0.5f, 1}, {0, -250}, {800, 80}, "Enjoying the battles?", 56, PopupStyle::Ink());
  UiFactory::Label("Hint", card, {0.5f, 1}, {0, -320}, {800, 60}, "Tap a star to rate us", 42,
                   Lerp(PopupStyle::Ink(), Color::White(), 0.35f));
  for (int i = 1; i <= 5; ++i) {
    // Centres the row on star 3: stars 1 to 5 land at x -300, -150, 0, 150 and 300, with 10 units
    // between the 140-wide buttons.
    float x = (static_cast<float>(i) - 3.0f) * 150.0f;
    Button* b = UiFactory::MakeButton("Star" + std::to_string(i), card, {0.5f, 1}, {x, -440}, {140, 140},
                                      Color(1, 1, 1, 0), "", 40, nullptr);
    // The upper gradient colour has to be cleared too, or the button's body would show behind the
    // star.
    b->gameObject()->GetComponent<Image>()->colorTop = Color(1, 1, 1, 0);
    Text* empty = UiFactory::Label("Empty", b->gameObject(), {0.5f, 0.5f}, {0, 0}, {140, 140}, "\u2605", 130, kEmptyStar);
    empty->outlineColor = Color::Hex(0xb89a6a);
    empty->outlineWidth = 3;
    Text* filled =
        UiFactory::Label("Filled", b->gameObject(), {0.5f, 0.5f}, {0, 0}, {140, 140}, "\u2605", 130, PopupStyle::Gold());
    filled->outlineColor = Color::Hex(0x9a5a08);
    filled->outlineWidth = 5;
    auto* star = b->gameObject()->AddComponent<RateUsStarBehaviour>();
    star->StarId = i;
    star->FilledPart = filled->gameObject();
    star->FilledPart->SetActive(false);
    // Added here and not through MakeButton, since the star component exists only after its button
    // does.
    b->AddListener([star] { star->OnStarClicked(); });
    p->Stars.push_back(star);
  }
  p->RateButton = UiFactory::MakeButton("RateButton", card, {0.5f, 0}, {0, 260}, {520, 150}, PopupStyle::Green(),
                                        "RATE", 72, [p] { p->OnRateButtonClicked(); });
  p->LaterButton = UiFactory::MakeButton("LaterButton", card, {0.5f, 0}, {0, 110}, {400, 100}, Color(1, 1, 1, 0), "", 48,
                                         [p] { p->OnLaterButtonClicked(); });
  p->LaterButton->gameObject()->GetComponent<Image>()->colorTop = Color(1, 1, 1, 0);
  UiFactory::Label("Label", p->LaterButton->gameObject(), {0.5f, 0.5f}, {0, 0}, {400, 100}, "LATER", 50,
                   Lerp(PopupStyle::Ink(), Color::White(), 0.25f));
  return p;
}

}  // namespace fh
