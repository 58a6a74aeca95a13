#pragma once
// Chest gifts: what a level chest or a star chest holds when opened.
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace fh {

class UserController;

class ChestController : public Component {
 public:
  enum class GiftType : int { SupportArmy = 0, Freeze = 1, Lightning = 2, Mana = 3, Gold = 4 };
  enum class ChestType : int { LevelChest = 0, StarChest = 1 };

  // Amounts by type in insertion order; gold is always first.
  struct ChestGift {
    std::vector<std::pair<GiftType, int>> Gifts;
    void Add(GiftType type, int amount);  // adds to an existing entry of that type
    int Amount(GiftType type) const;
  };

  static inline ChestController* Instance = nullptr;
  ~ChestController() override;

  void SetUser(UserController* user) { user_ = user; }
  // A new gift for the record's current level.
  ChestGift GetChestGift() const;
  // The table itself, for a level and the record's power-up switch.
  static ChestGift DrawGift(int level, bool powerUpEnabled);

 protected:
  void Awake() override { Instance = this; }
  void OnDestroy() override;

 private:
  UserController* user_ = nullptr;
};

const char* ToString(ChestController::GiftType t);

}  // namespace fh
