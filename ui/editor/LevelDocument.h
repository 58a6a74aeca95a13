#pragma once
// What the level editor edits: one level record with undo and redo, a
// selection, a clipboard, the faults of the level as it stands, and saving.
// Plain data, so every rule of the editor runs without a window.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "leveldata/LevelDTO.h"

namespace fh {

class LevelDocument {
 public:
  enum class Kind { None, Building, Wall, Post };
  struct Selection {
    Kind kind = Kind::None;
    int index = -1;
    bool operator==(const Selection&) const = default;
  };
  static constexpr size_t kUndoDepth = 200;

  LevelDocument() = default;
  LevelDocument(LevelDTO level, std::filesystem::path file);
  // Reads a level file; nothing (and `error` says why) when the reader refuses it.
  static std::optional<LevelDocument> Open(const std::filesystem::path& file, std::string* error);

  const LevelDTO& Level() const { return _level; }
  const std::filesystem::path& File() const { return _file; }
  void SetFile(std::filesystem::path file) { _file = std::move(file); }
  // Bumped by every change; the view rebuilds when it moves.
  uint64_t Version() const { return _version; }
  bool Dirty() const { return _dirty; }

  // One undoable change.
  void Edit(const std::function<void(LevelDTO&)>& change);
  // A continuous change (a drag, a slider): the changes between Begin and End
  // make one undo step.
  void BeginGesture();
  void Preview(const std::function<void(LevelDTO&)>& change);
  void EndGesture();
  bool InGesture() const { return _gesture; }

  bool CanUndo() const { return !_undo.empty(); }
  bool CanRedo() const { return !_redo.empty(); }
  bool Undo();
  bool Redo();

  Selection Selected() const { return _selection; }
  void Select(Kind kind, int index);
  // The building nearest to (x, z) within `radius`, or -1.
  int BuildingAt(float x, float z, float radius) const;

  int AddBuilding(const BuildingDTO& b);  // selected
  int AddWall(const BorderDTO& w);
  int AddPost(const BorderDTO& p);
  bool DeleteSelected();
  bool CopySelected();
  // A copy of the clipboard one tile to the side, selected; false when empty.
  bool Paste();

  // What is wrong with the level as it stands: what the reader would refuse,
  // buildings standing on walls, buildings off the ground.
  std::vector<std::string> Faults(int buildingLevels) const;

  // Writes the file compact in the file's key order, atomically, and checks
  // that the reader gives the same record back.
  bool Save(std::string* error);

 private:
  void Changed();
  std::vector<BorderDTO>* Borders(Kind kind);

  LevelDTO _level;
  std::filesystem::path _file;
  std::vector<LevelDTO> _undo, _redo;
  Selection _selection;
  std::optional<BuildingDTO> _clipBuilding;
  std::optional<std::pair<Kind, BorderDTO>> _clipBorder;
  uint64_t _version = 1;
  bool _dirty = false;
  bool _gesture = false;
};

}  // namespace fh
