/*
 * Takes an e-mail address and a message, sends them once and shows how it went. One card holds
 * four parts of which ShowPart leaves one visible: typing, then loading, then success or failure.
 * The send button starts both the request and the closing delay, so the popup's end does not
 * depend on an answer. Close may be reached from the delay or from the close button, and _closed
 * makes the second arrival do nothing.
 */
#include "ui/menus/SupportPopup.h"

#include "backend/NetworkController.h"
#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "services/AudioController.h"
#include "ui/menus/SocialSettings.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/TextFieldWidget.h"

namespace fh {

void SupportPopup::Start() { ShowPart(TypingPart); }

void SupportPopup::ShowPart(GameObject* part) {
  // A part that was not built is skipped, and a null argument hides them all, since no existing
  // part equals it.
  for (GameObject* p : {TypingPart, LoadingPart, SuccessPart, FailurePart})
    if (p) p->SetActive(p == part);
}

void SupportPopup::OnSendButtonClicked() {
  if (_sent || _closed) return;
  AudioController::Click();
  _sent = true;
  // The fields give up the focus before their part is hidden, so that no typing goes on into a
  // field out of sight.
  if (EmailField) EmailField->Blur();
  if (MessageField) MessageField->Blur();
  ShowPart(LoadingPart);
  std::string email = EmailField ? EmailField->GetText() : std::string();
  std::string message = MessageField ? MessageField->GetText() : std::string();
  // Just the lengths go to the log; the address and the message themselves stay out of it.
  BattleLog::Emit("support_sent", {{"email_characters", email.size()}, {"message_characters", message.size()}});
  if (NetworkController* net = NetworkController::Instance) {
    // The request may outlast the popup. OnDestroy sets the flag to false, which covers the time
    // when the component is destroyed but its memory not yet freed; after that the weak pointer no
    // longer locks.
    std::weak_ptr<bool> alive = _alive;
    net->SupportRequest(email, message, [this, alive](SupportResponseDTO answer) {
      auto on = alive.lock();
      if (!on || !*on) return;  // the popup has gone
      BattleLog::Emit("support_answer", {{"success", answer.success}});
      ShowPart(answer.success ? SuccessPart : FailurePart);
    });
  } else {
    ShowPart(FailurePart);
  }
  // Counted from the tap, not from the answer: with 2 seconds set and an answer after 1.5, the
  // result shows for half a second.
  Delay(CloseSeconds, [this] { Close(); });
}

void SupportPopup::OnCloseButtonClicked() {
  if (_closed) return;
  AudioController::Click();
  Close();
}

void SupportPopup::Close() {
  if (_closed) return;
  // Set before the callback runs, so a callback that leads back here returns at once.
  _closed = true;
  if (auto done = std::move(_onComplete)) done();
  if (PopupController* p = PopupController::Instance) p->CloseActivePopup(true, nullptr);
}

namespace {

GameObject* MessagePart(const char* name, GameObject* card, const std::string& title, const std::string& line,
                        Color colour) {
  GameObject* part = UiFactory::Node(name, card, {0.5f, 0.5f}, {0, -40}, {800, 600});
  GameObject* badge = UiFactory::Panel("Badge", part, {0.5f, 0.5f}, {0, 120}, {200, 200}, colour, 100);
  // A blend of 30 percent towards white: a channel of 0.2 becomes 0.44.
  badge->GetComponent<Image>()->colorTop = Lerp(colour, Color::White(), 0.3f);
  badge->GetComponent<Image>()->raycastTarget = false;
  UiFactory::Label("Title", part, {0.5f, 0.5f}, {0, -60}, {800, 90}, title, 66, PopupStyle::Ink());
  UiFactory::Label("Line", part, {0.5f, 0.5f}, {0, -150}, {800, 70}, line, 44,
                   Lerp(PopupStyle::Ink(), Color::White(), 0.25f));
  return part;
}

}  // namespace

SupportPopup* MakeSupportPopup(Transform* parent) {
  Scene::BuildScope scope(Scene::Current());
  SocialSettings settings = SocialSettings::Load();
  GameObject* root = MakePopupRoot(parent, "SupportPopup");
  auto* p = root->AddComponent<SupportPopup>();
  p->CloseSeconds = settings.SupportCloseSeconds;
  GameObject* card = MakePopupCard(root, {900, 1000}, "SUPPORT");
  p->CloseButton = MakeCloseButton(card, [p] { p->OnCloseButtonClicked(); });

  p->TypingPart = UiFactory::Node("TypingPart", card, {0.5f, 0.5f}, {0, -40}, {820, 800});
  UiFactory::Label("EmailLabel", p->TypingPart, {0.5f, 1}, {0, -110}, {740, 60}, "Your e-mail", 44, PopupStyle::Ink())
      ->alignment = TextAlign::Left;
  p->EmailField = MakeTextField("EmailField", p->TypingPart, {0.5f, 1}, {0, -195}, {740, 110}, "name@example.com", 48);
  p->EmailField->characterLimit = settings.EmailCharacterLimit;
  p->EmailField->visibleCharacters = settings.MessageVisibleCharacters;
  p->EmailField->Filter = [](const std::string& c) { return c != " "; };
  UiFactory::Label("MessageLabel", p->TypingPart, {0.5f, 1}, {0, -300}, {740, 60}, "How can we help?", 44,
                   PopupStyle::Ink())
      ->alignment = TextAlign::Left;
  p->MessageField = MakeTextField("MessageField", p->TypingPart, {0.5f, 1}, {0, -420}, {740, 180}, "Your message", 48);
  p->MessageField->characterLimit = settings.MessageCharacterLimit;
  p->MessageField->visibleCharacters = settings.MessageVisibleCharacters;
  p->SendButton = UiFactory::MakeButton("SendButton", p->TypingPart, {0.5f, 0}, {0, 110}, {460, 140},
                                        PopupStyle::Green(), "SEND", 68, [p] { p->OnSendButtonClicked(); });

  p->LoadingPart = UiFactory::Node("LoadingPart", card, {0.5f, 0.5f}, {0, -40}, {800, 600});
  UiFactory::Label("Title", p->LoadingPart, {0.5f, 0.5f}, {0, 0}, {800, 90}, "Sending...", 66, PopupStyle::Ink());
  p->SuccessPart = MessagePart("SuccessPart", card, "Message sent!", "Thank you, we will answer soon.", PopupStyle::Green());
  p->FailurePart = MessagePart("FailurePart", card, "Not sent", "No connection. Please try again later.", PopupStyle::Red());
  // The four parts share the card's middle, so the later ones stay hidden until ShowPart picks
  // one.
  for (GameObject* part : {p->LoadingPart, p->SuccessPart, p->FailurePart}) part->SetActive(false);
  return p;
}

}  // namespace fh
