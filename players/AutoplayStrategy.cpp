/*
 * Chooses the autoplayer's next move from a snapshot and parses the options that tune the choice.
 * DecideAutoplay tries an upgrade first; if none qualifies it picks the enemy or neutral building
 * that is cheapest to take and sizes a purchase of units for it. A gesture of kind None means
 * wait. Nothing is kept between calls, so the same view and parameters give the same gesture, and
 * a caller may change the view and ask again.
 */
#include "players/AutoplayStrategy.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace fh {
namespace {

// The whole text must be the number: "12x", an empty value and a value too large for int all fail.
bool ParseInt(const std::string& v, int& out) {
  auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// stof throws on text that is no number and on overflow; both become false here. It also accepts
// "nan" and "inf", which Set has to turn away.
bool ParseFloat(const std::string& v, float& out) {
  try {
    size_t used = 0;
    out = std::stof(v, &used);
    return used == v.size();
  } catch (...) {
    return false;
  }
}

// Returns the squared distance, or the largest float with `index` untouched when there are no
// tiles. On a tie the earlier tile stays.
float NearestSqr(const std::vector<AutoplayTile>& tiles, Vec3 p, size_t* index = nullptr) {
  float best = std::numeric_limits<float>::max();
  for (size_t i = 0; i < tiles.size(); ++i) {
    float d = SqrDistance(tiles[i].Position, p);
    if (d < best) {
      best = d;
      if (index) *index = i;
    }
  }
  return best;
}

}  // namespace

// Looks the name up in tables of member pointers, so a new numeric option needs just a row with
// its minimum. A field is assigned only after its value has passed, so a refused value leaves the
// old setting in place.
bool AutoplayParams::Set(const std::string& name, const std::string& value, std::string* error) {
  struct IntField { const char* name; int AutoplayParams::*field; int min; };
  struct FloatField { const char* name; float AutoplayParams::*field; float min; };
  static const IntField ints[] = {
      {"save", &AutoplayParams::SaveUnits, 1},       {"burst", &AutoplayParams::MaxBurst, 1},
      {"extra", &AutoplayParams::ExtraUnits, 0},     {"reserve", &AutoplayParams::UpgradeReserve, 0},
      {"max-upgrade", &AutoplayParams::MaxUpgradeLevel, 0}, {"tap-below", &AutoplayParams::TapBelow, 1},
  };
  static const FloatField floats[] = {
      {"think", &AutoplayParams::ThinkInterval, 0.0f},
      {"distance-weight", &AutoplayParams::DistanceWeight, 0.0f},
      {"rich", &AutoplayParams::UpgradeRichFactor, 1.0f},
  };
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (auto& f : ints)
    if (name == f.name) {
      int v = 0;
      if (!ParseInt(value, v) || v < f.min)
        return fail("--ap-" + name + " needs an integer of at least " + std::to_string(f.min) + ", got \"" +
                    value + "\"");
      this->*f.field = v;
      return true;
    }
  for (auto& f : floats)
    if (name == f.name) {
      float v = 0;
      // Written as !(v >= f.min) because NaN compares false with everything and would slip past v
      // < f.min. The upper bound stops infinity.
      if (!ParseFloat(value, v) || !(v >= f.min) || v > 1e6f)
        return fail("--ap-" + name + " needs a number of at least " + std::to_string(f.min) + ", got \"" +
                    value + "\"");
      this->*f.field = v;
      return true;
    }
  if (name == "upgrades") {
    if (value != "on" && value != "off") return fail("--ap-upgrades needs on or off, got \"" + value + "\"");
    Upgrades = value == "on";
    return true;
  }
  return fail("unknown autoplayer option --ap-" + name);
}

const char* AutoplayParams::Help() {
  return "  --ap-think S            seconds between decisions while idle (0.2)\n"
         "  --ap-save N             wait until N units are affordable, unless the target needs fewer (10)\n"
         "  --ap-burst N            most units bought with one press (25)\n"
         "  --ap-extra N            units sent beyond what the target's health needs (5)\n"
         "  --ap-distance-weight W  health points one world unit of distance is worth (1.5)\n"
         "  --ap-rich F             upgrade only with F times the price in the purse (1)\n"
         "  --ap-reserve G          gold kept after an upgrade (0)\n"
         "  --ap-max-upgrade L      raise own buildings up to level L (4)\n"
         "  --ap-tap-below N        fewer units than N are tapped one by one, more are held (4)\n"
         "  --ap-upgrades on|off    whether to upgrade at all (on)\n";
}

AutoplayGesture DecideAutoplay(const AutoplayView& view, const AutoplayParams& p) {
  AutoplayGesture g;
  bool anyOwn = false;
  for (auto& b : view.Buildings) anyOwn |= b.Color == TeamColor::Blue;
  if (!anyOwn) return g;

  // Upgrade when rich: the lowest level first, then the one farthest from the enemy.
  if (p.Upgrades) {
    const AutoplayBuilding* best = nullptr;
    float bestSafety = 0;
    for (auto& b : view.Buildings) {
      if (b.Color != TeamColor::Blue || !b.Upgradable || b.Level >= p.MaxUpgradeLevel) continue;
      // Two separate tests on the purse. With 50 gold and a price of 40, a rich factor of 2 asks
      // for 80 and fails; with factor 1 and a reserve of 20 the 10 left over is too little.
      if (view.Gold < b.UpgradeCost * p.UpgradeRichFactor || view.Gold - b.UpgradeCost < p.UpgradeReserve) continue;
      // Distance to the nearest hostile building; Gray ones are no threat. With no hostile
      // building it stays at the maximum.
      float safety = std::numeric_limits<float>::max();
      for (auto& o : view.Buildings)
        if (o.Color != TeamColor::Blue && o.Color != TeamColor::Gray)
          safety = std::min(safety, SqrDistance(o.Position, b.Position));
      if (!best || b.Level < best->Level || (b.Level == best->Level && safety > bestSafety)) {
        best = &b;
        bestSafety = safety;
      }
    }
    if (best) {
      g.What = AutoplayGesture::Kind::TapBuilding;
      g.Building = best->Index;
      g.Point = best->Position;
      return g;
    }
  }

  // The price test also guards the division below.
  if (view.OwnTiles.empty() || view.UnitPrice <= 0 || view.Gold < view.UnitPrice) return g;

  // The weakest reachable building: its health plus how far our ground is from it.
  const AutoplayBuilding* target = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  size_t bestTile = 0;
  for (auto& b : view.Buildings) {
    if (b.Color == TeamColor::Blue) continue;
    size_t tile = 0;
    float d = std::sqrt(NearestSqr(view.OwnTiles, b.Position, &tile));
    // Lower is better. At weight 1.5, health 10 at distance 4 scores 11 + 6 = 17 and beats health
    // 5 at distance 10 with 6 + 15 = 21. The root is needed because the weight is per unit of
    // distance, not per unit squared.
    float score = static_cast<float>(std::max(b.Health, 0) + 1) + p.DistanceWeight * d;
    if (score < bestScore) {
      bestScore = score;
      target = &b;
      bestTile = tile;
    }
  }
  if (!target) return g;

  int needed = std::max(target->Health, 0) + 1 + p.ExtraUnits;
  int affordable = view.Gold / view.UnitPrice;
  // Saves up, but not beyond what the target takes. Health 10 needs 16 units, so with 120 gold at
  // price 10 the 12 affordable ones pass the threshold of 10 and all 12 are bought. Health 2 needs
  // 8, so 8 are enough.
  if (affordable < std::min(p.SaveUnits, needed)) return g;
  g.What = AutoplayGesture::Kind::Spawn;
  g.Building = target->Index;
  g.Point = view.OwnTiles[bestTile].Position;
  g.Units = std::min({affordable, needed, p.MaxBurst});
  return g;
}

}  // namespace fh
