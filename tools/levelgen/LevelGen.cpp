// levelgen: writes stored level files from the level design table
// (tools/levelgen/design.json): named layouts (field, building slots, walls,
// posts) and one row per level (layout, mirror, who owns which slot at what
// level, bot rates). Checks each level's geometry before writing it.
//
//   levelgen [--design FILE] [--out DIR] [--levels A-B] [--check]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "leveldata/LevelDTO.h"

namespace {

using nlohmann::json;

// Turns rows of the design table into level files. The fields and layouts are read into maps
// first, then Build puts each chosen row together and checks its geometry, and ValidateLevelDTO
// checks the result before it is written. There are two ways to fail: a level that does not pass
// hands back a text in `error` and is skipped while the others go on, but a mistake in the table
// or the arguments goes to Fail, which ends the run with code 2.
struct Slot {
  float x = 0, z = 0;
  char role = 'G';  // B player, G gray, O opponent
};
struct Wall {
  float x = 0, z = 0, ry = 0, length = 1;
};
struct Field {
  int w = 8, h = 12;
  float zoom = 1, offset = 0;
};
struct Layout {
  std::string field;
  std::vector<Slot> slots;
  std::vector<Wall> walls;
  std::vector<std::pair<float, float>> posts;
};

constexpr float kWallHeight = 0.6f, kWallThickness = 0.35f, kPost = 0.7f, kPostHeight = 0.5f;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "levelgen: %s\n", what.c_str());
  std::exit(2);
}

// Distance from (px, pz) to the wall's centre line. The wall's length runs
// along its local x axis, turned by ry degrees about y (clockwise seen from above).
float WallDistance(const Wall& w, float px, float pz) {
  float a = w.ry * 3.14159265f / 180.f;
  float dx = std::cos(a), dz = -std::sin(a);
  float rx = px - w.x, rz = pz - w.z;
  // The clamp keeps the nearest point on the wall itself. For a wall of length 4 at the origin
  // with ry 0, the point (3, 1) projects to 3, is held at 2, and so lies sqrt(1 + 1) = 1.41 away.
  float t = std::clamp(rx * dx + rz * dz, -w.length / 2, w.length / 2);
  float ex = rx - t * dx, ez = rz - t * dz;
  return std::sqrt(ex * ex + ez * ez);
}

std::map<std::string, Field> ReadFields(const json& j) {
  std::map<std::string, Field> out;
  for (auto& [name, f] : j.items()) out[name] = {f.at("w"), f.at("h"), f.at("zoom"), f.at("offset")};
  return out;
}

std::map<std::string, Layout> ReadLayouts(const json& j) {
  std::map<std::string, Layout> out;
  for (auto& [name, l] : j.items()) {
    Layout L;
    L.field = l.at("field");
    // Only the first character of the third entry counts as the role. Buildings are required in a
    // layout, walls and posts may be left out.
    for (auto& s : l.at("buildings")) L.slots.push_back({s.at(0), s.at(1), std::string(s.at(2)).at(0)});
    for (auto& w : l.value("walls", json::array())) L.walls.push_back({w.at(0), w.at(1), w.at(2), w.at(3)});
    for (auto& p : l.value("posts", json::array())) L.posts.push_back({p.at(0), p.at(1)});
    out[name] = L;
  }
  return out;
}

