/*
 * Builds the nickname popup, decides whether to offer it, and checks and saves the typed name.
 * OfferOnce marks the session as asked and hands the caller's callback to Init. The DONE button
 * and the end of editing both reach OnDoneClicked, which either shows a warning and stays open or
 * stores the name and closes. Both handlers leave through Close, which passes the callback on and
 * blocks later clicks.
 */
#include "ui/menus/NicknamePopup.h"

#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AnalyticsController.h"
#include "services/AudioController.h"
#include "ui/menus/SocialSettings.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/TextFieldWidget.h"

namespace fh {

bool NicknamePopup::IsValidNickname(const std::string& name) {
  if (name.empty()) return false;
  // Works on bytes: those of a multi-byte UTF-8 letter are 128 or above, so an accented letter is
  // refused.
  for (unsigned char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string NicknamePopup::WarningFor(const std::string& name) {
  if (name.empty()) return {};
  // Length is tested before the pattern, so "a!" is reported as too short and "ab!" as invalid. It
  // counts characters, not bytes.
  if (InputField::CharacterCount(name) < kMinLength) return kTooShort;
  if (!IsValidNickname(name)) return kInvalid;
  return {};
}

bool NicknamePopup::IsGuestName(const std::string& name) {
  // The prefix alone has five characters, so "Guest" passes as a chosen name while "Guest7" is a
  // guest name.
  return name.empty() || (name.size() >= 6 && name.rfind("Guest", 0) == 0);
}

bool NicknamePopup::OfferOnce(std::function<void()> onClose) {
  UserController* u = ControllerManager::User();
  PopupController* popups = PopupController::Instance;
  // With nothing to offer, the callback runs at once so the caller's flow goes on. The session
  // flag is not touched here, so a missing user or template does not use up the offer.
  if (!u || u->IsNicknameRequestedCurrentSession || !IsGuestName(u->GetNickname()) || !popups ||
      !popups->HasTemplate(PopupKind::Nickname)) {
    if (onClose) onClose();
    return false;
  }
  // Set before the popup opens, so a second call while it is showing does not open another.
  u->IsNicknameRequestedCurrentSession = true;
  popups->ShowPopup(PopupKind::Nickname, [onClose](Popup& p) {
    if (auto* n = dynamic_cast<NicknamePopup*>(&p)) n->Init(onClose);
  });
  return true;
}

void NicknamePopup::Awake() {
  if (WarningText) WarningText->gameObject()->SetActive(false);
}

void NicknamePopup::OnDoneClicked() {
  // Two routes lead here, so a call that comes after closing must not save the name again.
  if (_closed) return;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  std::string name = Input ? Input->GetText() : std::string();
  // An empty field counts as declining: the popup closes and the present name stays.
  if (name.empty()) return Close();
  std::string warning = WarningFor(name);
  if (!warning.empty()) {
    if (WarningText) {
      WarningText->text = warning;
      WarningText->gameObject()->SetActive(true);
    }
    BattleLog::Emit("nickname_warning", {{"warning", warning}});
    return;
  }
  if (WarningText) WarningText->gameObject()->SetActive(false);
  if (UserController* u = ControllerManager::User()) u->SetNickname(name);
  if (AnalyticsController::Instance) AnalyticsController::Instance->NicknameEnteredEvent();
  BattleLog::Emit("nickname_entered", {{"nickname", name}});
  Close();
}

void NicknamePopup::OnCloseButtonClicked() {
  if (_closed) return;
  if (AudioController::Instance) AudioController::Instance->PlayAudioClick();
  Close();
}

void NicknamePopup::Close() {
  // Set before the blur, so an end-of-edit callback raised by it would find the popup closed.
  _closed = true;
  if (Input) Input->Blur();
  // Taken out of the member so that it no longer depends on the popup; it is then run either
  // through the controller or directly, not both.
  auto done = std::move(_onClose);
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, std::move(done));
  else if (done) done();
}

NicknamePopup* MakeNicknamePopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  SocialSettings settings = SocialSettings::Load();
  GameObject* root = MakePopupRoot(parent, "NicknamePopup");
  auto* p = root->AddComponent<NicknamePopup>();
  GameObject* card = MakePopupCard(root, {880, 760}, "NICKNAME");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });
  UiFactory::Label("Question", card, {0.5f, 1}, {0, -230}, {800, 70}, "Choose your name for the leaderboard", 46,
                   PopupStyle::Ink());
  p->Input = MakeTextField("InputField", card, {0.5f, 1}, {0, -350}, {720, 120}, "Letters and digits", 56);
  p->Input->characterLimit = settings.NicknameCharacterLimit;
  // The text passed in is ignored because OnDoneClicked reads the field itself.
  p->Input->OnEndEdit = [p](const std::string&) { p->OnDoneClicked(); };
  p->WarningText = UiFactory::Label("WarningText", card, {0.5f, 1}, {0, -455}, {800, 60}, "", 44, PopupStyle::Red());
  p->DoneButton = UiFactory::MakeButton("DoneButton", card, {0.5f, 0}, {0, 130}, {460, 140}, PopupStyle::Green(), "DONE",
                                        68, [p] { p->OnDoneClicked(); });
  return p;
}

}  // namespace fh
