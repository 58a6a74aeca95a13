// Hostile files and answers given to every reader: each is refused with a
// short message naming the source and the key, never with a crash, and
// nothing stored is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <climits>
#include <functional>
#include <nlohmann/json.hpp>

#include "backend/BackendSettings.h"
#include "backend/Messages.h"
#include "battle/BattleSim.h"
#include "battle/RemoteConfig.h"
#include "battle/SettingsJson.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/JsonText.h"
#include "leveldata/LevelDTO.h"
#include "players/GameConfig.h"
#include "profile/Progression.h"
#include "profile/ProfileSettings.h"
#include "profile/ProfileTool.h"
#include "profile/RecordFile.h"
#include "profile/RemoteConfigAnswer.h"
#include "profile/User.h"
#include "profile/UserProgress.h"
#include "profile/UserStorage.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalStore.h"
#include "tests/profile/ProfileFixture.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

// Puts outside text through the program's readers in two ways: a table of adapters that gives very
// different parsers one signature and runs them through one shared set of bad texts, and separate
// tests for the limits of levels, scripts, preferences, records and remote tables. Each table
// entry carries a document that is valid once its VALUE is filled in, so a refusal can be put down
// to what was filled in. The fixtures give each test its own directory, silence the log and put
// the default settings back. File tests then look at both the message and what is left on disk.
// Event subscriptions are tested last, without a fixture.
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One reader of outside text: true when it accepted, `error` otherwise.
struct Reader {
  const char* name;
  // The string must come in empty: an adapter may judge acceptance by it, as "remote answer" does,
  // so a message left from an earlier text would count as a refusal.
  std::function<bool(const std::string& text, std::string& error)> read;
  // A valid document with VALUE where a number goes.
  std::string withValue;
};

// Replaces the first VALUE, 5 being the length of that word. The value goes in as raw text, not as
// quoted JSON, so "1," can break the document on purpose. A document without VALUE makes find
// return npos, and replace then throws std::out_of_range.
std::string With(const std::string& doc, const std::string& value) {
  std::string s = doc;
  s.replace(s.find("VALUE"), 5, value);
  return s;
}

// The parsed results are dropped here, as the shared test needs just acceptance and the message. A
// reader added to this list goes through all the cases of that test, so its document has to be
// accepted with 1 in place of VALUE.
std::vector<Reader> Readers() {
  return {
      {"level",
       [](const std::string& t, std::string& e) { return ParseLevelDTO(t, "hostile.json", &e).has_value(); },
       R"({"GridWidth":8,"GridHeight":8,"Buildings":[{"Color":0,"PX":VALUE},{"Color":1}]})"},
      {"record", [](const std::string& t, std::string& e) { return ParseUser(t, &e).has_value(); },
       R"({"Gold":5,"AdRevenue":VALUE})"},
      {"record file",
       [](const std::string& t, std::string& e) { return UserStorage::ReadRecordText(t, &e).has_value(); },
       R"({"Level":3,"TotalRevenue":VALUE})"},
      {"prefs",
       [](const std::string& t, std::string& e) {
         // A new store for each text, made without a path, so values from one text cannot carry
         // over into the next.
         PrefsStore s;
         return s.Deserialize(t, &e);
       },
       R"({"volume":{"f":VALUE}})"},
      {"input script",
       [](const std::string& t, std::string& e) { return InputScript::Parse(t, "hostile.json", &e).has_value(); },
       R"({"events":[{"at":VALUE,"key":"F3"}]})"},
      {"sim script",
       [](const std::string& t, std::string& e) { return SimScript::Parse(t, "hostile.json", &e).has_value(); },
       R"({"steps":[{"at":VALUE,"action":"pause"}]})"},
      {"settings",
       [](const std::string& t, std::string& e) { return ProfileSettings::Parse(t, &e).has_value(); },
       R"({"isAndroid":true,"unused":VALUE})"},
      {"settings object",
       [](const std::string& t, std::string& e) {
         // A named string rather than a temporary, so it lives until the parse has returned.
         std::string source = "hostile.json";
         return ParseSettingsObject(t, SettingsFault{source, &e}).has_value();
       },
       R"({"zoom":VALUE})"},
      {"remote config",
       [](const std::string& t, std::string& e) { return ParseRemoteConfigDTO(t, "remote", &e).has_value(); },
       R"({"healthMultiplier":VALUE})"},
      {"remote answer",
       [](const std::string& t, std::string& e) {
         RemoteConfigHolder holder;
         ApplyRemoteConfigAnswer(&t, false, holder, &e);
         // Acceptance is read from the message and not from the return value of
         // ApplyRemoteConfigAnswer.
         return e.empty();
       },
       R"({"success":true,"remoteConfigA":{"levels":[],"adFrequency":VALUE}})"},
      {"back-end settings",
       [](const std::string& t, std::string& e) { return BackendSettings::Parse(t, &e).has_value(); },
       R"({"timeEventPeriod":VALUE})"},
      {"store catalogue",
       [](const std::string& t, std::string& e) {
         StoreCatalog c;
         return ParseCatalog(t, c, &e);
       },
       R"({"currency":"EUR","products":[{"id":"gold1","price":VALUE}]})"},
      {"ad creatives",
       [](const std::string& t, std::string& e) {
         std::vector<AdCreative> list;
         return ParseCreatives(t, list, &e);
       },
       R"({"creatives":[{"id":"a","line":"Play","weight":VALUE}]})"},
      {"back-end answer",
       [](const std::string& t, std::string& e) {
         // The depth limit is an argument of this reader, and the shared test expects the same 64
         // in its message as in the others'.
         ConvertCurrencyResponseDTO r;
         return ReadAnswer(t, kMaxJsonDepth, r, &e);
       },
       R"({"success":true,"result":VALUE})"},
  };
}

