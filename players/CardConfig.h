#pragma once
// Balance of one collectable card: statistics as curves over the card level,
// the card's power per level, and its gold prices. The nine cards are data
// (assets/cards.json, described in docs/cards.md).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fh {

// Keyframes (level, value) sorted by level. Between two keys the value is
// interpolated linearly; before the first key and after the last one it
// stays at that key's value.
class CardCurve {
 public:
  struct Key {
    float Level = 0;
    float Value = 0;
  };
  CardCurve() = default;
  explicit CardCurve(std::vector<Key> keys) : keys_(std::move(keys)) {}
  float Evaluate(float level) const;
  const std::vector<Key>& Keys() const { return keys_; }

 private:
  std::vector<Key> keys_;
};

// Nearest integer, halves to the even neighbour (12.5 -> 12, 13.5 -> 14).
int RoundHalfToEven(float value);

class CardConfig {
 public:
  int Id = 0;
  std::string Name;
  int UnlocksAtLevel = 1;
  int ManaCost = 0;
  int MaxLevel = 1;
  float AttackDistance = 2;    // squared world units
  float DamageAreaRadius = 0;  // squared world units
  float MovementSpeed = 2;
  std::string AvatarSprite, LockedAvatarSprite;
  CardCurve DamageCurve, HitPointCurve, HitSpeedCurve;
  std::string Target;

  CardConfig() = default;

  int GetDamage(int level) const { return RoundHalfToEven(DamageCurve.Evaluate(float(level)) * 100.0f); }
  int GetHitpoint(int level) const { return RoundHalfToEven(HitPointCurve.Evaluate(float(level)) * 100.0f); }
  int GetHitSpeed(int level) const { return RoundHalfToEven(HitSpeedCurve.Evaluate(float(level)) * 100.0f); }

  // Power of the card at `level` (single precision, terms added in order).
  float PowerAt(int level) const;
  // Fills the power list for levels 1 ... MaxLevel; done once when the card is created.
  void CalculatePowers();
  const std::vector<float>& Powers() const { return _powers; }
  // The level whose power first exceeds `power`; MaxLevel when none does.
  int GetCardLevelWithPower(float power) const;

  int GetUnlockCost() const { return 100 * Id + 100; }
  // Gold to raise the card from `level` to `level` + 1.
  static int UpgradeCost(int level);
  int GetUpgradeCost(int level) const { return UpgradeCost(level); }

  // Replaces the stored powers (tests of the level search).
  void SetPowersForTest(std::vector<float> powers) { _powers = std::move(powers); }

 private:
  std::vector<float> _powers;
};

constexpr int kCardCount = 9;

// Reads the nine cards from JSON text; card n must carry "Id" n. On failure
// returns nothing and `error` names the source, the card and the key.
std::optional<std::vector<CardConfig>> ParseCardConfigs(const std::string& text, const std::string& source,
                                                        std::string* error);
// The card data of the game (resource "cards"), powers calculated.
std::optional<std::vector<CardConfig>> LoadCardConfigs(std::string* error);

}  // namespace fh
