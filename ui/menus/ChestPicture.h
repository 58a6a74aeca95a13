#pragma once
// Pictures of the meta-game drawn from panels: a chest (wooden for the level
// chest, blue with a star for the star chest) and the gift icons.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace fh {

class GameObject;

// A chest `width` across (about 0.85 of that tall), centred at `pos`.
GameObject* MakeChestPicture(GameObject* parent, const std::string& name, Vec2 pos, float width, bool star);
// A round gift icon `size` across: freeze, army, lightning or mana (by its symbol and colour).
GameObject* MakeGiftIcon(GameObject* parent, const std::string& name, float size, const char* symbol,
                         uint32_t colour);

}  // namespace fh
