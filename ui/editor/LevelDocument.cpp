/*
 * Holds one level under edit, with its history, selection, clipboard, checks and saving. Changes
 * go through Edit, or through Preview between BeginGesture and EndGesture so that a whole drag
 * becomes one undo step. The history keeps full copies of the level, and comparing copies decides
 * whether anything really changed. The selection is an index into one of three lists, so it has to
 * be checked again or cleared when a list is replaced or shortened.
 */
#include "ui/editor/LevelDocument.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Paths.h"

namespace fh {

namespace {

constexpr float kBuildingRadius = 0.3f;  // the footprint kept clear of walls

std::string Name(const LevelDocument& d) {
  return d.File().empty() ? "the level" : d.File().filename().string();
}

// Tile centres as the battle lays them out.
std::vector<Vec2> TileCentres(const LevelDTO& l) {
  std::vector<Vec2> out;
  // Halves round down: a width of 5 gives the 4 columns -2 to 1, and a width below 2 gives none,
  // which Faults reports.
  int halfW = l.GridWidth / 2, halfH = l.GridHeight / 2;
  for (int i = -halfW; i < halfW; ++i)
    for (int j = -halfH; j < halfH; ++j) {
      float x = l.GridOffsetX * static_cast<float>(i) * l.GridScale;
      // Odd rows shift by half a column. The test is against 0 because -1 % 2 is -1 in C++, and
      // rows start below zero.
      if (j % 2 != 0) x += l.GridScale * l.GridOffsetX * 0.5f;
      out.push_back({x, l.GridScale * l.GridOffsetZ * static_cast<float>(j) + l.GridOffset});
    }
  return out;
}

// Turns the building's offset into the wall's own axes, so a rotated wall becomes a plain box
// test. A wall with SX 4 is touched up to 2 + 0.3 = 2.3 from its centre along that axis.
bool OnWall(const BuildingDTO& b, const BorderDTO& w) {
  Vec3 local = Quat::Euler({w.RX, w.RY, w.RZ}).Inverse() * Vec3{b.PX - w.PX, 0, b.PZ - w.PZ};
  return std::abs(local.x) <= 0.5f * std::abs(w.SX) + kBuildingRadius &&
         std::abs(local.z) <= 0.5f * std::abs(w.SZ) + kBuildingRadius;
}

// Treats the post as a circle whose diameter is the larger of its two scales: 1 by 0.6 gives a
// reach of 0.5 + 0.3 = 0.8.
bool OnPost(const BuildingDTO& b, const BorderDTO& p) {
  float r = 0.5f * std::max(std::abs(p.SX), std::abs(p.SZ)) + kBuildingRadius;
  float dx = b.PX - p.PX, dz = b.PZ - p.PZ;
  return dx * dx + dz * dz <= r * r;
}

}  // namespace

LevelDocument::LevelDocument(LevelDTO level, std::filesystem::path file) : _level(std::move(level)), _file(std::move(file)) {}

std::optional<LevelDocument> LevelDocument::Open(const std::filesystem::path& file, std::string* error) {
  std::string text;
  if (!ReadFile(file, text, error)) return std::nullopt;
  auto level = ParseLevelDTO(text, file.string(), error);
  if (!level) return std::nullopt;
  return LevelDocument(std::move(*level), file);
}

// The version also rises on undo and redo, so it tells that the content changed, not where in the
// history it stands.
void LevelDocument::Changed() {
  ++_version;
  _dirty = true;
}

// A change that leaves the level equal touches neither history nor version. A real one drops the
// redo states, which no longer follow from the current level, and pushes out the oldest copy once
// kUndoDepth is exceeded.
void LevelDocument::Edit(const std::function<void(LevelDTO&)>& change) {
  LevelDTO before = _level;
  change(_level);
  if (_level == before) return;
  _undo.push_back(std::move(before));
  if (_undo.size() > kUndoDepth) _undo.erase(_undo.begin());
  _redo.clear();
  Changed();
}

// Stores the state before the drag. A second call during a gesture is ignored, so the first
// starting state is kept.
void LevelDocument::BeginGesture() {
  if (_gesture) return;
  _gesture = true;
  _undo.push_back(_level);
}

// Changes the level without a history entry for each move, while the version still rises. Outside
// a gesture it is an ordinary Edit.
void LevelDocument::Preview(const std::function<void(LevelDTO&)>& change) {
  if (!_gesture) return Edit(change);
  LevelDTO before = _level;
  change(_level);
  if (!(_level == before)) Changed();
}

void LevelDocument::EndGesture() {
  if (!_gesture) return;
  _gesture = false;
  // Expects the top of the history to be the copy from BeginGesture. A drag that ends where it
  // began removes that copy and leaves the redo states alone.
  if (_undo.back() == _level) {
    _undo.pop_back();  // nothing moved
    return;
  }
  if (_undo.size() > kUndoDepth) _undo.erase(_undo.begin());
  _redo.clear();
}

// An open gesture is closed first, so its moves are undone as one step. The current level moves to
// the redo stack: 3 undo and 0 redo states become 2 and 1.
bool LevelDocument::Undo() {
  if (_gesture) EndGesture();
  if (_undo.empty()) return false;
  _redo.push_back(std::move(_level));
  _level = std::move(_undo.back());
  _undo.pop_back();
  Select(_selection.kind, _selection.index);  // keeps it only while it exists
  Changed();
  return true;
}

bool LevelDocument::Redo() {
  if (_redo.empty()) return false;
  _undo.push_back(std::move(_level));
  _level = std::move(_redo.back());
  _redo.pop_back();
  Select(_selection.kind, _selection.index);
  Changed();
  return true;
}

// Null for buildings and for no selection, which CopySelected uses to tell that there is no border
// to copy.
std::vector<BorderDTO>* LevelDocument::Borders(Kind kind) {
  if (kind == Kind::Wall) return &_level.Borders;
  if (kind == Kind::Post) return &_level.BorderCylinders;
  return nullptr;
}

// Accepts only an index that exists, so 3 walls allow 0 to 2; anything else clears the selection.
// Kind::None counts as an empty list and therefore clears it too.
void LevelDocument::Select(Kind kind, int index) {
  size_t n = kind == Kind::Building ? _level.Buildings.size()
             : kind == Kind::Wall   ? _level.Borders.size()
             : kind == Kind::Post   ? _level.BorderCylinders.size()
                                    : 0;
  if (index < 0 || static_cast<size_t>(index) >= n) {
    _selection = {};
    return;
  }
  _selection = {kind, index};
}

// Returns the nearest building within the radius, or -1. The limit shrinks to each hit's squared
// distance, and at equal distance the later building wins.
int LevelDocument::BuildingAt(float x, float z, float radius) const {
  int best = -1;
  float bestD = radius * radius;
  for (size_t i = 0; i < _level.Buildings.size(); ++i) {
    float dx = _level.Buildings[i].PX - x, dz = _level.Buildings[i].PZ - z;
    float d = dx * dx + dz * dz;
    if (d <= bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

int LevelDocument::AddBuilding(const BuildingDTO& b) {
  Edit([&](LevelDTO& l) { l.Buildings.push_back(b); });
  // New items are appended, so the last index is the one just added; it exists only after the
  // Edit.
  Select(Kind::Building, static_cast<int>(_level.Buildings.size()) - 1);
  return _selection.index;
}

int LevelDocument::AddWall(const BorderDTO& w) {
  Edit([&](LevelDTO& l) { l.Borders.push_back(w); });
  Select(Kind::Wall, static_cast<int>(_level.Borders.size()) - 1);
  return _selection.index;
}

int LevelDocument::AddPost(const BorderDTO& p) {
  Edit([&](LevelDTO& l) { l.BorderCylinders.push_back(p); });
  Select(Kind::Post, static_cast<int>(_level.BorderCylinders.size()) - 1);
  return _selection.index;
}

bool LevelDocument::DeleteSelected() {
  Selection s = _selection;
  if (s.kind == Kind::None) return false;
  Edit([&](LevelDTO& l) {
    if (s.kind == Kind::Building) l.Buildings.erase(l.Buildings.begin() + s.index);
    else if (s.kind == Kind::Wall) l.Borders.erase(l.Borders.begin() + s.index);
    else l.BorderCylinders.erase(l.BorderCylinders.begin() + s.index);
  });
  // The old index would now name the following item or lie past the end.
  _selection = {};
  return true;
}

// The clipboard holds either a building or a border, so filling one empties the other. It is a
// copy and outlives the deletion of its source.
bool LevelDocument::CopySelected() {
  if (_selection.kind == Kind::Building) {
    _clipBuilding = _level.Buildings[static_cast<size_t>(_selection.index)];
    _clipBorder.reset();
    return true;
  }
  if (auto* list = Borders(_selection.kind)) {
    _clipBorder = std::make_pair(_selection.kind, (*list)[static_cast<size_t>(_selection.index)]);
    _clipBuilding.reset();
    return true;
  }
  return false;
}

bool LevelDocument::Paste() {
  // About one column, but at least 0.5 so that the copy does not hide its source: scale 1 and
  // offset 1.7 give 1.7, scale 0.2 and offset 1 give 0.5.
  float step = std::max(0.5f, _level.GridScale * std::max(_level.GridOffsetX, 0.5f));
  if (_clipBuilding) {
    BuildingDTO b = *_clipBuilding;
    b.PX += step;
    _clipBuilding = b;  // the next paste goes one further
    AddBuilding(b);
    return true;
  }
  if (_clipBorder) {
    BorderDTO w = _clipBorder->second;
    w.PX += step;
    _clipBorder->second = w;
    if (_clipBorder->first == Kind::Wall) AddWall(w);
    else AddPost(w);
    return true;
  }
  return false;
}

// Collects the faults it finds instead of stopping at the first, starting with whether the written
// level can be parsed. Items are numbered from 1 in the messages.
std::vector<std::string> LevelDocument::Faults(int buildingLevels) const {
  std::vector<std::string> out;
  std::string name = Name(*this), err;
  if (!ParseLevelDTO(WriteLevelDTO(_level), name, &err)) out.push_back(err);
  err.clear();
  if (!ValidateLevelDTO(_level, buildingLevels, name, &err)) out.push_back(err);
  std::vector<Vec2> tiles = TileCentres(_level);
  if (tiles.empty()) out.push_back(name + ": the level has no ground (GridWidth and GridHeight must be 2 or more)");
  // The hexagon radius that the spacing implies: columns lie sqrt(3) radii apart and rows 1.5. The
  // larger result is used when the two differ.
  float cell = std::max(_level.GridOffsetX / std::sqrt(3.0f), _level.GridOffsetZ / 1.5f) * _level.GridScale;
  for (size_t i = 0; i < _level.Buildings.size(); ++i) {
    const BuildingDTO& b = _level.Buildings[i];
    std::string which = "building " + std::to_string(i + 1);
    for (size_t w = 0; w < _level.Borders.size(); ++w)
      if (OnWall(b, _level.Borders[w])) out.push_back(which + " stands on wall " + std::to_string(w + 1));
    for (size_t p = 0; p < _level.BorderCylinders.size(); ++p)
      if (OnPost(b, _level.BorderCylinders[p])) out.push_back(which + " stands on post " + std::to_string(p + 1));
    // With no tiles each building would count as off the ground, so the one message above stands
    // for them. Otherwise the nearest tile centre may be at most 1.5 cells away, compared as
    // squares.
    if (!tiles.empty()) {
      float best = 1e30f;
      for (Vec2 t : tiles) best = std::min(best, (t.x - b.PX) * (t.x - b.PX) + (t.y - b.PZ) * (t.y - b.PZ));
      if (best > 1.5f * 1.5f * cell * cell) out.push_back(which + " stands off the ground (no tile under it)");
    }
  }
  return out;
}

bool LevelDocument::Save(std::string* error) {
  if (_file.empty()) {
    if (error) *error = "no file to save to";
    return false;
  }
  std::string text = WriteLevelDTO(_level);
  std::string err;
  // Reads the text back before the file is touched, so a level that would not survive the round
  // trip leaves the old file as it was.
  auto back = ParseLevelDTO(text, _file.string(), &err);
  if (!back || !(*back == _level)) {
    if (error) *error = back ? _file.string() + ": the written level would not read back the same" : err;
    return false;
  }
  // A bare file name has no parent folder to create. The dirty flag falls only after the write
  // succeeds, so a failed save still counts as unsaved.
  if (!_file.parent_path().empty() && !Paths::Ensure(_file.parent_path(), error)) return false;
  if (!WriteFileAtomic(_file, text, error)) return false;
  _dirty = false;
  return true;
}

}  // namespace fh
