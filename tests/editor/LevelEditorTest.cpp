// The level editor's model and its export and import, headless.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Building.h"
#include "battle/Level.h"
#include "battle/Scenery.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "tests/battle/BattleFixture.h"
#include "ui/editor/LevelDocument.h"
#include "ui/editor/LevelSaver.h"
#include "ui/editor/LoadJsonFiles.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

using Kind = LevelDocument::Kind;

// Reads a stored level from a resource root. The default root is looked up at each call, so while
// a TempResources is alive the caller must pass its Saved() root, as the temporary folder starts
// without levels. A parse error fails the test and yields an empty record, so the caller can go
// on.
LevelDTO ShippedLevel(int n, const fs::path& root = Resources::Root()) {
  std::string err;
  auto l = ParseLevelDTO(ReadText(root / "LevelsJSON" / ("Level" + std::to_string(n) + ".json")), "shipped", &err);
  EXPECT_TRUE(l) << err;
  return l.value_or(LevelDTO{});
}

// Every stored level, saved by the editor and read back, is the same record
// and the same text.
TEST(LevelDocumentTest, SavedLevelsReadBackIdentical) {
  TempDir dir;
  for (int n = 1; n <= 10; ++n) {
    LevelDTO original = ShippedLevel(n);
    // The document starts from the stored record but saves into the temporary folder, so the
    // stored file is never written.
    LevelDocument doc(original, dir.path() / ("Level" + std::to_string(n) + ".json"));
    // An edit followed by its undo must leave no trace, in the record or in the written text.
    doc.Edit([](LevelDTO& l) { l.Buildings[0].PX += 0.25f; });
    doc.Undo();
    std::string err;
    ASSERT_TRUE(doc.Save(&err)) << err;
    EXPECT_FALSE(doc.Dirty());
    auto back = LevelDocument::Open(doc.File(), &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->Level(), original) << "level " << n;
    EXPECT_EQ(ReadText(doc.File()), WriteLevelDTO(original)) << "level " << n;
  }
}

TEST(LevelDocumentTest, UndoRedoGesturesAndTheClipboard) {
  LevelDocument doc(ShippedLevel(1), {});
  LevelDTO start = doc.Level();
  size_t n = start.Buildings.size();

  // A drag is one undo step however many frames it moved.
  doc.Select(Kind::Building, 0);
  doc.BeginGesture();
  // Each preview sets the position from the starting value, not from the previous frame, so ten of
  // them end at +1.0 and do not add up.
  for (int i = 1; i <= 10; ++i) doc.Preview([&](LevelDTO& l) { l.Buildings[0].PX = start.Buildings[0].PX + 0.1f * i; });
  doc.EndGesture();
  EXPECT_NEAR(doc.Level().Buildings[0].PX, start.Buildings[0].PX + 1.0f, 1e-5);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.Level(), start);
  // The single undo has used up the history, which proves that the ten previews were stored as one
  // step.
  EXPECT_FALSE(doc.CanUndo());
  ASSERT_TRUE(doc.Redo());
  EXPECT_NEAR(doc.Level().Buildings[0].PX, start.Buildings[0].PX + 1.0f, 1e-5);
  // A gesture that moved nothing leaves no step.
  doc.BeginGesture();
  doc.EndGesture();
  // If the empty gesture had stored a step, this undo would remove only that and the building
  // would still be 1.0 away from its start.
  doc.Undo();
  EXPECT_EQ(doc.Level(), start);

  // Copy and paste: the same building one step aside, selected; a new edit drops the redo.
  doc.Select(Kind::Building, 1);
  ASSERT_TRUE(doc.CopySelected());
  ASSERT_TRUE(doc.Paste());
  ASSERT_EQ(doc.Level().Buildings.size(), n + 1);
  // The copy is added at the end, so its index is the old number of buildings, n.
  EXPECT_EQ(doc.Selected(), (LevelDocument::Selection{Kind::Building, static_cast<int>(n)}));
  EXPECT_EQ(doc.Level().Buildings[n].Color, start.Buildings[1].Color);
  EXPECT_GT(doc.Level().Buildings[n].PX, start.Buildings[1].PX);
  EXPECT_FALSE(doc.CanRedo());
  ASSERT_TRUE(doc.DeleteSelected());
  EXPECT_EQ(doc.Level().Buildings.size(), n);
  EXPECT_EQ(doc.Selected().kind, Kind::None);
  doc.Undo();  // the delete
  doc.Undo();  // the paste
  EXPECT_EQ(doc.Level(), start);
  // Undoing the delete brings building n back and undoing the paste removes it again. A selection
  // still pointing at n would be past the end of the list.
  EXPECT_EQ(doc.Selected().kind, Kind::None) << "the pasted building is gone, so is its selection";
}

