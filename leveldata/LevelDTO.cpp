/*
 * Turns level records from JSON into LevelDTO and back, refusing what breaks the limits with one
 * message. Text goes through ParseJsonText and then LevelDTOFromJson, where a Reader wraps each
 * object, copies the known keys into the struct and hands its key path down to the readers of
 * array entries. The first fault ends the whole read, so a caller gets a complete record or
 * nothing. Reading checks types, sizes and ranges; whether a battle can be fought on the record is
 * left to a separate call of ValidateLevelDTO. Writing squeezes floats into the range the reader
 * accepts.
 */
#include "leveldata/LevelDTO.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "engine/core/Paths.h"
#include "engine/resources/JsonText.h"
#include "leveldata/LevelJson.h"

namespace fh {
namespace {

using nlohmann::json;

// The cast to int keeps decimals out of the message: it reads "a number outside -100000..100000",
// where to_string of the double would add ".000000".
const std::string kNumberRange = "a number outside -" + std::to_string(static_cast<int>(kMaxLevelNumber)) + ".." +
                                 std::to_string(static_cast<int>(kMaxLevelNumber));
const std::string kSideRange = "outside 0.." + std::to_string(kMaxGridSide);

std::string Shown(const json& v) { return JsonShown(v); }

// Reads keys of one object; the first fault is kept in `error`.
class Reader {
 public:
  // The object is held by reference and must outlive the reader. `error` may be null; then ok()
  // alone tells of a fault.
  Reader(const json& obj, std::string source, std::string path, std::string* error)
      : obj_(obj), source_(std::move(source)), path_(std::move(path)), error_(error) {}

  // Once false it stays false: Find then returns null for every later key, so the remaining reads
  // do nothing and cannot overwrite the first message. That is why callers may read a run of keys
  // and test once at the end.
  bool ok() const { return ok_; }

  // Leaves `out` untouched when the key is missing, so the struct's default stands. An explicit
  // null is a fault here, unlike in Array, and so is 3.0, which the parser holds as a
  // floating-point number.
  void Int(const char* key, int& out) {
    const json* v = Find(key);
    if (!v) return;
    if (v->is_number_integer()) {
      long long x = v->get<long long>();
      if (x >= INT_MIN && x <= INT_MAX) {
        out = static_cast<int>(x);
        return;
      }
      Fail(key, *v, "a whole number out of range");
      return;
    }
    Fail(key, *v, "expected a whole number");
  }
  // Takes whole numbers as well as decimals. The limit is tested on the double, before narrowing:
  // 100000.001 is refused although the nearest float is exactly 100000.
  void Float(const char* key, float& out) {
    const json* v = Find(key);
    if (!v) return;
    if (v->is_number()) {
      double d = v->get<double>();
      if (std::isfinite(d) && std::fabs(d) <= kMaxLevelNumber) {
        out = static_cast<float>(d);
        return;
      }
      Fail(key, *v, kNumberRange.c_str());
      return;
    }
    Fail(key, *v, "expected a number");
  }
  // Null, a missing key and a missing array are the same.
  const json* Array(const char* key, size_t maxSize) {
    const json* v = Find(key);
    // A null result means either absent or refused, so callers must test ok() before they take it
    // for an empty list.
    if (!v || v->is_null()) return nullptr;
    if (!v->is_array()) {
      Fail(key, *v, "expected an array");
      return nullptr;
    }
    // The limit is inclusive: with a maximum of 256, 256 entries pass and 257 are refused before
    // one of them is read.
    if (v->size() > maxSize) {
      Fail(key, *v, ("more than " + std::to_string(maxSize) + " entries").c_str());
      return nullptr;
    }
    return v;
  }
  void Side(const char* key, int& out) {
    Int(key, out);
    // A missing key leaves `out` at the caller's starting 0, which is in range. So obj_[key] runs
    // only for a key that exists, which operator[] on a const object requires.
    if (ok_ && (out < 0 || out > kMaxGridSide)) Fail(key, obj_[key], kSideRange.c_str());
  }
  // Quotes the key and appends it to the path of the enclosing object. With the path levels[3],
  // the key Buildings gives levels[3]."Buildings"; the caller adds [2], and a reader on that entry
  // reports levels[3]."Buildings"[2]."Level".
  std::string KeyPath(const char* key) const {
    return (path_.empty() ? "" : path_ + ".") + "\"" + key + "\"";
  }

 private:
  const json* Find(const char* key) {
    if (!ok_) return nullptr;
    auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
  }
  void Fail(const char* key, const json& v, const char* what) {
    ok_ = false;
    if (error_) *error_ = source_ + ": key " + KeyPath(key) + " = " + Shown(v) + ": " + what;
  }

