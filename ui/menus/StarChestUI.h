#pragma once
// The star chest's counter of stars collected in the current run of battles.
namespace fh {

struct StarChestUI {
  static inline int CollectedStar = 0;
};

}  // namespace fh
