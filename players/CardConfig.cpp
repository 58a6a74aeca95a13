/*
 * Turns the card JSON into checked CardConfig objects and computes their statistics.
 * LoadCardConfigs reads the text and ParseCardConfigs builds each card through the Need helpers,
 * which throw CardError on a bad value; the parser catches it and returns nothing, so one bad card
 * rejects the whole list. The curves feed damage, hit points and hit speed, PowerAt weighs these
 * into one number, and CalculatePowers stores it per level. GetCardLevelWithPower searches that
 * stored list, so it has to be filled first.
 */
#include "players/CardConfig.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace fh {

float CardCurve::Evaluate(float level) const {
  if (keys_.empty()) return 0;
  if (level <= keys_.front().Level) return keys_.front().Value;
  if (level >= keys_.back().Level) return keys_.back().Value;
  for (size_t i = 1; i < keys_.size(); ++i) {
    const Key& a = keys_[i - 1];
    const Key& b = keys_[i];
    if (level <= b.Level) {
      // With keys (1, 2) and (5, 4), level 2 gives t = 0.25 and the value 2.5. Rising levels keep
      // the divisor above 0.
      float t = (level - a.Level) / (b.Level - a.Level);
      return a.Value + (b.Value - a.Value) * t;
    }
  }
  return keys_.back().Value;
}

int RoundHalfToEven(float value) {
  float lower = std::floor(value);
  float frac = value - lower;
  if (frac > 0.5f) return static_cast<int>(lower) + 1;
  if (frac < 0.5f) return static_cast<int>(lower);
  // Exactly half: an odd lower neighbour moves up to the even one. This holds below zero too: -2.5
  // has the lower neighbour -3 and gives -2.
  int l = static_cast<int>(lower);
  return (l % 2 == 0) ? l : l + 1;
}

// The curve values arrive times 100 and rounded. Damage 50, hit points 200, hit speed 100 and
// radius 0 give 118 + 62 + 520 + 105.3 = 805.3. A radius below 1 counts as 1, so the last term is
// at least 105.3.
float CardConfig::PowerAt(int level) const {
  float p = 2.36f * static_cast<float>(GetDamage(level));
  p += 0.31f * static_cast<float>(GetHitpoint(level));
  p += 5.2f * static_cast<float>(GetHitSpeed(level));
  p += 105.3f * std::max(1.0f, DamageAreaRadius);
  return p;
}

void CardConfig::CalculatePowers() {
  _powers.clear();
  for (int level = 1; level <= MaxLevel; ++level) _powers.push_back(PowerAt(level));
}

// Index i holds the power of level i + 1. With powers 300, 350 and 420, asking for 350 gives level
// 3, because an equal power does not exceed it.
int CardConfig::GetCardLevelWithPower(float power) const {
  for (size_t i = 0; i < _powers.size(); ++i) {
    Log::Info("Max Power: ", power);
    Log::Info("Compared Power: ", _powers[i]);
    if (power < _powers[i]) return static_cast<int>(i) + 1;
  }
  return MaxLevel;
}

int CardConfig::UpgradeCost(int level) {
  static constexpr int kCosts[] = {80, 200, 400, 800, 2000, 3000, 4000, 6000, 8000};
  // Level 1 costs 80 and level 9 costs 8000; any level outside that range, 0 and below included,
  // costs 40000.
  if (level >= 1 && level <= 9) return kCosts[level - 1];
  return 40000;
}