  const json& obj_;
  std::string source_, path_;
  std::string* error_;
  bool ok_ = true;
};

// True means refused. Call it before building a Reader: find() on a JSON value that is not an
// object reports every key as missing, so a bare number would otherwise pass as a record full of
// zeros.
bool NotObject(const json& j, const std::string& source, const std::string& where, std::string* error) {
  if (j.is_object()) return false;
  if (error) *error = source + ": " + (where.empty() ? "the record" : where) + " = " + Shown(j) + ": expected an object";
  return true;
}

// Appends to `out` as it goes, so after a failure the entries before the bad one are still in it;
// the caller drops the whole record then. An absent array is a success that adds nothing.
bool ReadBorders(Reader& r, const char* key, const std::string& source, std::vector<BorderDTO>& out,
                 std::string* error) {
  const json* arr = r.Array(key, kMaxLevelBorders);
  if (!r.ok()) return false;
  if (!arr) return true;
  for (size_t i = 0; i < arr->size(); ++i) {
    std::string where = r.KeyPath(key) + "[" + std::to_string(i) + "]";
    const json& e = (*arr)[i];
    if (NotObject(e, source, where, error)) return false;
    BorderDTO b;
    Reader br(e, source, where, error);
    br.Float("PX", b.PX), br.Float("PY", b.PY), br.Float("PZ", b.PZ);
    br.Float("RX", b.RX), br.Float("RY", b.RY), br.Float("RZ", b.RZ);
    br.Float("SX", b.SX), br.Float("SY", b.SY), br.Float("SZ", b.SZ);
    // The entry's reader has already written the message, but the outer reader `r` still says ok,
    // so the failure has to be passed on by returning here.
    if (!br.ok()) return false;
    out.push_back(b);
  }
  return true;
}

}  // namespace

// Goes through text: to_chars gives the shortest digits that identify the float, and strtod reads
// them as a double. For 0.1f the buffer holds "0.1" and the result is the double 0.1, which the
// JSON writer prints just as short. to_chars adds no terminator, and strtod needs one.
double FloatForJson(float f) {
  if (!std::isfinite(f)) return 0;  // JSON has no infinity or NaN: it would be written as null
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// Scalars come first, then the three arrays. The half-filled record is local, so an early return
// leaves the caller with nothing but the message.
std::optional<LevelDTO> LevelDTOFromJson(const json& j, const std::string& source, const std::string& where,
                                         std::string* error) {
  if (NotObject(j, source, where, error)) return std::nullopt;
  LevelDTO l;
  Reader r(j, source, where, error);
  r.Int("LevelId", l.LevelId);
  r.Float("GridScale", l.GridScale);
  r.Side("GridHeight", l.GridHeight);
  r.Side("GridWidth", l.GridWidth);
  r.Float("GridOffsetX", l.GridOffsetX);
  r.Float("GridOffsetZ", l.GridOffsetZ);
  r.Float("GridOffset", l.GridOffset);
  r.Float("CameraZoom", l.CameraZoom);
  r.Float("BotAttackRate", l.BotAttackRate);
  r.Float("BotUpgradeRate", l.BotUpgradeRate);
  r.Float("BotWaitRate", l.BotWaitRate);
  r.Float("CheatRate", l.CheatRate);
  if (!r.ok()) return std::nullopt;
  const json* buildings = r.Array("Buildings", kMaxLevelBuildings);
  if (!r.ok()) return std::nullopt;
  if (buildings) {
    for (size_t i = 0; i < buildings->size(); ++i) {
      // The index becomes part of the path, so a fault in the third building is reported under
      // "Buildings"[2].
      std::string at = r.KeyPath("Buildings") + "[" + std::to_string(i) + "]";
      const json& e = (*buildings)[i];
      if (NotObject(e, source, at, error)) return std::nullopt;
      BuildingDTO b;
      Reader br(e, source, at, error);
      br.Int("Level", b.Level);
      br.Int("Color", b.Color);
      br.Float("PX", b.PX), br.Float("PY", b.PY), br.Float("PZ", b.PZ);
      if (!br.ok()) return std::nullopt;
      l.Buildings.push_back(b);
    }
  }
  if (!ReadBorders(r, "Borders", source, l.Borders, error)) return std::nullopt;
  if (!ReadBorders(r, "BorderCylinders", source, l.BorderCylinders, error)) return std::nullopt;
  return l;
}

std::optional<json> ParseJsonText(const std::string& text, const std::string& source, std::string* error) {
  std::string why;
  auto j = ParseJsonSafe(text, &why);
  if (!j && error) *error = source + ": " + why;
  return j;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string* error) {
  std::string text, why;
  if (!ReadFile(path, text, &why)) {
    if (error) *error = why;
    return std::nullopt;
  }
  return text;
}

// The empty `where` makes key paths start at the record itself, and NotObject then speaks of "the
// record".
std::optional<LevelDTO> ParseLevelDTO(const std::string& text, const std::string& source, std::string* error) {
  auto j = ParseJsonText(text, source, error);
  if (!j) return std::nullopt;
  return LevelDTOFromJson(*j, source, "", error);
}

// Stops at the first rule broken. The empty list is tested first, because it would otherwise be
// reported as lacking a Blue building.
bool ValidateLevelDTO(const LevelDTO& level, int buildingLevels, const std::string& source, std::string* error) {
  auto fail = [&](std::string msg) {
    if (error) *error = source + ": " + std::move(msg);
    return false;
  };
  if (level.Buildings.empty())
    return fail("key \"Buildings\" holds no building: a level needs at least one");
  for (size_t i = 0; i < level.Buildings.size(); ++i) {
    const BuildingDTO& b = level.Buildings[i];
    std::string at = "key \"Buildings\"[" + std::to_string(i) + "].";
    // Levels count from 0: with buildingLevels 5, level 4 passes and 5 is refused.
    if (b.Level < 0 || b.Level >= buildingLevels)
      return fail(at + "\"Level\" = " + std::to_string(b.Level) + ": outside 0.." + std::to_string(buildingLevels - 1));
    if (b.Color < 0 || b.Color > 4)
      return fail(at + "\"Color\" = " + std::to_string(b.Color) + ": outside 0..4");
  }
  // A battle is won when Blue holds every building and lost when it holds
  // none: without a Blue building or without one of another side it could
  // never end.
  auto any = [&](auto pred) { return std::any_of(level.Buildings.begin(), level.Buildings.end(), pred); };
  if (!any([](const BuildingDTO& b) { return b.Color == 0; }))
    return fail("key \"Buildings\" holds no Blue building (\"Color\" 0): the battle could never end");
  if (!any([](const BuildingDTO& b) { return b.Color != 0; }))
    return fail("key \"Buildings\" holds only Blue buildings (\"Color\" 0): the battle could never end");
  // A tile takes two grid units each way and the halves are rounded down: 3 by 3 gives 1 tile,
  // while 1 by 64 gives 0 * 32 = 0 and is refused.
  if ((level.GridWidth / 2) * (level.GridHeight / 2) <= 0)
    return fail("keys \"GridWidth\" = " + std::to_string(level.GridWidth) + " and \"GridHeight\" = " +
                std::to_string(level.GridHeight) + " give no tile: a level needs at least 2 by 2");
  return true;
}

// ordered_json keeps keys in the order they are first assigned, so the order of the statements
// below is the key order of the output. Moving one changes the written text.
nlohmann::ordered_json LevelDTOToJson(const LevelDTO& l) {
  using oj = nlohmann::ordered_json;
  // Only what the reader takes back: infinity and NaN become 0, the rest
  // stays within the accepted range.
  auto Stored = [](float f) {
    // Has to come before the clamp, which would turn infinity into 100000 and let NaN through. A
    // finite 250000 is stored as 100000.
    if (!std::isfinite(f)) return 0.0;
    return FloatForJson(static_cast<float>(std::clamp<double>(f, -kMaxLevelNumber, kMaxLevelNumber)));
  };
  auto border = [&](const BorderDTO& b) {
    oj o;
    o["PX"] = Stored(b.PX), o["PY"] = Stored(b.PY), o["PZ"] = Stored(b.PZ);
    o["RX"] = Stored(b.RX), o["RY"] = Stored(b.RY), o["RZ"] = Stored(b.RZ);
    o["SX"] = Stored(b.SX), o["SY"] = Stored(b.SY), o["SZ"] = Stored(b.SZ);
    return o;
  };
  oj o;
  o["LevelId"] = l.LevelId;
  o["GridScale"] = Stored(l.GridScale);
  o["GridHeight"] = l.GridHeight;
  o["GridWidth"] = l.GridWidth;
  o["GridOffsetX"] = Stored(l.GridOffsetX);
  o["GridOffsetZ"] = Stored(l.GridOffsetZ);
  o["GridOffset"] = Stored(l.GridOffset);
  o["CameraZoom"] = Stored(l.CameraZoom);
  o["BotAttackRate"] = Stored(l.BotAttackRate);
  o["BotUpgradeRate"] = Stored(l.BotUpgradeRate);
  o["BotWaitRate"] = Stored(l.BotWaitRate);
  o["CheatRate"] = Stored(l.CheatRate);
  // Made an array explicitly, because a default JSON value is null: a level without entries is
  // written as [] and not null.
  oj buildings = oj::array();
  for (const BuildingDTO& b : l.Buildings) {
    oj e;
    e["PX"] = Stored(b.PX), e["PY"] = Stored(b.PY), e["PZ"] = Stored(b.PZ);
    e["Color"] = b.Color;
    e["Level"] = b.Level;
    buildings.push_back(std::move(e));
  }
  o["Buildings"] = std::move(buildings);
  oj borders = oj::array(), posts = oj::array();
  for (const BorderDTO& b : l.Borders) borders.push_back(border(b));
  for (const BorderDTO& b : l.BorderCylinders) posts.push_back(border(b));
  o["Borders"] = std::move(borders);
  o["BorderCylinders"] = std::move(posts);
  return o;
}

std::string WriteLevelDTO(const LevelDTO& level) { return LevelDTOToJson(level).dump(); }

}  // namespace fh
