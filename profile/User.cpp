/*
 * Turns player and settings records into compact JSON text and back. One visitor function per
 * record lists its fields, and both the writer and the reader go through it, so the two directions
 * share the same keys and order. Parsing starts from a default record, leaves fields missing from
 * the text at their defaults and stops at the first bad value, in which case no record is
 * returned. A parsed user is also clamped to fixed ranges before it is handed out.
 */
#include "profile/User.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/resources/JsonText.h"

namespace fh {

namespace {

using nlohmann::json;

// Every field once, in stored order. `U` is User or const User.
template <typename U, typename F>
void VisitUser(U& u, F&& f) {
  // The key strings are the stored format. If one is renamed, records saved before no longer match
  // it and the field silently loads as its default. A new field needs a line here to be both saved
  // and loaded.
  f("UserId", u.UserId);
  f("Nickname", u.Nickname);
  f("Gold", u.Gold);
  f("SessionCount", u.SessionCount);
  f("IsAdsRemoved", u.IsAdsRemoved);
  f("BestScore", u.BestScore);
  f("Level", u.Level);
  f("IsFirstLevelEventSent", u.IsFirstLevelEventSent);
  f("IsFirstSession", u.IsFirstSession);
  f("FirstOpenVersion", u.FirstOpenVersion);
  f("LastPlayedLevel", u.LastPlayedLevel);
  f("AbGroup", u.AbGroup);
  f("BattleLevel", u.BattleLevel);
  f("WeaponInventory", u.WeaponInventory);
  f("OutfitInventory", u.OutfitInventory);
  f("ShieldInventory", u.ShieldInventory);
  f("SelectedWeapon", u.SelectedWeapon);
  f("SelectedOutfit", u.SelectedOutfit);
  f("SelectedShield", u.SelectedShield);
  f("IsRateUsSubmitted", u.IsRateUsSubmitted);
  f("LastFreeSpinTime", u.LastFreeSpinTime);
  f("PowerUpArmyCount", u.PowerUpArmyCount);
  f("PowerUpFreezeCount", u.PowerUpFreezeCount);
  f("StarChest", u.StarChest);
  f("LevelChest", u.LevelChest);
  f("NoAdsPurchased", u.NoAdsPurchased);
  f("SpecialBundlePurchased", u.SpecialBundlePurchased);
  f("LimitedTime", u.LimitedTime);
  f("FreeGoldTime", u.FreeGoldTime);
  f("UpgradeLevel", u.UpgradeLevel);
  f("IsLastLevelWin", u.IsLastLevelWin);
  f("LastUpgradeLevel", u.LastUpgradeLevel);
  f("DifficultyLevel", u.DifficultyLevel);
  f("AdRevenue", u.AdRevenue);
  f("AdRevenueEventCount", u.AdRevenueEventCount);
  f("AdRevenueEventCount10Cent", u.AdRevenueEventCount10Cent);
  f("IsTrackingAllowed", u.IsTrackingAllowed);
  f("HasConsentIOS14", u.HasConsentIOS14);
  f("RegisterTime", u.RegisterTime);
  f("Life", u.Life);
  f("LostTime", u.LostTime);
  f("IsUserInGame", u.IsUserInGame);
  f("Country", u.Country);
  f("CountryName", u.CountryName);
  f("PiggyBankGold", u.PiggyBankGold);
  f("CardInventory", u.CardInventory);
  f("SelectedCardId", u.SelectedCardId);
  f("LastUpgradeRewardedTime", u.LastUpgradeRewardedTime);
  f("InterstitialCount", u.InterstitialCount);
  f("RewardedCount", u.RewardedCount);
  f("TotalRevenue", u.TotalRevenue);
  f("IAPRevenue", u.IAPRevenue);
  f("TimeEventCount", u.TimeEventCount);
  f("BoosterLightningCount", u.BoosterLightningCount);
  f("BoosterManaCount", u.BoosterManaCount);
  f("IsLightningBoosterSelected", u.IsLightningBoosterSelected);
  f("IsManaBoosterSeleceted", u.IsManaBoosterSeleceted);
  f("FirstRewardedTimeInDay", u.FirstRewardedTimeInDay);
  f("TotalRewardedInDay", u.TotalRewardedInDay);
  f("DrawAreaAbStatus", u.DrawAreaAbStatus);
}

template <typename S, typename F>
void VisitSettings(S& s, F&& f) {
  // As with VisitUser, S is const when writing and non-const when reading.
  f("IsAudioMuted", s.IsAudioMuted);
  f("IsVibrateMuted", s.IsVibrateMuted);
}

// ---- writing ----

class Writer {
 public:
  // The constructor opens the object and Finish closes it, so the text is valid JSON only after
  // Finish has been called once.
  explicit Writer(std::string& out) : out_(out) { out_.push_back('{'); }
  void Finish() { out_.push_back('}'); }

