#pragma once
// What a battle reads from (and writes to) the player's record. The stored
// record implements it; InMemoryPlayerProgress serves tests and the sim.
#include <vector>

namespace fh {

// An owned card: its number (0..8) and its 1-based upgrade level.
struct OwnedCard {
  int Id = 0;
  int UpgradeLevel = 1;
  bool operator==(const OwnedCard&) const = default;
};

class IPlayerProgress {
 public:
  virtual ~IPlayerProgress() = default;

  // The player's 1-based level number (shown, reported, passed with state changes).
  virtual int GetLevel() const = 0;
  // Moved by wins and losses; sets the bots' cheat rate.
  virtual int GetDifficultyLevel() const = 0;
  // The random level drawn last beyond the stored levels.
  virtual int GetLastPlayedLevel() const = 0;
  virtual void SetLastPlayedLevel(int level) = 0;
  // True after a failed battle, false after a won one; not stored.
  virtual bool IsLastPlayedLevelFailed() const = 0;
  virtual void SetLastPlayedLevelFailed(bool failed) = 0;
  // The stored result of the last level played (true for a new record).
  virtual bool IsLastLevelWin() const = 0;
  // Level at which the unit health table is anchored (1 in every record).
  virtual int GetLastUpgradeLevel() const = 0;
  virtual std::vector<OwnedCard> GetCards() const = 0;
  virtual int GetSelectedCardId() const = 0;
  virtual bool IsNoAdsPurchased() const = 0;
};

// A record that lives in memory only.
class InMemoryPlayerProgress : public IPlayerProgress {
 public:
  int Level = 1;
  int DifficultyLevel = 0;
  int LastPlayedLevel = 0;
  bool LastPlayedLevelFailed = false;
  bool LastLevelWin = true;
  int LastUpgradeLevel = 1;
  std::vector<OwnedCard> Cards{OwnedCard{0, 1}};
  int SelectedCardId = 0;
  bool NoAdsPurchased = false;

  int GetLevel() const override { return Level; }
  int GetDifficultyLevel() const override { return DifficultyLevel; }
  int GetLastPlayedLevel() const override { return LastPlayedLevel; }
  void SetLastPlayedLevel(int level) override { LastPlayedLevel = level; }
  bool IsLastPlayedLevelFailed() const override { return LastPlayedLevelFailed; }
  void SetLastPlayedLevelFailed(bool failed) override { LastPlayedLevelFailed = failed; }
  bool IsLastLevelWin() const override { return LastLevelWin; }
  int GetLastUpgradeLevel() const override { return LastUpgradeLevel; }
  std::vector<OwnedCard> GetCards() const override { return Cards; }
  int GetSelectedCardId() const override { return SelectedCardId; }
  bool IsNoAdsPurchased() const override { return NoAdsPurchased; }
};

// Another record seen at a chosen level: GetLevel answers `level`, everything
// else (reads and writes) goes to the record underneath.
class ChosenLevelProgress : public IPlayerProgress {
 public:
  ChosenLevelProgress(IPlayerProgress& record, int level) : record_(record), level_(level) {}

  int GetLevel() const override { return level_; }
  int GetDifficultyLevel() const override { return record_.GetDifficultyLevel(); }
  int GetLastPlayedLevel() const override { return record_.GetLastPlayedLevel(); }
  void SetLastPlayedLevel(int level) override { record_.SetLastPlayedLevel(level); }
  bool IsLastPlayedLevelFailed() const override { return record_.IsLastPlayedLevelFailed(); }
  void SetLastPlayedLevelFailed(bool failed) override { record_.SetLastPlayedLevelFailed(failed); }
  bool IsLastLevelWin() const override { return record_.IsLastLevelWin(); }
  int GetLastUpgradeLevel() const override { return record_.GetLastUpgradeLevel(); }
  std::vector<OwnedCard> GetCards() const override { return record_.GetCards(); }
  int GetSelectedCardId() const override { return record_.GetSelectedCardId(); }
  bool IsNoAdsPurchased() const override { return record_.IsNoAdsPurchased(); }

 private:
  IPlayerProgress& record_;
  int level_;
};

}  // namespace fh
