/*
 * Edits a line of UTF-8 text by whole code points and shows it with a caret. A click on the
 * field's button calls Focus, Update then passes the typed text to Type, and Type edits the
 * content, refreshes the display and raises the callbacks. One static pointer holds the focused
 * field, so at most one field has the focus, and text input is switched on and off along with it.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

namespace fh {

namespace {

// Length of the UTF-8 sequence starting with `lead`, or 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 would pass U+10FFFF, so
  // both give 0. Continuation bytes reach the final return.
  if ((lead & 0xe0) == 0xc0) return lead >= 0xc2 ? 2 : 0;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return lead <= 0xf4 ? 4 : 0;
  return 0;
}

// The next whole code point of `s` at `i` (empty for a broken sequence, which is skipped).
std::string NextCharacter(const std::string& s, size_t& i) {
  size_t n = SequenceLength(static_cast<unsigned char>(s[i]));
  // A broken or cut-off sequence loses only its first byte, so a valid character right after it is
  // still read: in E2 41 the E2 is dropped and "A" survives.
  if (n == 0 || i + n > s.size()) {
    ++i;
    return {};
  }
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
      ++i;
      return {};
    }
  std::string c = s.substr(i, n);
  i += n;
  return c;
}

// Drops continuation bytes from the end until a lead byte has gone too: for C3 A9 it pops A9, then
// C3, and stops.
void PopCharacter(std::string& s) {
  while (!s.empty()) {
    unsigned char b = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((b & 0xc0) != 0x80) return;
  }
}

// Walks back over bytes and counts only those that start a character, so the cut never splits one.
// A count of 0 or less, or a text shorter than count, gives the whole text.
std::string LastCharacters(const std::string& s, int count) {
  if (count <= 0) return s;
  int seen = 0;
  size_t i = s.size();
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80 && ++seen == count) return s.substr(i);
  }
  return s;
}

bool Printable(const std::string& c) {
  unsigned char b = static_cast<unsigned char>(c[0]);
  return !(c.size() == 1 && (b < 0x20 || b == 0x7f));
}

}  // namespace

int InputField::CharacterCount(const std::string& utf8) {
  int n = 0;
  for (unsigned char b : utf8) n += (b & 0xc0) != 0x80;
  return n;
}

InputField::~InputField() {
  // A scene torn down without its OnDestroy calls must not leave the focus dangling.
  if (focused_ == this) {
    focused_ = nullptr;
    Input::SetTextInputWanted(false);
  }
}

void InputField::Awake() {
  button_ = GetComponent<Button>();
  if (button_) button_->AddListener([this] { Focus(); });
  frame_ = GetComponent<Image>();
  // The original border must be saved before Refresh, which overwrites it.
  if (frame_) frameBorder_ = frame_->borderColor;
  Refresh();
}

void InputField::SetText(const std::string& text) {
  text_.clear();
  size_t i = 0;
  while (i < text.size()) {
    std::string c = NextCharacter(text, i);
    if (c.empty() || !Printable(c)) continue;
    if (characterLimit > 0 && CharacterCount(text_) >= characterLimit) break;
    text_ += c;
  }
  Refresh();
}

void InputField::Focus() {
  // The old field must blur before focused_ changes: Blur ignores a field without the focus, and
  // it switches text input off, which has to come before switching it on here.
  if (focused_ && focused_ != this) focused_->Blur();
  focused_ = this;
  focusTime_ = Time::RealTime();
  Input::SetTextInputWanted(true);
  Refresh();
}

void InputField::Blur() {
  if (focused_ != this) return;
  focused_ = nullptr;
  Input::SetTextInputWanted(false);
  Refresh();
}

void InputField::Type(const std::string& stream) {
  std::string before = text_;
  bool ended = false;
  size_t i = 0;
  while (i < stream.size()) {
    std::string c = NextCharacter(stream, i);
    if (c.empty()) continue;
    if (c == "\b") {
      PopCharacter(text_);
    } else if (c == "\n" || c == "\r") {
      ended = true;
      break;
    } else if (Printable(c) && (characterLimit <= 0 || CharacterCount(text_) < characterLimit) &&
               (!Filter || Filter(c))) {
      text_ += c;
    }
  }
  Refresh();
  // Compares the net result, so typing a character and deleting it in the same stream raises
  // nothing.
  if (text_ != before && OnValueChanged) OnValueChanged(text_);
  if (ended) {
    Blur();
    if (OnEndEdit) OnEndEdit(text_);  // may destroy the field's screen
  }
}

bool InputField::PressedElsewhere() const {
  if (!Input::GetPointerDown()) return false;
  Button* hit = EventSystem::ButtonFor(EventSystem::Raycast(Input::PointerPosition()));
  // The null test matters for a field without a button, where a press on nothing would otherwise
  // compare equal.
  return hit == nullptr || hit != button_;
}

void InputField::Update() {
  if (IsFocused()) {
    if (PressedElsewhere()) {
      Blur();
      return;
    }
    if (!Input::TypedText().empty()) {
      focusTime_ = Time::RealTime();  // the caret shows while typing
      Type(Input::TypedText());
      return;
    }
  }
  Refresh();
}

void InputField::Refresh() {
  bool focused = IsFocused();
  if (TextComponent) {
    std::string shown = LastCharacters(text_, visibleCharacters);
    // With a blink of 0.5 the cycle lasts 1 second: 1.2 s after focusTime_ the remainder is 0.2
    // and the caret shows, at 0.7 s it is hidden. A space then takes its place, so the string
    // keeps its length.
    bool caretOn = focused && (caretBlinkSeconds <= 0 ||
                               std::fmod(Time::RealTime() - focusTime_, 2.0 * caretBlinkSeconds) < caretBlinkSeconds);
    if (focused) shown += caretOn ? "|" : " ";
    TextComponent->text = shown;
  }
  if (Placeholder) Placeholder->gameObject()->SetActive(text_.empty() && !focused);
  if (frame_) frame_->borderColor = focused ? focusBorder : frameBorder_;
}

}  // namespace fh
