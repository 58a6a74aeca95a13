/*
 * Parses back-end settings from JSON text and from files, checking that given keys replace the
 * defaults, that the others keep them, and that a rejected value is named in the error.
 */
#include <gtest/gtest.h>

#include "backend/BackendSettings.h"
#include "tests/TestUtil.h"

namespace fh {
namespace {

TEST(BackendSettingsTest, KeysOverrideTheDefaultsAndBadValuesAreNamed) {
  std::string error;
  auto s = BackendSettings::Parse(R"({"serverUrl": "http://10.0.0.2:9000/quillanalytics", "maxDepth": 32})", &error);
  ASSERT_TRUE(s) << error;
  // The missing slash at the end is added by Parse.
  EXPECT_EQ(s->ServerUrl, "http://10.0.0.2:9000/quillanalytics/");
  EXPECT_EQ(s->MaxDepth, 32);
  EXPECT_EQ(s->GeoUrl, BackendSettings::Defaults().GeoUrl);

  struct Case {
    const char* text;
    const char* named;
  } cases[] = {{R"({"serverUrl": "file:///etc/passwd"})", "\"serverUrl\""},
               {R"({"geoUrl": 5})", "\"geoUrl\""},
               {R"({"maxBodyBytes": 10})", "\"maxBodyBytes\""},
               {R"({"maxDepth": -1})", "\"maxDepth\""},
               {R"({"register": "yes"})", "\"register\""},
               {"nonsense", "not a JSON object"}};
  for (const Case& c : cases) {
    // Otherwise a name left by the previous case could satisfy the search.
    error.clear();
    EXPECT_FALSE(BackendSettings::Parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }

  TempDir dir;
  EXPECT_TRUE(BackendSettings::LoadFile(dir.path() / "absent.json", &error)) << "no file: the defaults";
  // Unlike an absent file, a present but invalid one fails, and the error names the file.
  WriteText(dir.path() / "bad.json", R"({"maxDepth": "deep"})");
  EXPECT_FALSE(BackendSettings::LoadFile(dir.path() / "bad.json", &error));
  EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace fh