  template <typename T>
  void operator()(const char* key, const T& value) {
    // The comma goes before each field but the first, giving for example
    // {"IsAudioMuted":false,"IsVibrateMuted":true}.
    if (!first_) out_.push_back(',');
    first_ = false;
    out_.push_back('"');
    out_ += key;  // field names need no escaping
    out_ += "\":";
    Put(value);
  }

 private:
  void Put(int v) {
    // The longest int, -2147483648, takes 11 characters. to_chars adds no terminator, so the
    // append below relies on the returned end pointer.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Put(bool v) { out_ += v ? "true" : "false"; }
  void Put(double v) {
    if (!std::isfinite(v)) v = 0;  // JSON has no NaN or infinity
    // The shortest form of a double needs at most 24 characters. A whole value such as 1.0 comes
    // out as 1, which the reader accepts because it takes any JSON number for a double.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form that reads back exactly
    out_.append(buf, r.ptr);
  }
  // The library does the quoting and escaping. With the replace handler, invalid UTF-8 becomes the
  // replacement character; the default handler would throw and the record could not be saved.
  void Put(const std::string& v) { out_ += json(v).dump(-1, ' ', false, json::error_handler_t::replace); }
  void Put(const std::vector<int>& v) {
    out_.push_back('[');
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out_.push_back(',');
      Put(v[i]);
    }
    out_.push_back(']');
  }
  void Put(const std::vector<CardModel>& v) {
    out_.push_back('[');
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out_.push_back(',');
      out_ += "{\"Id\":";
      Put(v[i].Id);
      out_ += ",\"UpgradeLevel\":";
      Put(v[i].UpgradeLevel);
      out_.push_back('}');
    }
    out_.push_back(']');
  }

  std::string& out_;
  bool first_ = true;
};

// ---- reading ----

class Reader {
 public:
  // Only a reference is kept, so the parsed document must outlive the reader.
  explicit Reader(const json& j) : j_(j) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  template <typename T>
  void operator()(const char* key, T& field) {
    // After the first error the remaining fields are skipped, so the message names the earliest
    // bad field in visiting order.
    if (!ok()) return;
    auto it = j_.find(key);
    // A missing key is not an error: records saved before a field existed still load.
    if (it == j_.end()) return;
    std::string why;
    if (!Get(*it, field, why)) error_ = std::string("\"") + key + "\" " + why + ", got " + Shown(*it);
  }

