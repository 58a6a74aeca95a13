#pragma once
// The star chest's counters, written by the end of a level for the menu:
// the chest's stars before the level and the stars the level added.
namespace fh {

struct StarChestUI {
  static inline int StarBefore = 0;
  static inline int CollectedStar = 0;
};

}  // namespace fh
