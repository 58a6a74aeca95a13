/*
 * Draws the contents of a chest from a table keyed by player level. GetChestGift takes the level
 * and the power-up switch from the user record and passes them to the static DrawGift, which fills
 * a ChestGift through Add. Drawing credits nothing to the record, and a second call draws afresh,
 * so the caller must keep the returned gift until it is claimed.
 */
#include "profile/ChestController.h"

#include "engine/core/Random.h"
#include "profile/UserController.h"

namespace fh {

using GiftType = ChestController::GiftType;

void ChestController::ChestGift::Add(GiftType type, int amount) {
  for (auto& [t, a] : Gifts)
    if (t == type) {
      // Merging keeps one entry per type, which Amount needs because it stops at the first match.
      a += amount;
      return;
    }
  Gifts.emplace_back(type, amount);
}

int ChestController::ChestGift::Amount(GiftType type) const {
  for (auto& [t, a] : Gifts)
    if (t == type) return a;
  return 0;
}

ChestController::~ChestController() {
  // Another controller may have taken over Instance since, and the test keeps this one from
  // clearing it.
  if (Instance == this) Instance = nullptr;
}
void ChestController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

ChestController::ChestGift ChestController::GetChestGift() const {
  UserController* u = user_ ? user_ : UserController::Instance;
  // With no record at all the draw uses level 1 and power-ups off, which yields gold alone.
  if (!u) return DrawGift(1, false);
  return DrawGift(u->GetLevel(), u->GetPowerUpEnabled());
}

ChestController::ChestGift ChestController::DrawGift(int level, bool powerUpEnabled) {
  ChestGift g;
  // The upper bound is exclusive, so this gives 50 to 99 gold.
  g.Add(GiftType::Gold, Random::Range(50, 100));
  if (!powerUpEnabled) return g;
  const int L = level;
  if (L == 5) {
    g.Add(GiftType::Freeze, 3);
  } else if ((L >= 1 && L <= 4) || (L >= 6 && L <= 9)) {
    g.Add(GiftType::Freeze, 1);
  } else if (L == 10) {
    g.Add(GiftType::SupportArmy, 3);
  } else if (L >= 11 && L <= 14) {
    switch (Random::Range(0, 3)) {
      case 0: g.Add(GiftType::SupportArmy, 2); break;
      case 1: g.Add(GiftType::Freeze, 2); break;
      default:
        g.Add(GiftType::Freeze, 1);
        g.Add(GiftType::SupportArmy, 1);
    }
  } else if (L == 15) {
    g.Add(GiftType::Lightning, 3);
  } else if (L >= 16 && L <= 19) {
    switch (Random::Range(0, 4)) {
      case 0: g.Add(GiftType::Lightning, 2); break;
      case 1:
        g.Add(GiftType::Lightning, 1);
        g.Add(GiftType::Freeze, 1);
        break;
      case 2:
        g.Add(GiftType::Freeze, 1);
        g.Add(GiftType::SupportArmy, 1);
        break;
      default: g.Add(GiftType::SupportArmy, 2);
    }
  } else if (L == 20) {
    g.Add(GiftType::Mana, 3);
  } else if (L >= 21) {
    // Range yields 0 to 3, the four power-up types, so Gold (4) cannot come up here. Draws of 1
    // and 1 give two Freeze; 1 and 3 give one Freeze and one Mana.
    auto a = static_cast<GiftType>(Random::Range(0, 4));
    auto b = static_cast<GiftType>(Random::Range(0, 4));
    if (a == b) {
      g.Add(a, 2);
    } else {
      g.Add(a, 1);
      g.Add(b, 1);
    }
  }
  return g;
}

const char* ToString(GiftType t) {
  switch (t) {
    case GiftType::SupportArmy: return "SupportArmy";
    case GiftType::Freeze: return "Freeze";
    case GiftType::Lightning: return "Lightning";
    case GiftType::Mana: return "Mana";
    case GiftType::Gold: return "Gold";
  }
  return "?";
}

}  // namespace fh