// Builds one level from its row; empty `error` when its geometry is sound.
fh::LevelDTO Build(const json& row, const std::map<std::string, Field>& fields,
                   const std::map<std::string, Layout>& layouts, std::string& error) {
  int n = row.at("level");
  std::string name = row.at("layout");
  auto li = layouts.find(name);
  if (li == layouts.end()) Fail("level " + std::to_string(n) + ": no layout \"" + name + "\"");
  const Layout& L = li->second;
  auto fi = fields.find(L.field);
  if (fi == fields.end()) Fail("layout " + name + ": no field \"" + L.field + "\"");
  const Field& F = fi->second;
  // Mirroring flips the sign of x. It has to reach buildings, walls and posts alike, or the checks
  // below would measure against things in the wrong place.
  float mx = row.value("mirror", false) ? -1.f : 1.f;

  fh::LevelDTO d;
  d.LevelId = n;
  d.GridScale = 1;
  d.GridWidth = F.w;
  d.GridHeight = F.h;
  d.GridOffsetX = 1;
  d.GridOffsetZ = 0.866f;
  d.GridOffset = F.offset;
  d.CameraZoom = F.zoom;
  json rates = row.at("rates");
  d.BotAttackRate = rates.at(0);
  d.BotUpgradeRate = rates.at(1);
  d.BotWaitRate = rates.at(2);
  d.CheatRate = 1;

  json blue = row.value("blue", json::array()), gray = row.value("gray", json::array()),
       opp = row.at("opponents");
  // These count how many slots of each kind are used up, so the row's lists are matched to the
  // slots in layout order. A blue or gray list that runs short leaves the remaining levels at 0.
  size_t b = 0, g = 0, o = 0;
  std::vector<fh::BuildingDTO> blues, grays, opps;
  for (const Slot& s : L.slots) {
    fh::BuildingDTO bd;
    bd.PX = s.x * mx;
    bd.PZ = s.z;
    if (s.role == 'B') {
      bd.Color = 0;
      bd.Level = b < blue.size() ? int(blue[b]) : 0;
      ++b;
      blues.push_back(bd);
    } else if (s.role == 'O' && o < opp.size()) {
      bd.Color = opp[o].at(0);
      bd.Level = opp[o].at(1);
      ++o;
      opps.push_back(bd);
    } else {  // a gray slot, or an opponent slot this level leaves to nobody
      bd.Color = 4;
      bd.Level = g < gray.size() ? int(gray[g]) : 0;
      ++g;
      grays.push_back(bd);
    }
  }
  if (o < opp.size()) error = "more opponents than the layout's opponent slots";
  // Buildings are stored blue first, then gray, then opponents, whatever order the layout lists
  // its slots in.
  for (auto* list : {&blues, &grays, &opps}) d.Buildings.insert(d.Buildings.end(), list->begin(), list->end());
  for (const Wall& w : L.walls)
    d.Borders.push_back({w.x * mx, 0, w.z, 0, w.ry * mx, 0, w.length, kWallHeight, kWallThickness});
  for (auto [x, z] : L.posts) d.BorderCylinders.push_back({x * mx, 0, z, 0, 0, 0, kPost, kPostHeight, kPost});

  // Geometry: buildings apart, clear of walls and posts, each owning ground.
  auto where = [](const fh::BuildingDTO& x) {
    std::ostringstream s;
    s << "building at " << x.PX << "," << x.PZ;
    return s.str();
  };
  // Stops after the first building with a problem. An error set earlier, such as too many
  // opponents, skips this check altogether.
  for (size_t i = 0; i < d.Buildings.size() && error.empty(); ++i) {
    const auto& x = d.Buildings[i];
    for (size_t k = i + 1; k < d.Buildings.size(); ++k)
      if (std::hypot(x.PX - d.Buildings[k].PX, x.PZ - d.Buildings[k].PZ) < 1.6f)
        error = where(x) + " too close to " + where(d.Buildings[k]);
    for (const Wall& w : L.walls)
      if (WallDistance({w.x * mx, w.z, w.ry * mx, w.length}, x.PX, x.PZ) < 0.85f) error = where(x) + " on a wall";
    for (auto [px, pz] : L.posts)
      if (std::hypot(x.PX - px * mx, x.PZ - pz) < 1.0f) error = where(x) + " on a post";
  }
  std::vector<int> owned(d.Buildings.size());
  int halfW = F.w / 2, halfH = F.h / 2;
  // The upper end is left out: a width of 8 gives columns -4 to 3.
  for (int i = -halfW; i < halfW; ++i)
    for (int j = -halfH; j < halfH; ++j) {
      // Odd rows are shifted by half a tile. The test is for != 0 because -3 % 2 is -1 in C++, and
      // == 1 would miss the odd rows below zero.
      float x = i + (j % 2 != 0 ? 0.5f : 0.f), z = 0.866f * j + F.offset;
      size_t best = 0;
      float bestD = 1e9f;
      for (size_t k = 0; k < d.Buildings.size(); ++k) {
        float dd = std::hypot(x - d.Buildings[k].PX, z - d.Buildings[k].PZ);
        // Each tile goes to the nearest building. On a tie the strict comparison keeps the earlier
        // one in the list.
        if (dd < bestD) bestD = dd, best = k;
      }
      ++owned[best];
    }
  for (size_t k = 0; k < owned.size() && error.empty(); ++k)
    if (owned[k] < 3) error = where(d.Buildings[k]) + " owns fewer than 3 tiles";
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  std::string design = "tools/levelgen/design.json", out = "assets/LevelsJSON";
  int from = 1, to = 1 << 30;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i past the value it returns, so the loop does not take the value for the next option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--design") design = value();
    else if (a == "--out") out = value();
    else if (a == "--check") check = true;
    else if (a == "--levels") {
      std::string v = value();
      size_t dash = v.find('-');
      try {
        from = std::stoi(v.substr(0, dash));
        // "3-7" gives 3 to 7, and "5" without a dash gives just level 5.
        to = dash == std::string::npos ? from : std::stoi(v.substr(dash + 1));
      } catch (...) {
        Fail("--levels wants N or A-B, got \"" + v + "\"");
      }
    } else Fail("unknown argument \"" + a + "\" (levelgen [--design FILE] [--out DIR] [--levels A-B] [--check])");
  }
  std::ifstream in(design);
  if (!in) Fail("cannot read " + design);
  json j;
  try {
    // The last two arguments keep parse errors as exceptions and let the design file contain
    // comments.
    j = json::parse(in, nullptr, true, true);
  } catch (const std::exception& e) {
    Fail(design + ": " + e.what());
  }
  int bad = 0, written = 0;
  try {
    auto fields = ReadFields(j.at("fields"));
    auto layouts = ReadLayouts(j.at("layouts"));
    for (const json& row : j.at("levels")) {
      int n = row.at("level");
      if (n < from || n > to) continue;
      std::string error;
      fh::LevelDTO d = Build(row, fields, layouts, error);
      std::string file = "Level" + std::to_string(n);
      if (error.empty()) fh::ValidateLevelDTO(d, 5, file, &error);
      if (!error.empty()) {
        std::fprintf(stderr, "level %d (%s): %s\n", n, std::string(row.at("layout")).c_str(), error.c_str());
        ++bad;
        continue;
      }
      // A check run goes through the same building and validation and stops just short of writing.
      if (check) continue;
      // Written under a temporary name and then renamed, so a failed write does not leave half a
      // level under the real name. The inner block closes the stream before the rename.
      std::string path = out + "/" + file + ".json", tmp = path + ".tmp";
      {
        std::ofstream f(tmp);
        f << fh::WriteLevelDTO(d);
        if (!f) Fail("cannot write " + tmp);
      }
      if (std::rename(tmp.c_str(), path.c_str()) != 0) Fail("cannot write " + path);
      ++written;
    }
  } catch (const json::exception& e) {
    Fail(design + ": " + e.what());
  }
  std::printf("%d level(s) written, %d refused\n", written, bad);
  // Refused levels give 1, which a caller can tell from the 2 that Fail exits with.
  return bad ? 1 : 0;
}
