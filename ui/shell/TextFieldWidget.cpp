/*
 * Builds a popup-style text field from a bordered panel, two labels laid over each other and an
 * InputField that is handed both labels and returned to the caller.
 */
#include "ui/shell/TextFieldWidget.h"

#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

InputField* MakeTextField(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                          const std::string& placeholder, float fontSize) {
  GameObject* box = UiFactory::Panel(name, parent, anchor, pos, size, Color::White(), 24);
  auto* img = box->GetComponent<Image>();
  img->borderColor = Color::Hex(0xd8b98a);
  img->borderWidth = 5;
  box->AddComponent<Button>();
  // The labels are centred in the box, so they keep 25 units clear at each side and 5 above and
  // below: a 600 by 100 field leaves 550 by 90 for text.
  Vec2 inner{size.x - 50, size.y - 10};
  Text* text = UiFactory::Label("Text", box, {0.5f, 0.5f}, {0, 0}, inner, "", fontSize, PopupStyle::Ink());
  text->alignment = TextAlign::Left;
  text->bold = false;
  Text* hint = UiFactory::Label("Placeholder", box, {0.5f, 0.5f}, {0, 0}, inner, placeholder, fontSize,
                                Lerp(PopupStyle::Ink(), Color::White(), 0.55f));
  hint->alignment = TextAlign::Left;
  hint->bold = false;
  auto* field = box->AddComponent<InputField>();
  field->TextComponent = text;
  field->Placeholder = hint;
  field->focusBorder = PopupStyle::Ribbon();
  return field;
}

}  // namespace fh
