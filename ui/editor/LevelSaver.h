#pragma once
// The level export of the editor: walks a level object laid out in a scene
// (buildings, walls and posts anywhere below it) and writes its level file,
// compact, in the file's fixed key order.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "leveldata/LevelDTO.h"

namespace fh {

class Building;
class Border;
class BorderCylinder;
class Level;
class Transform;

// The writer's records are the reader's.
using LevelInfo = LevelDTO;
using BuildingInfo = BuildingDTO;
using BorderInfo = BorderDTO;

class LevelSaver : public Component {
 public:
  // Where a forced save goes: the level folder of the assets.
  static std::filesystem::path LevelFolder();
  static std::filesystem::path StandardPath(int levelId);

  // The save dialog of a save that is not forced: gets the folder and the
  // proposed name, returns the chosen path or an empty one (cancel).
  std::function<std::filesystem::path(const std::filesystem::path& folder, const std::string& name)> SaveDialog;

  // Exports the level on this object; false when nothing was written.
  bool SaveLevel(bool forceSave);
  // The record as the walk finds it (without writing); false without a Level.
  bool Collect(LevelInfo& out);
  const std::filesystem::path& LastWritten() const { return _lastWritten; }

  void SetBuildings(Transform* container);
  void SetBorders(Transform* container);
  void SetBorderCylinders(Transform* container);
  std::vector<BuildingInfo> GetBuildingInfos() const;
  std::vector<BorderInfo> GetBorderInfos() const;
  std::vector<BorderInfo> GetBorderCylinderInfos() const;
  bool OnChildrenLooped(const LevelInfo& info, bool forceSave);

 private:
  Level* level = nullptr;
  LevelInfo _levelInfo;
  int _totalBuildingsCount = 0, _totalBordersCount = 0, _totalBorderCylindersCount = 0;
  std::vector<Building*> _buildings;
  std::vector<Border*> _borders;
  std::vector<BorderCylinder*> _borderCylinders;
  std::filesystem::path _lastWritten;
};

// Remembers the file being edited.
class LevelFileHandlerScript : public Component {
 public:
  std::string currentFile;
  int levelFileVersion = 1;
  Color levelBackgroundColor = Color::White();
};

// A dictionary stored as two parallel arrays (keys, stored values).
template <typename K, typename V, typename Stored = V>
class SerializableDictionaryBase {
 public:
  std::map<K, V> entries;
  std::vector<K> m_keys;
  std::vector<Stored> m_values;

  // Before storing: the arrays from the entries, in enumeration order.
  void OnBeforeSerialize() {
    m_keys.clear();
    m_values.clear();
    for (const auto& [k, v] : entries) {
      m_keys.push_back(k);
      m_values.push_back(ToStored(v));
    }
  }
  // After loading: the entries from the arrays; nothing changes when an array
  // is missing or their lengths differ.
  void OnAfterDeserialize(bool keysPresent = true, bool valuesPresent = true) {
    if (!keysPresent || !valuesPresent || m_keys.size() != m_values.size()) return;
    entries.clear();
    for (size_t i = 0; i < m_keys.size(); ++i) entries.emplace(m_keys[i], FromStored(m_values[i]));
    m_keys.clear();
    m_values.clear();
  }

 protected:
  virtual Stored ToStored(const V& v) const = 0;
  virtual V FromStored(const Stored& s) const = 0;
  virtual ~SerializableDictionaryBase() = default;
};

template <typename K, typename V>
class SerializableDictionary : public SerializableDictionaryBase<K, V, V> {
 protected:
  V ToStored(const V& v) const override { return v; }
  V FromStored(const V& s) const override { return s; }
};

}  // namespace fh