namespace {

using nlohmann::json;

// Carries a validation message up to ParseCardConfigs, which catches it.
struct CardError {
  std::string message;
};

const json& Need(const json& card, const char* key, const std::string& where) {
  auto it = card.find(key);
  if (it == card.end()) throw CardError{where + ": missing key \"" + key + "\""};
  return *it;
}

int NeedInt(const json& card, const char* key, const std::string& where, int min) {
  const json& v = Need(card, key, where);
  // A number written as 3.0 is a float to the JSON library and is refused here.
  if (!v.is_number_integer()) throw CardError{where + ": \"" + key + "\" must be an integer, got " + v.dump()};
  int i = v.get<int>();
  if (i < min)
    throw CardError{where + ": \"" + key + "\" must be at least " + std::to_string(min) + ", got " + v.dump()};
  return i;
}

float NeedFloat(const json& card, const char* key, const std::string& where) {
  const json& v = Need(card, key, where);
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
    throw CardError{where + ": \"" + key + "\" must be a number of at least 0, got " + v.dump()};
  return v.get<float>();
}

std::string NeedString(const json& card, const char* key, const std::string& where) {
  const json& v = Need(card, key, where);
  if (!v.is_string()) throw CardError{where + ": \"" + key + "\" must be a string, got " + v.dump()};
  return v.get<std::string>();
}

// Only absence is forgiven: a key that is present with another type still fails.
std::string OptString(const json& card, const char* key, const std::string& where) {
  if (!card.contains(key)) return {};
  return NeedString(card, key, where);
}

CardCurve NeedCurve(const json& card, const char* key, const std::string& where) {
  const json& v = Need(card, key, where);
  std::string bad = where + ": \"" + key + "\" must be a list of [level, value] pairs with rising levels";
  if (!v.is_array() || v.empty()) throw CardError{bad + ", got " + v.dump()};
  std::vector<CardCurve::Key> keys;
  for (const json& k : v) {
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number() ||
        !std::isfinite(k[0].get<double>()) || !std::isfinite(k[1].get<double>()) || k[1].get<double>() < 0)
      throw CardError{bad + ", got " + k.dump()};
    CardCurve::Key key{k[0].get<float>(), k[1].get<float>()};
    // Compared after narrowing to float, so two levels that become equal as floats are refused
    // too; Evaluate divides by their difference.
    if (!keys.empty() && key.Level <= keys.back().Level) throw CardError{bad + ", got " + v.dump()};
    keys.push_back(key);
  }
  return CardCurve(std::move(keys));
}

}  // namespace

std::optional<std::vector<CardConfig>> ParseCardConfigs(const std::string& text, const std::string& source,
                                                        std::string* error) {
  try {
    json doc = json::parse(text);
    if (!doc.is_object() || !doc.contains("Cards") || !doc["Cards"].is_array())
      throw CardError{source + ": expected an object with a \"Cards\" list"};
    const json& list = doc["Cards"];
    if (list.size() != kCardCount)
      throw CardError{source + ": \"Cards\" must hold " + std::to_string(kCardCount) + " cards, got " +
                      std::to_string(list.size())};
    std::vector<CardConfig> cards;
    for (size_t i = 0; i < list.size(); ++i) {
      const json& c = list[i];
      std::string where = source + ": card " + std::to_string(i);
      if (!c.is_object()) throw CardError{where + ": expected an object"};
      CardConfig cfg;
      cfg.Id = NeedInt(c, "Id", where, 0);
      // CardConfigOf finds a card by its index, so Id and place must agree.
      if (cfg.Id != static_cast<int>(i))
        throw CardError{where + ": \"Id\" must be " + std::to_string(i) + " (its place in the list), got " +
                        std::to_string(cfg.Id)};
      cfg.Name = NeedString(c, "Name", where);
      cfg.UnlocksAtLevel = NeedInt(c, "UnlocksAtLevel", where, 1);
      cfg.ManaCost = NeedInt(c, "ManaCost", where, 1);
      cfg.MaxLevel = NeedInt(c, "MaxLevel", where, 1);
      cfg.AttackDistance = NeedFloat(c, "AttackDistance", where);
      cfg.DamageAreaRadius = NeedFloat(c, "DamageAreaRadius", where);
      cfg.MovementSpeed = NeedFloat(c, "MovementSpeed", where);
      cfg.AvatarSprite = OptString(c, "AvatarSprite", where);
      cfg.LockedAvatarSprite = OptString(c, "LockedAvatarSprite", where);
      cfg.Target = NeedString(c, "Target", where);
      cfg.DamageCurve = NeedCurve(c, "DamageCurve", where);
      cfg.HitPointCurve = NeedCurve(c, "HitPointCurve", where);
      cfg.HitSpeedCurve = NeedCurve(c, "HitSpeedCurve", where);
      // Comes last because it reads the curves, the radius and MaxLevel.
      cfg.CalculatePowers();
      cards.push_back(std::move(cfg));
    }
    return cards;
  } catch (const json::exception& e) {
    if (error) *error = source + ": not valid JSON (" + e.what() + ")";
  } catch (const CardError& e) {
    if (error) *error = e.message;
  }
  return std::nullopt;
}

std::optional<std::vector<CardConfig>> LoadCardConfigs(std::string* error) {
  auto text = Resources::LoadText("cards", error);
  if (!text) return std::nullopt;
  return ParseCardConfigs(*text, "cards.json", error);
}

}  // namespace fh
