#pragma once
// A text field in the popups' style: a white rounded box with a thin rim,
// the text on the left, a grey placeholder while empty.
#include <string>

#include "engine/core/Math.h"

namespace fh {

class GameObject;
class InputField;

InputField* MakeTextField(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                          const std::string& placeholder, float fontSize);

}  // namespace fh
