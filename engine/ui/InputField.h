#pragma once
// A one-line text field: a tap on it takes the focus (and asks the platform
// for text input), typed text is appended at the end with a blinking caret,
// backspace removes the last character, return ends the editing. The screen
// that owns a field decides which characters it takes (Filter) and how many
// (characterLimit); control characters are never taken.
//
// Needs a Button on the same object (the tap target). Text comes from
// Input::TypedText(), fed by the window or by a session script.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace fh {

class Button;
class Image;
class Text;

class InputField : public Component {
 public:
  ~InputField() override;
  Text* TextComponent = nullptr;  // shows the content and the caret
  Text* Placeholder = nullptr;    // shown while the content is empty
  int characterLimit = 0;         // characters (code points); 0: no limit
  // Shows only the last this many characters (a long message in a short box); 0: all.
  int visibleCharacters = 0;
  float caretBlinkSeconds = 0.5f;
  Color focusBorder = Color::Hex(0x3b7de0);
  // Whether a character (one code point, UTF-8) may be typed; every printable one when unset.
  std::function<bool(const std::string& character)> Filter;
  std::function<void(const std::string& text)> OnValueChanged;
  std::function<void(const std::string& text)> OnEndEdit;  // return pressed

  const std::string& GetText() const { return text_; }
  // Replaces the content (the limit applies, the filter does not).
  void SetText(const std::string& text);
  bool IsFocused() const { return focused_ == this; }
  void Focus();
  void Blur();
  static InputField* Focused() { return focused_; }
  // Applies a typing stream in the Input::TypedText format.
  void Type(const std::string& stream);
  // Number of characters (code points) of UTF-8 text.
  static int CharacterCount(const std::string& utf8);

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override { Blur(); }
  void OnDestroy() override { Blur(); }

 private:
  void Refresh();
  bool PressedElsewhere() const;

  static inline InputField* focused_ = nullptr;
  std::string text_;
  Button* button_ = nullptr;
  Image* frame_ = nullptr;
  Color frameBorder_ = Color::Clear();
  double focusTime_ = 0;
};

}  // namespace fh