TEST(LevelDocumentTest, FaultsNameWhatIsWrong) {
  LevelDTO good = ShippedLevel(3);
  // The untouched level must give an empty list, otherwise the cases below could pass on a fault
  // that was there already.
  EXPECT_TRUE(LevelDocument(good, "Level3.json").Faults(5).empty());

  struct Case {
    const char* what;
    std::function<void(LevelDTO&)> spoil;
    // A part of the expected message. It is enough that one of the faults contains it, since one
    // change may cause several.
    const char* says;
  };
  const Case cases[] = {
      {"building level out of the table", [](LevelDTO& l) { l.Buildings[0].Level = 9; }, "Level"},
      {"no building", [](LevelDTO& l) { l.Buildings.clear(); }, "building"},
      {"a building on a wall",
       [](LevelDTO& l) { l.Borders.push_back({l.Buildings[0].PX, 0, l.Buildings[0].PZ, 0, 45, 0, 3, 1, 0.4f}); },
       "stands on wall"},
      {"a building on a post",
       [](LevelDTO& l) { l.BorderCylinders.push_back({l.Buildings[1].PX + 0.2f, 0, l.Buildings[1].PZ, 0, 0, 0, 1, 1, 1}); },
       "stands on post"},
      {"a building off the ground", [](LevelDTO& l) { l.Buildings[0].PX = 40; }, "off the ground"},
      {"no ground", [](LevelDTO& l) { l.GridWidth = 0; }, "no ground"},
  };
  for (const Case& c : cases) {
    LevelDocument doc(good, "Level3.json");
    doc.Edit(c.spoil);
    auto faults = doc.Faults(5);
    bool found = false;
    for (auto& f : faults) found = found || f.find(c.says) != std::string::npos;
    // The text after << is built only when the check fails, and that can happen with an empty
    // list, so faults[0] is read only after a test for empty.
    EXPECT_TRUE(found) << c.what << ": " << (faults.empty() ? "no fault" : faults[0]);
  }
  // A wall beside a building is no fault.
  LevelDocument beside(good, "Level3.json");
  // The wall is 2.5 to the side of the building and 1 wide, so the two do not meet.
  beside.Edit([](LevelDTO& l) { l.Borders.push_back({l.Buildings[0].PX + 2.5f, 0, l.Buildings[0].PZ, 0, 0, 0, 1, 1, 1}); });
  EXPECT_TRUE(beside.Faults(5).empty()) << beside.Faults(5)[0];
}

// Puts the import and export tests in a suite of their own while keeping the engine and scene of
// BattleTest, which the LevelDocument tests do without.
class LevelSaverTest : public BattleTest {};

// Import a file into an editing scene, export it again: the same level.
TEST_F(LevelSaverTest, ImportThenExportGivesTheSameLevel) {
  TempResources res;
  for (int n : {1, 4, 7, 10}) {
    LevelDTO original = ShippedLevel(n, res.Saved());
    GameObject* tool = engine.scene().CreateObject("LoadJsonFiles");
    auto* importer = tool->AddComponent<LoadJsonFiles>();
    std::string err;
    // LoadFile takes the text of a level, not a path, so the record is written out as text first.
    Level* level = importer->LoadFile(WriteLevelDTO(original), &err);
    ASSERT_TRUE(level) << err;
    EXPECT_EQ(level->gameObject()->name(), "Level" + std::to_string(original.LevelId));
    auto* saver = level->gameObject()->AddComponent<LevelSaver>();
    // The true forces the save: it goes straight to the level's path under the temporary root
    // without asking.
    ASSERT_TRUE(saver->SaveLevel(true));
    EXPECT_EQ(saver->LastWritten(), res.LevelPath(original.LevelId));
    auto back = ParseLevelDTO(ReadText(saver->LastWritten()), "saved", &err);
    ASSERT_TRUE(back) << err;
    // Rotations pass through the transforms' quaternions: equal within a rounding.
    ASSERT_EQ(back->Borders.size(), original.Borders.size());
    for (size_t i = 0; i < original.Borders.size(); ++i) {
      // Compares angles around the circle: 270 and -90 differ by 360, whose remainder is 0, so
      // both forms of one rotation pass.
      EXPECT_NEAR(std::remainder(back->Borders[i].RY - original.Borders[i].RY, 360.0f), 0, 1e-3)
          << "level " << n << " wall " << i;
      // The rotations are then set to the original values, so the exact comparison below still
      // covers every other field.
      back->Borders[i].RX = original.Borders[i].RX;
      back->Borders[i].RY = original.Borders[i].RY;
      back->Borders[i].RZ = original.Borders[i].RZ;
    }
    // Stops at the shorter list to stay within both. A difference in the number of posts is caught
    // by the full comparison that follows.
    for (size_t i = 0; i < back->BorderCylinders.size() && i < original.BorderCylinders.size(); ++i) {
      back->BorderCylinders[i].RX = original.BorderCylinders[i].RX;
      back->BorderCylinders[i].RY = original.BorderCylinders[i].RY;
      back->BorderCylinders[i].RZ = original.BorderCylinders[i].RZ;
    }
    EXPECT_EQ(*back, original) << "level " << n;
    // Twice gives the same file.
    std::string first = ReadText(saver->LastWritten());
    ASSERT_TRUE(saver->SaveLevel(true));
    EXPECT_EQ(ReadText(saver->LastWritten()), first);
    // Level and importer are removed and a frame is run, so the next number starts without them.
    engine.scene().Destroy(level->gameObject());
    engine.scene().Destroy(tool);
    engine.Step();
  }
}