class HostileTest : public ::testing::Test {
 protected:
  // The switch belongs to the whole process, not to the test, so TearDown has to turn it on again
  // or later tests would run without a log.
  void SetUp() override { Log::SetEnabled(false); }
  // Runs after a failed ASSERT too, since that leaves just the test body.
  void TearDown() override {
    Log::SetEnabled(true);
    // Settings set through a static call outlast the test that set them.
    ProfileSettings::Set(ProfileSettings::Defaults());
  }
  // GoogleTest builds a new fixture object for each test, so no test sees another's files.
  TempDir dir;
};

TEST_F(HostileTest, HugeNumbersDeepNestingAndGarbageAreRefusedWithShortMessages) {
  // The brackets balance, so depth is the one thing wrong with this value. A parser that called
  // itself once per bracket would go 60000 calls deep.
  const std::string deep = Nested(60000);  // 120 KB
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    std::string error;
    // The valid form goes first: without it, a mistake in the surrounding document would make the
    // refusals below pass for the wrong reason.
    ASSERT_TRUE(r.read(With(r.withValue, "1"), error)) << "the valid form is accepted: " << error;
    // 1e309 is above the largest double, about 1.8e308, so it has to fail even under a key such as
    // "unused" in the settings document. The 70 opening braces are already bad JSON at the second
    // one, yet the depth message is expected, so depth has to be judged before grammar. "1,"
    // leaves a comma with nothing after it before the closing bracket.
    struct Case {
      std::string text;
      const char* mention;
    } cases[] = {
        {With(r.withValue, "1e309"), "out of range"},
        {With(r.withValue, "-1e309"), "out of range"},
        {With(r.withValue, deep), "nested deeper than 64"},
        {deep, ""},  // not even an object: the record file takes it for the older format
        {std::string(70, '{'), "nested deeper than 64"},
        {With(r.withValue, "1,"), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
      // Without this, the message of the previous case could pass for the message of this one.
      error.clear();
      // The text is cut in the failure output too, as some cases are 120000 characters long.
      EXPECT_FALSE(r.read(c.text, error)) << c.text.substr(0, 80);
      EXPECT_FALSE(error.empty());
      // A message that quoted the deep value would be over 120000 characters, so this bound
      // catches any reader that echoes its input.
      EXPECT_LT(error.size(), 400u) << "values are never shown whole: " << error.substr(0, 200);
      EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
  }
}

TEST_F(HostileTest, LongValuesAreShownCutShort) {
  nlohmann::json big = nlohmann::json::array();
  for (int i = 0; i < 10000; ++i) big.push_back(i);
  EXPECT_EQ(JsonShown(big), "an array of 10000 elements");
  // nlohmann turns a list of pairs that each begin with a string into an object. This one would be
  // just 17 characters written out and is still summed up by its key count, while the short array
  // below is shown as it is.
  EXPECT_EQ(JsonShown(nlohmann::json{{"a", 1}, {"b", {1, 2}}}), "an object of 2 keys");
  EXPECT_EQ(JsonShown(nlohmann::json{1, 2}), "[1,2]");
  // The 40 is the whole length shown, including whatever the cut or the quoting adds.
  EXPECT_EQ(JsonShown(std::string(5000, 'x')).size(), 40u);
  std::string error;
  // The text is well-formed JSON, so the refusal has to come from the type check on PX, and the
  // message has to give the path down to that key.
  std::string level = R"({"Buildings":[{"Color":0,"PX":)" + big.dump() + "}]}";
  EXPECT_FALSE(ParseLevelDTO(level, "long.json", &error));
  EXPECT_EQ(error, "long.json: key \"Buildings\"[0].\"PX\" = an array of 10000 elements: expected a number");
}

TEST_F(HostileTest, LevelNumbersBeyondTheirRangeAreRefusedAndTheWriterNeverWritesNull) {
  // 3.5e38 fits a double but is just above the largest float, about 3.4e38, so it must be checked
  // before it is narrowed. Others sit right at an edge: a grid side of 65 is one past 64, and a
  // GridScale of 100001 one past 100000.
  struct Case {
    std::string key, value;
  } cases[] = {
      {"CameraZoom", "3.5e38"},    {"CameraZoom", "1e39"},       {"BotAttackRate", "-1e39"},
      {"BotWaitRate", "1e300"},     {"GridScale", "100001"},       {"GridOffsetX", "-2e5"},
      {"GridWidth", "65"},          {"GridHeight", "-1"},          {"GridWidth", "2147483647"},
  };
  for (const Case& c : cases) {
    // The tested key is written last. For GridWidth and GridHeight the text then holds the key
    // twice, and the later value has to be the one judged.
    std::string text = R"({"GridWidth":8,"GridHeight":8,"Buildings":[{"Color":0},{"Color":1}],")" + c.key +
                       "\":" + c.value + "}";
    std::string error;
    EXPECT_FALSE(ParseLevelDTO(text, "far.json", &error)) << c.key << " " << c.value;
    // rfind with position 0 looks at the start alone, so this asks whether the message begins with
    // the file and the key.
    EXPECT_EQ(error.rfind("far.json: key \"" + c.key + "\" = ", 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(ParseLevelDTO(R"({"Buildings":[{"Color":0,"PZ":1e39}]})", "far.json", &error));
  EXPECT_EQ(error, "far.json: key \"Buildings\"[0].\"PZ\" = 1e+39: a number outside -100000..100000");
  // -1e38 would fit a float: the limit for level numbers is far tighter than the range of the
  // type.
  EXPECT_FALSE(ParseLevelDTO(R"({"Borders":[{"SX":-1e38}]})", "far.json", &error));
  EXPECT_NE(error.find("\"Borders\"[0].\"SX\""), std::string::npos) << error;

  // Whatever the editor holds, the written file reads back.
  LevelDTO l;
  l.GridWidth = l.GridHeight = 8;
  l.CameraZoom = std::numeric_limits<float>::infinity();
  l.BotAttackRate = std::numeric_limits<float>::quiet_NaN();
  l.Buildings = {{0, 0, -FLT_MAX, 0, 1.5f}, {0, 1, 0, 0, 0}};
  // JSON has no spelling for infinity or NaN, and nlohmann writes null for them. The writer has to
  // replace such values first: the infinite zoom comes back as 0, while the finite -FLT_MAX is
  // brought to the nearest limit, -kMaxLevelNumber.
  std::string written = WriteLevelDTO(l);
  EXPECT_EQ(written.find("null"), std::string::npos) << written;
  auto back = ParseLevelDTO(written, "written", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->CameraZoom, 0);
  EXPECT_EQ(back->Buildings[0].PX, -kMaxLevelNumber);
  EXPECT_EQ(back->Buildings[1].Color, 1);
}

TEST_F(HostileTest, FieldSizeAndBuildingCountHaveLimits) {
  auto level = [](size_t buildings, int side) {
    nlohmann::json j = {{"GridWidth", side}, {"GridHeight", side}};
    nlohmann::json list = nlohmann::json::array();
    // Colours alternate between 0 and 1, so a level of two or more buildings has both Blue and
    // another side and passes ValidateLevelDTO. What is left to fail is the size.
    for (size_t i = 0; i < buildings; ++i) list.push_back({{"Color", i % 2}, {"PX", static_cast<double>(i % 10)}});
    j["Buildings"] = list;
    return j.dump();
  };
  std::string error;
  // Both limits are inclusive: 256 buildings on a field of 64 by 64 are accepted, and one more of
  // either is refused below.
  auto most = ParseLevelDTO(level(kMaxLevelBuildings, kMaxGridSide), "big.json", &error);
  ASSERT_TRUE(most) << error;
  EXPECT_TRUE(ValidateLevelDTO(*most, 5, "big.json", &error)) << error;
  EXPECT_FALSE(ParseLevelDTO(level(kMaxLevelBuildings + 1, 8), "big.json", &error));
  EXPECT_EQ(error, "big.json: key \"Buildings\" = an array of 257 elements: more than 256 entries");
  EXPECT_FALSE(ParseLevelDTO(level(100000, 8), "huge.json", &error));
  EXPECT_NE(error.find("more than 256 entries"), std::string::npos);
  EXPECT_FALSE(ParseLevelDTO(level(2, 65), "big.json", &error));
  // Both sides are 65 here, so the test also fixes which of the two is reported.
  EXPECT_EQ(error, "big.json: key \"GridHeight\" = 65: outside 0..64");
  EXPECT_FALSE(ParseLevelDTO(R"({"Borders":)" + nlohmann::json(std::vector<int>(1025, 0)).dump() + "}", "b.json",
                             &error));
  EXPECT_NE(error.find("\"Borders\""), std::string::npos) << error;
}

TEST_F(HostileTest, LevelsThatCannotEndAreRefusedNamingTheFile) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {R"({"GridWidth":8,"GridHeight":8,"Buildings":[{"Color":1},{"Color":4}]})", "no Blue building"},
      {R"({"GridWidth":8,"GridHeight":8,"Buildings":[{"Color":0},{"Color":0}]})", "only Blue buildings"},
      {R"({"GridWidth":1,"GridHeight":8,"Buildings":[{"Color":0},{"Color":1}]})", "give no tile"},
      {R"({"GridWidth":8,"Buildings":[{"Color":0},{"Color":1}]})", "give no tile"},
      {R"({"GridWidth":8,"GridHeight":8,"Buildings":[]})", "holds no building"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto l = ParseLevelDTO(c.text, "LevelsJSON/Level77.json", &error);
    // These texts are sound as JSON and within the number ranges, so parsing accepts them, and
    // ValidateLevelDTO is the step that refuses. A caller that only parses would let such a level
    // through. The ASSERT also guards the dereference below.
    ASSERT_TRUE(l) << error;
    EXPECT_FALSE(ValidateLevelDTO(*l, 5, "LevelsJSON/Level77.json", &error)) << c.text;
    EXPECT_EQ(error.rfind("LevelsJSON/Level77.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  // Blue against Gray alone ends when Gray is taken.
  std::string error;
  // Also the smallest field accepted in these tests: 2 by 2 gives a tile, while a width of 1 was
  // refused above.
  auto gray = ParseLevelDTO(R"({"GridWidth":2,"GridHeight":2,"Buildings":[{"Color":0},{"Color":4}]})", "g", &error);
  ASSERT_TRUE(gray);
  EXPECT_TRUE(ValidateLevelDTO(*gray, 5, "g", &error)) << error;
}

TEST_F(HostileTest, ScriptTimesAndPointsStayFinite) {
  // Each number here is a finite double, but 1e308 + 1e308 is past the largest one and becomes
  // infinity. Limiting "at" and "hold" separately keeps their sum finite.
  struct Case {
    const char* text;
    const char* mention;
  } inputCases[] = {
      {R"({"events":[{"at":1e308,"key":"F3","hold":1e308}]})", "\"at\" must be at most 1e+06"},
      {R"({"events":[{"at":1,"key":"F3","hold":1e308}]})", "\"hold\" must be at most 1e+06"},
      {R"({"events":[{"at":1,"pointer":"tap","x":1,"y":1,"hold":1e307}]})", "\"hold\" must be at most"},
      {R"({"events":[{"at":1,"pointer":"down","x":1e300,"y":1}]})", "\"x\" must be at most 1e+09"},
  };
  for (const Case& c : inputCases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, "in.json", &error)) << c.text;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
  std::string error;
  // The limit itself is allowed, and the duration counts up to the release of the key: 1e6 + 1e6 =
  // 2e6.
  auto longest = InputScript::Parse(R"({"events":[{"at":1e6,"key":"F3","hold":1e6}]})", "in.json", &error);
  ASSERT_TRUE(longest) << error;
  EXPECT_DOUBLE_EQ(longest->Duration(), 2e6) << "the press ends";

  Case simCases[] = {
      {R"({"steps":[{"at":1e308,"action":"tap","building":0,"hold":1e308}]})", "\"at\" must be within"},
      {R"({"steps":[{"at":1,"action":"tap","building":0,"hold":1e308}]})", "\"hold\" must be within"},
      {R"({"steps":[{"at":1,"action":"down","x":1e300,"z":0}]})", "\"x\" must be within"},
  };
  for (const Case& c : simCases) {
    EXPECT_FALSE(SimScript::Parse(c.text, "sim.json", &error)) << c.text;
    // The message also gives the index of the step, counted from 0.
    EXPECT_EQ(error.rfind("sim.json: steps[0]: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// A number too large for a float is brought to the nearest float instead of being refused:
// refusing it would fail the load of the whole file, and the player's record sits in the same
// file.
TEST_F(HostileTest, APreferenceBeyondFloatRangeKeepsTheWholeStore) {
  fs::path file = dir.path() / "prefs.json";
  // The record is a string that itself holds JSON, hence the escaped quotes.
  WriteText(file, R"({"current_user":{"s":"{\"Gold\":77}"},"volume":{"f":1e39},"quiet":{"f":-3.5e38}})");
  {
    PrefsStore s(file);
    ASSERT_TRUE(s.LoadError().empty()) << s.LoadError();
    EXPECT_EQ(s.GetFloat("volume"), FLT_MAX);
    EXPECT_EQ(s.GetFloat("quiet"), -FLT_MAX);
    // Neither value can be written as JSON. After the reload, NaN has become 0 and infinity
    // FLT_MAX.
    s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.SetFloat("inf", std::numeric_limits<float>::infinity());
    ASSERT_TRUE(s.Flush());
  }
  EXPECT_EQ(ReadText(file).find("null"), std::string::npos) << ReadText(file);
  PrefsStore again(file);
  EXPECT_TRUE(again.LoadError().empty()) << again.LoadError();
  EXPECT_EQ(again.GetString("current_user"), "{\"Gold\":77}") << "the record survives the next start";
  EXPECT_EQ(again.GetFloat("inf"), FLT_MAX);
  // The fallback is 5, so getting 0 shows that the key was stored and not merely missing.
  EXPECT_EQ(again.GetFloat("nan", 5), 0);
  for (auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();

  PrefsStore s;
  // Cutting these to 32 bits would give 0, 1 and -1: 4294967296 is 2^32, and 18446744073709551615
  // is 2^64 - 1, which fits only an unsigned 64-bit integer. The expected results are the nearest
  // int limits instead.
  ASSERT_TRUE(s.Deserialize(R"({"count":{"i":4294967296},"low":{"i":-9223372036854775807},"big":{"i":18446744073709551615}})"));
  EXPECT_EQ(s.GetInt("count"), INT_MAX);
  EXPECT_EQ(s.GetInt("low"), INT_MIN);
  EXPECT_EQ(s.GetInt("big"), INT_MAX);
}

TEST_F(HostileTest, DirectoriesFifosDevicesAndHugeFilesAreNotRead) {
  fs::path sub = dir.path() / "adir", fifo = dir.path() / "pipe", big = dir.path() / "big.json";
  fs::create_directory(sub);
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here, so the kind of file has to be found out before a blocking open. In the same way
  // /dev/zero never reaches an end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // 2000 spaces and 2 braces make 2002 bytes of valid JSON, so size is the sole ground for
  // refusing it under the limit of 1000.
  WriteText(big, std::string(2000, ' ') + "{}");
  struct Case {
    fs::path path;
    size_t max;
    std::string message;
  } cases[] = {
      {sub, kMaxReadBytes, sub.string() + ": is a directory, not a file"},
      {fifo, kMaxReadBytes, fifo.string() + ": is a pipe (FIFO), not a file"},
      {"/dev/zero", kMaxReadBytes, "/dev/zero: is a device, not a file"},
      {big, 1000, big.string() + ": is 2002 bytes, more than the 1000 allowed"},
      {dir.path() / "none", kMaxReadBytes, (dir.path() / "none").string() + ": cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::string text, error;
    EXPECT_FALSE(ReadFile(c.path, text, &error, c.max));
    EXPECT_EQ(error, c.message);
  }
  // The readers pass the message on.
  std::string error;
  EXPECT_FALSE(SimScript::LoadFile(fifo.string(), &error));
  EXPECT_EQ(error, fifo.string() + ": is a pipe (FIFO), not a file");
  EXPECT_FALSE(InputScript::LoadFile(sub, &error));
  // This reader wraps the message in a sentence of its own, so the path appears twice. The other
  // three pass it on unchanged.
  EXPECT_EQ(error, sub.string() + ": cannot read the input script (" + sub.string() + ": is a directory, not a file)");
  EXPECT_FALSE(RecordFile::Open("/dev/zero", &error));
  EXPECT_EQ(error, "/dev/zero: is a device, not a file");
  EXPECT_FALSE(ProfileSettings::LoadFile(sub, &error));
  EXPECT_EQ(error, sub.string() + ": is a directory, not a file");

  // A store path that is a directory is left alone, and saving fails.
  PrefsStore store(sub);
  EXPECT_EQ(store.LoadError(), "preference file " + sub.string() + ": is a directory, not a file");
  EXPECT_TRUE(fs::is_directory(sub));
  // Gives Flush a changed value to write, so its false reports a save that did not happen.
  store.SetInt("x", 1);
  EXPECT_FALSE(store.Flush());
}

// Takes a record with fields at the ends of int through writing and reading, then through play.
// Counts are held within kRecordMaxCount either way, so negative ones stay negative, while Level
// starts at 1 and difficulty has a ceiling of its own.
TEST_F(HostileTest, RecordExtremesAreBroughtIntoRangeAndRewardsSaturate) {
  User u;
  u.Level = -5;
  u.DifficultyLevel = INT_MAX;
  u.LastUpgradeLevel = INT_MIN;
  u.Gold = INT_MAX;
  u.PowerUpArmyCount = INT_MAX;
  u.PowerUpFreezeCount = INT_MIN;
  u.BoosterManaCount = INT_MAX;
  u.CardInventory = {CardModel(0, INT_MAX)};
  std::string error;
  auto read = ParseUser(SerializeUser(u), &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->Level, 1) << "a Level of 0 or below would never start a battle";
  EXPECT_EQ(read->DifficultyLevel, kRecordMaxDifficulty);
  EXPECT_EQ(read->LastUpgradeLevel, -kRecordMaxCount);
  EXPECT_EQ(read->Gold, kRecordMaxCount);
  EXPECT_EQ(read->PowerUpArmyCount, kRecordMaxCount);
  EXPECT_EQ(read->PowerUpFreezeCount, -kRecordMaxCount);
  EXPECT_EQ(read->CardInventory[0].UpgradeLevel, kRecordMaxCount);
  // Given as text, so the reader itself has to raise the level. The round trip above would also
  // pass if the writer did it.
  auto zero = ParseUser(R"({"Level":0})", &error);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->Level, 1);

  // The same record stored, loaded by the game and played on: no overflow
  // (the sanitizers abort on one), stocks stop at the ceiling.
  TempDir data;
  PrefsStore store(data.path() / "prefs.json");
  UserStorage::Write(store, u);
  // Has to come before StartRecord, which is handed the directory and not this store.
  ASSERT_TRUE(store.Flush());
  Engine engine;
  PrefsStore live;
  UserController* user = test::StartRecord(engine, live, data, [] { return int64_t(1'750'000'000); });
  EXPECT_EQ(user->GetLevel(), 1);
  EXPECT_EQ(user->GetGold(), kRecordMaxCount);
  // These two are as far apart as the record's range lets them be, the widest difference the
  // reward code can meet.
  user->SetLevel(kRecordMaxCount);
  user->SetLastUpgradeLevel(-kRecordMaxCount);
  for (int i = 0; i < 3; ++i) Progression::ApplyLevelReward(*user, true, 3);
  ChestController::ChestGift gift;
  // The stocks are already full. Adding INT_MAX to a positive int overflows, so the sum has to be
  // limited before or while it is made, not afterwards.
  gift.Gifts = {{ChestController::GiftType::SupportArmy, 1000}, {ChestController::GiftType::Gold, 1000},
                {ChestController::GiftType::Mana, INT_MAX}};
  Progression::GiveGift(*user, gift);
  Progression::ClaimRouletteReward(*user, {INT_MAX, RouletteReward::RewardType::Gold, 0});
  EXPECT_EQ(user->GetGold(), kRecordMaxCount);
  EXPECT_EQ(user->GetLevel(), kRecordMaxCount);
  EXPECT_EQ(user->GetPowerUpArmyCount(), kRecordMaxCount);
  EXPECT_EQ(user->GetManaBoosterCount(), kRecordMaxCount);
  EXPECT_EQ(user->GetDifficultyLevel(), Progression::kMaxDifficulty);
  GameConfig config;
  UserProgress progress(*user);
  // The record asked for a difficulty of INT_MAX, and the healths still come from the default
  // table for 4.
  EXPECT_EQ(config.GetHealths(progress), GameConfig::GetDefaultDifficultyLevel(4));
}

// The messages are compared whole, so the wording, the zero-based index and the printed range are
// all fixed here. The lower bound differs by key: a health of 0 is refused, while incomes may be
// 0. 1e12 is refused as not whole because JSON reads the exponent form as a floating number, so
// the type is judged before the range. 99999999999 is shown in full, so the range is checked
// before the value is narrowed to an int.
TEST_F(HostileTest, RemoteBalanceTablesAreRangeChecked) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"buildingGoldIncomes":[10,20,-40,80,160]})", "remote: key \"buildingGoldIncomes\"[2] = -40: outside 0..1e+06"},
      {R"({"buildingGoldIncomes":[10,20,2147483647,80,160]})",
       "remote: key \"buildingGoldIncomes\"[2] = 2147483647: outside 0..1e+06"},
      {R"({"buildingHealth":[0,15,20,25,30]})", "remote: key \"buildingHealth\"[0] = 0: outside 1..1e+06"},
      {R"({"buildingCooldownTimes":[2.5,0,2,2,2]})", "remote: key \"buildingCooldownTimes\"[1] = 0: outside 0.01..3600"},
      {R"({"buildingUpgradeCosts":[1,2,3,4,1e12]})", "remote: key \"buildingUpgradeCosts\"[4] = 1000000000000.0: expected a whole number"},
      {R"({"healthMultiplier":-1})", "remote: key \"healthMultiplier\" = -1: outside 0..100"},
      {R"({"stickmanCost":-3})", "remote: key \"stickmanCost\" = -3: outside 0..1e+06"},
      {R"({"adFrequency":99999999999})", "remote: key \"adFrequency\" = 99999999999: outside 0..1e+06"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRemoteConfigDTO(c.text, "remote", &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
  // One bad entry refuses the whole answer, and the message names the block inside the answer that
  // it came from.
  std::string answer = R"({"success":true,"remoteConfigA":{"levels":[],"buildingHealth":[-1,1,1,1,1]}})";
  RemoteConfigHolder holder;
  std::string error;
  EXPECT_FALSE(ApplyRemoteConfigAnswer(&answer, false, holder, &error));
  EXPECT_EQ(error, "remote config remoteConfigA: key \"buildingHealth\"[0] = -1: outside 1..1e+06");
  // The flag must stay false after a refusal, as it marks a remote configuration as received.
  EXPECT_FALSE(holder.IsRemoteConfigFetched) << "the built-in tables stay in force";
}

class HostileProfileTest : public HostileTest {
 protected:
  // Runs the tool inside the test process on the fixture's directory. No test here creates
  // no-settings.json, so the tool always works without a settings file.
  ProfileToolResult Run(std::vector<std::string> args) {
    return RunProfileTool(args, dir.path(), dir.path() / "no-settings.json");
  }
  // Counts the names that start with the prefix, in this directory and not below it. The
  // comparison yields a bool, which adds 0 or 1.
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir.path())) n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(HostileProfileTest, ShowLooksWithoutMovingACorruptStore) {
  fs::path prefs = dir.path() / "prefs.json";
  // Cut off in the middle of a value, as an interrupted write would leave it.
  WriteText(prefs, "{\"current_user\": {\"s\": ");
  auto r = Run({"show"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("left as it is"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(prefs), "{\"current_user\": {\"s\": ") << "show changes nothing";
  EXPECT_EQ(Count("prefs.json.corrupt-"), 0u);
  auto e = Run({"export", (dir.path() / "out.json").string()});
  // Where show still succeeds on a corrupt store, export has to fail and leave no file, or an
  // empty record could be taken for the player's own.
  EXPECT_EQ(e.exitCode, 1);
  EXPECT_NE(e.err.find("nothing exported"), std::string::npos) << e.err;
  EXPECT_FALSE(fs::exists(dir.path() / "out.json"));
  EXPECT_EQ(Count("prefs.json.corrupt-"), 0u);
  // A command that writes moves it aside first, as the game does.
  EXPECT_EQ(Run({"reset"}).exitCode, 0);
  // The count was 0 just before, so this file comes from the reset.
  EXPECT_EQ(Count("prefs.json.corrupt-"), 1u);
}

TEST_F(HostileProfileTest, BackupsCorruptStoresAndTemporariesDoNotPileUp) {
  fs::path record = dir.path() / "record.json";
  User u;
  // Each import backs up the record it replaces. The number of runs has to stay above
  // kKeptBackups, or the count below would say nothing about old ones being removed.
  for (int i = 0; i < 15; ++i) {
    u.Gold = i;
    WriteText(record, SerializeUser(u));
    ASSERT_EQ(Run({"import", record.string()}).exitCode, 0);
  }
  EXPECT_EQ(Count("current_user.backup-"), UserStorage::kKeptBackups);

  fs::path prefs = dir.path() / "prefs.json";
  // Opening the store is what moves the garbage aside, so the file is written anew each time. The
  // moves follow within moments of each other, so their names have to differ even then.
  for (int i = 0; i < 8; ++i) {
    WriteText(prefs, "garbage");
    PrefsStore s(prefs);
    EXPECT_FALSE(s.LoadError().empty());
  }
  EXPECT_EQ(Count("prefs.json.corrupt-"), PrefsStore::kKeptCorruptFiles);

  // Temporaries left by saves that were killed before their rename.
  auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (int i = 0; i < 20; ++i) {
    fs::path tmp = dir.path() / (".prefs.json.killed" + std::to_string(i));
    WriteText(tmp, "{");
    // Dated five minutes back, so that a cleanup going by write time sees them as leftovers and
    // not as a save in progress.
    fs::last_write_time(tmp, old);
  }
  PrefsStore s(prefs);
  s.SetInt("x", 1);
  ASSERT_TRUE(s.Flush());
  // The leading dot keeps prefs.json and its corrupt copies out of this count.
  EXPECT_EQ(Count(".prefs.json."), kKeptTemporaries);
  EXPECT_EQ(PrefsStore(prefs).GetInt("x"), 1);
}

}  // namespace

namespace {

// Ending subscriptions one by one (a scene of many buildings torn down) keeps
// the order and the count of the rest, also when it happens during a raise.
TEST(HostileEventTest, EndingManySubscriptionsKeepsTheRestInOrder) {
  // Declared before the subscriptions, so it is destroyed after them and each one ends while the
  // event still exists.
  Event<int> e;
  std::vector<int> calls;
  std::vector<Subscription> subs;
  for (int i = 0; i < 1000; ++i) subs.push_back(e.Subscribe([&calls, i](int) { calls.push_back(i); }));
  // Ends 0, 3, 6 and so on up to 999, which is 334 of the 1000. That leaves 666, the first of them
  // number 1.
  for (int i = 0; i < 1000; i += 3) subs[static_cast<size_t>(i)].Reset();
  EXPECT_EQ(e.ListenerCount(), 666u);
  e.Raise(0);
  ASSERT_EQ(calls.size(), 666u);
  EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
  EXPECT_EQ(calls[0], 1);

  // A listener that ends the others during a raise: none of them runs after.
  calls.clear();
  // Subscribed after the 666, so they have all run by the time it ends them. It also resets the
  // 334 that had already ended, so a second Reset has to do nothing.
  auto killer = e.Subscribe([&](int) {
    for (auto& s : subs) s.Reset();
  });
  auto late = e.Subscribe([&](int) { calls.push_back(-1); });
  e.Raise(0);
  // 666 calls from the earlier listeners and one from the late one. Ending listeners in the middle
  // of a raise must not make it skip those that come after.
  EXPECT_EQ(calls.size(), 667u) << "every earlier one, then the one after the killer";
  EXPECT_EQ(calls.back(), -1);
  EXPECT_EQ(e.ListenerCount(), 2u);
  calls.clear();
  e.Raise(0);
  EXPECT_EQ(calls, std::vector<int>{-1});
  // A captured object goes when its subscription ends, not at a later sweep.
  auto token = std::make_shared<int>(1);
  std::weak_ptr<int> watch = token;
  // The listener holds its own copy of the pointer. Once the test lets go of its copy, the object
  // lives exactly as long as the stored listener, which the weak pointer makes visible.
  auto holder = e.Subscribe([token](int) {});
  token.reset();
  EXPECT_FALSE(watch.expired());
  holder.Reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
