#pragma once
// The nickname popup: the player types a name of letters and digits (three
// at least) to replace the random guest name; the name goes to the back-end
// and is kept once it is accepted there.
#include <functional>
#include <string>

#include "ui/shell/Popup.h"

namespace fh {

class Button;
class InputField;
class Text;
class Transform;

class NicknamePopup : public Popup {
 public:
  static constexpr int kMinLength = 3;
  static constexpr const char* kTooShort = "At least 3 character needed!";
  static constexpr const char* kInvalid = "Invalid character!";

  InputField* Input = nullptr;
  Text* WarningText = nullptr;
  Button* DoneButton = nullptr;
  Button* CloseButton = nullptr;

  void Init(std::function<void()> onClose) { _onClose = std::move(onClose); }
  void OnDoneClicked();
  void OnCloseButtonClicked();
  // The pattern of a name: letters and digits only.
  static bool IsValidNickname(const std::string& name);
  // A name the game made up (or none): empty, or "Guest" and at least six characters.
  static bool IsGuestName(const std::string& name);
  // Once per launch for a guest name: opens the popup and runs `onClose` when
  // it closes (true); otherwise runs `onClose` at once (false).
  static bool OfferOnce(std::function<void()> onClose);
  // The warning for a typed name, empty when it is taken (or empty: nothing to do).
  static std::string WarningFor(const std::string& name);

 protected:
  void Awake() override;

 private:
  void Close();

  bool _closed = false;
  std::function<void()> _onClose;
};

NicknamePopup* MakeNicknamePopup(Transform* parent);

}  // namespace fh
