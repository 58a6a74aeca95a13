/*
 * Hands out the card list, which a static's initialiser loads on the first call, and looks cards
 * up by their place in it.
 */
#include "players/CardCatalog.h"

#include "engine/core/Log.h"

namespace fh {

const std::vector<CardConfig>& CardConfigs() {
  static const std::vector<CardConfig> cards = [] {
    std::string error;
    if (auto loaded = LoadCardConfigs(&error); loaded && loaded->size() == kCardCount) return *loaded;
    Log::Error("cards: ", error.empty() ? "wrong number of cards" : error, "; using plain defaults");
    std::vector<CardConfig> fallback(kCardCount);
    for (int i = 0; i < kCardCount; ++i) {
      auto& c = fallback[static_cast<size_t>(i)];
      c.Id = i;
      c.ManaCost = 10;
      c.MaxLevel = 1;
      // Needs MaxLevel set first; with empty curves the one power is 105.3, from the area term
      // alone.
      c.CalculatePowers();
    }
    return fallback;
  }();
  return cards;
}

const CardConfig& CardConfigOf(int id) {
  const auto& cards = CardConfigs();
  return cards[id >= 0 && id < static_cast<int>(cards.size()) ? static_cast<size_t>(id) : 0];
}

}  // namespace fh
