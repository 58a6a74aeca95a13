#pragma once
// The nine card designs of the game, loaded once from the card data.
#include <vector>

#include "players/CardConfig.h"

namespace fh {

// Cards by id (0..8). A card file that does not load is logged as an error
// and replaced by plain defaults (price 10, level 1 only), so a battle can
// still run.
const std::vector<CardConfig>& CardConfigs();

// The config of card `id`, or card 0's for an id outside 0..8.
const CardConfig& CardConfigOf(int id);

}  // namespace fh