TEST_F(LevelSaverTest, WalkRulesNoLevelAndCancel) {
  TempResources res;
  Scene& s = engine.scene();
  // No Level on the object: nothing is written.
  auto* lonely = s.CreateObject("NoLevel")->AddComponent<LevelSaver>();
  EXPECT_FALSE(lonely->SaveLevel(true));
  EXPECT_FALSE(fs::exists(res.LevelPath(0)));

  GameObject* root = s.CreateObject("Level42");
  // A bare Level with only its Id set. The saver works from the objects below it and needs no load
  // from a record.
  root->AddComponent<Level>()->Id = 42;
  LevelTemplates& t = LevelTemplates::Defaults();
  // The tree is root > A > B > deep, and root > top > under. Plain objects are searched to any
  // depth, but the search does not go on below a building, so under is left out and two buildings
  // remain.
  GameObject* a = s.CreateObject("A", &root->transform());
  GameObject* b = s.CreateObject("B", &a->transform());
  Building* deep = t.BuildingTemplate(&b->transform());  // two containers deep: found
  deep->transform()->SetLocalPosition({1, 0, 2});
  Building* top = t.BuildingTemplate(&root->transform());
  top->transform()->SetLocalPosition({3, 0, 4});
  Building* under = t.BuildingTemplate(top->transform());  // below a building: not found
  under->transform()->SetLocalPosition({9, 0, 9});
  t.BorderTemplate(&a->transform())->transform()->SetLocalScale({2, 1, 1});
  auto* saver = root->AddComponent<LevelSaver>();
  LevelInfo info;
  ASSERT_TRUE(saver->Collect(info));
  ASSERT_EQ(info.Buildings.size(), 2u);
  EXPECT_FLOAT_EQ(info.Buildings[0].PX, 1) << "the walk goes in child order, A first";
  EXPECT_FLOAT_EQ(info.Buildings[1].PX, 3);
  ASSERT_EQ(info.Borders.size(), 1u);
  EXPECT_FLOAT_EQ(info.Borders[0].SX, 2);

  // A save that is not forced asks; a cancelled dialog writes nothing.
  saver->SaveDialog = [](const fs::path&, const std::string&) { return fs::path(); };
  EXPECT_FALSE(saver->SaveLevel(false));
  EXPECT_FALSE(fs::exists(res.LevelPath(42)));
  fs::path chosen;
  // Answers with another name in the offered folder. The file must land at the returned path, not
  // at the default one, and the offered name comes from the Id, 42.
  saver->SaveDialog = [&](const fs::path& folder, const std::string& name) { return chosen = folder / ("x" + name); };
  ASSERT_TRUE(saver->SaveLevel(false));
  EXPECT_EQ(chosen.filename(), "xLevel42.json");
  EXPECT_TRUE(fs::exists(chosen));
}

TEST(SerializableDictionaryTest, ArraysRoundTripAndMismatchesChangeNothing) {
  SerializableDictionary<std::string, int> d;
  d.entries = {{"a", 1}, {"b", 2}};
  d.OnBeforeSerialize();
  EXPECT_EQ(d.m_keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(d.m_values, (std::vector<int>{1, 2}));
  d.entries.clear();
  // Now there are two keys and one value. Pairs could not be matched, so the read back must leave
  // entries as it was.
  d.m_values.pop_back();
  d.OnAfterDeserialize();
  EXPECT_TRUE(d.entries.empty()) << "lengths differ: nothing changes";
  d.m_values.push_back(5);
  d.OnAfterDeserialize();
  // Keys a, b and values 1, 5 are of equal length again, so they are paired by position. The
  // arrays are emptied once the entries are filled.
  EXPECT_EQ(d.entries.at("b"), 5);
  EXPECT_TRUE(d.m_keys.empty());
}

}  // namespace
