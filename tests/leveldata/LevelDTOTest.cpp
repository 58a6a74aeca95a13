/*
 * Checks how level files are read, validated and written, using fixture files and short texts.
 * Load turns a good fixture into a LevelDTO, which the tests compare field by field, pass to
 * ValidateLevelDTO, or write out and parse again. Faulty input goes straight to ParseLevelDTO,
 * because Load counts a failed parse as a test failure. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "leveldata/LevelDTO.h"
#include "tests/TestUtil.h"

using namespace fh;

namespace {

// ASSERT macros cannot be used in a function that returns a value, so a failed parse is recorded
// with EXPECT and an empty level is returned.
LevelDTO Load(const std::string& name) {
  std::string err;
  auto l = ParseLevelDTO(ReadText(FixturePath("levels/" + name)), name, &err);
  EXPECT_TRUE(l) << err;
  return l ? *l : LevelDTO{};
}

}  // namespace

TEST(LevelDTOTest, ReadsAnyKeyOrderIgnoresUnknownKeysAndZeroesMissingOnes) {
  LevelDTO l = Load("shuffled_keys.json");
  EXPECT_EQ(l.LevelId, 902);
  EXPECT_FLOAT_EQ(l.GridScale, 0.5f);
  EXPECT_EQ(l.GridWidth, 5);
  EXPECT_EQ(l.GridHeight, 0) << "missing keys read as zero";
  EXPECT_FLOAT_EQ(l.BotAttackRate, 0.0f);
  EXPECT_FLOAT_EQ(l.CameraZoom, 1.5f);
  ASSERT_EQ(l.Buildings.size(), 2u);
  // The braces run Level, Color, PX, PY, PZ, so this is a building of Level 2 and Color 0. The
  // written file puts the position first.
  EXPECT_EQ(l.Buildings[0], (BuildingDTO{2, 0, 1.25f, 0, -3.5f}));
  EXPECT_EQ(l.Buildings[1], (BuildingDTO{0, 4, 0, 0.5f, 0}));
  ASSERT_EQ(l.Borders.size(), 1u);
  EXPECT_EQ(l.Borders[0], (BorderDTO{-4, 0, 0, 0, 90, 0, 6, 1, 1}));
  ASSERT_EQ(l.BorderCylinders.size(), 1u);
  EXPECT_FLOAT_EQ(l.BorderCylinders[0].SX, 0.5f);
}

TEST(LevelDTOTest, FileWithoutBordersLoadsWithEmptyLists) {
  LevelDTO l = Load("two_sides.json");
  EXPECT_TRUE(l.Borders.empty());
  EXPECT_TRUE(l.BorderCylinders.empty());
  EXPECT_FLOAT_EQ(l.CheatRate, 5.0f);
  std::string err;
  EXPECT_TRUE(ValidateLevelDTO(l, 5, "two_sides.json", &err)) << err;
}

TEST(LevelDTOTest, WriterUsesTheExportKeyOrderCompactAndReadsBackTheSame) {
  LevelDTO l = Load("shuffled_keys.json");
  l.GridOffsetX = 0.1f;  // must come out as 0.1, not 0.10000000149011612
  std::string text = WriteLevelDTO(l);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_NE(text.find("\"GridOffsetX\":0.1,"), std::string::npos) << text;
  const char* order[] = {"\"LevelId\"", "\"GridScale\"", "\"GridHeight\"", "\"GridWidth\"", "\"GridOffsetX\"",
                         "\"GridOffsetZ\"", "\"GridOffset\"", "\"CameraZoom\"", "\"BotAttackRate\"",
                         "\"BotUpgradeRate\"", "\"BotWaitRate\"", "\"CheatRate\"", "\"Buildings\"", "\"Borders\"",
                         "\"BorderCylinders\""};
  // Each search starts where the previous key was found, so a key out of order counts as missing.
  // The closing quote keeps "GridOffset" from matching "GridOffsetX".
  size_t at = 0;
  for (const char* key : order) {
    size_t p = text.find(key, at);
    ASSERT_NE(p, std::string::npos) << key << " missing or out of order in " << text;
    at = p;
  }
  EXPECT_NE(text.find("{\"PX\":1.25,\"PY\":0.0,\"PZ\":-3.5,\"Color\":0,\"Level\":2}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"PX\":-4.0,\"PY\":0.0,\"PZ\":0.0,\"RX\":0.0,\"RY\":90.0,\"RZ\":0.0,\"SX\":6.0"),
            std::string::npos)
      << text;
  std::string err;
  auto back = ParseLevelDTO(text, "written", &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(*back, l);
  EXPECT_EQ(WriteLevelDTO(*back), text);
}

TEST(LevelDTOTest, BrokenFilesNameTheFileTheKeyAndTheValue) {
  struct Case {
    const char* file;
    std::vector<std::string> mustMention;
  } cases[] = {
      {"not_json.json", {"not_json.json", "not JSON"}},
      {"wrong_type.json", {"wrong_type.json", "\"GridWidth\"", "\"ten\""}},
      {"wrong_type_nested.json", {"wrong_type_nested.json", "\"Buildings\"[0].\"PX\"", "\"left\""}},
      {"bad_color.json", {"bad_color.json", "\"Buildings\"[1].\"Color\"", "= 7", "0..4"}},
      {"bad_level.json", {"bad_level.json", "\"Buildings\"[0].\"Level\"", "= 5", "0..4"}},
      {"no_buildings.json", {"no_buildings.json", "\"Buildings\""}},
  };
  for (const Case& c : cases) {
    std::string err;
    auto l = ParseLevelDTO(ReadText(FixturePath(std::string("levels/") + c.file)), c.file, &err);
    // Some faults may surface in parsing and others in validation. Both steps write to the same
    // string, so the mentions are checked once afterwards.
    if (l) {
      EXPECT_FALSE(ValidateLevelDTO(*l, 5, c.file, &err)) << c.file;
    }
    for (const std::string& m : c.mustMention) EXPECT_NE(err.find(m), std::string::npos) << c.file << ": " << err;
  }
}

// 1e20 is too large for a 64-bit integer, and 99999999999 fits 64 bits but not 32.
TEST(LevelDTOTest, OddShapesAreReportedNotCrashedOn) {
  const char* texts[] = {"[]", "42", "{\"Buildings\": {}}", "{\"Buildings\": [3]}", "{\"Borders\": [null]}",
                         "{\"LevelId\": 1e20}", "{\"LevelId\": 99999999999}", ""};
  for (const char* t : texts) {
    std::string err;
    EXPECT_FALSE(ParseLevelDTO(t, "odd.json", &err)) << t;
    EXPECT_EQ(err.rfind("odd.json: ", 0), 0u) << t << " -> " << err;
  }
}