 private:
  static std::string Shown(const json& v) { return JsonShown(v, 43); }
  static bool Get(const json& v, int& out, std::string& why) {
    if (v.is_number_integer()) {
      // Unsigned values are compared as unsigned. Read as int64_t, 18446744073709551615 would turn
      // into -1 and pass the range test. 3000000000 is refused here because it exceeds 2147483647.
      if (v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                 : (v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    v.get<int64_t>() <= std::numeric_limits<int>::max())) {
        out = static_cast<int>(v.get<int64_t>());
        return true;
      }
      why = "is outside the 32-bit integer range";
      return false;
    }
    if (v.is_number_float()) {
      double d = v.get<double>();
      // Accepts a whole number written as a float: 20.0 or 2e1 gives 20, while 20.5 falls through
      // to the error. The range is tested before the cast because converting an out-of-range
      // double to int is undefined.
      if (d == std::floor(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
        out = static_cast<int>(d);
        return true;
      }
    }
    why = "must be a whole number";
    return false;
  }
  static bool Get(const json& v, bool& out, std::string& why) {
    if (!v.is_boolean()) {
      why = "must be true or false";
      return false;
    }
    out = v.get<bool>();
    return true;
  }
  static bool Get(const json& v, double& out, std::string& why) {
    if (!v.is_number()) {
      why = "must be a number";
      return false;
    }
    out = v.get<double>();
    return true;
  }
  static bool Get(const json& v, std::string& out, std::string& why) {
    if (v.is_null()) {
      out.clear();  // an absent string is written as ""
      return true;
    }
    if (!v.is_string()) {
      why = "must be a string";
      return false;
    }
    out = v.get<std::string>();
    return true;
  }
  static bool Get(const json& v, std::vector<int>& out, std::string& why) {
    if (!v.is_array()) {
      why = "must be a list of whole numbers";
      return false;
    }
    // Entries are gathered in a local list and moved out only when all are good, so a failure
    // leaves the field untouched and a success replaces its former content.
    std::vector<int> r;
    for (auto& e : v) {
      int x;
      if (!Get(e, x, why)) {
        why = "must be a list of whole numbers";
        return false;
      }
      r.push_back(x);
    }
    out = std::move(r);
    return true;
  }
  static bool Get(const json& v, std::vector<CardModel>& out, std::string& why) {
    if (!v.is_array()) {
      why = "must be a list of cards";
      return false;
    }
    std::vector<CardModel> r;
    for (auto& e : v) {
      if (!e.is_object()) {
        why = "must be a list of {\"Id\",\"UpgradeLevel\"} objects";
        return false;
      }
      CardModel c;
      // The pointers lead into c, so each value found lands directly in the card. A key missing
      // from the object keeps the CardModel default, and a bad one gives a message such as: has a
      // card whose "Id" must be a whole number.
      for (auto [k, field] : {std::pair<const char*, int*>{"Id", &c.Id}, {"UpgradeLevel", &c.UpgradeLevel}}) {
        auto it = e.find(k);
        if (it != e.end() && !Get(*it, *field, why)) {
          why = std::string("has a card whose \"") + k + "\" " + why;
          return false;
        }
      }
      r.push_back(c);
    }
    out = std::move(r);
    return true;
  }

  const json& j_;
  std::string error_;
};

// Shared by both record types: visit connects the record to the reader, and what opens each error
// message. The error string is written only on failure.
template <typename Rec, typename Visit>
std::optional<Rec> ParseRecord(const std::string& text, std::string* error, const char* what, Visit visit) {
  std::string why;
  auto doc = ParseJsonSafe(text, &why);
  if (!doc) {
    if (error) *error = std::string(what) + " is not valid JSON: " + why;
    return std::nullopt;
  }
  const json& j = *doc;
  // A key lookup in an array or a number finds nothing, so without this check such text would load
  // as a record full of defaults.
  if (!j.is_object()) {
    if (error) *error = std::string(what) + " is not a JSON object";
    return std::nullopt;
  }
  Rec rec;
  Reader r(j);
  visit(rec, r);
  if (!r.ok()) {
    if (error) *error = std::string(what) + ": " + r.error();
    return std::nullopt;
  }
  return rec;
}

}  // namespace

std::string SerializeUser(const User& user) {
  std::string out;
  // Room for a typical append run without regrowing; it is not a limit on the length.
  out.reserve(1600);
  Writer w(out);
  VisitUser(user, w);
  w.Finish();
  return out;
}

std::optional<User> ParseUser(const std::string& text, std::string* error) {
  // The lambda is needed because VisitUser is a template and cannot be passed by name alone.
  auto u = ParseRecord<User>(text, error, "user record", [](User& u, Reader& r) { VisitUser(u, r); });
  // Out-of-range numbers that fit an int do not reject the record; they are pulled into range. A
  // stored Level of -5 loads as 1.
  if (u) ClampUser(*u);
  return u;
}

// Returns true when at least one value had to be changed; a second call on the same record returns
// false.
bool ClampUser(User& u) {
  bool changed = false;
  auto clamp = [&](int& v, int lo, int hi) {
    int c = std::clamp(v, lo, hi);
    changed |= c != v;
    v = c;
  };
  // The lower bound is negative, so a count of -3 stays -3; only the magnitude is limited.
  for (int* count : {&u.Gold, &u.PiggyBankGold, &u.PowerUpArmyCount, &u.PowerUpFreezeCount, &u.BoosterLightningCount,
                     &u.BoosterManaCount, &u.StarChest, &u.LevelChest})
    clamp(*count, -kRecordMaxCount, kRecordMaxCount);
  clamp(u.Level, 1, kRecordMaxCount);  // a Level of 0 or below would never start a battle
  clamp(u.LastUpgradeLevel, -kRecordMaxCount, kRecordMaxCount);
  // Unlike the counts, this one stops at zero: -2 becomes 0.
  clamp(u.DifficultyLevel, 0, kRecordMaxDifficulty);
  for (CardModel& c : u.CardInventory) clamp(c.UpgradeLevel, -kRecordMaxCount, kRecordMaxCount);
  return changed;
}

std::string SerializeViveSettings(const ViveSettings& settings) {
  std::string out;
  Writer w(out);
  VisitSettings(settings, w);
  w.Finish();
  return out;
}

std::optional<ViveSettings> ParseViveSettings(const std::string& text, std::string* error) {
  // No clamping follows, since both fields are plain switches with no range to keep.
  return ParseRecord<ViveSettings>(text, error, "settings record",
                                   [](ViveSettings& s, Reader& r) { VisitSettings(s, r); });
}

}  // namespace fh
